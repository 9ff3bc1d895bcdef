#include <src/tray/logic.h>

#include <src/commands/audio/live_session_record.h>
#include <src/platform/tray_icon.h>
#include <src/tray/images.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

#include <mutex>

namespace quorel_lib::tray::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::tray::logic" };

constexpr char const* SETTINGS_WINDOW = "settings";

void show_settings(shell::AppHandle& app)
{
    if (!app.has_window(SETTINGS_WINDOW))
        return;
    (void)app.show_window(SETTINGS_WINDOW);
    (void)app.focus_window(SETTINGS_WINDOW);
}

void select_device(shell::AppHandle& app, std::string const& device)
{
    using namespace commands::audio::logic;
    LOG.info("Selected audio device: {}", device);
    {
        auto& selection = SELECTED_AUDIO_DEVICE();
        std::lock_guard lock(selection.mutex);
        selection.value = device;
    }
    {
        auto& devices = AUDIO_DEVICES();
        std::lock_guard lock(devices.mutex);
        (void)rebuild_tray_menu(app, devices.value, device);
    }
    (void)app.emit("audio_device_changed", device);
}

} // namespace

quorel::Result<void> setup_tray(shell::AppHandle& app)
{
    QUOREL_TRY(auto cache_dir, app.app_cache_dir());
    platform::TrayIconOptions options {
        .id = TRAY_ICON_ID,
        .image = images::idle_image(),
        .image_is_template = true,
        .tooltip = TOOLTIP,
        .menu = menu_model::startup_menu(),
        // The handle lives as long as the process, and so does the icon.
        .on_menu_item = [&app](std::string const& id) { on_menu_item(app, id); },
        .secondary_item_id = menu_model::SETTINGS_ID,
        .image_dir = cache_dir / "tray",
    };
    QUOREL_TRY(auto icon, platform::create_tray_icon(std::move(options)));
    platform::tray_icons().insert(std::move(icon));
    return {};
}

quorel::Result<void> rebuild_tray_menu(shell::AppHandle& app, std::vector<AudioDevice> const& devices, std::string const& selection)
{
    auto icon = platform::tray_icons().find(TRAY_ICON_ID);
    if (!icon)
        return {};
    app.post_to_main([icon = std::move(icon), menu = menu_model::device_menu(devices, selection)] {
        if (auto replaced = icon->set_menu(menu); !replaced.ok())
            LOG.error("Failed to replace the tray menu: {}", replaced.error().message);
    });
    return {};
}

quorel::Result<void> set_tray_icon_state(shell::AppHandle&, TrayIconState state)
{
    auto icon = platform::tray_icons().find(TRAY_ICON_ID);
    if (!icon)
        return quorel::make_error("Tray icon not found");
    auto const look = menu_model::look_for_state(state);
    QUOREL_TRY_VOID(icon->set_image(*look.image));
    return icon->set_template(look.is_template);
}

void on_menu_item(shell::AppHandle& app, std::string const& id)
{
    auto const choice = menu_model::choice_for_item(id);
    switch (choice.action) {
    case menu_model::Action::Quit:
        // A recording in progress comes back paused at the next start rather than capturing
        // again without the user's action.
        commands::audio::logic::pause_live_session_for_quit(app);
        app.exit(0);
        break;
    case menu_model::Action::ShowSettings:
        show_settings(app);
        break;
    case menu_model::Action::CheckForUpdates:
        LOG.info("Check for updates triggered from tray");
        (void)app.emit("check_for_updates", nullptr);
        break;
    case menu_model::Action::SelectDevice:
        select_device(app, choice.device);
        break;
    case menu_model::Action::None:
        break;
    }
}

} // namespace quorel_lib::tray::logic
