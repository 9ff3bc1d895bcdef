#include <src/commands/shortcut/logic/dictation_stream.h>

#include <src/commands/audio/devices.h>
#include <src/commands/audio/sample_conversion.h>
#include <src/commands/shortcut/logic/state.h>

#include <sys/base/log.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quorel_lib::commands::shortcut::logic {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::commands::shortcut::logic" };

using commands::audio::logic::CHUNK_SAMPLES;

// Everything after the conversion to float; the variants share it. Audio thread.
void process_floats(DictationCallbackContext& ctx)
{
    auto& s = ctx.scratch;
    commands::audio::logic::average_channels(s.floats, ctx.channels, s.mono);

    std::unique_lock resampler_lock(ctx.resampler->mutex, std::try_to_lock);
    if (!resampler_lock.owns_lock() || !ctx.resampler->value)
        return; // busy or no converter: the buffer is dropped
    ctx.resampler->value->process(s.mono, s.converted);

    s.samples.resize(s.converted.size());
    std::transform(s.converted.begin(), s.converted.end(), s.samples.begin(), commands::audio::logic::float_to_recording_sample);

    std::unique_lock buffer_lock(ctx.sample_buffer->mutex, std::try_to_lock);
    if (!buffer_lock.owns_lock())
        return; // busy: these samples are never sent
    auto& pending = ctx.sample_buffer->value;
    pending.insert(pending.end(), s.samples.begin(), s.samples.end());
    if (pending.size() >= CHUNK_SAMPLES)
        ctx.outbox->post(pending);
}

template<typename T, typename Convert>
void convert_and_process(DictationCallbackContext& ctx, std::span<T const> samples, Convert convert)
{
    if (!ctx.is_active->load())
        return;
    ctx.scratch.floats.resize(samples.size());
    std::transform(samples.begin(), samples.end(), ctx.scratch.floats.begin(), convert);
    process_floats(ctx);
}

template<typename T>
sys::audio::DataCallback bind(std::shared_ptr<DictationCallbackContext> context)
{
    return [context = std::move(context)](void const* data, std::size_t frames) {
        std::span<T const> samples(static_cast<T const*>(data), frames * context->channels);
        emit_dictation_stream(*context, samples);
    };
}

std::optional<sys::audio::DataCallback> make_data_callback(std::shared_ptr<DictationCallbackContext> context, sys::audio::SampleFormat format)
{
    using sys::audio::SampleFormat;
    switch (format) {
    case SampleFormat::I8: return bind<std::int8_t>(std::move(context));
    case SampleFormat::I16: return bind<std::int16_t>(std::move(context));
    case SampleFormat::I32: return bind<std::int32_t>(std::move(context));
    case SampleFormat::F32: return bind<float>(std::move(context));
    default: return std::nullopt;
    }
}

// Clears is_active, then pauses the stream (a pause failure changes nothing). Called with the
// dictation lock held.
void halt_locked(RecordingState& state)
{
    state.is_active->store(false);
    std::lock_guard lock(state.input_stream->mutex);
    if (state.input_stream->value)
        (void)state.input_stream->value->pause();
}

// Opens, plays and keeps a new stream on the selected input. Called with the dictation lock held.
quorel::Result<void> activate_stream(shell::AppHandle& app, RecordingState& state)
{
    auto host = sys::audio::default_host();
    QUOREL_TRY(auto device, commands::audio::logic::resolve_selected_input_device(*host));
    QUOREL_TRY(auto config, host->default_input_config(device));
    {
        std::lock_guard lock(state.sample_buffer->mutex);
        state.sample_buffer->value.clear();
        state.sample_buffer->value.reserve(CHUNK_SAMPLES);
    }
    QUOREL_TRY(auto resampler, commands::audio::logic::SafeResampler::create(config.sample_rate));
    {
        std::lock_guard lock(state.resampler->mutex);
        state.resampler->value = std::move(resampler);
    }

    auto context = std::make_shared<DictationCallbackContext>();
    context->is_active = state.is_active;
    context->resampler = state.resampler;
    context->sample_buffer = state.sample_buffer;
    context->outbox = commands::audio::logic::ChunkOutbox::create(app, "stream_dictation_audio", [](std::string const& message) {
        LOG.error("Failed to emit stream_dictation_audio: {}", quorel::log::debug_string(message));
    });
    context->channels = config.channels;
    auto callback = make_data_callback(context, config.format);
    if (!callback)
        return quorel::make_error("Unsupported sample format");
    QUOREL_TRY(auto stream, host->build_input_stream(device, config, std::move(*callback), [](std::string const& message) {
        LOG.error("an error occurred on stream: {}", message);
    }));

    // update_shortcut may have halted this dictation while the stream was being built: a stream
    // played now would run with nobody left to stop it.
    if (!IS_RECORDING.load()) {
        LOG.info("Dictation halted while its stream opened; not starting it");
        return {};
    }
    QUOREL_TRY_VOID(stream->play());
    state.is_active->store(true);
    {
        std::lock_guard lock(state.input_stream->mutex);
        state.input_stream->value = std::move(stream);
    }
    if (state.outbox)
        state.outbox->close();
    state.outbox = context->outbox;
    return {};
}

} // namespace

