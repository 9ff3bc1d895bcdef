#include "audio_fixture.h"

#include <cmath>
#include <cstring>

namespace {

using quorel::testing::AudioFixture;
using quorel_lib::device_monitor::buffer_level;
using quorel_lib::device_monitor::smoothed_level;
using quorel_lib::device_monitor::start_audio_level_monitor;
using quorel_lib::device_monitor::start_audio_level_monitor_on;
using quorel_lib::device_monitor::stop_audio_level_monitor;
using sys::audio::InputDevice;
using sys::audio::SampleFormat;

// Alternating +a, -a per frame, the same in every channel (a square wave at half the rate).
template<typename T>
std::vector<T> square(T amplitude, std::size_t frames, std::uint16_t channels = 1)
{
    std::vector<T> out;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c)
            out.push_back(f % 2 ? static_cast<T>(-amplitude) : amplitude);
    return out;
}

struct LevelCase {
    char const* name;
    SampleFormat format;
    std::uint16_t channels;
    std::vector<std::uint8_t> bytes;
    std::optional<float> level;
};

template<typename T>
std::vector<std::uint8_t> bytes_of(std::vector<T> const& samples)
{
    std::vector<std::uint8_t> out(samples.size() * sizeof(T));
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

float const HALF_SCALE_LEVEL = 20.0f * std::log10(0.5f) + 50.0f; // 43.98

LevelCase const LEVEL_CASES[] = {
    { "digital silence", SampleFormat::F32, 1, bytes_of(std::vector<float>(480, 0.0f)), 0.0f },
    { "full-scale float square: 0 dBFS", SampleFormat::F32, 1, bytes_of(square(1.0f, 480)), 50.0f },
    { "-20 dBFS", SampleFormat::F32, 1, bytes_of(square(0.1f, 480)), 30.0f },
    { "-60 dBFS reads below the floor", SampleFormat::F32, 1, bytes_of(square(0.001f, 480)), -10.0f },
    { "stereo in phase", SampleFormat::F32, 2, bytes_of(square(0.5f, 480, 2)), HALF_SCALE_LEVEL },
    { "stereo in opposite phase cancels", SampleFormat::F32, 2, bytes_of(std::vector<float> { 0.8f, -0.8f, -0.8f, 0.8f }), 0.0f },
    { "signed 16-bit", SampleFormat::I16, 1, bytes_of(square<std::int16_t>(16384, 480)), HALF_SCALE_LEVEL },
    { "signed 8-bit", SampleFormat::I8, 1, bytes_of(square<std::int8_t>(64, 480)), HALF_SCALE_LEVEL },
    { "signed 32-bit", SampleFormat::I32, 1, bytes_of(square<std::int32_t>(1 << 30, 480)), HALF_SCALE_LEVEL },
    // Frames [1, 1] and [1]: channel averages 1 and 0.5, rms = sqrt(1.25 / 2).
    { "a short last frame is divided by the full channel count", SampleFormat::F32, 2, bytes_of(std::vector<float> { 1.0f, 1.0f, 1.0f }),
        20.0f * std::log10(std::sqrt(1.25f / 2.0f)) + 50.0f },
    { "an empty buffer gives nothing", SampleFormat::F32, 1, {}, std::nullopt },
    { "a format the meter does not read gives nothing", SampleFormat::U16, 1, bytes_of(std::vector<std::uint16_t> { 1, 2 }), std::nullopt },
};

TEST(LevelMeter, BufferLevels)
{
    for (auto const& c : LEVEL_CASES) {
        SCOPED_TRACE(c.name);
        auto level = buffer_level(c.bytes.data(), c.bytes.size() / sys::audio::sample_bytes(c.format), c.channels, c.format);
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (c.level) {
            EXPECT_NEAR(*level, *c.level, 1e-3);
        }
    }
}

TEST(LevelMeter, SmoothingRisesAndDecays)
{
    float value = 0;
    std::vector<float> rising;
    for (int i = 0; i < 3; ++i)
        rising.push_back(value = smoothed_level(value, 50.0f));
    EXPECT_NEAR(rising[0], 0.7f, 1e-6);
    EXPECT_NEAR(rising[1], 0.91f, 1e-6);
    EXPECT_NEAR(rising[2], 0.973f, 1e-6);

    EXPECT_NEAR(smoothed_level(0, 30.0f), 0.6f * 0.7f, 1e-6);
    EXPECT_NEAR(smoothed_level(0, 80.0f), 0.7f, 1e-6) << "above 0 dBFS clamps to 1";
    EXPECT_NEAR(smoothed_level(0, -10.0f), 0.0f, 1e-6) << "below -50 dBFS clamps to 0";
    // Silence after a loud passage decays by 0.3 per buffer.
    EXPECT_NEAR(smoothed_level(1.0f, 0.0f), 0.3f, 1e-6);
    EXPECT_NEAR(smoothed_level(0.3f, 0.0f), 0.09f, 1e-6);
}

class LevelMonitorTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        host->set_devices({ BUILTIN, USB });
        host->set_default("builtin");
        host->set_config("usb", { 48'000, 2, SampleFormat::I16 });
    }

    std::vector<double> levels()
    {
        app.drain_main();
        std::vector<double> out;
        for (auto const& e : app.events_named("audio_level"))
            out.push_back(e.payload.get<double>());
        return out;
    }
    bool meter_running()
    {
        auto& monitor = quorel_lib::device_monitor::AUDIO_LEVEL_MONITOR();
        std::lock_guard lock(monitor.mutex);
        return monitor.value.has_value();
    }

    InputDevice const BUILTIN { "builtin", "Built-in Microphone" };
    InputDevice const USB { "usb", "USB Microphone" };
};

TEST_F(LevelMonitorTest, StreamsSmoothedLevelsFromTheNamedDevice)
{
    ASSERT_TRUE(start_audio_level_monitor(app, "pulseaudio:usb").ok());
    auto stream = host->last_stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->device(), USB);
    EXPECT_EQ(stream->config(), (sys::audio::StreamConfig { 48'000, 2, SampleFormat::I16 })) << "the device's own configuration";
    EXPECT_TRUE(stream->playing());
    EXPECT_EQ(log_lines_with("[quorel_lib::device_monitor][INFO] Audio level monitor started for device: pulseaudio:usb").size(), 1u);

    for (int i = 0; i < 3; ++i)
        stream->deliver(square<std::int16_t>(32767, 480, 2));
    stream->deliver(std::vector<std::int16_t>(960, 0));
    auto got = levels();
    ASSERT_EQ(got.size(), 4u);
    // Full scale in 16 bits is 32767/32768: a hair under 0 dBFS.
    EXPECT_NEAR(got[0], 0.7, 1e-4);
    EXPECT_NEAR(got[1], 0.91, 1e-4);
    EXPECT_NEAR(got[2], 0.973, 1e-4);
    EXPECT_NEAR(got[3], 0.973 * 0.3, 1e-4);

    // Stopping: the stream is released and nothing more is emitted.
    stop_audio_level_monitor();
    EXPECT_TRUE(stream->released());
    EXPECT_FALSE(stream->deliver(square<std::int16_t>(32767, 480, 2)));
    EXPECT_EQ(levels().size(), 4u);
    EXPECT_EQ(log_lines_with("Audio level monitor stopped").size(), 1u);
}

TEST_F(LevelMonitorTest, FloatLevelIsSentAsItsShortestDecimal)
{
    ASSERT_TRUE(start_audio_level_monitor(app, "default").ok());
    host->last_stream()->deliver(square(1.0f, 480, 2));
    app.drain_main();
    auto events = app.events_named("audio_level");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.dump(), "0.7");
}

TEST_F(LevelMonitorTest, ASecondStartReplacesTheMeterAndStartsFromZero)
{
    ASSERT_TRUE(start_audio_level_monitor(app, "pulseaudio:usb").ok());
    auto first = host->last_stream();
    first->deliver(square<std::int16_t>(32767, 480, 2));
    ASSERT_TRUE(start_audio_level_monitor(app, "pulseaudio:builtin").ok());
    auto second = host->last_stream();

    EXPECT_TRUE(first->released());
    ASSERT_EQ(host->live_streams().size(), 1u);
    EXPECT_EQ(host->live_streams()[0]->device(), BUILTIN);

    second->deliver(square(1.0f, 480, 2));
    auto got = levels();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1], 0.7, 1e-6) << "the smoothed level starts again from 0";
}

