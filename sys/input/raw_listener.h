#pragma once

// The raw keyboard and pointer listener: every key press and release, pointer move, button and
// wheel event of the whole display, whatever window has the focus, without taking any of them
// away from their receiver. Synthetic events (XTest) are reported like real ones.

#include <sys/base/result.h>
#include <sys/input/key_code.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace sys::input {

// A physical key as the listener reports it: its code, and its X keycode. Keys the code table
// names compare by code; keys it does not name (Unidentified) compare by keycode.
struct RawKey {
    Code code { Code::Unidentified };
    std::uint32_t keycode { 0 };

    bool operator==(RawKey const& other) const
    {
        if (code != Code::Unidentified || other.code != Code::Unidentified)
            return code == other.code;
        return keycode == other.keycode;
    }
};

// (Named apart from the X event types, which are macros.)
enum class RawEventKind { KeyDown, KeyUp, PointerMove, ButtonDown, ButtonUp, Wheel };

struct RawEvent {
    RawEventKind kind { RawEventKind::PointerMove };
    // Key events only.
    RawKey key {};
    // Pointer moves only: the position in root-window coordinates (origin at the top-left corner
    // of the X screen, y downwards), in device pixels.
    double x { 0 };
    double y { 0 };
};

class RawListener {
public:
    virtual ~RawListener() = default;

    using Callback = std::function<void(RawEvent const&)>;

    // Runs on the calling thread and calls `callback` there for every event, in order, until
    // stop() (success) or until the listener fails (its error). The callback must return quickly:
    // events wait in the X server's buffer meanwhile.
    virtual quorel::Result<void> run(Callback callback) = 0;
    // Any thread. Makes run() return.
    virtual void stop() = 0;
};

// Opens two connections of its own to the display named by $DISPLAY (the RECORD extension
// needs a control and a data connection).
quorel::Result<std::unique_ptr<RawListener>> create_raw_listener();

} // namespace sys::input
