#pragma once

// The dictation overlay as a floating panel: its conversion at start-up and its placement on the
// monitor under the pointer when a dictation starts.

#include <src/platform/panel.h>
#include <sys/base/result.h>

#include <memory>
#include <string>

namespace shell {
class AppHandle;
}

namespace quorel_lib::platform {

// The label of the overlay window.
inline constexpr char const* OVERLAY_LABEL = "overlay";

// Main thread. Turns the window `label` into a floating panel and registers it in the panel
// registry under that label. Calling it again for the same window returns the registered panel
// unchanged. Fails with "Failed to get GtkWindow: …" when the shell has no native window of that
// label; the registry then gets no entry.
quorel::Result<std::shared_ptr<Panel>> convert_window_to_panel(shell::AppHandle& app, std::string const& label);

// Main thread; the setup step's overlay conversion. Converts "overlay" and applies the settings
// it keeps for the whole run, in this order: pointer input passes through, the top-bar level,
// never the active window, on every workspace and out of the window cycle. Fails with
// "Overlay window not found!" when there is no overlay window, or with the conversion's error.
quorel::Result<void> convert_overlay_to_panel(shell::AppHandle& app);

// Any thread. Queues, on the main loop, the placement of window `label` over the whole monitor
// that holds the point (x, y) in X root-window coordinates (device pixels; see monitor_holding),
// or over the monitor the window is on when none holds it; returns without waiting. Placements
// run in the order they were asked for. A window that no longer exists when the work runs, or
// one on no monitor when no monitor holds the point, is left where it is.
void move_ns_panel(shell::AppHandle& app, std::string label, double x, double y);

} // namespace quorel_lib::platform
