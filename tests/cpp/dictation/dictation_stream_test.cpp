#include "dictation_fixture.h"

#include <cmath>
#include <numbers>
#include <thread>

namespace dictation_test {
namespace {

using sys::audio::SampleFormat;

// The samples of an audio chunk payload (bytes, low byte first).
std::vector<std::int16_t> samples_of(nlohmann::json const& chunk)
{
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i + 1 < chunk.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(chunk[i].get<int>() | (chunk[i + 1].get<int>() << 8)));
    return out;
}

class DictationStream : public DictationTest {
protected:
    std::vector<std::size_t> chunk_sizes()
    {
        std::vector<std::size_t> sizes;
        for (auto const& e : app.events_named("stream_dictation_audio"))
            sizes.push_back(e.payload.size() / 2);
        return sizes;
    }
};

TEST_F(DictationStream, ChunksOfAtLeast1600SamplesThenTheRemainder)
{
    logic::start_recording(app);
    auto stream = host->last_stream();
    ASSERT_TRUE(stream && stream->playing());
    // 16 kHz mono 16-bit: the samples pass unconverted but for the recording's scaling.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(stream->deliver(std::vector<std::int16_t>(160, static_cast<std::int16_t>(i == 0 ? -32768 : 16384))));
    app.drain_main();
    EXPECT_EQ(chunk_sizes(), (std::vector<std::size_t> { 1600, 1600 }));
    auto first = samples_of(app.events_named("stream_dictation_audio").front().payload);
    EXPECT_EQ(first.front(), -32767); // -1.0 never becomes -32768
    EXPECT_EQ(first.back(), 16383);   // 0.5 × 32767, truncated

    logic::stop_recording(app);
    EXPECT_EQ(chunk_sizes(), (std::vector<std::size_t> { 1600, 1600, 800 }));
    EXPECT_EQ(event_names().back(), "recording_stopped");
    EXPECT_FALSE(stream->playing());
    EXPECT_FALSE(stream->released()); // kept paused until the next start replaces it

    // The next start releases the paused stream and begins with an empty buffer.
    app.clear_events();
    logic::start_recording(app);
    EXPECT_TRUE(stream->released());
    logic::stop_recording(app);
    EXPECT_EQ(chunk_sizes(), std::vector<std::size_t> {});
}

TEST_F(DictationStream, StereoAt48kHzAveragesAndResamples)
{
    host->set_config("mic", { 48'000, 2, SampleFormat::F32 });
    logic::start_recording(app);
    auto stream = host->last_stream();
    ASSERT_TRUE(stream);
    // One second: 94 buffers of 512 frames (and 32 frames more) of a 440 Hz tone on the left
    // channel only.
    std::size_t frame = 0;
    auto buffer = [&](std::size_t frames) {
        std::vector<float> out;
        for (std::size_t i = 0; i < frames; ++i, ++frame) {
            out.push_back(0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(frame) / 48'000)));
            out.push_back(0.0f);
        }
        return out;
    };
    for (int i = 0; i < 93; ++i)
        ASSERT_TRUE(stream->deliver(buffer(512)));
    ASSERT_TRUE(stream->deliver(buffer(48'000 - 93 * 512)));
    app.drain_main();
    logic::stop_recording(app);

    auto sizes = chunk_sizes();
    ASSERT_FALSE(sizes.empty());
    std::size_t total = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i + 1 < sizes.size()) {
            EXPECT_GE(sizes[i], 1600u);
        }
        total += sizes[i];
    }
    EXPECT_LT(sizes.back(), 1600u * 2);
    EXPECT_NEAR(static_cast<double>(total), 16'000.0, 250.0);
    // The average of the two channels: the tone at half its amplitude.
    std::int16_t peak = 0;
    for (auto const& e : app.events_named("stream_dictation_audio"))
        for (auto s : samples_of(e.payload))
            peak = std::max<std::int16_t>(peak, s);
    EXPECT_NEAR(peak, 0.4 * 32767, 0.03 * 32767);
}

TEST_F(DictationStream, StopWithoutADictationOnlyFinishes)
{
    logic::stop_recording(app);
    ASSERT_EQ(event_names(), std::vector<std::string> { "transcription_finished" });
    EXPECT_EQ(app.events().front().payload, nlohmann::json(""));
    EXPECT_TRUE(logged_containing("Not recording, ignoring release"));
}

TEST_F(DictationStream, StartReportsTheActiveApplication)
{
    struct Case {
        char const* name;
        std::string active;
        std::string expected;
        bool stdout_line;
    };
    Case const cases[] = {
        { "known", "firefox-esr", "firefox-esr", false },
        { "query fails", "", "", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        active_app = c.active;
        logic::start_recording(app);
        auto started = app.events_named("recording_started");
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started.front().payload, (nlohmann::json { { "active_app_name", c.expected } }));
        auto lines = printed_lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "error occurred while getting the active window"), c.stdout_line ? 1 : 0);
        logic::start_recording(app);
        EXPECT_TRUE(logged_containing("Already recording, ignoring press"));
        EXPECT_EQ(app.events_named("recording_started").size(), 1u);
    }
}

TEST_F(DictationStream, StreamFailuresStillStartAndStopTheDictation)
{
    struct Case {
        char const* name;
        std::function<void(FakeAudioHost&)> script;
        char const* message;
    };
    Case const cases[] = {
        { "no input device", [](FakeAudioHost& h) { h.set_devices({}); h.set_default(std::nullopt); }, "No default input device available" },
        { "unsigned samples", [](FakeAudioHost& h) { h.set_config("mic", { 16'000, 1, SampleFormat::U16 }); }, "Unsupported sample format" },
        { "build fails", [](FakeAudioHost& h) { h.fail_build("device busy"); }, "device busy" },
        { "play fails", [](FakeAudioHost& h) { h.fail_play("cannot uncork"); }, "cannot uncork" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.script(*host);
        logic::start_recording(app);
        EXPECT_TRUE(logged_containing(std::string("Failed to start audio stream: \"") + c.message));
        EXPECT_TRUE(logic::IS_RECORDING.load());
        EXPECT_TRUE(host->live_streams().empty());
        logic::stop_recording(app);
        EXPECT_EQ(event_names(), (std::vector<std::string> { "recording_started", "recording_stopped" }));
    }
}

TEST_F(DictationStream, NoOverlayWindowNoStream)
{
    logic::OVERLAY_WINDOW_FOUND.store(false);
    logic::start_recording(app);
    EXPECT_TRUE(logged_containing("Overlay window not found!"));
    EXPECT_TRUE(host->streams().empty());
    EXPECT_TRUE(event_names().empty());
    EXPECT_TRUE(logic::IS_RECORDING.load());
    logic::stop_recording(app);
    EXPECT_EQ(event_names(), std::vector<std::string> { "recording_stopped" });
}

// A host whose stream building lets a test run something in the middle of it.
class InterruptingHost final : public sys::audio::AudioHost {
public:
    InterruptingHost(std::shared_ptr<FakeAudioHost> inner, std::function<void()> during_build)
        : m_inner(std::move(inner))
        , m_during_build(std::move(during_build))
    {
    }
    std::string name() const override { return m_inner->name(); }
    quorel::Result<std::vector<sys::audio::InputDevice>> input_devices() override { return m_inner->input_devices(); }
    std::optional<sys::audio::InputDevice> default_input_device() override { return m_inner->default_input_device(); }
    quorel::Result<sys::audio::StreamConfig> default_input_config(sys::audio::InputDevice const& d) override { return m_inner->default_input_config(d); }
    quorel::Result<std::unique_ptr<sys::audio::InputStream>> build_input_stream(sys::audio::InputDevice const& d,
        sys::audio::StreamConfig const& c, sys::audio::DataCallback data, sys::audio::ErrorCallback error) override
    {
        auto stream = m_inner->build_input_stream(d, c, std::move(data), std::move(error));
        m_during_build();
        return stream;
    }

private:
    std::shared_ptr<FakeAudioHost> m_inner;
    std::function<void()> m_during_build;
};

TEST_F(DictationStream, AShortcutChangeDuringTheStartLeavesNoMicrophoneOpen)
{
    std::thread change;
    sys::audio::set_default_host(std::make_shared<InterruptingHost>(host, [&] {
        // update_shortcut on another thread clears the recording flag, then waits for the
        // dictation lock this start holds.
        change = std::thread([&] { logic::update_shortcut(app, {}, "fn"); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (logic::IS_RECORDING.load())
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "update_shortcut never cleared the flag";
    }));
    logic::start_recording(app);
    change.join();
    ASSERT_EQ(host->streams().size(), 1u);
    EXPECT_EQ(host->streams().front()->play_calls(), 0);
    EXPECT_TRUE(host->live_streams().empty());

    // The release that follows finds no dictation: nothing plays afterwards either.
    logic::stop_recording(app);
    EXPECT_EQ(app.events_named("transcription_finished").size(), 1u);
    EXPECT_TRUE(app.events_named("stream_dictation_audio").empty());
}

} // namespace
} // namespace dictation_test
