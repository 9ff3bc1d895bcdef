#pragma once

// The "positioner" facility: moves the calling window to a named place on its monitor's work
// area ("TopLeft", "TopRight", "BottomLeft", "BottomRight", "TopCenter", "BottomCenter",
// "LeftCenter", "RightCenter", "Center"), or beside the tray icon once its place is known
// ("TrayLeft", "TrayBottomLeft", "TrayRight", "TrayBottomRight", "TrayCenter",
// "TrayBottomCenter").
//
//   move_window {position} / move_window_constrained {position} → null
//   set_tray_icon_state {position: {x, y}, size: {width, height}} → null
//
// Main thread only.

#include <shell/plugin.h>

#include <memory>
#include <optional>
#include <string_view>

namespace shell::facilities {

std::unique_ptr<Plugin> positioner_facility();

struct Rect {
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
};

// Where a window of `size` goes; nullopt for an unknown position or a tray position without a
// tray. Constrained: kept inside the work area.
std::optional<Rect> place(std::string_view position, Rect work_area, Rect window, std::optional<Rect> tray, bool constrained);

} // namespace shell::facilities
