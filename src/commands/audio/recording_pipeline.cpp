#include <src/commands/audio/recording_pipeline.h>

#include <src/commands/audio/recordings_log.h>
#include <src/commands/audio/sample_conversion.h>

#include <algorithm>
#include <type_traits>
#include <nlohmann/json.hpp>

namespace quorel_lib::commands::audio::logic {

namespace {

// Samples written are handed to the file once this many are buffered (20 ms).
constexpr std::size_t WRITE_THROUGH_SAMPLES = 320;

// The first failure of this stream's writer: the stream stops writing and sending (the writer
// refuses every later write anyway) and its owner is told once.
void report_write_failure(CallbackContext& ctx, quorel::Error const& error)
{
    if (ctx.write_failed.exchange(true))
        return;
    if (ctx.on_write_failed)
        ctx.on_write_failed(error);
}

// Everything after the conversion to float, which the variants share.
void process_floats(CallbackContext& ctx, std::span<float const> floats)
{
    auto& s = ctx.scratch;
    average_channels(floats, ctx.channels, s.mono);

    std::unique_lock resampler_lock(ctx.resampler->mutex, std::try_to_lock);
    if (!resampler_lock.owns_lock() || !ctx.resampler->value)
        return; // busy or closed: the buffer is dropped
    ctx.resampler->value->process(s.mono, s.converted);
    auto& out = s.converted;

    if (ctx.silence->load())
        std::fill(out.begin(), out.end(), 0.0f);

    std::shared_ptr<platform::SystemAudioQueue> queue;
    {
        std::lock_guard slot_lock(ctx.system_audio->mutex); // held only to copy the handle
        queue = ctx.system_audio->value;
    }
    // A busy queue (the capture is appending) mixes nothing into this buffer; samples beyond the
    // output stay queued for the next one.
    if (queue) {
        (void)queue->try_take_front(out.size(), [&out](std::size_t i, float system) {
            out[i] = std::clamp(system * 0.6f + out[i], -1.0f, 1.0f);
        });
    }

    s.samples.resize(out.size());
    std::transform(out.begin(), out.end(), s.samples.begin(), float_to_recording_sample);

    WavWriter& writer = *ctx.writer->value;
    // The samples reach the file every 20 ms, so a process that ends leaves them on disk for the
    // merge to recover (a write per buffer would cost a fifth of the callback's time). A failed
    // write (the disk is full) ends this stream's writing: what reached the file is kept and
    // counted, and the owner is told.
    auto written = writer.write_i16(s.samples);
    if (written)
        written = writer.write_through(WRITE_THROUGH_SAMPLES);
    if (!written) {
        report_write_failure(ctx, written.error());
        return;
    }

    std::unique_lock pending_lock(ctx.pending->mutex, std::try_to_lock);
    if (!pending_lock.owns_lock())
        return; // written to the file, not sent
    auto& pending = ctx.pending->value;
    pending.insert(pending.end(), s.samples.begin(), s.samples.end());
    if (pending.size() >= CHUNK_SAMPLES) {
        // The header now covers every sample on disk. A flush that fails is told like any failed
        // write; the chunk still goes to the page.
        if (auto flushed = writer.flush(); !flushed)
            report_write_failure(ctx, flushed.error());
        ctx.outbox->post(pending);
    }
}

template<typename T, typename Convert>
void write_converted(CallbackContext& ctx, std::span<T const> samples, Convert convert)
{
    if (ctx.write_failed.load(std::memory_order_relaxed))
        return; // the segment can take nothing more
    std::unique_lock writer_lock(ctx.writer->mutex, std::try_to_lock);
    if (!writer_lock.owns_lock() || !ctx.writer->value)
        return; // busy or closed: the buffer is dropped
    if constexpr (std::is_same_v<T, float>) {
        (void)convert;
        process_floats(ctx, samples); // already floats
    } else {
        ctx.scratch.floats.resize(samples.size());
        std::transform(samples.begin(), samples.end(), ctx.scratch.floats.begin(), convert);
        process_floats(ctx, ctx.scratch.floats);
    }
}

template<typename T>
sys::audio::DataCallback bind(std::shared_ptr<CallbackContext> context)
{
    return [context = std::move(context)](void const* data, std::size_t frames) {
        std::span<T const> samples(static_cast<T const*>(data), frames * context->channels);
        write_input_data(*context, samples);
    };
}

} // namespace

void write_input_data(CallbackContext& ctx, std::span<std::int8_t const> samples)
{
    write_converted(ctx, samples, [](std::int8_t v) { return static_cast<float>(v) * 0.0078125f; });
}

void write_input_data(CallbackContext& ctx, std::span<std::int16_t const> samples)
{
    write_converted(ctx, samples, [](std::int16_t v) { return static_cast<float>(v) * 3.0517578125e-05f; });
}

void write_input_data(CallbackContext& ctx, std::span<std::int32_t const> samples)
{
    write_converted(ctx, samples, [](std::int32_t v) { return static_cast<float>(v) * 4.656612873077393e-10f; });
}

void write_input_data(CallbackContext& ctx, std::span<float const> samples)
{
    write_converted(ctx, samples, [](float v) { return v; });
}

std::optional<sys::audio::DataCallback> make_data_callback(std::shared_ptr<CallbackContext> context, sys::audio::SampleFormat format)
{
    using sys::audio::SampleFormat;
    switch (format) {
    case SampleFormat::I8:
        return bind<std::int8_t>(std::move(context));
    case SampleFormat::I16:
        return bind<std::int16_t>(std::move(context));
    case SampleFormat::I32:
        return bind<std::int32_t>(std::move(context));
    case SampleFormat::F32:
        return bind<float>(std::move(context));
    default:
        return std::nullopt;
    }
}

void on_stream_error(std::string const& message)
{
    RECORDINGS_LOG.error("an error occurred on stream: {}", message);
}

std::shared_ptr<ChunkOutbox> make_stream_audio_outbox(shell::AppHandle& app)
{
    return ChunkOutbox::create(app, "stream_audio", [](std::string const& message) {
        RECORDINGS_LOG.error("Failed to emit stream_audio: {}", message);
    });
}

void send_remainder(shell::AppHandle& app, ChunkOutbox* outbox, PendingSlot& pending, RemainderOf of)
{
    if (outbox)
        outbox->drain();
    std::lock_guard lock(pending.mutex);
    if (pending.value.empty())
        return;
    if (auto sent = app.emit_bytes("stream_audio", audio_chunk_bytes(pending.value)); !sent) {
        if (of == RemainderOf::Stop)
            RECORDINGS_LOG.error("Failed to emit remaining stream_audio: {}", sent.error().message);
        else
            RECORDINGS_LOG.error("Failed to emit remaining stream_audio during device switch: {}", sent.error().message);
    }
    pending.value.clear();
}

} // namespace quorel_lib::commands::audio::logic
