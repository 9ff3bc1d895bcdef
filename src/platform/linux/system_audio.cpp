#include <src/platform/linux/system_audio.h>

#include <sys/audio/system_audio_source.h>
#include <sys/base/log.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace quorel_lib::platform {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::platform::linux" };

struct RunningCapture {
    std::uint64_t id;
    std::unique_ptr<sys::audio::InputStream> stream;
};

// The running capture, if any. Locked only to store or take it; the stream is released after
// the lock is let go. Created on first use, never destroyed.
struct CaptureSlot {
    std::mutex mutex;
    std::optional<RunningCapture> running;
};

CaptureSlot& CURRENT_CAPTURE()
{
    static auto* slot = new CaptureSlot;
    return *slot;
}

std::atomic<std::uint64_t> next_capture_id { 1 };

// Takes the running capture out of the slot when `only_id` is absent or names it.
std::optional<RunningCapture> take_capture(std::optional<std::uint64_t> only_id)
{
    auto& slot = CURRENT_CAPTURE();
    std::lock_guard lock(slot.mutex);
    if (!slot.running || (only_id && slot.running->id != *only_id))
        return std::nullopt;
    std::optional<RunningCapture> taken;
    taken.swap(slot.running);
    return taken;
}

void stop(std::optional<RunningCapture> capture)
{
    if (!capture)
        return;
    // Releasing the stream guarantees its callback has finished and never runs again, so the
    // capture's queue reference goes with it.
    capture->stream.reset();
    LOG.info("System audio capture stopped");
}

} // namespace

SystemAudioQueue::SystemAudioQueue()
    : m_ring(CAPACITY)
{
}

void SystemAudioQueue::push(std::span<float const> samples)
{
    std::lock_guard lock(m_mutex);
    if (samples.size() >= CAPACITY) {
        m_dropped += m_size + (samples.size() - CAPACITY);
        samples = samples.last(CAPACITY);
        m_head = 0;
        m_size = 0;
    } else if (m_size + samples.size() > CAPACITY) {
        std::size_t excess = m_size + samples.size() - CAPACITY;
        m_head = (m_head + excess) % CAPACITY;
        m_size -= excess;
        m_dropped += excess;
    }
    std::size_t tail = (m_head + m_size) % CAPACITY;
    for (float sample : samples) {
        m_ring[tail] = sample;
        tail = tail + 1 == CAPACITY ? 0 : tail + 1;
    }
    m_size += samples.size();
}

std::size_t SystemAudioQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

std::uint64_t SystemAudioQueue::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

SystemAudioHandle::SystemAudioHandle(std::shared_ptr<SystemAudioQueue> queue, std::uint64_t capture_id)
    : m_queue(std::move(queue))
    , m_capture_id(capture_id)
{
}

SystemAudioHandle::SystemAudioHandle(SystemAudioHandle&& other) noexcept
    : m_queue(std::move(other.m_queue))
    , m_capture_id(std::exchange(other.m_capture_id, 0))
{
}

SystemAudioHandle& SystemAudioHandle::operator=(SystemAudioHandle&& other) noexcept
{
    if (this != &other) {
        release();
        m_queue = std::move(other.m_queue);
        m_capture_id = std::exchange(other.m_capture_id, 0);
    }
    return *this;
}

SystemAudioHandle::~SystemAudioHandle()
{
    release();
}

void SystemAudioHandle::release()
{
    if (m_capture_id != 0)
        stop(take_capture(std::exchange(m_capture_id, 0)));
    m_queue.reset();
}

} // namespace quorel_lib::platform

namespace quorel_lib::platform::linux {

quorel::Result<SystemAudioHandle> start_system_audio_capture()
{
    auto source = sys::audio::default_system_audio_source();
    auto queue = std::make_shared<SystemAudioQueue>();

    auto monitor = source->find_output_monitor(START_WAIT);
    if (!monitor.ok()) {
        auto const& error = monitor.error();
        if (error.code == sys::audio::ERROR_CODE_TIMEOUT)
            return quorel::make_error("Timeout waiting for the sound server");
        if (error.code == sys::audio::ERROR_CODE_NO_OUTPUT)
            return quorel::make_error("No output found for system audio capture");
        return quorel::make_error("Failed to get the system audio output: " + error.message);
    }

    auto on_data = [queue](void const* data, std::size_t frames) {
        // Mono: one sample per frame.
        queue->push({ static_cast<float const*>(data), frames });
    };
    auto on_error = [](std::string const& message) { LOG.error("System audio capture stream error: {}", message); };
    auto stream = source->start_capture(*monitor, std::move(on_data), std::move(on_error), START_WAIT);
    if (!stream.ok()) {
        if (stream.error().code == sys::audio::ERROR_CODE_TIMEOUT)
            return quorel::make_error("Timeout waiting for the system audio stream to start");
        return quorel::make_error("System audio capture failed to start: " + stream.error().message);
    }

    auto id = next_capture_id.fetch_add(1);
    std::optional<RunningCapture> previous;
    {
        auto& slot = CURRENT_CAPTURE();
        std::lock_guard lock(slot.mutex);
        previous.swap(slot.running);
        slot.running = RunningCapture { id, stream.release_value() };
    }
    // At most one capture runs: one left running by a caller is not orphaned but stopped.
    stop(std::move(previous));
    LOG.info("System audio capture started ({}, {}Hz)", monitor->id, sys::audio::SYSTEM_AUDIO_CONFIG.sample_rate);
    return SystemAudioHandle(std::move(queue), id);
}

void stop_system_audio_capture()
{
    stop(take_capture(std::nullopt));
}

} // namespace quorel_lib::platform::linux
