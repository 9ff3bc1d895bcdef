// Against the real PulseAudio server of scripts/with-desktop (sources "virtmic", sinks "sysout"
// and "micsink"); skipped elsewhere.

#include "desktop_support.h"

#include <src/commands/audio/devices.h>
#include <src/device_monitor.h>
#include <src/device_monitor/level_meter.h>
#include <src/platform/linux/system_audio.h>
#include <sys/audio/audio_host.h>
#include <sys/audio/system_audio_source.h>

#include <atomic>
#include <sstream>

namespace {

using namespace quorel::testing;
using sys::audio::SampleFormat;

// "s16le 2ch 44100Hz" as pactl prints a source's sample spec.
sys::audio::StreamConfig parse_pactl_spec(std::string const& spec)
{
    std::istringstream in(spec);
    std::string format, channels, rate;
    in >> format >> channels >> rate;
    sys::audio::StreamConfig config;
    config.sample_rate = static_cast<std::uint32_t>(std::stoul(rate));
    config.channels = static_cast<std::uint16_t>(std::stoul(channels));
    config.format = format.starts_with("s16") ? SampleFormat::I16 : format.starts_with("s32") ? SampleFormat::I32 : SampleFormat::F32;
    return config;
}

// The source's sample spec from `pactl list short sources` (columns: index, name, driver, spec, state).
std::string pactl_spec_of(std::string const& source)
{
    std::istringstream lines(run("pactl list short sources"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            columns.push_back(cell);
        if (columns.size() >= 4 && columns[1] == source)
            return columns[3];
    }
    return {};
}

// The strongest frequency between 100 and 4000 Hz (10 Hz steps) of samples taken at `rate`.
double dominant_frequency(std::vector<float> const& samples, double rate)
{
    double best_frequency = 0, best_power = -1;
    for (double f = 100; f <= 4000; f += 10) {
        double coefficient = 2 * std::cos(2 * M_PI * f / rate);
        double s1 = 0, s2 = 0;
        for (float x : samples) {
            double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > best_power) {
            best_power = power;
            best_frequency = f;
        }
    }
    return best_frequency;
}

class PulseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUOREL_SKIP_WITHOUT_DESKTOP();
        sys::audio::set_default_host(nullptr);
        sys::audio::set_default_system_audio_source(nullptr);
        host = sys::audio::default_host();
    }
    std::shared_ptr<sys::audio::AudioHost> host;
};

TEST_F(PulseTest, ListsInputsWithoutMonitorsAndNamesTheDefault)
{
    auto devices = host->input_devices();
    ASSERT_TRUE(devices.ok()) << devices.error().message;
    auto virtmic = std::find_if(devices->begin(), devices->end(), [](auto const& d) { return d.id == "virtmic"; });
    ASSERT_NE(virtmic, devices->end());
    EXPECT_FALSE(virtmic->name.empty());
    for (auto const& device : *devices)
        EXPECT_FALSE(device.id.ends_with(".monitor")) << device.id << " is a sink's monitor, not an input";

    auto default_device = host->default_input_device();
    ASSERT_TRUE(default_device);
    EXPECT_EQ(default_device->id, "virtmic");

    auto enumeration = quorel_lib::device_monitor::enumerate_input_devices(*host);
    EXPECT_EQ(enumeration.default_id, "pulseaudio:virtmic");

    auto config = host->default_input_config(*virtmic);
    ASSERT_TRUE(config.ok()) << config.error().message;
    EXPECT_EQ(*config, parse_pactl_spec(pactl_spec_of("virtmic")));

    auto missing = host->default_input_config({ unique_name("absent"), "" });
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("not available"), std::string::npos) << missing.error().message;
}

