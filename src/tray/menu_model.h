#pragma once

// The menu-bar menu and icon as data: which entries the menu holds, what choosing one means and
// which image a recording state shows. Pure; any thread.

#include <src/commands/audio/devices.h>
#include <src/platform/tray_icon.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::tray::menu_model {

using commands::audio::logic::AudioDevice;

inline constexpr char const* AUDIO_INPUT_ID = "audio_input";
inline constexpr char const* SYSTEM_DEFAULT_ID = "audio_default";
// Every selectable input's id is this prefix and the device identifier ("default" for the
// System Default entry).
inline constexpr std::string_view DEVICE_ID_PREFIX = "audio_";
inline constexpr char const* SETTINGS_ID = "settings";
inline constexpr char const* CHECK_UPDATES_ID = "check_updates";
inline constexpr char const* QUIT_ID = "quit";

// The menu until the device watch has listed the inputs: System Default alone, checked.
platform::TrayMenu startup_menu();

// The menu for a device list and the selection: one check entry per device in list order,
// skipping empty and "default" identifiers, the one equal to the selection checked; the System
// Default entry (checked for "default" or an empty selection) only when no device entry was made.
platform::TrayMenu device_menu(std::vector<AudioDevice> const& devices, std::string_view selection);

enum class Action { None, Quit, ShowSettings, CheckForUpdates, SelectDevice };

struct Choice {
    Action action { Action::None };
    // For SelectDevice: the device identifier, "default" for System Default.
    std::string device;

    bool operator==(Choice const&) const = default;
};

// What choosing the entry `id` does. The submenu's own id "audio_input" shares the device
// prefix but is no device: it chooses nothing, like every unknown id.
Choice choice_for_item(std::string_view id);

// The recording state shown by the icon. Any value other than Idle and Recording shows Paused.
enum class TrayIconState : std::uint8_t { Idle = 0, Recording = 1, Paused = 2 };

struct IconLook {
    platform::TrayImage const* image;
    bool is_template;
};

IconLook look_for_state(TrayIconState state);

} // namespace quorel_lib::tray::menu_model
