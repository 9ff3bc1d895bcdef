#pragma once

// The audio input library: input devices, the default input, a device's default configuration
// and input streams with a data callback. The Linux backend speaks to PulseAudio (and so to
// PipeWire through its PulseAudio interface); tests use the fake in fake_audio_host.h.

#include <sys/base/result.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sys::audio {

enum class SampleFormat { I8, I16, I32, F32, U8, U16, U32, F64 };

struct StreamConfig {
    std::uint32_t sample_rate { 0 };
    std::uint16_t channels { 0 };
    SampleFormat format { SampleFormat::F32 };
};

struct InputDevice {
    // The host's stable name for the source ("alsa_input.pci-0000_00_1f.3.analog-stereo").
    std::string id;
    // Human-readable description.
    std::string name;
};

// Called on the audio thread with interleaved samples of the stream's format: `data` holds
// `frames * channels` samples. Must not block.
using DataCallback = std::function<void(void const* data, std::size_t frames)>;
// Called on the audio thread when the stream fails (device gone, server gone).
using ErrorCallback = std::function<void(std::string const& message)>;

// A running or paused input stream. Destroying it releases the stream; no callback runs after
// the destructor returns.
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual quorel::Result<void> play() = 0;
    virtual quorel::Result<void> pause() = 0;
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // The host's name in lower case ("pulseaudio"), the prefix of device identifiers.
    virtual std::string name() const = 0;
    virtual quorel::Result<std::vector<InputDevice>> input_devices() = 0;
    virtual std::optional<InputDevice> default_input_device() = 0;
    virtual quorel::Result<StreamConfig> default_input_config(InputDevice const&) = 0;
    // The stream starts paused.
    virtual quorel::Result<std::unique_ptr<InputStream>> build_input_stream(
        InputDevice const&, StreamConfig const&, DataCallback, ErrorCallback) = 0;
};

} // namespace sys::audio
