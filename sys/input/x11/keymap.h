#pragma once

// The keyboard map of one connection: keycodes by XKB key name (for physical keys) and the
// keysyms each key types (for the synthesizer). Internal to sys/input.

#include <sys/base/result.h>
#include <sys/input/key_code.h>
#include <sys/input/x11/display.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sys::input::x11 {

class Keymap {
public:
    // Fetches the map and the key names from the server (two round trips).
    static quorel::Result<std::unique_ptr<Keymap>> load(Display*);
    ~Keymap();

    std::optional<unsigned> keycode_for(Code) const;
    // Unidentified for a keycode the code table does not name.
    Code code_for(unsigned keycode) const;

    unsigned min_keycode() const { return m_min; }
    unsigned max_keycode() const { return m_max; }
    // The keysym at (group, level) of the key, 0 (NoSymbol) when there is none. A group beyond
    // the key's groups wraps around, as the server does by default.
    std::uint32_t keysym(unsigned keycode, unsigned group, unsigned level) const;
    unsigned symbol_count(unsigned keycode) const;
    // The shift level the key's type selects for these modifiers in this group.
    unsigned level_for(unsigned keycode, unsigned group, unsigned modifiers) const;

private:
    Keymap() = default;

    struct XkbDeleter {
        void operator()(void*) const;
    };
    std::unique_ptr<void, XkbDeleter> m_xkb;
    unsigned m_min { 8 };
    unsigned m_max { 255 };
    std::vector<Code> m_codes; // by keycode
};

} // namespace sys::input::x11
