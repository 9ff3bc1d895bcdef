#pragma once

// The global hot-key facility: a key combination grabbed for the whole display, whose presses and
// releases reach the receiving thread whatever window has the focus. On X11 the combination is
// grabbed on the root window once per lock-key state (none, Caps Lock, Num Lock, both), so the
// lock keys never hide a press; held keys repeat as presses without releases in between.

#include <sys/base/result.h>
#include <sys/input/key_code.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sys::input {

// Bit set of the modifiers of a hot key. The facility does not tell left from right.
enum class Modifier : std::uint8_t {
    Control = 1,
    Shift = 2,
    Alt = 4,
    // The Super (Windows, Command) key.
    Super = 8,
};

struct Modifiers {
    std::uint8_t bits { 0 };

    void add(Modifier m) { bits |= static_cast<std::uint8_t>(m); }
    bool has(Modifier m) const { return (bits & static_cast<std::uint8_t>(m)) != 0; }
    bool operator==(Modifiers const&) const = default;
};

struct HotKey {
    Modifiers modifiers;
    Code code { Code::Unidentified };

    // Derived from the modifiers and the key; equal hot keys have equal identifiers.
    std::uint32_t id() const { return (std::uint32_t { modifiers.bits } << 16) | static_cast<std::uint16_t>(code); }
    // "HotKey { modifiers: Control | Shift, key: Space, id: 196673 }"
    std::string debug() const;
    bool operator==(HotKey const&) const = default;
};

enum class HotKeyState { Pressed, Released };

struct HotKeyEvent {
    std::uint32_t id { 0 };
    HotKeyState state { HotKeyState::Pressed };
    bool operator==(HotKeyEvent const&) const = default;
};

class HotKeyManager {
public:
    virtual ~HotKeyManager() = default;

    // Any thread. Fails when the key has no keycode on this keyboard or another client holds the
    // combination; a failed registration leaves nothing grabbed.
    virtual quorel::Result<void> register_hot_key(HotKey const&) = 0;
    // Any thread. Fails when the hot key is not registered.
    virtual quorel::Result<void> unregister_hot_key(HotKey const&) = 0;

    // The one receiving thread. Blocks until the next press or release of a registered hot key.
    // nullopt once the manager is closed: close() was called or the display connection was lost.
    virtual std::optional<HotKeyEvent> receive() = 0;
    // Any thread. Wakes a blocked receive(); every receive() answers nullopt from then on.
    virtual void close() = 0;
};

// Opens a connection of its own to the display named by $DISPLAY.
quorel::Result<std::unique_ptr<HotKeyManager>> create_hot_key_manager();

} // namespace sys::input
