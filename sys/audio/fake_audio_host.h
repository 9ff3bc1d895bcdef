#pragma once

// A scripted audio host for tests: the test sets the devices, the default input, each device's
// configuration and the failures; the code under test lists, resolves and builds streams as it
// would on PulseAudio; the test then feeds audio into a built stream with deliver() from any
// thread and reads what the code did with it (play, pause, release).
//
//   auto host = std::make_shared<sys::audio::testing::FakeAudioHost>();
//   host->set_devices({ { "mic", "Mic" } });
//   host->set_default("mic");
//   sys::audio::set_default_host(host);
//   ... code under test builds and plays a stream ...
//   host->last_stream()->deliver(std::vector<float> { 0.5f, -0.5f });

#include <sys/audio/audio_host.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace sys::audio::testing {

// The test's view of one built stream. Outlives the InputStream the code under test owns.
class FakeInputStream {
public:
    FakeInputStream(InputDevice device, StreamConfig config, DataCallback data, ErrorCallback error)
        : m_device(std::move(device))
        , m_config(config)
        , m_data(std::move(data))
        , m_error(std::move(error))
    {
    }

    InputDevice const& device() const { return m_device; }
    StreamConfig const& config() const { return m_config; }

    bool playing() const { return m_playing.load(); }
    bool released() const { return m_released.load(); }
    int play_calls() const { return m_play_calls.load(); }
    int pause_calls() const { return m_pause_calls.load(); }

    // Feeds one buffer of interleaved samples to the data callback, on the calling thread. The
    // element type must match the stream's format and the count must be whole frames. Returns
    // false (and calls nothing) while the stream is paused or after it was released, as a real
    // stream would deliver nothing then.
    template<typename T>
    bool deliver(std::vector<T> const& samples)
    {
        if (!format_matches<T>(m_config.format))
            throw std::invalid_argument("FakeInputStream::deliver: sample type does not match the stream's format");
        if (m_config.channels == 0 || samples.size() % m_config.channels != 0)
            throw std::invalid_argument("FakeInputStream::deliver: not a whole number of frames");
        return deliver_raw(samples.data(), samples.size() / m_config.channels);
    }
    bool deliver_raw(void const* data, std::size_t frames)
    {
        std::lock_guard lock(m_callback_mutex);
        if (m_released || !m_playing)
            return false;
        m_data(data, frames);
        return true;
    }
    // Reports a stream failure to the error callback (once a stream is released, nothing).
    bool fail(std::string const& message)
    {
        std::lock_guard lock(m_callback_mutex);
        if (m_released)
            return false;
        m_error(message);
        return true;
    }

    // Used by the InputStream the code under test owns.
    quorel::Result<void> play()
    {
        ++m_play_calls;
        if (!play_error.empty())
            return quorel::make_error(play_error);
        m_playing = true;
        return {};
    }
    quorel::Result<void> pause()
    {
        ++m_pause_calls;
        m_playing = false;
        return {};
    }
    void release()
    {
        // Waits for a delivery in progress, so no callback runs once the owner is gone.
        std::lock_guard lock(m_callback_mutex);
        m_released = true;
        m_playing = false;
        m_data = nullptr;
        m_error = nullptr;
    }

    // Set before play() to make it fail with this text.
    std::string play_error;

private:
    template<typename T>
    static bool format_matches(SampleFormat format)
    {
        switch (format) {
        case SampleFormat::I8: return std::is_same_v<T, std::int8_t>;
        case SampleFormat::I16: return std::is_same_v<T, std::int16_t>;
        case SampleFormat::I32: return std::is_same_v<T, std::int32_t>;
        case SampleFormat::F32: return std::is_same_v<T, float>;
        case SampleFormat::U8: return std::is_same_v<T, std::uint8_t>;
        case SampleFormat::U16: return std::is_same_v<T, std::uint16_t>;
        case SampleFormat::U32: return std::is_same_v<T, std::uint32_t>;
        case SampleFormat::F64: return std::is_same_v<T, double>;
        }
        return false;
    }

    InputDevice m_device;
    StreamConfig m_config;
    std::mutex m_callback_mutex;
    DataCallback m_data;
    ErrorCallback m_error;
    std::atomic<bool> m_playing { false };
    std::atomic<bool> m_released { false };
    std::atomic<int> m_play_calls { 0 };
    std::atomic<int> m_pause_calls { 0 };
};

namespace detail {
// The InputStream handed to the code under test; releasing it marks the test's view released.
class FakeOwnedStream final : public InputStream {
public:
    explicit FakeOwnedStream(std::shared_ptr<FakeInputStream> stream)
        : m_stream(std::move(stream))
    {
    }
    ~FakeOwnedStream() override { m_stream->release(); }
    quorel::Result<void> play() override { return m_stream->play(); }
    quorel::Result<void> pause() override { return m_stream->pause(); }

private:
    std::shared_ptr<FakeInputStream> m_stream;
};
} // namespace detail

