#include <src/commands/audio/resampler.h>

#include <src/commands/audio/wav_format.h>

#include <soxr.h>

namespace quorel_lib::commands::audio::logic {

quorel::Result<std::unique_ptr<SafeResampler>> SafeResampler::create(std::uint32_t input_rate)
{
    if (input_rate == 0)
        return quorel::make_error("Invalid input sample rate: 0");
    if (input_rate == RECORDING_RATE)
        return std::unique_ptr<SafeResampler>(new SafeResampler(input_rate, nullptr));

    // 20-bit precision with a minimum-phase filter and small transform blocks: output follows
    // each device buffer closely (a few milliseconds of delay) instead of arriving in bursts of
    // ~30 ms, which keeps the live chunks steady and leaves almost nothing in the filter at stop.
    soxr_io_spec_t const io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t const quality = soxr_quality_spec(SOXR_MQ | SOXR_MINIMUM_PHASE, 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    runtime.log2_large_dft_size = 10;
    soxr_error_t error = nullptr;
    soxr_t converter = soxr_create(input_rate, RECORDING_RATE, 1, &error, &io, &quality, &runtime);
    if (!converter)
        return quorel::make_error(soxr_strerror(error));
    return std::unique_ptr<SafeResampler>(new SafeResampler(input_rate, converter));
}

SafeResampler::~SafeResampler()
{
    if (m_converter)
        soxr_delete(m_converter);
}

void SafeResampler::process(std::span<float const> in, std::vector<float>& out)
{
    if (!m_converter) {
        out.assign(in.begin(), in.end());
        return;
    }
    out.resize(in.size() * RECORDING_RATE / m_input_rate + 16);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    for (;;) {
        std::size_t used = 0;
        std::size_t made = 0;
        soxr_error_t error = soxr_process(m_converter, in.data() + consumed, in.size() - consumed, &used,
            out.data() + produced, out.size() - produced, &made);
        consumed += used;
        produced += made;
        if (error || (consumed == in.size() && produced < out.size()) || (used == 0 && made == 0 && produced < out.size()))
            break;
        if (produced == out.size())
            out.resize(out.size() * 2);
    }
    out.resize(produced);
}

} // namespace quorel_lib::commands::audio::logic
