#include <src/commands/audio/recording_session.h>

#include <src/commands/audio/devices.h>
#include <src/commands/audio/merge.h>
#include <src/commands/audio/recording_files.h>
#include <src/commands/audio/recordings_log.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace quorel_lib::commands::audio::logic {

namespace fs = std::filesystem;
using quorel::log::debug_path;

namespace {

struct HooksHolder {
    std::mutex mutex;
    RecordingHooks hooks;
};

HooksHolder& hooks_holder()
{
    static auto* holder = new HooksHolder;
    return *holder;
}

void set_tray(shell::AppHandle& app, RecordingTrayState state)
{
    std::function<void(shell::AppHandle&, RecordingTrayState)> hook;
    {
        std::lock_guard lock(hooks_holder().mutex);
        hook = hooks_holder().hooks.set_tray_icon_state;
    }
    if (hook)
        hook(app, state);
}

void rebuild_menu(shell::AppHandle& app, std::vector<AudioDevice> const& devices, std::string const& selection)
{
    std::function<void(shell::AppHandle&, std::vector<AudioDevice> const&, std::string const&)> hook;
    {
        std::lock_guard lock(hooks_holder().mutex);
        hook = hooks_holder().hooks.rebuild_tray_menu;
    }
    if (hook)
        hook(app, devices, selection);
}

// Takes the value out of a slot under its lock; the caller destroys it after the lock is gone.
template<typename T>
T take(Slot<T>& slot)
{
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.value, T {});
}

template<typename T, typename U>
void put(Slot<T>& slot, U&& value)
{
    T old;
    {
        std::lock_guard lock(slot.mutex);
        old = std::exchange(slot.value, std::forward<U>(value));
    }
}

void release_stream(RecordingState& state)
{
    auto stream = take(*state.input_stream);
    stream.reset(); // no callback of it runs after this
}

void stop_system_audio(RecordingState& state)
{
    if (!state.system_audio_handle)
        return;
    auto handle = std::move(*state.system_audio_handle);
    state.system_audio_handle.reset();
    platform::linux::stop_system_audio_capture();
    handle.release(); // finds nothing left to stop
}

// Starts system-audio capture for a session; the queue to mix, or null when it failed.
std::shared_ptr<platform::SystemAudioQueue> start_system_audio(RecordingState& state, char const* failure_log)
{
    auto started = platform::linux::start_system_audio_capture();
    if (!started) {
        RECORDINGS_LOG.warn(fmt::runtime(failure_log), started.error().message);
        return nullptr;
    }
    state.system_audio_handle.emplace(started.release_value());
    return state.system_audio_handle->queue();
}

// A new segment file of `id`, created exclusively: a number taken meanwhile moves to the next.
quorel::Result<std::pair<fs::path, std::unique_ptr<WavWriter>>> create_segment(shell::AppHandle& app, std::string const& id)
{
    QUOREL_TRY(fs::path dir, get_recordings_dir(app));
    std::uint32_t number = next_segment_number(dir, id);
    for (int attempt = 0;; ++attempt) {
        fs::path path = dir / segment_file_name(id, number);
        auto writer = WavWriter::create(path, RECORDING_FORMAT, WavWriter::Existing::Fail);
        if (writer)
            return std::pair { std::move(path), writer.release_value() };
        if (writer.error().code != ERROR_CODE_EXISTS || attempt == 1000 || number == UINT32_MAX)
            return writer.release_error();
        ++number;
    }
}

quorel::Result<void> finalize_writer(RecordingState& state)
{
    auto writer = take(*state.wav_writer);
    if (!writer)
        return {};
    return writer->finalize();
}

// What the page is told when the segment can take no more audio.
std::string write_failure_text(quorel::Error const& error)
{
    if (error.code == ERROR_CODE_NO_SPACE)
        return "The disk is full: the recording stopped. What was recorded is kept.";
    return "The recording could not be written (" + error.message + "): the recording stopped. What was recorded is kept.";
}

