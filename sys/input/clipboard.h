#pragma once

// The text of a selection: the system clipboard (CLIPBOARD), or the text last highlighted
// (PRIMARY), which some programs paste instead.

#include <sys/base/result.h>

#include <string>

namespace sys::input {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Fails when the clipboard holds no text (empty, or only an image) or its owner did not answer.
    virtual quorel::Result<std::string> read_text() = 0;
    // Takes the clipboard over with this text.
    virtual quorel::Result<void> write_text(std::string const& text) = 0;
    // Leaves the clipboard empty when this process owns it; another owner's content stays.
    virtual void clear() = 0;
};

} // namespace sys::input
