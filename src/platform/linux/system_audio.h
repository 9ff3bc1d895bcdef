#pragma once

// Capture of what the computer plays, for mixing into recordings: 16,000 Hz mono float samples
// from the monitor of the default output, handed over in a shared sample queue.

#include <sys/base/result.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#ifdef linux
#error "The macro 'linux' is defined (GNU extensions on); build with -std=c++20, not gnu++20."
#endif

namespace quorel_lib::platform {

// First-in first-out samples of one capture: 32-bit float, mono, 16,000 per second. The capture
// appends at the back; the recording pipeline takes from the front. Bounded: nothing drains it
// while a recording is paused, so beyond CAPACITY the oldest samples are dropped (the queue only
// feeds the mix; the microphone's audio is never lost with it).
class SystemAudioQueue {
public:
    static constexpr std::size_t CAPACITY = 3 * 16'000;

    SystemAudioQueue();

    // Capture thread: blocking lock, held only for the copy.
    void push(std::span<float const> samples);

    // Recording callback: never waits. When the queue is busy returns nullopt and takes
    // nothing; otherwise removes up to `max` samples from the front, calling take(i, sample)
    // for each in order (i from 0), and returns how many it took.
    template<typename Take>
    std::optional<std::size_t> try_take_front(std::size_t max, Take&& take)
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return std::nullopt;
        std::size_t count = std::min(max, m_size);
        for (std::size_t i = 0; i < count; ++i)
            take(i, m_ring[(m_head + i) % CAPACITY]);
        m_head = (m_head + count) % CAPACITY;
        m_size -= count;
        return count;
    }

    // Blocking; for logs and tests.
    std::size_t size() const;
    // Samples dropped because the queue was full, since it was created.
    std::uint64_t dropped() const;

private:
    mutable std::mutex m_mutex;
    std::vector<float> m_ring; // CAPACITY samples, allocated once
    std::size_t m_head { 0 };
    std::size_t m_size { 0 };
    std::uint64_t m_dropped { 0 };
};

// The handle of one running capture. Releasing it (destroying it, or release()) stops that
// capture if it is still the running one, never a newer capture, and lets go of the queue.
// Move-only.
class SystemAudioHandle {
public:
    SystemAudioHandle(std::shared_ptr<SystemAudioQueue> queue, std::uint64_t capture_id);
    SystemAudioHandle(SystemAudioHandle&&) noexcept;
    SystemAudioHandle& operator=(SystemAudioHandle&&) noexcept;
    ~SystemAudioHandle();

    // Shared with the recording pipeline's slot; null after release().
    std::shared_ptr<SystemAudioQueue> const& queue() const { return m_queue; }
    void release();

private:
    std::shared_ptr<SystemAudioQueue> m_queue;
    std::uint64_t m_capture_id { 0 };
};

} // namespace quorel_lib::platform

namespace quorel_lib::platform::linux {

// Each of the start's two waits (finding the output's monitor, starting the stream).
inline constexpr std::chrono::milliseconds START_WAIT { 5000 };

// Starts capturing the default output's monitor through the default system-audio source.
// Blocks up to two waits of START_WAIT. At most one capture runs: a capture still running is
// stopped first. Errors (texts for the log):
//   "Timeout waiting for the sound server"
//   "Failed to get the system audio output: <cause>"
//   "No output found for system audio capture"
//   "Timeout waiting for the system audio stream to start"
//   "System audio capture failed to start: <cause>"
quorel::Result<SystemAudioHandle> start_system_audio_capture();

// Stops the running capture, if any (then logs "System audio capture stopped"). Never fails.
// Releasing a PulseAudio stream does not wait for the server, so this returns at once.
void stop_system_audio_capture();

} // namespace quorel_lib::platform::linux
