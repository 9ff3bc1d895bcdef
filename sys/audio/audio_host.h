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

// Samples are interleaved and in the machine's byte order.
enum class SampleFormat { I8, I16, I32, F32, U8, U16, U32, F64 };

// Bytes of one sample of `format`.
constexpr std::size_t sample_bytes(SampleFormat format)
{
    switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8:
        return 1;
    case SampleFormat::I16:
    case SampleFormat::U16:
        return 2;
    case SampleFormat::I32:
    case SampleFormat::U32:
    case SampleFormat::F32:
        return 4;
    case SampleFormat::F64:
        return 8;
    }
    return 0;
}

struct StreamConfig {
    std::uint32_t sample_rate { 0 };
    std::uint16_t channels { 0 };
    SampleFormat format { SampleFormat::F32 };

    bool operator==(StreamConfig const&) const = default;
};

struct InputDevice {
    // The host's stable name for the source ("alsa_input.pci-0000_00_1f.3.analog-stereo").
    std::string id;
    // Human-readable description.
    std::string name;

    bool operator==(InputDevice const&) const = default;
};

// Called on the audio thread with interleaved samples of the stream's format: `data` holds
// `frames * channels` samples (always whole frames). Must not block, and must not call back into
// the host or destroy its own stream.
using DataCallback = std::function<void(void const* data, std::size_t frames)>;
// Called on the audio thread when the stream fails (device gone, server gone); at most once per
// stream. Same rules as DataCallback.
using ErrorCallback = std::function<void(std::string const& message)>;

// A running or paused input stream. Destroying it releases the stream; no callback runs after
// the destructor returns (a callback in progress on another thread is waited for).
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual quorel::Result<void> play() = 0;
    virtual quorel::Result<void> pause() = 0;
};

// Thread-safe: any thread may call any operation.
class AudioHost {
public:
    virtual ~AudioHost() = default;
    // The host's name in lower case ("pulseaudio"), the prefix of device identifiers.
    virtual std::string name() const = 0;
    // The input devices in the host's order; sinks' monitors are not inputs.
    virtual quorel::Result<std::vector<InputDevice>> input_devices() = 0;
    // The system's default input; nullopt when there is none or it cannot be read.
    virtual std::optional<InputDevice> default_input_device() = 0;
    // Both of the above at once, for callers that look at both often (the device watch). A host
    // may answer them in one exchange with its server; the answer is the same as the two calls'.
    struct Inventory {
        quorel::Result<std::vector<InputDevice>> devices;
        std::optional<InputDevice> default_device;
    };
    virtual Inventory input_inventory() { return { input_devices(), default_input_device() }; }
    // The device's own rate, channel count and sample format. Formats other than I8, I16, I32
    // and F32 are reported as F32 where the host can convert them.
    virtual quorel::Result<StreamConfig> default_input_config(InputDevice const&) = 0;
    // The stream starts paused.
    virtual quorel::Result<std::unique_ptr<InputStream>> build_input_stream(
        InputDevice const&, StreamConfig const&, DataCallback, ErrorCallback) = 0;
};

// The process-wide host: PulseAudio, created on first use and never destroyed, unless a test
// installed another. Any thread.
std::shared_ptr<AudioHost> default_host();
// Tests install a fake; nullptr goes back to the platform host. Callers that already took the
// previous host keep it alive through their shared_ptr.
void set_default_host(std::shared_ptr<AudioHost>);

} // namespace sys::audio