TEST_F(PulseTest, StreamDeliversUntilReleasedAndNeverAfter)
{
    auto device = host->default_input_device();
    ASSERT_TRUE(device);
    auto config = host->default_input_config(*device);
    ASSERT_TRUE(config.ok());

    struct Counter {
        std::atomic<int> buffers { 0 };
        std::atomic<bool> released { false };
        std::atomic<bool> called_after_release { false };
    };
    auto open = [&](Counter& counter, sys::audio::StreamConfig const& c) {
        return host->build_input_stream(*device, c, [&counter](void const*, std::size_t frames) {
            if (counter.released)
                counter.called_after_release = true;
            if (frames > 0)
                ++counter.buffers; }, [](std::string const&) {});
    };

    Counter first;
    auto stream = open(first, *config);
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    EXPECT_EQ(first.buffers, 0) << "a stream starts paused";
    ASSERT_TRUE((*stream)->play().ok());
    ASSERT_TRUE(wait_until([&] { return first.buffers >= 5; })) << "no audio from the default input";
    ASSERT_TRUE((*stream)->pause().ok());
    ASSERT_TRUE((*stream)->play().ok());
    stream->reset();
    first.released = true;

    // Every stream's callbacks run on the one loop thread, in order: once a new stream has
    // delivered a few buffers, anything the first one still had queued would have run.
    Counter second;
    auto again = open(second, { 16'000, 1, SampleFormat::I8 });
    ASSERT_TRUE(again.ok()) << again.error().message;
    ASSERT_TRUE((*again)->play().ok());
    ASSERT_TRUE(wait_until([&] { return second.buffers >= 5; }));
    EXPECT_FALSE(first.called_after_release);
}

TEST_F(PulseTest, StreamReportsItsDeviceGoingAway)
{
    TemporarySource source(unique_name("vanishing"));
    std::mutex mutex;
    std::optional<std::string> error;
    std::atomic<int> buffers { 0 };
    auto stream = host->build_input_stream({ source.name(), "" }, { 16'000, 1, SampleFormat::F32 }, [&](void const*, std::size_t) { ++buffers; }, [&](std::string const& message) {
        std::lock_guard lock(mutex);
        error = message; });
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    ASSERT_TRUE((*stream)->play().ok());
    ASSERT_TRUE(wait_until([&] { return buffers > 0; }));

    source.unload();
    ASSERT_TRUE(wait_until([&] { std::lock_guard lock(mutex); return error.has_value(); })) << "no error after the source was removed";
    EXPECT_FALSE((*stream)->play().ok());
}

TEST_F(PulseTest, BuildingOnAMissingDeviceFails)
{
    auto stream = host->build_input_stream({ unique_name("absent"), "" }, { 48'000, 2, SampleFormat::F32 }, [](void const*, std::size_t) {}, [](std::string const&) {});
    ASSERT_FALSE(stream.ok());
    EXPECT_NE(stream.error().message.find("not available"), std::string::npos) << stream.error().message;
}

TEST_F(PulseTest, WatchAnnouncesALoadedSourceAndItsRemoval)
{
    RecordingAppHandle app;
    quorel_lib::device_monitor::DeviceMonitor monitor(app, host);
    ASSERT_TRUE(wait_until([&] { return monitor.first_pass_done(); }));
    auto listed = quorel_lib::commands::audio::commands::get_audio_devices();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](auto const& d) { return d.device_id == "pulseaudio:virtmic" && d.is_default; }));

    auto source = std::make_unique<TemporarySource>(unique_name("watched"));
    std::string id = "pulseaudio:" + source->name();
    // Within one poll of 2 seconds; the wait allows for a loaded machine.
    auto added = app.wait_for([&](auto const& e) { return e.name == "audio_device_added" && e.payload.at("device_id") == id; });
    ASSERT_TRUE(added) << "the new source was not announced";
    EXPECT_EQ(added->payload.at("is_default"), false);
    EXPECT_FALSE(added->payload.at("device_name").template get<std::string>().empty());
    listed = quorel_lib::commands::audio::commands::get_audio_devices();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](auto const& d) { return d.device_id == id; }));

    source.reset();
    auto removed = app.wait_for([&](auto const& e) { return e.name == "audio_device_removed" && e.payload.at("device_id") == id; });
    ASSERT_TRUE(removed) << "the removal was not announced";
}

TEST_F(PulseTest, LevelMeterMeasuresTheMicrophone)
{
    RecordingAppHandle app;
    auto started = quorel_lib::device_monitor::start_audio_level_monitor(app, "pulseaudio:virtmic");
    ASSERT_TRUE(started.ok()) << started.error().message;
    {
        Tone tone("micsink", 440, 0.8, 10, std::filesystem::temp_directory_path());
        auto loud = app.wait_for([](auto const& e) { return e.name == "audio_level" && e.payload.template get<double>() > 0.5; });
        EXPECT_TRUE(loud) << "a loud tone never showed in the level";
    }
    quorel_lib::device_monitor::stop_audio_level_monitor();
    for (auto const& e : app.events_named("audio_level")) {
        auto level = e.payload.get<double>();
        EXPECT_TRUE(level >= 0 && level <= 1) << level;
    }

    auto unknown = quorel_lib::device_monitor::start_audio_level_monitor(app, "pulseaudio:" + unique_name("absent"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "Device 'pulseaudio:" + unique_name("absent") + "' not found");
}

TEST_F(PulseTest, SystemAudioArrivesAsSixteenKilohertzMono)
{
    // A 1 kHz tone into the default output: captured at 16,000 samples a second, its period is
    // 16 samples; at any other rate the tone would show at another frequency.
    Tone tone("sysout", 1000, 0.5, 20, std::filesystem::temp_directory_path());
    auto handle = quorel_lib::platform::linux::start_system_audio_capture();
    ASSERT_TRUE(handle.ok()) << handle.error().message;
    auto queue = handle->queue();

    std::vector<float> samples;
    ASSERT_TRUE(wait_until([&] {
        (void)queue->try_take_front(SIZE_MAX, [&](std::size_t, float s) { samples.push_back(s); });
        return samples.size() >= 24'000;
    })) << "only " << samples.size() << " samples arrived";

    std::vector<float> tail(samples.end() - 8'000, samples.end());
    float peak = 0;
    for (float s : tail)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.2f) << "the tone did not reach the capture";
    EXPECT_NEAR(dominant_frequency(tail, 16'000), 1000, 20);

    handle->release();
    EXPECT_EQ(handle->queue(), nullptr);
}

TEST_F(PulseTest, UndrainedSystemAudioStaysBounded)
{
    auto handle = quorel_lib::platform::linux::start_system_audio_capture();
    ASSERT_TRUE(handle.ok()) << handle.error().message;
    auto queue = handle->queue();
    // The null output plays silence in real time: after a few seconds the bound is reached.
    ASSERT_TRUE(wait_until([&] { return queue->dropped() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(queue->size(), quorel_lib::platform::SystemAudioQueue::CAPACITY);
}

} // namespace
