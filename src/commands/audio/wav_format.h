#pragma once

// The format of a WAV file as its "fmt " chunk states it.

#include <cstdint>
#include <string_view>

namespace quorel_lib::commands::audio::logic {

enum class SampleKind { Int, Float };

struct WavFormat {
    std::uint16_t channels { 1 };
    std::uint32_t sample_rate { 16000 };
    std::uint16_t bits_per_sample { 16 };
    SampleKind kind { SampleKind::Int };

    bool operator==(WavFormat const&) const = default;
};

// Every segment a recording session writes: 16 kHz mono, signed 16-bit.
inline constexpr WavFormat RECORDING_FORMAT { 1, 16000, 16, SampleKind::Int };
inline constexpr std::uint32_t RECORDING_RATE = 16000;

// "Int" or "Float", as the merge logs name them.
constexpr std::string_view kind_name(SampleKind kind) { return kind == SampleKind::Int ? "Int" : "Float"; }

} // namespace quorel_lib::commands::audio::logic
