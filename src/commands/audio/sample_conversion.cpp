#include <src/commands/audio/sample_conversion.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quorel_lib::commands::audio::logic {

void average_channels(std::span<float const> interleaved, std::uint16_t channels, std::vector<float>& out)
{
    if (channels <= 1) {
        out.assign(interleaved.begin(), interleaved.end());
        return;
    }
    std::size_t const n = interleaved.size();
    std::size_t const whole = n / channels;
    out.resize((n + channels - 1) / channels);
    float const count = static_cast<float>(channels);
    if (channels == 2) {
        // The common stereo device, in a form the compiler vectorises.
        for (std::size_t f = 0; f < whole; ++f)
            out[f] = (interleaved[2 * f] + interleaved[2 * f + 1]) * 0.5f; // exactly ÷ 2
    } else {
        for (std::size_t f = 0; f < whole; ++f) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c)
                sum += interleaved[f * channels + c];
            out[f] = sum / count;
        }
    }
    if (whole < out.size()) {
        float sum = 0.0f;
        for (std::size_t i = whole * channels; i < n; ++i)
            sum += interleaved[i];
        out[whole] = sum / count;
    }
}

std::vector<std::uint8_t> audio_chunk_bytes(std::span<std::int16_t const> samples)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        auto const u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

nlohmann::json audio_chunk_json(std::span<std::int16_t const> samples) { return nlohmann::json(audio_chunk_bytes(samples)); }

} // namespace quorel_lib::commands::audio::logic
