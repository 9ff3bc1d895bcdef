#pragma once

// The sample-rate converter of one recording stream: mono float input at the device's rate to
// 16 kHz, with its filter state kept across blocks so consecutive buffers join without seams.

#include <sys/base/result.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct soxr;

namespace quorel_lib::commands::audio::logic {

class SafeResampler {
public:
    static quorel::Result<std::unique_ptr<SafeResampler>> create(std::uint32_t input_rate);
    ~SafeResampler();

    SafeResampler(SafeResampler const&) = delete;
    SafeResampler& operator=(SafeResampler const&) = delete;

    std::uint32_t input_rate() const { return m_input_rate; }

    // Converts one block; `out` is replaced by whatever 16 kHz output the block completed (about
    // in.size() × 16000 / input_rate samples). Audio thread: allocates only when `out` must grow
    // beyond its capacity.
    void process(std::span<float const> in, std::vector<float>& out);

private:
    SafeResampler(std::uint32_t input_rate, soxr* converter)
        : m_input_rate(input_rate)
        , m_converter(converter)
    {
    }

    std::uint32_t m_input_rate;
    soxr* m_converter; // null when the device already runs at 16 kHz
};

} // namespace quorel_lib::commands::audio::logic
