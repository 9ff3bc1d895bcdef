#pragma once

// Reads the text of a selection (CLIPBOARD, or PRIMARY: the text last highlighted) from its owner
// in another process, over a connection of its own, without any main loop: the request goes out and the answer is awaited for at most
// `timeout`. Large texts (the INCR protocol) are read in full. The owner must not be a client
// served by the calling thread's own event loop, which could not answer while it waits.

#include <sys/base/result.h>

#include <chrono>
#include <memory>
#include <string>

namespace sys::input {

enum class Selection { Clipboard, Primary };

class SelectionReader {
public:
    virtual ~SelectionReader() = default;

    // One thread at a time. UTF8_STRING, or STRING (Latin-1, converted) when the owner offers no
    // UTF-8. Fails when nobody owns the selection, it holds no text, or the owner is too slow.
    virtual quorel::Result<std::string> read_clipboard_text(std::chrono::milliseconds timeout) = 0;
};

// A reader of the given selection.
quorel::Result<std::unique_ptr<SelectionReader>> create_selection_reader(Selection = Selection::Clipboard);

} // namespace sys::input
