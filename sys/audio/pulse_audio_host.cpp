#include <sys/audio/pulse_audio_host.h>

#include <sys/audio/pulse_connection.h>
#include <sys/audio/pulse_input_stream.h>

#include <fmt/format.h>
#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/sample.h>

namespace sys::audio {

namespace {

using pulse::Clock;
using pulse::Connection;

// The format a source's own samples are reported in. Formats the callers do not handle
// (unsigned 8-bit, 24-bit, A-law, µ-law) are read as 32-bit float, which the server converts to.
SampleFormat reported_format(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
        return SampleFormat::I16;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        return SampleFormat::I32;
    default:
        return SampleFormat::F32;
    }
}

std::string description_or_name(char const* description, char const* name)
{
    return description && *description ? description : name;
}

// Every source with whether it is a sink's monitor: the inputs and what the default source is.
struct SourceInventory {
    std::vector<std::pair<InputDevice, bool>> sources;
    bool failed { false };
};

void on_source_inventory(pa_context*, pa_source_info const* info, int eol, void* userdata)
{
    auto* inventory = static_cast<SourceInventory*>(userdata);
    if (eol < 0)
        inventory->failed = true;
    if (eol != 0 || !info)
        return;
    inventory->sources.push_back({ { info->name, description_or_name(info->description, info->name) }, info->monitor_of_sink != PA_INVALID_INDEX });
}

struct SourceDetails {
    bool found { false };
    InputDevice device;
    pa_sample_spec spec {};
};

void on_source_details(pa_context*, pa_source_info const* info, int eol, void* userdata)
{
    if (eol != 0 || !info)
        return;
    auto* out = static_cast<SourceDetails*>(userdata);
    out->found = true;
    out->device = { info->name, description_or_name(info->description, info->name) };
    out->spec = info->sample_spec;
}

struct ServerDefaults {
    bool answered { false };
    std::string source;
    std::string sink;
};

void on_server_info(pa_context*, pa_server_info const* info, void* userdata)
{
    auto* out = static_cast<ServerDefaults*>(userdata);
    if (!info)
        return;
    out->answered = true;
    out->source = info->default_source_name ? info->default_source_name : "";
    out->sink = info->default_sink_name ? info->default_sink_name : "";
}

struct SinkMonitor {
    bool found { false };
    std::string monitor;
    std::string description;
};

void on_sink_info(pa_context*, pa_sink_info const* info, int eol, void* userdata)
{
    if (eol != 0 || !info)
        return;
    auto* out = static_cast<SinkMonitor*>(userdata);
    out->found = true;
    out->monitor = info->monitor_source_name ? info->monitor_source_name : "";
    out->description = description_or_name(info->description, info->name);
}

quorel::Result<Connection*> connection()
{
    return Connection::instance();
}

quorel::Result<ServerDefaults> server_defaults(Connection& conn, Connection::Lock& lock, Clock::time_point deadline)
{
    QUOREL_TRY(auto* context, conn.ready_context(lock, deadline));
    ServerDefaults defaults;
    if (!conn.finish(lock, context, pa_context_get_server_info(context, on_server_info, &defaults), deadline))
        return pulse::timeout_error();
    if (!defaults.answered)
        return quorel::make_error("The sound server did not describe itself: " + Connection::error_text(context));
    return defaults;
}

quorel::Result<SourceDetails> source_details(Connection& conn, Connection::Lock& lock, std::string const& name, Clock::time_point deadline)
{
    QUOREL_TRY(auto* context, conn.ready_context(lock, deadline));
    SourceDetails details;
    if (!conn.finish(lock, context, pa_context_get_source_info_by_name(context, name.c_str(), on_source_details, &details), deadline))
        return pulse::timeout_error();
    return details;
}

class PulseAudioHost final : public AudioHost {
public:
    std::string name() const override { return "pulseaudio"; }

    quorel::Result<std::vector<InputDevice>> input_devices() override { return input_inventory().devices; }

    std::optional<InputDevice> default_input_device() override { return input_inventory().default_device; }