void emit_dictation_stream(DictationCallbackContext& ctx, std::span<std::int8_t const> samples)
{
    convert_and_process(ctx, samples, [](std::int8_t v) { return static_cast<float>(v) * 0.0078125f; });
}

void emit_dictation_stream(DictationCallbackContext& ctx, std::span<std::int16_t const> samples)
{
    convert_and_process(ctx, samples, [](std::int16_t v) { return static_cast<float>(v) * 3.0517578125e-05f; });
}

void emit_dictation_stream(DictationCallbackContext& ctx, std::span<std::int32_t const> samples)
{
    convert_and_process(ctx, samples, [](std::int32_t v) { return static_cast<float>(v) * 4.656612873077393e-10f; });
}

void emit_dictation_stream(DictationCallbackContext& ctx, std::span<float const> samples)
{
    convert_and_process(ctx, samples, [](float v) { return v; });
}

void start_recording(shell::AppHandle& app)
{
    if (IS_RECORDING.exchange(true)) {
        LOG.debug("Already recording, ignoring press");
        return;
    }
    LOG.info("Recording started, emitting event...");
    if (!OVERLAY_WINDOW_FOUND.load()) {
        LOG.error("Overlay window not found!");
        return;
    }
    LOG.warn("Building the dictation input stream");
    quorel::Result<void> opened;
    {
        std::lock_guard lock(RECORDING_STATE.mutex);
        opened = activate_stream(app, RECORDING_STATE.value);
    }
    if (!opened)
        LOG.error("Failed to start audio stream: {}", quorel::log::debug_string(opened.error().message));

    std::string app_name;
    if (auto window = platform().active_window(); window.ok())
        app_name = window->app_name;
    else
        platform().print_line("error occurred while getting the active window");
    if (auto sent = app.emit("recording_started", nlohmann::json { { "active_app_name", app_name } }); !sent)
        LOG.error("Failed to emit recording_started: {}", quorel::log::debug_string(sent.error().message));

    std::pair<double, double> position;
    {
        std::lock_guard lock(LAST_MOUSE_POSITION.mutex);
        position = LAST_MOUSE_POSITION.value;
    }
    if (platform().move_overlay)
        platform().move_overlay(app, position.first, position.second);
}

void stop_recording(shell::AppHandle& app)
{
    if (!IS_RECORDING.exchange(false)) {
        LOG.debug("Not recording, ignoring release");
        // A start that raced a halt may still have left a stream playing: make sure it stops.
        halt_dictation_stream();
        if (auto sent = app.emit("transcription_finished", ""); !sent)
            LOG.error("Failed to emit transcription_finished: {}", quorel::log::debug_string(sent.error().message));
        return;
    }
    LOG.info("Recording stopped, emitting event...");
    {
        std::lock_guard lock(RECORDING_STATE.mutex);
        auto& state = RECORDING_STATE.value;
        halt_locked(state);
        // Holding the pending buffer keeps the audio thread from posting while the chunks already
        // posted go out, then the remainder after them.
        std::lock_guard buffer_lock(state.sample_buffer->mutex);
        if (state.outbox) {
            state.outbox->drain();
            state.outbox->close();
        }
        auto& pending = state.sample_buffer->value;
        if (!pending.empty()) {
            if (auto sent = app.emit_bytes("stream_dictation_audio", commands::audio::logic::audio_chunk_bytes(pending)); !sent)
                LOG.error("Failed to emit remaining stream_dictation_audio: {}", quorel::log::debug_string(sent.error().message));
            pending.clear();
        }
    }
    if (auto sent = app.emit("recording_stopped", nullptr); !sent)
        LOG.error("Failed to emit recording_stopped: {}", quorel::log::debug_string(sent.error().message));
}

void halt_dictation_stream()
{
    std::lock_guard lock(RECORDING_STATE.mutex);
    auto& state = RECORDING_STATE.value;
    halt_locked(state);
    if (state.outbox)
        state.outbox->close();
}

} // namespace quorel_lib::commands::shortcut::logic
