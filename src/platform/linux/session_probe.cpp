// The session probe behind the permission checks: asks the X server for the input extensions and
// the sound server for a monitor source, on a connection of its own each time.

#include <src/platform/permissions.h>

#include <sys/base/log.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorel_lib::platform {

namespace {

// The sound server answers a local client within milliseconds; this only bounds a hung server,
// since the permission commands run on the main loop.
constexpr auto SOUND_SERVER_DEADLINE = std::chrono::seconds(2);

constexpr quorel::log::Logger LOG { "quorel_lib::platform::permissions" };

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

InputSession input_session()
{
    InputSession session;
    char const* type = std::getenv("XDG_SESSION_TYPE");
    session.wayland = (type && std::string_view(type) == "wayland") || std::getenv("WAYLAND_DISPLAY");
    DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display)
        return session;
    session.x_display = true;
    int opcode = 0;
    int event = 0;
    int error = 0;
    session.xtest = XQueryExtension(display.get(), "XTEST", &opcode, &event, &error);
    session.record = XQueryExtension(display.get(), "RECORD", &opcode, &event, &error);
    if (XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error)) {
        int major = 2;
        int minor = 0;
        session.xinput2 = XIQueryVersion(display.get(), &major, &minor) == Success && major >= 2;
    }
    return session;
}

struct MonitorSearch {
    bool done { false };
    bool found { false };
};

void on_source(pa_context*, pa_source_info const* info, int eol, void* data)
{
    auto* search = static_cast<MonitorSearch*>(data);
    if (eol != 0) {
        search->done = true;
        return;
    }
    if (info && info->monitor_of_sink != PA_INVALID_INDEX)
        search->found = true;
}

void on_context_state(pa_context* context, void* data)
{
    auto* search = static_cast<MonitorSearch*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (pa_operation* operation = pa_context_get_source_info_list(context, on_source, search))
            pa_operation_unref(operation);
        else
            search->done = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        search->done = true;
        break;
    default:
        break;
    }
}

bool sound_server_offers_monitor_source()
{
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
    if (!loop)
        return false;
    std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Quorel"), &pa_context_unref);
    if (!context)
        return false;

    MonitorSearch search;
    pa_context_set_state_callback(context.get(), on_context_state, &search);
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;

    auto const deadline = std::chrono::steady_clock::now() + SOUND_SERVER_DEADLINE;
    while (!search.done) {
        auto const left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (pa_mainloop_prepare(loop.get(), static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0
            || pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    pa_context_set_state_callback(context.get(), nullptr, nullptr);
    pa_context_disconnect(context.get());
    return search.done && search.found;
}

class SystemSessionProbe final : public SessionProbe {
public:
    bool can_control_input() override
    {
        auto refusal = input_control_refusal(input_session());
        std::lock_guard lock(m_mutex);
        if (!refusal.empty() && refusal != m_logged_refusal)
            LOG.warn("Input control is not available: {}", refusal);
        m_logged_refusal = refusal;
        return refusal.empty();
    }
    bool can_capture_system_audio() override { return sound_server_offers_monitor_source(); }

private:
    std::mutex m_mutex;
    std::string m_logged_refusal;
};

} // namespace

SessionProbe& system_session_probe()
{
    static auto* probe = new SystemSessionProbe;
    return *probe;
}

} // namespace quorel_lib::platform
