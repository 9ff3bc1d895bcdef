#include <src/tray/menu_model.h>

#include <src/tray/images.h>

namespace quorel_lib::tray::menu_model {

namespace {

using platform::TrayMenuItem;
using platform::TrayMenuItemKind;

TrayMenuItem system_default_item(bool checked)
{
    return { TrayMenuItemKind::Check, SYSTEM_DEFAULT_ID, "System Default", true, checked, {} };
}

platform::TrayMenu menu_with(std::vector<TrayMenuItem> inputs, char const* settings_text)
{
    return {
        { TrayMenuItemKind::Submenu, AUDIO_INPUT_ID, "Audio Input", true, false, std::move(inputs) },
        { TrayMenuItemKind::Plain, SETTINGS_ID, settings_text, true, false, {} },
        { TrayMenuItemKind::Plain, CHECK_UPDATES_ID, "Check for Updates...", true, false, {} },
        { TrayMenuItemKind::Plain, QUIT_ID, "Quit Quorel", true, false, {} },
    };
}

} // namespace

platform::TrayMenu startup_menu()
{
    return menu_with({ system_default_item(true) }, "Settings...");
}

platform::TrayMenu device_menu(std::vector<AudioDevice> const& devices, std::string_view selection)
{
    std::vector<TrayMenuItem> inputs;
    for (auto const& device : devices) {
        if (device.device_id.empty() || device.device_id == commands::audio::logic::DEFAULT_SELECTION)
            continue;
        inputs.push_back({ TrayMenuItemKind::Check, std::string(DEVICE_ID_PREFIX) + device.device_id, device.label, true,
            device.device_id == selection, {} });
    }
    if (inputs.empty())
        inputs.push_back(system_default_item(selection.empty() || selection == commands::audio::logic::DEFAULT_SELECTION));
    return menu_with(std::move(inputs), "Home");
}

Choice choice_for_item(std::string_view id)
{
    if (id == QUIT_ID)
        return { Action::Quit, {} };
    if (id == SETTINGS_ID)
        return { Action::ShowSettings, {} };
    if (id == CHECK_UPDATES_ID)
        return { Action::CheckForUpdates, {} };
    if (id == AUDIO_INPUT_ID)
        return { Action::None, {} };
    if (id == SYSTEM_DEFAULT_ID)
        return { Action::SelectDevice, commands::audio::logic::DEFAULT_SELECTION };
    if (id.starts_with(DEVICE_ID_PREFIX))
        return { Action::SelectDevice, std::string(id.substr(DEVICE_ID_PREFIX.size())) };
    return { Action::None, {} };
}

IconLook look_for_state(TrayIconState state)
{
    switch (state) {
    case TrayIconState::Idle:
        return { &images::idle_image(), true };
    case TrayIconState::Recording:
        return { &images::recording_image(), false };
    default:
        return { &images::paused_image(), false };
    }
}

} // namespace quorel_lib::tray::menu_model
