#pragma once

// Connections of our own to the X server, and the trapping of X protocol errors on them.
// Internal to sys/input: no X11 header here, the Display type is only declared.

#include <sys/base/result.h>

#include <memory>

struct _XDisplay;

namespace sys::input::x11 {

using Display = ::_XDisplay;

struct DisplayCloser {
    void operator()(Display*) const;
};
// Closing forgets the display's error slot first.
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens a connection to $DISPLAY. Xlib is made thread-safe (XInitThreads) and our error handler
// is put in place (again at every ErrorTrap): protocol errors on our connections are recorded for
// ErrorTrap instead of ending the process; errors on other connections (GDK's) go to the handler
// that was installed before ours.
quorel::Result<DisplayPtr> open_display();

// Records the first protocol error on `display` from its construction on. Errors that come while
// no trap is alive are dropped.
class ErrorTrap {
public:
    explicit ErrorTrap(Display*);
    ~ErrorTrap();
    ErrorTrap(ErrorTrap const&) = delete;
    ErrorTrap& operator=(ErrorTrap const&) = delete;

    // Waits for the server to process every request sent so far (XSync) and returns the first
    // error code recorded since construction, 0 when none.
    int sync_and_check();

private:
    Display* m_display;
};

} // namespace sys::input::x11
