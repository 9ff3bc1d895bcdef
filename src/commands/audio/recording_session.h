#pragma once

// The live recording of the main window: start, pause, resume, device switch and stop. Every
// stream of a session writes one WAV segment (16 kHz mono 16-bit) through the pipeline of
// recording_pipeline.h; the stop merges the segments into one file.
//
// Threads: the operations run on the thread that delivers the front end's calls (the main
// thread) and hold the session lock for their whole run, including the waits of system-audio
// capture. The stream's callback never takes the session lock: it holds its own references to
// the slots it needs. Streams are released outside every slot lock (releasing waits for a
// callback in progress, which may be waiting for the system-audio slot).

#include <src/commands/audio/recording_pipeline.h>
#include <src/platform/linux/system_audio.h>

#include <shell/app_handle.h>
#include <sys/audio/audio_host.h>
#include <sys/base/result.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorel_lib::commands::audio::logic {

struct AudioDevice;

// Rate and channel count of the input device in use.
struct DeviceConfig {
    std::uint32_t sample_rate { 0 };
    std::uint16_t channels { 0 };
};

// The process-wide session record. Every field but the last two is a shared handle the stream's
// callback may also hold; the session lock guards the record itself.
struct RecordingState {
    std::shared_ptr<std::atomic<bool>> is_recording { std::make_shared<std::atomic<bool>>(false) };
    std::shared_ptr<std::atomic<bool>> is_paused { std::make_shared<std::atomic<bool>>(false) };
    std::shared_ptr<Slot<std::optional<std::string>>> session_id { std::make_shared<Slot<std::optional<std::string>>>() };
    std::shared_ptr<Slot<std::optional<std::filesystem::path>>> segment_path { std::make_shared<Slot<std::optional<std::filesystem::path>>>() };
    // Replaced by a new slot for every segment; the new one is shared with its stream only until
    // that stream runs.
    std::shared_ptr<WriterSlot> wav_writer { std::make_shared<WriterSlot>() };
    std::shared_ptr<Slot<std::unique_ptr<sys::audio::InputStream>>> input_stream { std::make_shared<Slot<std::unique_ptr<sys::audio::InputStream>>>() };
    std::shared_ptr<Slot<std::optional<DeviceConfig>>> device_config { std::make_shared<Slot<std::optional<DeviceConfig>>>() };
    std::shared_ptr<PendingSlot> sample_buffer { make_sample_buffer() };
    std::shared_ptr<ResamplerSlot> resampler { std::make_shared<ResamplerSlot>() };
    std::shared_ptr<SystemAudioSlot> system_audio_buffer { std::make_shared<SystemAudioSlot>() };
    std::shared_ptr<std::atomic<bool>> disable_mic { std::make_shared<std::atomic<bool>>(false) };
    std::optional<platform::SystemAudioHandle> system_audio_handle;
    // The current stream's chunk outbox and device (the device a failed switch falls back to).
    std::shared_ptr<ChunkOutbox> chunk_outbox;
    std::optional<sys::audio::InputDevice> device;

private:
    static std::shared_ptr<PendingSlot> make_sample_buffer();
};

struct RecordingSession {
    std::mutex lock;
    RecordingState state;
};

// RECORDING_STATE: created on first use, never destroyed.
RecordingSession& RECORDING_STATE();

// The menu-bar icon states a session sets (same values as the tray's own state).
enum class RecordingTrayState { Idle = 0, Recording = 1, Paused = 2 };

// What the session asks of the menu-bar icon and menu, called with the application handle the
// command received, on the command's thread. Installed once at start-up; unset hooks are
// skipped. Their results are not the session's concern.
struct RecordingHooks {
    std::function<void(shell::AppHandle&, RecordingTrayState)> set_tray_icon_state;
    std::function<void(shell::AppHandle&, std::vector<AudioDevice> const& devices, std::string const& selection)> rebuild_tray_menu;
};
void set_recording_hooks(RecordingHooks);

// Emitted to all windows, once, when a running segment can take no more audio (a full disk):
// payload {"sessionId": the session's id, "message": a short text for the user}. The stream and
// the system audio have then ended and the segment is finalized; the session stays in progress
// (paused and resumed as before, without input) until the page stops it, and that stop merges
// what was written.
inline constexpr char const* RECORDING_ERROR_EVENT = "recording_error";

// stop_recording's error when the merged file cannot be written for want of space; the segments
// and any earlier merged file stay as they were, so a later stop of the same id can still merge.
inline constexpr char const* MERGE_NO_SPACE_TEXT =
    "The recording could not be saved: the disk is full. Free some space and save again; nothing recorded was deleted.";

// The commands' work. `record_system_audio` absent counts as true, `disable_mic_input` absent as
// false. A disabled microphone stays silent when system audio cannot be captured. Pausing releases
// the microphone's stream and ends the system-audio capture, so nothing flows while paused;
// resume opens both again and the same segment goes on (a stream a device switch opened paused is
// started instead).
quorel::Result<void> start_recording(shell::AppHandle&, std::string const& session_id, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input);
quorel::Result<void> pause_recording(shell::AppHandle&);
quorel::Result<void> resume_recording(shell::AppHandle&, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input);
// The merged file's path, or "" when discarded. A segment's finalize failure is logged, not
// returned: the merge reads what is on disk (see merge.h for what it keeps).
quorel::Result<std::string> stop_recording(shell::AppHandle&, bool discard);
// Before a deliberate quit, on the main thread: a session in progress ends its capture (stream
// and system audio released, segment finalized: nothing is recorded until the user resumes after
// the next start) and counts as paused. Its id, or nullopt when no session was in progress.
std::optional<std::string> pause_for_quit(shell::AppHandle&);

// Stores the selection, rebuilds the menu, moves a running session to the device (falling back
// to the default input, then the previous device, when the chosen one cannot be opened) and
// emits "audio_device_changed". Never fails.
void set_audio_device(shell::AppHandle&, std::string const& device_id);

// The device switch of a running session: closes the current segment and opens a new one on
// `device()`'s answer. Paused sessions get a paused stream.
enum class SessionPaused { No, Yes };
quorel::Result<void> restart_stream_on_new_device(shell::AppHandle&, SessionPaused, std::function<quorel::Result<sys::audio::InputDevice>()> const& device);

} // namespace quorel_lib::commands::audio::logic
