#include <src/dispatcher/owners.h>

#include <src/commands/app/commands.h>
#include <src/commands/audio/devices.h>
#include <src/commands/audio/live_token_journal.h>
#include <src/commands/audio/recording_commands.h>
#include <src/commands/secure_store/logic.h>
#include <src/commands/shortcut/logic.h>
#include <src/commands/transcription/logic.h>
#include <src/commands/text_styles/logic.h>
#include <src/commands/upload/commands.h>
#include <src/device_monitor/level_meter.h>
#include <src/platform/linux/frontmost_app.h>
#include <src/platform/linux/installed_apps.h>
#include <src/platform/permissions.h>
#include <src/transcriptions/logic.h>

namespace quorel_lib::dispatcher {

// Connects each command to the module that owns it. Record-shaped answers become JSON here.
Owners wired_owners()
{
    Owners o;

    o.check_accessibility_permission = &platform::check_accessibility_permission;
    o.request_accessibility_permission = &platform::request_accessibility_permission;
    o.open_accessibility_permissions = &platform::open_accessibility_permissions;
    o.check_screen_capture_permission = &platform::check_screen_capture_permission;
    o.request_screen_capture_permission = &platform::request_screen_capture_permission;
    o.open_screen_capture_permissions = &platform::open_screen_capture_permissions;
    o.open_microphone_permissions = &platform::open_microphone_permissions;

    namespace recordings = commands::audio::commands;
    o.get_recording = &recordings::get_recording;
    o.append_live_tokens = &recordings::append_live_tokens;
    o.read_live_tokens = &recordings::read_live_tokens;
    o.clear_live_tokens = &recordings::clear_live_tokens;
    o.start_recording = &recordings::start_recording;
    o.pause_recording = &recordings::pause_recording;
    o.resume_recording = &recordings::resume_recording;
    o.stop_recording = &recordings::stop_recording;
    o.set_audio_device = &recordings::set_audio_device;
    o.get_audio_duration = &recordings::get_audio_duration;
    o.rename_recording = &recordings::rename_recording;
    o.copy_recording = &recordings::copy_recording;
    o.delete_recording = &recordings::delete_recording;
    o.upload_recording = &recordings::upload_recording;

    o.get_audio_devices = [] { return nlohmann::json(commands::audio::commands::get_audio_devices()); };
    o.start_audio_level_monitor = &device_monitor::start_audio_level_monitor;
    o.stop_audio_level_monitor = &device_monitor::stop_audio_level_monitor;

    o.upload_multipart = [](AppHandle& app, std::string url, std::string file_path, std::string field, TextMap headers,
                             std::optional<TextMap> form, HttpMethodArg method, shell::Channel progress, LaterAnswer<std::string> answer) {
        namespace upload = commands::upload::commands;
        auto parsed = method.method ? upload::http_method_from_text(*method.method) : std::nullopt;
        upload::upload_multipart(app, std::move(url), std::move(file_path), std::move(field), std::move(headers), std::move(form),
            parsed, std::move(progress), std::move(answer));
    };
    o.write_file = &commands::app::commands::write_file;
    o.get_webview_url = &commands::app::commands::get_webview_url;
    o.check_first_install = &commands::app::commands::check_first_install;

    o.get_transcriptions = [](AppHandle& app, std::string organization_id) -> Result<shell::JsonText> {
        QUOREL_TRY(auto text, transcriptions::logic::get_transcriptions_text(app, std::move(organization_id)));
        return shell::JsonText { std::move(text) };
    };
    o.delete_transcription = &transcriptions::logic::delete_transcription;
    o.delete_all_transcriptions = &transcriptions::logic::delete_all_transcriptions;

    o.get_text_styles = [](AppHandle& app) -> Result<nlohmann::json> {
        QUOREL_TRY(auto styles, commands::text_styles::logic::get_text_styles(app));
        return nlohmann::json(std::move(styles));
    };
    o.get_text_style = &commands::text_styles::logic::get_text_style;
    o.create_text_style = &commands::text_styles::logic::create_text_style;
    o.update_text_style = &commands::text_styles::logic::update_text_style;
    o.delete_text_style = &commands::text_styles::logic::delete_text_style;
    o.delete_all_text_styles = &commands::text_styles::logic::delete_all_text_styles;

    o.secure_store_get = &commands::secure_store::logic::secure_store_get;
    o.secure_store_set = &commands::secure_store::logic::secure_store_set;
    o.secure_store_delete = &commands::secure_store::logic::secure_store_delete;

    o.get_shortcut = [] { return nlohmann::json(commands::shortcut::logic::get_shortcut()); };
    o.update_shortcut = &commands::shortcut::logic::update_shortcut;
    o.set_up_shortcut_listener = &commands::shortcut::logic::set_up_shortcut_listener;
    o.finish_transcription = &commands::transcription::logic::finish_transcription;
    o.get_frontmost_app = &platform::linux::get_frontmost_app;
    o.get_installed_apps = &platform::linux::get_installed_apps;

    return o;
}

} // namespace quorel_lib::dispatcher
