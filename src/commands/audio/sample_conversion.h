#pragma once

// Sample conversions shared by the merge, the recording pipeline and dictation.
// Float samples are nominally within -1..1; every float-to-integer conversion here is defined for
// any input: out-of-range values clamp and NaN becomes 0.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// A stored integer sample of `bits` (8, 16, 24 or 32) to float: v / 2^(bits-1). For 8 bits, `v` is
// the stored unsigned byte minus 128.
float int_sample_to_float(std::int32_t v, std::uint16_t bits);

// A float to a signed integer sample of `bits` (8, 16, 24 or 32): s × 2^(bits-1), clamped to the
// depth's range and truncated toward zero; NaN gives 0. For 8 bits the caller stores value + 128.
std::int32_t float_to_int_sample(float s, std::uint16_t bits);

// The recording's own conversion to 16 bits: clamped to -1..1, × 32767, truncated toward zero;
// NaN gives 0. So 1.0 → 32767 and -1.0 → -32767 (never -32768).
std::int16_t float_to_recording_sample(float s);

// Averages interleaved frames of `channels` samples into `out` (replaced), one float per frame:
// the sum of a frame's samples in order divided by `channels`, also for a short last frame.
// With one channel (or none) the input is copied as it is.
void average_channels(std::span<float const> interleaved, std::uint16_t channels, std::vector<float>& out);

// The payload of "stream_audio" and "stream_dictation_audio": each sample as two bytes, low byte
// first, as a JSON array of numbers 0..255.
nlohmann::json audio_chunk_json(std::span<std::int16_t const> samples);

} // namespace quorel_lib::commands::audio::logic
