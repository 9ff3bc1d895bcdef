#pragma once

// Which monitor holds a pointer position. Pure; any thread.

#include <cstddef>
#include <optional>
#include <span>

namespace quorel_lib::platform {

// A monitor as the toolkit reports it: its area in logical pixels and its scale factor (device
// pixels per logical pixel).
struct MonitorArea {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
    int scale { 1 };
};

// The first monitor, in list order, that holds the point (x, y), given in X root-window
// coordinates (device pixels, origin top-left, y growing downwards; the space the pointer
// listener reports). Each monitor is compared in device pixels (its area times its scale).
// A monitor holds its left and bottom edges but not its right and top ones: x = left + width
// belongs to the monitor on the right, and y = top belongs to the monitor above, so a point on a
// monitor's top row falls to a monitor placed directly above it. nullopt when no monitor holds
// the point (a gap between monitors, or outside all of them).
std::optional<std::size_t> monitor_holding(std::span<MonitorArea const> monitors, double x, double y);

} // namespace quorel_lib::platform