    // The server's description and its source list are asked for together: one exchange with
    // the server answers both the inputs and which one is the default (the device watch asks
    // every two seconds).
    Inventory input_inventory() override
    {
        auto conn = connection();
        if (!conn.ok())
            return { conn.error(), std::nullopt };
        auto deadline = Clock::now() + pulse::SERVER_TIMEOUT;
        Connection::Lock lock(**conn);
        auto context = (*conn)->ready_context(lock, deadline);
        if (!context.ok())
            return { context.error(), std::nullopt };
        ServerDefaults defaults;
        SourceInventory inventory;
        auto* server_info = pa_context_get_server_info(*context, on_server_info, &defaults);
        auto* source_list = pa_context_get_source_info_list(*context, on_source_inventory, &inventory);
        // Both are waited for (and released) whatever the first one's outcome.
        bool server_answered = (*conn)->finish(lock, *context, server_info, deadline);
        bool listed = (*conn)->finish(lock, *context, source_list, deadline);
        if (!listed)
            return { pulse::timeout_error(), std::nullopt };
        if (inventory.failed)
            return { quorel::make_error("Cannot list the audio inputs: " + Connection::error_text(*context)), std::nullopt };

        Inventory out { std::vector<InputDevice> {}, std::nullopt };
        for (auto& [device, is_monitor] : inventory.sources) {
            // A server without any microphone names a sink's monitor as its default source;
            // that is not an input, so there is no default input then.
            if (server_answered && defaults.answered && device.id == defaults.source && !is_monitor)
                out.default_device = device;
            if (!is_monitor)
                out.devices->push_back(std::move(device));
        }
        return out;
    }

    quorel::Result<StreamConfig> default_input_config(InputDevice const& device) override
    {
        QUOREL_TRY(auto* conn, connection());
        auto deadline = Clock::now() + pulse::SERVER_TIMEOUT;
        Connection::Lock lock(*conn);
        QUOREL_TRY(auto details, source_details(*conn, lock, device.id, deadline));
        if (!details.found)
            return quorel::make_error(fmt::format("The audio device '{}' is not available", device.id));
        return StreamConfig { details.spec.rate, details.spec.channels, reported_format(details.spec.format) };
    }

    quorel::Result<std::unique_ptr<InputStream>> build_input_stream(
        InputDevice const& device, StreamConfig const& config, DataCallback data, ErrorCallback error) override
    {
        QUOREL_TRY(auto* conn, connection());
        QUOREL_TRY(auto stream, pulse::PulseInputStream::create(*conn, device, config, std::move(data), std::move(error), Clock::now() + pulse::SERVER_TIMEOUT));
        return std::unique_ptr<InputStream>(std::move(stream));
    }
};

class PulseSystemAudioSource final : public SystemAudioSource {
public:
    quorel::Result<InputDevice> find_output_monitor(std::chrono::milliseconds timeout) override
    {
        QUOREL_TRY(auto* conn, connection());
        auto deadline = Clock::now() + timeout;
        Connection::Lock lock(*conn);
        QUOREL_TRY(auto defaults, server_defaults(*conn, lock, deadline));
        if (defaults.sink.empty())
            return quorel::Error { ERROR_CODE_NO_OUTPUT, "The sound server has no default output" };
        QUOREL_TRY(auto* context, conn->ready_context(lock, deadline));
        SinkMonitor sink;
        if (!conn->finish(lock, context, pa_context_get_sink_info_by_name(context, defaults.sink.c_str(), on_sink_info, &sink), deadline))
            return pulse::timeout_error();
        if (!sink.found || sink.monitor.empty())
            return quorel::Error { ERROR_CODE_NO_OUTPUT, fmt::format("The default output '{}' has no monitor", defaults.sink) };
        return InputDevice { sink.monitor, "Monitor of " + sink.description };
    }

    quorel::Result<std::unique_ptr<InputStream>> start_capture(
        InputDevice const& monitor, DataCallback data, ErrorCallback error, std::chrono::milliseconds timeout) override
    {
        QUOREL_TRY(auto* conn, connection());
        QUOREL_TRY(auto stream, pulse::PulseInputStream::create(*conn, monitor, SYSTEM_AUDIO_CONFIG, std::move(data), std::move(error), Clock::now() + timeout));
        QUOREL_TRY_VOID(stream->set_corked(false, Clock::now() + timeout));
        return std::unique_ptr<InputStream>(std::move(stream));
    }
};

} // namespace

std::shared_ptr<AudioHost> make_pulse_audio_host()
{
    return std::make_shared<PulseAudioHost>();
}

std::shared_ptr<SystemAudioSource> make_pulse_system_audio_source()
{
    return std::make_shared<PulseSystemAudioSource>();
}

} // namespace sys::audio
