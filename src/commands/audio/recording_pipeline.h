#pragma once

// The recording callback: every buffer the microphone stream delivers is converted to float,
// averaged to one channel, converted to 16 kHz, silenced when only the system's audio is wanted,
// mixed with the system's audio, converted to 16-bit, appended to the current segment and
// collected into "stream_audio" chunks of at least 1600 samples.
//
// Threads: write_input_data runs on the audio thread, one buffer at a time per stream. It never
// waits for a command: the writer, the converter and the pending chunk are try-locked (a busy one
// costs that buffer, or its chunk), the system-audio slot is locked only to copy its handle, and
// the queue itself is try-locked. Chunks are handed to a ChunkOutbox; the JSON is built and the
// event emitted on the main loop.

#include <src/commands/audio/chunk_outbox.h>
#include <src/commands/audio/resampler.h>
#include <src/commands/audio/sample_conversion.h>
#include <src/commands/audio/wav_writer.h>
#include <src/platform/linux/system_audio.h>

#include <shell/app_handle.h>
#include <sys/audio/audio_host.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// A value behind a mutex of its own, shared between a session and its stream's callback.
template<typename T>
struct Slot {
    std::mutex mutex;
    T value {};
};

using WriterSlot = Slot<std::unique_ptr<WavWriter>>;
using ResamplerSlot = Slot<std::unique_ptr<SafeResampler>>;
using PendingSlot = Slot<std::vector<std::int16_t>>;
using SystemAudioSlot = Slot<std::shared_ptr<platform::SystemAudioQueue>>;

// The recording's outbox: chunks go out as "stream_audio"; a failure is logged as
// "Failed to emit stream_audio: {}".
std::shared_ptr<ChunkOutbox> make_stream_audio_outbox(shell::AppHandle&);

// Told once per stream, on the audio thread, when the segment's writer refuses a write (a full
// disk): from then on the stream's buffers are dropped, nothing more is written or sent. Must not
// block: it hands the work to the main loop.
using WriteFailed = std::function<void(quorel::Error const& error)>;

// What a stream's callback holds; bound once when the stream opens.
struct CallbackContext {
    std::shared_ptr<WriterSlot> writer;
    std::shared_ptr<PendingSlot> pending;
    std::shared_ptr<ResamplerSlot> resampler;
    std::shared_ptr<SystemAudioSlot> system_audio;
    std::shared_ptr<std::atomic<bool>> silence;
    std::shared_ptr<ChunkOutbox> outbox;
    std::uint16_t channels { 1 };
    WriteFailed on_write_failed;
    // Set by the first failed write; read first by every buffer.
    std::atomic<bool> write_failed { false };

    StreamScratch scratch;
};

// The data callback, one variant per sample format; `samples` are interleaved.
void write_input_data(CallbackContext&, std::span<std::int8_t const> samples);
void write_input_data(CallbackContext&, std::span<std::int16_t const> samples);
void write_input_data(CallbackContext&, std::span<std::int32_t const> samples);
void write_input_data(CallbackContext&, std::span<float const> samples);

// The input library's data callback for `format`, bound to `context`; nullopt for a format the
// recording does not take (only signed 8-, 16-, 32-bit integers and 32-bit floats).
std::optional<sys::audio::DataCallback> make_data_callback(std::shared_ptr<CallbackContext> context, sys::audio::SampleFormat format);

// The stream's error callback: logs "an error occurred on stream: {}"; the session goes on.
void on_stream_error(std::string const& message);

// Sends what the pending chunk holds as one last chunk, after every chunk already posted to
// `outbox`, and empties it. Called by the session once the stream is released. An emission
// failure is logged ("Failed to emit remaining stream_audio: {}", or "… during device switch").
enum class RemainderOf { Stop, DeviceSwitch };
void send_remainder(shell::AppHandle&, ChunkOutbox* outbox, PendingSlot&, RemainderOf);

} // namespace quorel_lib::commands::audio::logic
