#pragma once

// The menu-bar icon and its menu: the icon shows whether a recording is idle, running or paused;
// the menu chooses the audio input, opens the main window, asks for an update check and quits.

#include <src/commands/audio/devices.h>
#include <src/tray/menu_model.h>

#include <sys/base/result.h>

#include <string>
#include <vector>

namespace shell {
class AppHandle;
}

namespace quorel_lib::tray::logic {

using commands::audio::logic::AudioDevice;
using menu_model::TrayIconState;

inline constexpr char const* TRAY_ICON_ID = "main";
// A fixed text, not following a changed shortcut: it names this platform's default dictation
// shortcut (left Shift with left Super on Linux), as the shortcut texts of the pages do.
inline constexpr char const* TOOLTIP = "Quorel - Left Shift+Left Super to record";

// Main thread, once, from the setup step. Creates the icon "main" with the idle image (as a
// template), the tooltip and the start-up menu, and registers it. On Linux a middle click on the
// icon (the indicator's secondary activation; hosts keep the left click for the menu) chooses
// the "settings" entry, standing in for the left-button release that shows the main window.
quorel::Result<void> setup_tray(shell::AppHandle& app);

// Any thread. Replaces the icon's menu with the one for `devices` and `selection`. The menu is
// computed here and handed to the main loop, which swaps the native menu later; the call never
// waits for it, so a caller may hold AUDIO_DEVICES. Without an icon it changes nothing and
// succeeds. A native menu that cannot be built there is logged and the old menu stays.
quorel::Result<void> rebuild_tray_menu(shell::AppHandle& app, std::vector<AudioDevice> const& devices, std::string const& selection);

// Main thread. Shows the image of `state`: Idle (as a template), Recording, or Paused for any
// other value. Fails with "Tray icon not found" without an icon; when the image cannot be set
// the template flag stays as it was.
quorel::Result<void> set_tray_icon_state(shell::AppHandle& app, TrayIconState state);

// Main thread. The menu handler, by the chosen entry's id: "quit" pauses a recording in progress
// (its capture ends, its stored record says paused) and ends the process with code 0;
// "settings" shows and focuses the main window; "check_updates" emits "check_for_updates";
// a device entry stores the device as SELECTED_AUDIO_DEVICE, rebuilds the menu from
// AUDIO_DEVICES (held for the rebuild only, never together with the selection) and emits
// "audio_device_changed" with the device. Other ids are ignored.
void on_menu_item(shell::AppHandle& app, std::string const& id);

} // namespace quorel_lib::tray::logic
