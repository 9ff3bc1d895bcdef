#include <sys/audio/pulse_input_stream.h>

#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

namespace sys::audio::pulse {

namespace {

// How much audio one data callback carries: 20 ms, so meters and chunks stay live without
// waking the loop thread more than 50 times a second per stream.
constexpr pa_usec_t FRAGMENT_USEC = 20'000;

std::optional<pa_sample_format_t> server_format(SampleFormat format)
{
    switch (format) {
    case SampleFormat::I8: // read as U8 and shifted
    case SampleFormat::U8:
        return PA_SAMPLE_U8;
    case SampleFormat::I16:
        return PA_SAMPLE_S16NE;
    case SampleFormat::I32:
        return PA_SAMPLE_S32NE;
    case SampleFormat::F32:
        return PA_SAMPLE_FLOAT32NE;
    case SampleFormat::U16:
    case SampleFormat::U32:
    case SampleFormat::F64:
        return std::nullopt;
    }
    return std::nullopt;
}

struct SourceChannels {
    bool found { false };
    pa_channel_map map {};
};

void on_source_channels(pa_context*, pa_source_info const* info, int eol, void* userdata)
{
    if (eol != 0 || !info)
        return;
    auto* out = static_cast<SourceChannels*>(userdata);
    out->found = true;
    out->map = info->channel_map;
}

struct CorkResult {
    int success { 0 };
};

void on_cork(pa_stream*, int success, void* userdata)
{
    static_cast<CorkResult*>(userdata)->success = success;
}

} // namespace

PulseInputStream::PulseInputStream(Connection& connection, StreamConfig const& config, DataCallback data, ErrorCallback error)
    : m_connection(connection)
    , m_config(config)
    , m_data(std::move(data))
    , m_error(std::move(error))
{
}

quorel::Result<std::unique_ptr<PulseInputStream>> PulseInputStream::create(
    Connection& connection, InputDevice const& device, StreamConfig const& config, DataCallback data, ErrorCallback error, Clock::time_point deadline)
{
    auto format = server_format(config.format);
    if (!format)
        return quorel::make_error("Sample format not supported by the sound server");
    pa_sample_spec spec { *format, config.sample_rate, static_cast<std::uint8_t>(config.channels) };
    if (config.channels == 0 || config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec))
        return quorel::make_error(fmt::format("Invalid input configuration: {} Hz, {} channels", config.sample_rate, config.channels));

    Connection::Lock lock(connection);
    QUOREL_TRY(auto* context, connection.ready_context(lock, deadline));

    // Keep the source's own channel positions when the channel count matches, so the server
    // passes channels through instead of remixing them by position.
    SourceChannels source;
    if (!connection.finish(lock, context, pa_context_get_source_info_by_name(context, device.id.c_str(), on_source_channels, &source), deadline))
        return timeout_error();
    if (!source.found)
        return quorel::make_error(fmt::format("The audio device '{}' is not available", device.id));
    pa_channel_map map;
    if (source.map.channels == config.channels)
        map = source.map;
    else
        pa_channel_map_init_extend(&map, config.channels, PA_CHANNEL_MAP_DEFAULT);

    std::unique_ptr<PulseInputStream> self(new PulseInputStream(connection, config, std::move(data), std::move(error)));
    self->m_context = context;
    self->m_frame_bytes = pa_frame_size(&spec);
    self->m_stream = pa_stream_new(context, "Audio input", &spec, &map);
    if (!self->m_stream)
        return quorel::make_error("Cannot create an input stream: " + Connection::error_text(context));
    pa_stream_set_state_callback(self->m_stream, on_state, self.get());
    pa_stream_set_read_callback(self->m_stream, on_read, self.get());

    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr); // (uint32_t)-1: the server's choice
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(FRAGMENT_USEC, &spec));
    if (config.format == SampleFormat::I8)
        self->m_scratch.resize(attr.fragsize * 2);
    // DONT_MOVE: when the device goes away the stream fails (and says so) rather than being
    // moved silently to another source.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(self->m_stream, device.id.c_str(), &attr, flags) < 0)
        return quorel::make_error(fmt::format("Cannot open the audio device '{}': {}", device.id, Connection::error_text(context)));

    auto* stream = self->m_stream;
    bool settled = connection.wait(lock, context, deadline, [stream] {
        auto state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!settled)
        return timeout_error();
    if (pa_stream_get_state(stream) != PA_STREAM_READY)
        return quorel::make_error(fmt::format("Cannot open the audio device '{}': {}", device.id, Connection::error_text(context)));
    self->m_ready = true;
    return self;
}

PulseInputStream::~PulseInputStream()
{
    if (!m_stream)
        return;
    Connection::Lock lock(m_connection);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
}

quorel::Result<void> PulseInputStream::set_corked(bool corked, Clock::time_point deadline)
{
    Connection::Lock lock(m_connection);
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return quorel::make_error("The input stream has ended: " + Connection::error_text(m_context));
    CorkResult result;
    if (m_connection.in_loop_thread()) {
        // A callback cannot wait for the server: ask and go on.
        if (auto* op = pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
        return {};
    }
    auto* op = pa_stream_cork(m_stream, corked ? 1 : 0, on_cork, &result);
    if (!op)
        return quorel::make_error(Connection::error_text(m_context));
    if (!m_connection.finish(lock, m_context, op, deadline))
        return timeout_error();
    if (!result.success)
        return quorel::make_error(fmt::format("Cannot {} the input stream: {}", corked ? "pause" : "start", Connection::error_text(m_context)));
    return {};
}

void PulseInputStream::on_state(pa_stream* stream, void* userdata)
{
    auto* self = static_cast<PulseInputStream*>(userdata);
    self->m_connection.signal();
    // Failures while connecting are reported by create(); afterwards by the error callback, once.
    if (!self->m_ready || self->m_error_reported)
        return;
    auto state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->m_error_reported = true;
        if (self->m_error)
            self->m_error("The input stream was ended by the sound server: " + Connection::error_text(self->m_context));
    }
}

void PulseInputStream::on_read(pa_stream* stream, std::size_t, void* userdata)
{
    auto* self = static_cast<PulseInputStream*>(userdata);
    for (;;) {
        void const* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // data is null for a hole in the stream: nothing to deliver, but it must be dropped.
        if (data)
            self->deliver(data, bytes);
        pa_stream_drop(stream);
    }
}

void PulseInputStream::deliver(void const* data, std::size_t bytes)
{
    // Record fragments are whole frames; a stray partial frame would be dropped here.
    std::size_t frames = bytes / m_frame_bytes;
    if (frames == 0 || !m_data)
        return;
    if (m_config.format == SampleFormat::I8) {
        std::size_t samples = frames * m_config.channels;
        if (m_scratch.size() < samples)
            m_scratch.resize(samples);
        auto const* in = static_cast<std::uint8_t const*>(data);
        for (std::size_t i = 0; i < samples; ++i)
            m_scratch[i] = static_cast<std::int8_t>(static_cast<int>(in[i]) - 128);
        m_data(m_scratch.data(), frames);
        return;
    }
    m_data(data, frames);
}

} // namespace sys::audio::pulse