// Main loop, after the stream of `writer` (a segment of session `id`) failed to write: when that
// segment is still the session's, its stream and the system audio end and the segment is
// finalized (its header counts what is on disk); the session itself stays in progress, so a stop
// merges what was written. The page hears of it once, as RECORDING_ERROR_EVENT.
void end_failed_segment(shell::AppHandle& app, std::string const& id, std::weak_ptr<WriterSlot> const& writer, quorel::Error const& error)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    std::optional<std::string> current;
    {
        std::lock_guard lock(state.session_id->mutex);
        current = state.session_id->value;
    }
    // A stop or a device switch came first: it closed the segment with a correct header.
    if (!state.is_recording->load() || current != id || state.wav_writer != writer.lock())
        return;
    RECORDINGS_LOG.error("Recording {} cannot be written any more: {}", id, error.message);
    release_stream(state);
    stop_system_audio(state);
    put(*state.system_audio_buffer, nullptr);
    put(*state.resampler, nullptr);
    send_remainder(app, state.chunk_outbox.get(), *state.sample_buffer, RemainderOf::Stop);
    state.chunk_outbox.reset();
    if (auto finalized = finalize_writer(state); !finalized)
        RECORDINGS_LOG.warn("Finalizing the segment after the failed write: {}", finalized.error().message);
    nlohmann::json payload { { "sessionId", id }, { "message", write_failure_text(error) } };
    if (auto sent = app.emit(RECORDING_ERROR_EVENT, payload); !sent)
        RECORDINGS_LOG.error("Failed to emit {}: {}", RECORDING_ERROR_EVENT, sent.error().message);
}

// What a new stream of the session's segment `writer` holds.
std::shared_ptr<CallbackContext> make_context(shell::AppHandle& app, RecordingState& state, std::shared_ptr<WriterSlot> const& writer,
    std::string const& id, std::uint16_t channels, std::shared_ptr<ChunkOutbox> outbox)
{
    auto context = std::make_shared<CallbackContext>();
    context->writer = writer;
    context->pending = state.sample_buffer;
    context->resampler = state.resampler;
    context->system_audio = state.system_audio_buffer;
    context->silence = state.disable_mic;
    context->outbox = std::move(outbox);
    context->channels = channels;
    // The callback's thread must not wait for the session: the work goes to the main loop.
    context->on_write_failed = [&app, id, weak = std::weak_ptr<WriterSlot>(writer)](quorel::Error const& error) {
        app.post_to_main([&app, id, weak, error] { end_failed_segment(app, id, weak, error); });
    };
    return context;
}

enum class StreamStart { Play, Pause };

struct SegmentStream {
    fs::path path;
    std::shared_ptr<WriterSlot> writer;
    std::unique_ptr<sys::audio::InputStream> stream;
    std::shared_ptr<ChunkOutbox> outbox;
};

// Opens a stream on `device` with its default configuration, bound to a callback context that
// writes to `writer`.
quorel::Result<std::unique_ptr<sys::audio::InputStream>> open_stream(sys::audio::AudioHost& host, sys::audio::InputDevice const& device,
    sys::audio::StreamConfig const& config, std::shared_ptr<CallbackContext> context)
{
    auto callback = make_data_callback(std::move(context), config.format);
    if (!callback)
        return quorel::make_error("Unsupported sample format");
    return host.build_input_stream(device, config, std::move(*callback), on_stream_error);
}

// The new segment, its converter and its stream, started or paused: what a start and a switch share.
quorel::Result<SegmentStream> begin_segment(shell::AppHandle& app, RecordingState& state, sys::audio::AudioHost& host,
    sys::audio::InputDevice const& device, sys::audio::StreamConfig const& config, std::string const& id, StreamStart start,
    char const* segment_log)
{
    QUOREL_TRY(auto created, create_segment(app, id));
    auto writer = std::make_shared<WriterSlot>();
    writer->value = std::move(created.second);
    RECORDINGS_LOG.info(fmt::runtime(segment_log), debug_path(created.first));

    if (start == StreamStart::Play) {
        std::lock_guard lock(state.sample_buffer->mutex);
        state.sample_buffer->value.clear();
    }
    QUOREL_TRY(auto converter, SafeResampler::create(config.sample_rate));
    put(*state.resampler, std::move(converter));

    auto context = make_context(app, state, writer, id, config.channels, make_stream_audio_outbox(app));
    auto outbox = context->outbox;

    QUOREL_TRY(auto stream, open_stream(host, device, config, std::move(context)));
    auto started = start == StreamStart::Play ? stream->play() : stream->pause();
    if (!started) {
        stream.reset();
        return started.release_error();
    }
    return SegmentStream { std::move(created.first), std::move(writer), std::move(stream), std::move(outbox) };
}

// Makes a running segment stream the session's.
void adopt(RecordingState& state, SegmentStream segment, sys::audio::InputDevice const& device)
{
    put(*state.segment_path, std::optional<fs::path>(std::move(segment.path)));
    state.wav_writer = std::move(segment.writer);
    std::unique_ptr<sys::audio::InputStream> previous;
    {
        std::lock_guard lock(state.input_stream->mutex);
        previous = std::exchange(state.input_stream->value, std::move(segment.stream));
    }
    previous.reset();
    state.chunk_outbox = std::move(segment.outbox);
    state.device = device;
}

