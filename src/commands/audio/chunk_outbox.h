#pragma once

// Hands full chunks of 16 kHz 16-bit samples from an input stream's audio thread to the main
// loop, which emits their bytes in order under one event name. Used by the
// recording ("stream_audio") and by dictation ("stream_dictation_audio").

#include <shell/app_handle.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// A pending chunk is sent once it holds this many samples (100 ms at 16 kHz).
inline constexpr std::size_t CHUNK_SAMPLES = 1600;

// One per stream, shared by the stream's callback and its owner. Once closed, chunks still on
// their way are dropped.
class ChunkOutbox : public std::enable_shared_from_this<ChunkOutbox> {
public:
    // Called on the emitting thread with the error's message when an emission fails; the owner
    // logs it in its own words.
    using EmitFailure = void (*)(std::string const& message);

    static std::shared_ptr<ChunkOutbox> create(shell::AppHandle&, std::string event, EmitFailure);

    // Audio thread, with the pending buffer's lock held. Takes the samples of `pending` (left
    // empty, with room reserved from a recycled buffer when one is free) and queues a drain on
    // the main loop for the first chunk of a batch.
    void post(std::vector<std::int16_t>& pending);
    // Any thread. Emits every chunk posted so far, oldest first, unless closed.
    void drain();
    // Any thread. Drops what is queued; later drains emit nothing.
    void close();

private:
    ChunkOutbox(shell::AppHandle&, std::string event, EmitFailure);

    shell::AppHandle& m_app;
    std::string const m_event;
    EmitFailure const m_on_failure;
    std::mutex m_drain_mutex; // one drain at a time keeps the emissions in order
    std::mutex m_mutex;       // held only to move buffers in or out
    bool m_closed { false };
    std::vector<std::vector<std::int16_t>> m_ready;
    std::vector<std::vector<std::int16_t>> m_spares;
};

} // namespace quorel_lib::commands::audio::logic
