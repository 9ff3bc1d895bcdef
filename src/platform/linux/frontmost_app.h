#pragma once

// The application in front: its name (the active window's WM_CLASS) and its activation through
// the window manager.

#include <sys/base/result.h>
#include <sys/input/window_query.h>

#include <optional>
#include <string>

namespace quorel_lib::platform::linux {

// The active window, through one connection shared by the process (opened on first use; a
// failed opening is tried again at the next call). Any thread.
quorel::Result<sys::input::ActiveWindow> active_window();

// The command get_frontmost_app: the name of the application whose window is active, or null
// when there is none or it has no name. Never fails.
std::optional<std::string> get_frontmost_app();

// Asks the window manager to activate the active window again, raising it and giving it the
// keyboard focus before keystrokes are sent to it; nothing happens without an active window.
// Never fails.
void activate_frontmost_app();

} // namespace quorel_lib::platform::linux