// A resume after a pause, which released the stream: a new stream on the session's device that
// goes on writing the current segment (no new file) and sending through the same outbox.
quorel::Result<void> reopen_stream(shell::AppHandle& app, RecordingState& state)
{
    if (!state.device)
        return {}; // the start or a switch found no device: the session has no input until one
    std::optional<std::string> id;
    {
        std::lock_guard lock(state.session_id->mutex);
        id = state.session_id->value;
    }
    if (!id)
        return {};
    auto host = sys::audio::default_host();
    QUOREL_TRY(auto config, host->default_input_config(*state.device));
    put(*state.device_config, std::optional<DeviceConfig>(DeviceConfig { config.sample_rate, config.channels }));
    QUOREL_TRY(auto converter, SafeResampler::create(config.sample_rate));
    put(*state.resampler, std::move(converter));
    if (!state.chunk_outbox)
        state.chunk_outbox = make_stream_audio_outbox(app);
    auto context = make_context(app, state, state.wav_writer, *id, config.channels, state.chunk_outbox);
    QUOREL_TRY(auto stream, open_stream(*host, *state.device, config, std::move(context)));
    if (auto started = stream->play(); !started) {
        stream.reset();
        return started.release_error();
    }
    put(*state.input_stream, std::move(stream));
    return {};
}

} // namespace

std::shared_ptr<PendingSlot> RecordingState::make_sample_buffer()
{
    auto slot = std::make_shared<PendingSlot>();
    slot->value.reserve(CHUNK_SAMPLES);
    return slot;
}

RecordingSession& RECORDING_STATE()
{
    static auto* session = new RecordingSession;
    return *session;
}

void set_recording_hooks(RecordingHooks hooks)
{
    std::lock_guard lock(hooks_holder().mutex);
    hooks_holder().hooks = std::move(hooks);
}

quorel::Result<void> start_recording(shell::AppHandle& app, std::string const& session_id, std::optional<bool> record_system_audio,
    std::optional<bool> disable_mic_input)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    if (state.is_recording->load())
        return quorel::make_error("Recording is already in progress.");
    // The identifier names files: refuse one that is not a plain file name before anything starts.
    if (!is_single_path_component(session_id))
        return quorel::make_error("Invalid recording id");
    state.is_recording->store(true);
    // From here a failure leaves the session in progress without a stream; stop_recording ends it.
    // The session knows its identifier from the start, so that stop still merges (or discards)
    // the segments an earlier run of the same session left: a session continued after a restart
    // keeps the audio recorded before it even when its new start is refused.
    put(*state.session_id, std::optional<std::string>(session_id));

    bool const system_audio = record_system_audio.value_or(true);
    // Only together with system audio: a disabled microphone stays silent even when the system's
    // audio then cannot be captured.
    state.disable_mic->store(system_audio && disable_mic_input.value_or(false));
    stop_system_audio(state); // at most one capture: an old handle goes before a new start
    put(*state.system_audio_buffer, nullptr);

    // The microphone first: its first samples are the start of the recording, and the system
    // audio's set-up (several exchanges with the sound server) is no reason to lose them. The
    // callback picks the system audio up from its slot with the first buffer after it starts.
    auto host = sys::audio::default_host();
    QUOREL_TRY(auto device, resolve_selected_input_device(*host));
    QUOREL_TRY(auto config, host->default_input_config(device));

    put(*state.device_config, std::optional<DeviceConfig>(DeviceConfig { config.sample_rate, config.channels }));
    RECORDINGS_LOG.info("Device config: {}Hz, {}ch - will downsample to {}Hz, {}ch", config.sample_rate, config.channels, RECORDING_RATE, 1);

    QUOREL_TRY(auto segment, begin_segment(app, state, *host, device, config, session_id, StreamStart::Play, "Begin recording segment to {}"));
    adopt(state, std::move(segment), device);

    if (system_audio) {
        auto queue = start_system_audio(state, "Failed to start system audio capture: {}. Continuing with mic only.");
        if (queue)
            RECORDINGS_LOG.info("System audio capture active");
        put(*state.system_audio_buffer, std::move(queue));
    }
    set_tray(app, RecordingTrayState::Recording);
    return {};
}

