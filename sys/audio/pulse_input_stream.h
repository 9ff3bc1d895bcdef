#pragma once

// A PulseAudio record stream behind the InputStream interface. Internal to sys/audio.

#include <sys/audio/audio_host.h>
#include <sys/audio/pulse_connection.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_stream;

namespace sys::audio::pulse {

class PulseInputStream final : public InputStream {
public:
    // Connects a record stream to the source named `device.id`, corked, in `config` (the
    // server converts from the source's own format). Waits for the server until `deadline`.
    static quorel::Result<std::unique_ptr<PulseInputStream>> create(
        Connection&, InputDevice const&, StreamConfig const&, DataCallback, ErrorCallback, Clock::time_point deadline);

    // Takes the loop's lock, so no callback runs during or after it.
    ~PulseInputStream() override;

    quorel::Result<void> play() override { return set_corked(false, Clock::now() + SERVER_TIMEOUT); }
    quorel::Result<void> pause() override { return set_corked(true, Clock::now() + SERVER_TIMEOUT); }
    quorel::Result<void> set_corked(bool corked, Clock::time_point deadline);

private:
    PulseInputStream(Connection&, StreamConfig const&, DataCallback, ErrorCallback);

    static void on_state(pa_stream*, void* self);
    static void on_read(pa_stream*, std::size_t, void* self);
    void deliver(void const* data, std::size_t bytes);

    // Owner: this object; touched only under the loop's lock (callbacks run with it held).
    Connection& m_connection;
    StreamConfig m_config;
    DataCallback m_data;
    ErrorCallback m_error;
    pa_stream* m_stream { nullptr };
    pa_context* m_context { nullptr };
    std::size_t m_frame_bytes { 0 };
    // Signed 8-bit samples are read as unsigned 8-bit (the server has no signed 8-bit format)
    // and shifted into this buffer, sized once for the largest fragment.
    std::vector<std::int8_t> m_scratch;
    bool m_ready { false };
    bool m_error_reported { false };
};

} // namespace sys::audio::pulse
