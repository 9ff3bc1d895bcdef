#pragma once

// The three menu-bar images, drawn by the program itself: 310 × 310 straight RGBA.
// - idle: the glyph in one colour, meant to be shown as a template (alpha only);
// - recording: the glyph in white with a red mark in the lower-right corner;
// - paused: the glyph in white with an orange mark in the same place.
// Drawn once on first use and kept for the life of the process. Any thread.

#include <src/platform/tray_icon.h>

namespace quorel_lib::tray::images {

inline constexpr int SIZE = 310;

// The mark: a disc centred here, in pixels from the top-left corner.
inline constexpr int MARK_CENTER_X = 245;
inline constexpr int MARK_CENTER_Y = 245;
inline constexpr int MARK_RADIUS = 58;

platform::TrayImage const& idle_image();
platform::TrayImage const& recording_image();
platform::TrayImage const& paused_image();

} // namespace quorel_lib::tray::images
