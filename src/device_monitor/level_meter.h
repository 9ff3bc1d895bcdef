#pragma once

// The input level meter: its own stream on the device the front end names, and an
// "audio_level" event (a smoothed level from 0 to 1) per input buffer until it is stopped.
// Recordings and dictation neither stop nor move it.

#include <src/commands/audio/devices.h>

#include <shell/app_handle.h>
#include <sys/audio/audio_host.h>
#include <sys/base/result.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorel_lib::device_monitor {

// The level of one buffer of interleaved samples: 20·log10(rms) + 50, where rms is taken over
// the frames' channel averages; 0 for digital silence; nullopt for an empty buffer or a format
// the meter does not read (only I8, I16, I32 and F32 are). A short last frame is still divided
// by the full channel count.
std::optional<float> buffer_level(void const* data, std::size_t samples, std::uint16_t channels, sys::audio::SampleFormat);

// The next smoothed value: the level mapped from -50..0 dBFS to 0..1 (clamped), weighted 0.7
// against 0.3 of the previous value.
float smoothed_level(float previous, float level);

// The running meter.
struct AudioLevelMonitorState {
    std::unique_ptr<sys::audio::InputStream> stream;
    // True until the meter is stopped; the data callback holds the other reference and emits
    // nothing once it is false.
    std::shared_ptr<std::atomic<bool>> active;
};

// Empty while no meter runs. Locked only by the two commands, never by the audio callback.
commands::audio::logic::Guarded<std::optional<AudioLevelMonitorState>>& AUDIO_LEVEL_MONITOR();

// The command start_audio_level_monitor: stops any running meter first, then opens the device
// named exactly (device identifier, or "default" for the default input; no fallback) on the
// default host. Main thread. Errors: "Device '<id>' not found", "No default input device",
// "Unsupported sample format", or the audio layer's text.
quorel::Result<void> start_audio_level_monitor(shell::AppHandle&, std::string device_id);
// As above on a given host (tests, benchmarks).
quorel::Result<void> start_audio_level_monitor_on(shell::AppHandle&, sys::audio::AudioHost&, std::string const& device_id);

// The command stop_audio_level_monitor. Never fails; logs only when a meter was running.
void stop_audio_level_monitor();

} // namespace quorel_lib::device_monitor
