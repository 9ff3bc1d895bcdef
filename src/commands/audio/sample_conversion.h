#pragma once

// Sample conversions shared by the merge, the recording pipeline and dictation.
// Float samples are nominally within -1..1; every float-to-integer conversion here is defined for
// any input: out-of-range values clamp and NaN becomes 0.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// 2^(bits-1): the full scale of an integer sample of `bits` (8, 16, 24 or 32).
constexpr double int_full_scale(std::uint16_t bits) { return static_cast<double>(std::uint64_t { 1 } << (bits - 1)); }

// A stored integer sample of `bits` to float: v / 2^(bits-1). For 8 bits, `v` is the stored
// unsigned byte minus 128. Powers of two: exact, so 8-, 16- and 24-bit values survive a round trip.
inline float int_sample_to_float(std::int32_t v, std::uint16_t bits)
{
    return static_cast<float>(v) * static_cast<float>(1.0 / int_full_scale(bits));
}

// A float to a signed integer sample of `bits`: s × 2^(bits-1), clamped to the depth's range and
// truncated toward zero; NaN gives 0. For 8 bits the caller stores value + 128. In double, where
// s × 2^(bits-1) is exact and 2^31 - 1 is representable.
inline std::int32_t float_to_int_sample(float s, std::uint16_t bits)
{
    if (s != s)
        return 0;
    double const scale = int_full_scale(bits);
    double x = static_cast<double>(s) * scale;
    x = x < -scale ? -scale : (x > scale - 1.0 ? scale - 1.0 : x);
    return static_cast<std::int32_t>(x); // truncates toward zero
}

// The recording's own conversion to 16 bits: clamped to -1..1, × 32767, truncated toward zero;
// NaN gives 0. So 1.0 → 32767 and -1.0 → -32767 (never -32768). Branch-free, so loops over it
// vectorise.
inline std::int16_t float_to_recording_sample(float s)
{
    float const x = s != s ? 0.0f : (s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s));
    return static_cast<std::int16_t>(x * 32767.0f);
}

// Averages interleaved frames of `channels` samples into `out` (replaced), one float per frame:
// the sum of a frame's samples in order divided by `channels`, also for a short last frame.
// With one channel (or none) the input is copied as it is.
void average_channels(std::span<float const> interleaved, std::uint16_t channels, std::vector<float>& out);

// Working buffers of an input stream's callback (audio thread) for the conversions above; they
// grow to the largest buffer seen, then stay.
struct StreamScratch {
    std::vector<float> floats;
    std::vector<float> mono;
    std::vector<float> converted;
    std::vector<std::int16_t> samples;
};

// The payload of "stream_audio" and "stream_dictation_audio": each sample as two bytes, low byte
// first (emitted with emit_bytes), and the same as a JSON array of numbers 0..255.
std::vector<std::uint8_t> audio_chunk_bytes(std::span<std::int16_t const> samples);
nlohmann::json audio_chunk_json(std::span<std::int16_t const> samples);

} // namespace quorel_lib::commands::audio::logic
