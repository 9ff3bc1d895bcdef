#include <src/platform/permissions.h>

#include <initializer_list>

namespace quorel_lib::platform {

namespace {

PermissionHelpers& system_helpers()
{
    static auto* helpers = new PermissionHelpers(system_session_probe(), system_process_starter());
    return *helpers;
}

} // namespace

// GNOME's settings panels first; pavucontrol's tabs (2 = recording streams, 4 = input devices)
// where GNOME's settings are not installed.
std::vector<SettingsCommand> accessibility_settings_commands()
{
    return { { "gnome-control-center", { "universal-access" } }, { "gnome-control-center", {} } };
}

std::vector<SettingsCommand> screen_capture_settings_commands()
{
    return { { "gnome-control-center", { "sound" } }, { "pavucontrol", { "--tab=2" } } };
}

std::vector<SettingsCommand> microphone_settings_commands()
{
    return { { "gnome-control-center", { "sound" } }, { "pavucontrol", { "--tab=4" } } };
}

bool PermissionHelpers::start_first(std::vector<SettingsCommand> const& commands)
{
    for (auto const& command : commands) {
        if (m_starter.start(command.program, command.args).ok())
            return true;
    }
    return false;
}

std::string input_control_refusal(InputSession const& session)
{
    if (!session.x_display)
        return session.wayland ? "this is a Wayland session without an X server, and Wayland lets no program read or type keys for others"
                               : "no X display could be opened";
    std::string missing;
    struct Extension {
        bool offered;
        char const* name;
    };
    for (auto const& extension : { Extension { session.xtest, "XTEST" }, Extension { session.xinput2, "XInput 2" }, Extension { session.record, "RECORD" } }) {
        if (extension.offered)
            continue;
        missing += missing.empty() ? "" : ", ";
        missing += extension.name;
    }
    if (missing.empty())
        return {};
    return "the X server lacks " + missing;
}

bool check_accessibility_permission() { return system_helpers().check_accessibility_permission(); }
bool request_accessibility_permission() { return system_helpers().request_accessibility_permission(); }
bool open_accessibility_permissions() { return system_helpers().open_accessibility_permissions(); }
bool check_screen_capture_permission() { return system_helpers().check_screen_capture_permission(); }
bool request_screen_capture_permission() { return system_helpers().request_screen_capture_permission(); }
bool open_screen_capture_permissions() { return system_helpers().open_screen_capture_permissions(); }
bool open_microphone_permissions() { return system_helpers().open_microphone_permissions(); }

} // namespace quorel_lib::platform
