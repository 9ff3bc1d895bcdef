#pragma once

// The active-window query and window activation, through the window manager's EWMH properties
// (_NET_ACTIVE_WINDOW). Without a window manager there is no active window.

#include <sys/base/result.h>

#include <cstdint>
#include <memory>
#include <string>

namespace sys::input {

struct ActiveWindow {
    // The X window id.
    std::uint64_t id { 0 };
    // The application's name: the class of WM_CLASS ("Gedit", "firefox-esr"), else its instance,
    // else the window's title.
    std::string app_name;
    // The two parts of WM_CLASS as the window set them ("xterm", "XTerm"), each empty when
    // missing: what tells which program the window belongs to.
    std::string wm_instance;
    std::string wm_class;
};

class WindowQuery {
public:
    virtual ~WindowQuery() = default;

    // Thread-safe. Fails when no window is active or the active window has no name.
    virtual quorel::Result<ActiveWindow> active_window() = 0;
    // Thread-safe. Asks the window manager to activate the window (raise it and give it the
    // focus); the window manager does it on its own schedule.
    virtual quorel::Result<void> activate(std::uint64_t window) = 0;
};

quorel::Result<std::unique_ptr<WindowQuery>> create_window_query();

} // namespace sys::input
