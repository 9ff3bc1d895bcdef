#pragma once

// A scripted system-audio source for tests: the test decides whether the output's monitor is
// found and whether the capture starts (or times out); a started capture is a FakeInputStream
// in SYSTEM_AUDIO_CONFIG that the test feeds with deliver(std::vector<float>{...}).
//
//   auto source = std::make_shared<sys::audio::testing::FakeSystemAudioSource>();
//   sys::audio::set_default_system_audio_source(source);
//   ... code under test starts a capture ...
//   source->last_stream()->deliver(std::vector<float>(160, 0.25f));

#include <sys/audio/fake_audio_host.h>
#include <sys/audio/system_audio_source.h>

#include <mutex>
#include <optional>
#include <vector>

namespace sys::audio::testing {

class FakeSystemAudioSource final : public SystemAudioSource {
public:
    quorel::Result<InputDevice> find_output_monitor(std::chrono::milliseconds timeout) override
    {
        std::lock_guard lock(m_mutex);
        m_timeouts.push_back(timeout);
        if (m_find_error)
            return *m_find_error;
        return m_monitor;
    }
    quorel::Result<std::unique_ptr<InputStream>> start_capture(
        InputDevice const& monitor, DataCallback data, ErrorCallback error, std::chrono::milliseconds timeout) override
    {
        std::lock_guard lock(m_mutex);
        m_timeouts.push_back(timeout);
        if (m_start_error)
            return *m_start_error;
        auto stream = std::make_shared<FakeInputStream>(monitor, SYSTEM_AUDIO_CONFIG, std::move(data), std::move(error));
        (void)stream->play();
        m_streams.push_back(stream);
        return std::unique_ptr<InputStream>(std::make_unique<detail::FakeOwnedStream>(stream));
    }

    // Scripting: an Error (code ERROR_CODE_TIMEOUT, ERROR_CODE_NO_OUTPUT or free) or nullopt.
    void fail_find(std::optional<quorel::Error> error)
    {
        std::lock_guard lock(m_mutex);
        m_find_error = std::move(error);
    }
    void fail_start(std::optional<quorel::Error> error)
    {
        std::lock_guard lock(m_mutex);
        m_start_error = std::move(error);
    }
    void set_monitor(InputDevice monitor)
    {
        std::lock_guard lock(m_mutex);
        m_monitor = std::move(monitor);
    }

    // Observation.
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
    // The timeout given to each call, in call order.
    std::vector<std::chrono::milliseconds> timeouts() const
    {
        std::lock_guard lock(m_mutex);
        return m_timeouts;
    }

private:
    mutable std::mutex m_mutex;
    InputDevice m_monitor { "sysout.monitor", "Monitor of System Output" };
    std::optional<quorel::Error> m_find_error;
    std::optional<quorel::Error> m_start_error;
    std::vector<std::shared_ptr<FakeInputStream>> m_streams;
    std::vector<std::chrono::milliseconds> m_timeouts;
};

} // namespace sys::audio::testing
