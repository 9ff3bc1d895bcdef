#include <src/commands/audio/sample_conversion.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quorel_lib::commands::audio::logic {

float int_sample_to_float(std::int32_t v, std::uint16_t bits)
{
    // Powers of two: the division is exact, so 8-, 16- and 24-bit values survive a round trip.
    return static_cast<float>(v) / static_cast<float>(std::ldexp(1.0, bits - 1));
}

std::int32_t float_to_int_sample(float s, std::uint16_t bits)
{
    if (std::isnan(s))
        return 0;
    // In double: s × 2^(bits-1) is exact, and the upper bound 2^31 - 1 is representable.
    double const scale = std::ldexp(1.0, bits - 1);
    double const x = std::clamp(static_cast<double>(s) * scale, -scale, scale - 1.0);
    return static_cast<std::int32_t>(std::trunc(x));
}

std::int16_t float_to_recording_sample(float s)
{
    if (std::isnan(s))
        return 0;
    return static_cast<std::int16_t>(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
}

void average_channels(std::span<float const> interleaved, std::uint16_t channels, std::vector<float>& out)
{
    out.clear();
    if (channels <= 1) {
        out.assign(interleaved.begin(), interleaved.end());
        return;
    }
    std::size_t const n = interleaved.size();
    out.reserve((n + channels - 1) / channels);
    for (std::size_t start = 0; start < n; start += channels) {
        std::size_t const end = std::min(n, start + channels);
        float sum = 0.0f;
        for (std::size_t i = start; i < end; ++i)
            sum += interleaved[i];
        out.push_back(sum / static_cast<float>(channels));
    }
}

nlohmann::json audio_chunk_json(std::span<std::int16_t const> samples)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        auto const u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return nlohmann::json(bytes);
}

} // namespace quorel_lib::commands::audio::logic