TEST_F(LevelMonitorTest, StreamErrorIsLoggedAndTheMeterGoesOn)
{
    ASSERT_TRUE(start_audio_level_monitor(app, "default").ok());
    auto stream = host->last_stream();
    stream->fail("device unplugged");
    EXPECT_EQ(log_lines_with("[quorel_lib::device_monitor][ERROR] Audio level monitor stream error: device unplugged").size(), 1u);
    EXPECT_TRUE(meter_running());
    EXPECT_FALSE(stream->released());
}

TEST_F(LevelMonitorTest, StopWithoutAMeterLogsNothing)
{
    stop_audio_level_monitor();
    EXPECT_TRUE(log_lines_with("Audio level monitor").empty());
}

struct StartFailure {
    char const* name;
    std::string device_id;
    std::function<void(sys::audio::testing::FakeAudioHost&)> script;
    std::string error;
};

StartFailure const START_FAILURES[] = {
    { "unknown device, no fallback to the default", "pulseaudio:gone", [](auto&) {}, "Device 'pulseaudio:gone' not found" },
    { "a source name alone is not an identifier", "usb", [](auto&) {}, "Device 'usb' not found" },
    { "no default input", "default", [](auto& h) { h.set_default(std::nullopt); }, "No default input device" },
    { "listing fails", "pulseaudio:usb", [](auto& h) { h.fail_listing("Connection refused"); }, "Connection refused" },
    { "configuration cannot be read", "pulseaudio:usb", [](auto& h) { h.fail_config("usb", "No such entity"); }, "No such entity" },
    { "a format the meter does not read", "pulseaudio:usb", [](auto& h) { h.set_config("usb", { 48'000, 2, SampleFormat::U16 }); }, "Unsupported sample format" },
    { "stream cannot be built", "pulseaudio:usb", [](auto& h) { h.fail_build("Access denied"); }, "Access denied" },
    { "stream cannot start", "pulseaudio:usb", [](auto& h) { h.fail_play("Timeout waiting for the sound server"); }, "Timeout waiting for the sound server" },
};

TEST_F(LevelMonitorTest, FailedStartLeavesNoMeterRunning)
{
    for (auto const& c : START_FAILURES) {
        SCOPED_TRACE(c.name);
        host = std::make_shared<sys::audio::testing::FakeAudioHost>();
        host->set_devices({ BUILTIN, USB });
        host->set_default("builtin");
        ASSERT_TRUE(start_audio_level_monitor_on(app, *host, "pulseaudio:builtin").ok());
        auto previous = host->last_stream();

        c.script(*host);
        auto started = start_audio_level_monitor_on(app, *host, c.device_id);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().message, c.error);
        EXPECT_TRUE(previous->released()) << "the previous meter was stopped first";
        EXPECT_FALSE(meter_running());
        EXPECT_TRUE(host->live_streams().empty());
    }
}

} // namespace
