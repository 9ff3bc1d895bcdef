#pragma once

// What the computer plays, captured through the monitor source of the default output (a sink's
// monitor in PulseAudio terms). The server is asked for 32-bit float, mono, 16,000 Hz and
// converts whatever the output plays. Everything the output plays is heard, this program's own
// sound included. Tests use the fake in fake_system_audio_source.h.

#include <sys/audio/audio_host.h>

#include <chrono>
#include <memory>

namespace sys::audio {

// The capture's fixed format.
inline constexpr StreamConfig SYSTEM_AUDIO_CONFIG { 16'000, 1, SampleFormat::F32 };

// Error::code of an operation that gave up waiting for the server.
inline constexpr char const* ERROR_CODE_TIMEOUT = "timeout";
// Error::code when the server has no default output (so nothing to monitor).
inline constexpr char const* ERROR_CODE_NO_OUTPUT = "no_output";

// Thread-safe: any thread may call any operation.
class SystemAudioSource {
public:
    virtual ~SystemAudioSource() = default;
    // The monitor source of the default output. Waits for the server at most `timeout`.
    virtual quorel::Result<InputDevice> find_output_monitor(std::chrono::milliseconds timeout) = 0;
    // Opens the capture of `monitor` in SYSTEM_AUDIO_CONFIG and starts it. Waits for the
    // server at most `timeout` for the stream to be ready and again for it to start; a stream
    // that did not start in time is released before the error returns.
    virtual quorel::Result<std::unique_ptr<InputStream>> start_capture(
        InputDevice const& monitor, DataCallback, ErrorCallback, std::chrono::milliseconds timeout) = 0;
};

// The process-wide source: PulseAudio, created on first use and never destroyed, unless a test
// installed another. Any thread.
std::shared_ptr<SystemAudioSource> default_system_audio_source();
// Tests install a fake; nullptr goes back to the platform source.
void set_default_system_audio_source(std::shared_ptr<SystemAudioSource>);

} // namespace sys::audio
