#include <src/device_monitor/level_meter.h>

#include <sys/base/log.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace quorel_lib::device_monitor {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::device_monitor" };

namespace logic = commands::audio::logic;
using sys::audio::SampleFormat;

template<typename T>
float to_float(T sample)
{
    if constexpr (std::is_same_v<T, float>)
        return sample;
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return static_cast<float>(sample) * (1.0f / 128.0f);
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return static_cast<float>(sample) * (1.0f / 32768.0f);
    else
        return static_cast<float>(sample) * (1.0f / 2147483648.0f);
}

template<typename T>
std::optional<float> level_of(T const* samples, std::size_t count, std::uint16_t channels)
{
    if (count == 0 || channels == 0)
        return std::nullopt;
    double sum_of_squares = 0;
    std::size_t frames = 0;
    for (std::size_t start = 0; start < count; start += channels) {
        std::size_t end = std::min(count, start + channels);
        float sum = 0;
        for (std::size_t i = start; i < end; ++i)
            sum += to_float(samples[i]);
        float mono = sum / static_cast<float>(channels);
        sum_of_squares += static_cast<double>(mono) * static_cast<double>(mono);
        ++frames;
    }
    double rms = std::sqrt(sum_of_squares / static_cast<double>(frames));
    auto rms32 = static_cast<float>(rms);
    if (!(rms32 > 0.0f))
        return 0.0f;
    return 20.0f * std::log10(rms32) + 50.0f;
}

// The value as JSON prints a 32-bit float: its shortest decimal form (0.7, not 0.699999988).
double json_number(float value)
{
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc())
        return value;
    double shortest = value;
    std::from_chars(text, end, shortest);
    return shortest;
}

// Shared by the start and the data callback of one meter.
struct MeterCallbackState {
    shell::AppHandle& app;
    std::shared_ptr<std::atomic<bool>> active;
    std::uint16_t channels;
    SampleFormat format;
    std::mutex smoothed_mutex;
    float smoothed { 0.0f };
};

bool readable(SampleFormat format)
{
    return format == SampleFormat::I8 || format == SampleFormat::I16 || format == SampleFormat::I32 || format == SampleFormat::F32;
}

} // namespace

std::optional<float> buffer_level(void const* data, std::size_t samples, std::uint16_t channels, SampleFormat format)
{
    switch (format) {
    case SampleFormat::I8:
        return level_of(static_cast<std::int8_t const*>(data), samples, channels);
    case SampleFormat::I16:
        return level_of(static_cast<std::int16_t const*>(data), samples, channels);
    case SampleFormat::I32:
        return level_of(static_cast<std::int32_t const*>(data), samples, channels);
    case SampleFormat::F32:
        return level_of(static_cast<float const*>(data), samples, channels);
    default:
        return std::nullopt;
    }
}

float smoothed_level(float previous, float level)
{
    float normalized = std::clamp(level / 50.0f, 0.0f, 1.0f);
    return normalized * 0.7f + previous * 0.3f;
}

logic::Guarded<std::optional<AudioLevelMonitorState>>& AUDIO_LEVEL_MONITOR()
{
    static auto* monitor = new logic::Guarded<std::optional<AudioLevelMonitorState>>;
    return *monitor;
}

void stop_audio_level_monitor()
{
    std::optional<AudioLevelMonitorState> state;
    {
        auto& monitor = AUDIO_LEVEL_MONITOR();
        std::lock_guard lock(monitor.mutex);
        state.swap(monitor.value);
        if (!state)
            return;
        state->active->store(false);
        // The stream is released under the lock, so a start that follows finds it gone; its
        // callback never takes this lock, so waiting for a buffer in progress cannot deadlock.
        state.reset();
    }
    LOG.info("Audio level monitor stopped");
}

quorel::Result<void> start_audio_level_monitor(shell::AppHandle& app, std::string device_id)
{
    auto host = sys::audio::default_host();
    return start_audio_level_monitor_on(app, *host, device_id);
}

quorel::Result<void> start_audio_level_monitor_on(shell::AppHandle& app, sys::audio::AudioHost& host, std::string const& device_id)
{
    // Before anything can fail, so a failed start leaves no meter running.
    stop_audio_level_monitor();

    std::optional<sys::audio::InputDevice> device;
    if (device_id == logic::DEFAULT_SELECTION) {
        device = host.default_input_device();
        if (!device)
            return quorel::make_error("No default input device");
    } else {
        QUOREL_TRY(auto devices, host.input_devices());
        auto it = std::find_if(devices.begin(), devices.end(), [&](auto const& d) { return logic::device_identifier(host, d) == device_id; });
        if (it == devices.end())
            return quorel::make_error("Device '" + device_id + "' not found");
        device = *it;
    }

    QUOREL_TRY(auto config, host.default_input_config(*device));
    auto active = std::make_shared<std::atomic<bool>>(true);
    if (!readable(config.format))
        return quorel::make_error("Unsupported sample format");
    auto shared = std::make_shared<MeterCallbackState>(app, active, config.channels, config.format);

    auto on_data = [shared](void const* data, std::size_t frames) {
        auto& s = *shared;
        if (!s.active->load())
            return;
        auto level = buffer_level(data, frames * s.channels, s.channels, s.format);
        if (!level)
            return;
        float smoothed;
        {
            std::lock_guard lock(s.smoothed_mutex);
            s.smoothed = smoothed_level(s.smoothed, *level);
            smoothed = s.smoothed;
        }
        // The event is built and sent on the main loop, never on the audio thread.
        s.app.post_to_main([&app = s.app, smoothed] { (void)app.emit("audio_level", json_number(smoothed)); });
    };
    auto on_error = [](std::string const& message) { LOG.error("Audio level monitor stream error: {}", message); };

    QUOREL_TRY(auto stream, host.build_input_stream(*device, config, std::move(on_data), std::move(on_error)));
    QUOREL_TRY_VOID(stream->play());

    auto& monitor = AUDIO_LEVEL_MONITOR();
    std::optional<AudioLevelMonitorState> replaced;
    {
        std::lock_guard lock(monitor.mutex);
        replaced.swap(monitor.value);
        monitor.value = AudioLevelMonitorState { std::move(stream), std::move(active) };
        if (replaced)
            replaced->active->store(false);
    }
    LOG.info("Audio level monitor started for device: {}", device_id);
    return {};
}

} // namespace quorel_lib::device_monitor