quorel::Result<void> pause_recording(shell::AppHandle& app)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    if (!state.is_recording->load())
        return quorel::make_error("No recording in progress.");
    if (state.is_paused->load())
        return quorel::make_error("Recording is already paused.");
    // Nothing flows while paused: the microphone's stream is released (a paused stream would
    // still keep the sound server's source and the stream's timing updates going) and so is the
    // system-audio capture, whose queue resume would throw away. Resume opens both again; the
    // segment stays open and goes on after the pause.
    release_stream(state);
    stop_system_audio(state);
    put(*state.system_audio_buffer, nullptr);
    state.is_paused->store(true);
    RECORDINGS_LOG.info("Recording paused");
    set_tray(app, RecordingTrayState::Paused);
    return {};
}

quorel::Result<void> resume_recording(shell::AppHandle& app, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    if (!state.is_recording->load())
        return quorel::make_error("No recording in progress.");
    if (!state.is_paused->load())
        return quorel::make_error("Recording is not paused.");

    bool const system_audio = record_system_audio.value_or(true);
    state.disable_mic->store(system_audio && disable_mic_input.value_or(false));
    stop_system_audio(state);
    std::shared_ptr<platform::SystemAudioQueue> queue;
    if (system_audio) {
        queue = start_system_audio(state, "Failed to start system audio capture on resume: {}. Continuing with mic only.");
    }
    // What the old queue gathered during the pause is dropped with it.
    put(*state.system_audio_buffer, std::move(queue));

    bool has_stream = false;
    {
        // A device switch while paused left a paused stream; otherwise the pause released it.
        std::lock_guard lock(state.input_stream->mutex);
        if (state.input_stream->value) {
            has_stream = true;
            QUOREL_TRY_VOID(state.input_stream->value->play());
        }
    }
    if (!has_stream)
        QUOREL_TRY_VOID(reopen_stream(app, state));
    state.is_paused->store(false);
    RECORDINGS_LOG.info("Recording resumed");
    set_tray(app, RecordingTrayState::Recording);
    return {};
}

quorel::Result<std::string> stop_recording(shell::AppHandle& app, bool discard)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    if (!state.is_recording->load())
        return quorel::make_error("No recording in progress.");
    state.is_recording->store(false);
    state.is_paused->store(false);

    release_stream(state);
    stop_system_audio(state);
    put(*state.system_audio_buffer, nullptr);
    put(*state.resampler, nullptr);
    send_remainder(app, state.chunk_outbox.get(), *state.sample_buffer, RemainderOf::Stop);
    state.chunk_outbox.reset();
    state.device.reset();
    // A segment whose writes failed (a full disk) still has a header counting what is on disk:
    // the merge takes it as it is.
    if (auto finalized = finalize_writer(state); !finalized)
        RECORDINGS_LOG.error("Failed to finalize the WAV segment: {}", finalized.error().message);

    auto id = take(*state.session_id);
    if (!id)
        return quorel::make_error("No session_id set.");
    put(*state.segment_path, std::nullopt);

    if (discard) {
        QUOREL_TRY(fs::path dir, get_recordings_dir(app));
        for (auto const& path : get_segment_files(dir, *id)) {
            RECORDINGS_LOG.info("Discarding segment: {}", debug_path(path));
            std::error_code ignored;
            fs::remove(path, ignored);
        }
        // A session continued after a restart may already have a merged file from before the
        // restart (killed between the merge and the save): it is part of what is discarded.
        fs::path const earlier_merge = dir / (*id + ".wav");
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(earlier_merge, ignored))) {
            RECORDINGS_LOG.info("Discarding the earlier merge: {}", debug_path(earlier_merge));
            fs::remove(earlier_merge, ignored);
        }
        set_tray(app, RecordingTrayState::Idle);
        return std::string();
    }

    auto merged_file = merge_segments(app, *id);
    if (!merged_file) {
        RECORDINGS_LOG.error("Failed to merge the recording {}: {}", *id, merged_file.error().message);
        if (merged_file.error().code == ERROR_CODE_NO_SPACE)
            return quorel::Error { ERROR_CODE_NO_SPACE, MERGE_NO_SPACE_TEXT };
        return merged_file.release_error();
    }
    fs::path merged = merged_file.release_value();
    RECORDINGS_LOG.info("Recording stopped, merged to {}", debug_path(merged));
    set_tray(app, RecordingTrayState::Idle);
    return path_to_utf8_lossy(merged);
}