class FakeAudioHost final : public AudioHost {
public:
    // Every device gets this configuration unless set_config gave it another.
    static constexpr StreamConfig DEFAULT_CONFIG { 48'000, 2, SampleFormat::F32 };

    std::string name() const override { return "pulseaudio"; }

    quorel::Result<std::vector<InputDevice>> input_devices() override
    {
        std::lock_guard lock(m_mutex);
        ++m_listing_calls;
        if (m_listing_error)
            return quorel::make_error(*m_listing_error);
        return m_devices;
    }
    std::optional<InputDevice> default_input_device() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_default_id)
            return std::nullopt;
        if (auto const* device = find_locked(*m_default_id))
            return *device;
        // A default the test did not list: the host still names it.
        return InputDevice { *m_default_id, *m_default_id };
    }
    quorel::Result<StreamConfig> default_input_config(InputDevice const& device) override
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_config_errors.find(device.id); it != m_config_errors.end())
            return quorel::make_error(it->second);
        if (auto it = m_configs.find(device.id); it != m_configs.end())
            return it->second;
        return DEFAULT_CONFIG;
    }
    quorel::Result<std::unique_ptr<InputStream>> build_input_stream(
        InputDevice const& device, StreamConfig const& config, DataCallback data, ErrorCallback error) override
    {
        std::lock_guard lock(m_mutex);
        if (m_build_error)
            return quorel::make_error(*m_build_error);
        if (!find_locked(device.id) && m_default_id != device.id)
            return quorel::make_error("The audio device '" + device.id + "' is not available");
        auto stream = std::make_shared<FakeInputStream>(device, config, std::move(data), std::move(error));
        stream->play_error = m_play_error;
        m_streams.push_back(stream);
        return std::unique_ptr<InputStream>(std::make_unique<detail::FakeOwnedStream>(stream));
    }

    // Scripting. Any thread.
    void set_devices(std::vector<InputDevice> devices)
    {
        std::lock_guard lock(m_mutex);
        m_devices = std::move(devices);
    }
    void set_default(std::optional<std::string> id)
    {
        std::lock_guard lock(m_mutex);
        m_default_id = std::move(id);
    }
    void set_config(std::string const& id, StreamConfig config)
    {
        std::lock_guard lock(m_mutex);
        m_configs[id] = config;
    }
    // nullopt clears the failure.
    void fail_config(std::string const& id, std::optional<std::string> message)
    {
        std::lock_guard lock(m_mutex);
        if (message)
            m_config_errors[id] = *message;
        else
            m_config_errors.erase(id);
    }
    void fail_listing(std::optional<std::string> message)
    {
        std::lock_guard lock(m_mutex);
        m_listing_error = std::move(message);
    }
    void fail_build(std::optional<std::string> message)
    {
        std::lock_guard lock(m_mutex);
        m_build_error = std::move(message);
    }
    // Streams built from now on fail play() with this text; "" makes play succeed again.
    void fail_play(std::string message)
    {
        std::lock_guard lock(m_mutex);
        m_play_error = std::move(message);
    }

    // Observation. Any thread.
    std::vector<std::shared_ptr<FakeInputStream>> streams() const
    {
        std::lock_guard lock(m_mutex);
        return m_streams;
    }
    std::shared_ptr<FakeInputStream> last_stream() const
    {
        std::lock_guard lock(m_mutex);
        return m_streams.empty() ? nullptr : m_streams.back();
    }
    // Streams built and not yet released.
    std::vector<std::shared_ptr<FakeInputStream>> live_streams() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<FakeInputStream>> live;
        std::copy_if(m_streams.begin(), m_streams.end(), std::back_inserter(live), [](auto const& s) { return !s->released(); });
        return live;
    }
    int listing_calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_listing_calls;
    }

private:
    InputDevice const* find_locked(std::string const& id) const
    {
        auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](auto const& d) { return d.id == id; });
        return it == m_devices.end() ? nullptr : &*it;
    }

    mutable std::mutex m_mutex;
    std::vector<InputDevice> m_devices;
    std::optional<std::string> m_default_id;
    std::map<std::string, StreamConfig> m_configs;
    std::map<std::string, std::string> m_config_errors;
    std::optional<std::string> m_listing_error;
    std::optional<std::string> m_build_error;
    std::string m_play_error;
    std::vector<std::shared_ptr<FakeInputStream>> m_streams;
    int m_listing_calls { 0 };
};

} // namespace sys::audio::testing
