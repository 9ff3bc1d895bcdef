#pragma once

// The dictation audio stream: while the shortcut is held the selected microphone is converted
// to 16 kHz mono 16-bit audio and pushed to the front end as "stream_dictation_audio" chunks of
// at least 1600 samples; the rest goes out when the shortcut is released.
//
// Threads: start_recording and stop_recording run on the listener thread that accepted the press
// or release; halt_dictation_stream on the main thread (update_shortcut); emit_dictation_stream
// on the audio thread, where it only try-locks and hands full chunks to the main loop, which
// builds their JSON and emits them in order.

#include <src/commands/audio/chunk_outbox.h>
#include <src/commands/audio/resampler.h>
#include <src/commands/audio/sample_conversion.h>

#include <shell/app_handle.h>
#include <sys/audio/audio_host.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace quorel_lib::commands::shortcut::logic {

template<typename T>
struct Slot {
    std::mutex mutex;
    T value {};
};

using StreamSlot = Slot<std::unique_ptr<sys::audio::InputStream>>;
using SampleBufferSlot = Slot<std::vector<std::int16_t>>;
using ResamplerSlot = Slot<std::unique_ptr<commands::audio::logic::SafeResampler>>;

// The dictation's stream, separate from any recording session. Each field is shared with the
// stream's callback, which never takes the dictation lock.
struct RecordingState {
    // Replaced at every start; only paused at a stop.
    std::shared_ptr<StreamSlot> input_stream = std::make_shared<StreamSlot>();
    // Converted samples not yet sent.
    std::shared_ptr<SampleBufferSlot> sample_buffer = std::make_shared<SampleBufferSlot>();
    std::shared_ptr<ResamplerSlot> resampler = std::make_shared<ResamplerSlot>();
    // The stream's buffers are processed: set once it plays, cleared at a stop or halt.
    std::shared_ptr<std::atomic<bool>> is_active = std::make_shared<std::atomic<bool>>(false);
    // The current stream's outbox: chunks go out as "stream_dictation_audio". Closed when the
    // stream stops or is halted, after which chunks still on their way are dropped.
    std::shared_ptr<commands::audio::logic::ChunkOutbox> outbox;
};

// The dictation lock and its record. Created before first use, never destroyed.
inline auto& RECORDING_STATE = *new Slot<RecordingState> {};

// What the callback of one stream holds.
struct DictationCallbackContext {
    std::shared_ptr<std::atomic<bool>> is_active;
    std::shared_ptr<ResamplerSlot> resampler;
    std::shared_ptr<SampleBufferSlot> sample_buffer;
    std::shared_ptr<commands::audio::logic::ChunkOutbox> outbox;
    std::uint16_t channels { 1 };
    commands::audio::logic::StreamScratch scratch;
};

// The data callback, one variant per sample format; `samples` are interleaved.
void emit_dictation_stream(DictationCallbackContext&, std::span<std::int8_t const> samples);
void emit_dictation_stream(DictationCallbackContext&, std::span<std::int16_t const> samples);
void emit_dictation_stream(DictationCallbackContext&, std::span<std::int32_t const> samples);
void emit_dictation_stream(DictationCallbackContext&, std::span<float const> samples);

// The dictation start: opens the stream on the selected input, emits "recording_started" with
// the active application's name and places the overlay. Failures are logged.
void start_recording(shell::AppHandle&);
// The dictation stop: stops the stream, sends the remainder and "recording_stopped"; without a
// running dictation emits "transcription_finished" with the empty text instead.
void stop_recording(shell::AppHandle&);
// Stops the stream's buffers and pauses it without sending anything (update_shortcut).
void halt_dictation_stream();

} // namespace quorel_lib::commands::shortcut::logic
