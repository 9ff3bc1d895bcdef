#pragma once

// The keystroke synthesizer: key presses, releases and typed text sent to whatever window has
// the keyboard focus, as if typed on the keyboard (XTest on X11).

#include <sys/base/result.h>

#include <memory>
#include <string_view>
#include <variant>

namespace sys::input {

enum class SpecialKey { Control, Shift, Alt, Super, Return, Tab, Backspace, Escape, Insert };

// A special key, or the key that types this character in the current keyboard layout.
using SynthKey = std::variant<SpecialKey, char32_t>;

class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;

    // One thread at a time. Each call has been sent to the X server when it returns.
    virtual quorel::Result<void> press(SynthKey) = 0;
    virtual quorel::Result<void> release(SynthKey) = 0;
    // Press and release.
    virtual quorel::Result<void> click(SynthKey) = 0;
    // Types UTF-8 text character by character: "\n" as Return, "\t" as Tab, other control
    // characters not at all, others with the key (and Shift) that types them in the active layout,
    // or through a spare keycode (one without symbols) temporarily mapped to the character when
    // no key of the layout types it. Such a mapping stays until the keycode is needed for another
    // character or the synthesizer is destroyed: a client that reads its events late translates
    // them with the keyboard map as it is then. Invalid UTF-8 is typed as U+FFFD.
    virtual quorel::Result<void> type_text(std::string_view utf8) = 0;
};

quorel::Result<std::unique_ptr<KeySynthesizer>> create_key_synthesizer();

} // namespace sys::input
