#pragma once

// The X11/GTK panel: the window-system side of the floating panel.

#include <src/platform/panel.h>
#include <sys/base/result.h>

#include <memory>
#include <string>

// In GNU mode the compiler predefines `linux` as a macro, which would rename this namespace.
#ifdef linux
#    error "build with -std=c++20 (no GNU extensions): 'linux' is a predefined macro in GNU mode"
#endif

typedef struct _GtkWindow GtkWindow;

namespace shell {
class AppHandle;
}

namespace quorel_lib::platform::linux {

// Main thread. Makes `window` a floating panel and registers it under `label`: an
// override-redirect window (the window manager neither frames, focuses nor lists it) with an
// RGBA visual and no background of its own, so only what the page paints shows. Re-creates the
// native window when either was missing (hiding it meanwhile and showing it again after).
// Idempotent: the same window already registered under `label` is returned as it is.
quorel::Result<std::shared_ptr<Panel>> panel_from_window(shell::AppHandle& app, GtkWindow* window, std::string label);

// Main thread. The window a panel made by panel_from_window wraps; nullptr for any other panel.
GtkWindow* panel_window(Panel const& panel);

} // namespace quorel_lib::platform::linux
