#pragma once

// The permission helpers the front end guides the user with. A Linux desktop asks no per-program
// consent for these, so the checks answer whether this session can do the work at all:
// - "accessibility": listening to the keyboard and pointer and synthesising keystrokes, which
//   needs an X11 display with the XTEST, XInput 2 and RECORD extensions (a Wayland session
//   without X11 input control answers false);
// - "screen capture": capturing the system's audio output, which needs a sound server
//   (PulseAudio, or PipeWire through its PulseAudio interface) offering a monitor source.
// Requesting a permission has nothing to prompt for and answers the same check. The open
// commands start the desktop's settings for the matter (a primary program and, when that cannot
// be started, one fallback) and answer whether one was started; they never wait for it.
//
// All seven run on the calling thread. The real probe logs one line when input control is not
// available, and again only when the reason changes (the page asks often).

#include <src/platform/process_starter.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::platform {

// What the session offers; the real one asks the X server and the sound server each time.
class SessionProbe {
public:
    virtual ~SessionProbe() = default;
    virtual bool can_control_input() = 0;
    virtual bool can_capture_system_audio() = 0;
};

SessionProbe& system_session_probe();

// What the session offers the keyboard listeners and the keystroke synthesiser.
struct InputSession {
    bool wayland { false };   // the desktop session is a Wayland one
    bool x_display { false }; // an X display could be opened (Xwayland counts)
    bool xtest { false };     // synthesising keystrokes
    bool xinput2 { false };   // raw key and pointer events
    bool record { false };    // the shortcut listener's key stream
};

// Empty when input can be controlled; otherwise the reason, as one line for the log.
std::string input_control_refusal(InputSession const&);

// A settings program and its arguments.
struct SettingsCommand {
    std::string_view program;
    std::vector<std::string> args;
};

// The programs each open command tries, in order.
std::vector<SettingsCommand> accessibility_settings_commands();
std::vector<SettingsCommand> screen_capture_settings_commands();
std::vector<SettingsCommand> microphone_settings_commands();

class PermissionHelpers {
public:
    PermissionHelpers(SessionProbe& probe, ProcessStarter& starter)
        : m_probe(probe)
        , m_starter(starter)
    {
    }

    bool check_accessibility_permission() { return m_probe.can_control_input(); }
    bool request_accessibility_permission() { return m_probe.can_control_input(); }
    bool open_accessibility_permissions() { return start_first(accessibility_settings_commands()); }
    bool check_screen_capture_permission() { return m_probe.can_capture_system_audio(); }
    bool request_screen_capture_permission() { return m_probe.can_capture_system_audio(); }
    bool open_screen_capture_permissions() { return start_first(screen_capture_settings_commands()); }
    bool open_microphone_permissions() { return start_first(microphone_settings_commands()); }

private:
    // Starts the commands in order until one starts; true when one did. A failure is dropped.
    bool start_first(std::vector<SettingsCommand> const& commands);

    SessionProbe& m_probe;
    ProcessStarter& m_starter;
};

// The seven commands, with the real probe and process starter.
bool check_accessibility_permission();
bool request_accessibility_permission();
bool open_accessibility_permissions();
bool check_screen_capture_permission();
bool request_screen_capture_permission();
bool open_screen_capture_permissions();
bool open_microphone_permissions();

} // namespace quorel_lib::platform