std::optional<std::string> pause_for_quit(shell::AppHandle&)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;
    if (!state.is_recording->load())
        return std::nullopt;
    release_stream(state);
    stop_system_audio(state);
    put(*state.system_audio_buffer, nullptr);
    put(*state.resampler, nullptr);
    // The pending chunk's samples are in the file; the page that would take them is closing.
    if (state.chunk_outbox)
        state.chunk_outbox->close();
    state.chunk_outbox.reset();
    if (auto finalized = finalize_writer(state); !finalized)
        RECORDINGS_LOG.error("Failed to finalize the WAV segment before quitting: {}", finalized.error().message);
    state.is_paused->store(true);
    std::optional<std::string> id;
    {
        std::lock_guard lock(state.session_id->mutex);
        id = state.session_id->value;
    }
    RECORDINGS_LOG.info("Recording paused for quitting");
    return id;
}

quorel::Result<void> restart_stream_on_new_device(shell::AppHandle& app, SessionPaused paused,
    std::function<quorel::Result<sys::audio::InputDevice>()> const& resolve_device)
{
    auto& session = RECORDING_STATE();
    std::lock_guard session_lock(session.lock);
    auto& state = session.state;

    release_stream(state);
    send_remainder(app, state.chunk_outbox.get(), *state.sample_buffer, RemainderOf::DeviceSwitch);
    if (auto finalized = finalize_writer(state); !finalized)
        RECORDINGS_LOG.error("Failed to finalize WAV segment during device switch: {}", finalized.error().message);
    put(*state.resampler, nullptr);

    std::optional<std::string> id;
    {
        std::lock_guard lock(state.session_id->mutex);
        id = state.session_id->value;
    }
    if (!id)
        return quorel::make_error("No session_id set during device switch");

    auto host = sys::audio::default_host();
    QUOREL_TRY(auto device, resolve_device());
    QUOREL_TRY(auto config, host->default_input_config(device));
    put(*state.device_config, std::optional<DeviceConfig>(DeviceConfig { config.sample_rate, config.channels }));
    RECORDINGS_LOG.info("Device switch: new device config: {}Hz, {}ch", config.sample_rate, config.channels);

    auto start = paused == SessionPaused::Yes ? StreamStart::Pause : StreamStart::Play;
    QUOREL_TRY(auto segment, begin_segment(app, state, *host, device, config, *id, start, "Device switch: new segment at {}"));
    adopt(state, std::move(segment), device);
    RECORDINGS_LOG.info("Device switch completed successfully");
    return {};
}

void set_audio_device(shell::AppHandle& app, std::string const& device_id)
{
    RECORDINGS_LOG.info("Setting audio device to: {}", device_id);
    set_selected_audio_device(device_id);
    rebuild_menu(app, audio_devices(), device_id);

    auto& session = RECORDING_STATE();
    std::optional<SessionPaused> running;
    std::optional<sys::audio::InputDevice> previous;
    {
        std::lock_guard session_lock(session.lock);
        if (session.state.is_recording->load()) {
            running = session.state.is_paused->load() ? SessionPaused::Yes : SessionPaused::No;
            previous = session.state.device;
        }
    }

    if (running) {
        auto host = sys::audio::default_host();
        auto switched = restart_stream_on_new_device(app, *running, [&] { return resolve_selected_input_device(*host); });
        if (!switched) {
            RECORDINGS_LOG.error("Failed to restart stream on new device: {}", switched.error().message);
            // A session must not go on "recording" nothing: try the default input, then the
            // device it was on.
            std::vector<std::pair<char const*, std::optional<sys::audio::InputDevice>>> fallbacks {
                { "the default input device", host->default_input_device() },
                { "the previous device", previous },
            };
            std::vector<std::string> tried;
            for (auto const& [what, fallback] : fallbacks) {
                if (!fallback || std::find(tried.begin(), tried.end(), fallback->id) != tried.end())
                    continue;
                tried.push_back(fallback->id);
                auto retried = restart_stream_on_new_device(app, *running, [&] { return quorel::Result<sys::audio::InputDevice>(*fallback); });
                if (retried) {
                    RECORDINGS_LOG.warn("Recording continues on {} ({})", what, fallback->id);
                    switched = {};
                    break;
                }
                RECORDINGS_LOG.error("Failed to restart stream on {}: {}", what, retried.error().message);
            }
            if (!switched)
                RECORDINGS_LOG.error("No input device could be opened; the recording has no input until the next device switch");
        }
    }
    (void)app.emit("audio_device_changed", device_id);
}

} // namespace quorel_lib::commands::audio::logic
