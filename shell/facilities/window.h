#pragma once

// The "window" facility: the front end's window operations on GTK windows, by label ({label};
// the calling window when absent).
//
//   show, hide, set_focus, minimize, maximize, unmaximize, toggle_maximize,
//   internal_toggle_maximize, center, close (a close request: the program's window-event
//   handler decides, and hides the window) → null;
//   is_maximized, is_minimized, is_fullscreen, is_visible, is_focused, is_decorated,
//   is_resizable → bool; set_fullscreen {value: bool} → null;
//   start_dragging → null (a move driven by the window manager from the pointer's position);
//   inner_size, outer_size → {width, height}; inner_position, outer_position → {x, y};
//   scale_factor → number; title → text.
//   set_drawn_area {area: {x, y, width, height} | null} → null: what a floating, transparent
//   window's page draws now; without a compositor the window shows only that (window_shape.h).
//   Event "window://resized" {width, height} (logical pixels) to that window only, after every
//   size change, including maximising and full screen.
//
// Main thread only.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> window_facility();

inline constexpr char const* RESIZED_EVENT = "window://resized";

} // namespace shell::facilities
