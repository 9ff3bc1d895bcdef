#include "session_fixture.h"

#include <src/commands/audio/live_session_record.h>
#include <src/commands/audio/recording_commands.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace commands = quorel_lib::commands::audio::commands;
namespace fs = std::filesystem;
using namespace recordings_test;
using logic::RecordingTrayState;

namespace {

std::vector<std::int16_t> filled(std::size_t n, std::int16_t value) { return std::vector<std::int16_t>(n, value); }
std::vector<std::int16_t> concat(std::vector<std::vector<std::int16_t>> parts)
{
    std::vector<std::int16_t> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// A 16-bit input sample as the recording writes it (÷32768 in, ×32767 out).
std::int16_t as_recorded(std::int16_t v) { return logic::float_to_recording_sample(static_cast<float>(v) / 32768.0f); }

using SessionTest = SessionFixture;

TEST_F(SessionTest, ErrorTexts)
{
    struct Step {
        char const* what;
        std::function<quorel::Result<void>()> run;
        std::string error; // empty: succeeds
    };
    auto start = [&](std::string id) { return [this, id] { return commands::start_recording(app, id, false, std::nullopt); }; };
    auto stop = [&] { return [this]() -> quorel::Result<void> {
                         auto r = commands::stop_recording(app, false);
                         return r ? quorel::Result<void> {} : r.release_error();
                     }; };
    auto pause = [&] { return [this] { return commands::pause_recording(app); }; };
    auto resume = [&] { return [this] { return commands::resume_recording(app, false, std::nullopt); }; };
    auto no_default = [&](bool gone) { return [this, gone] { host->set_default(gone ? std::nullopt : std::optional<std::string>("mic")); return quorel::Result<void> {}; }; };
    auto format = [&](SampleFormat f) { return [this, f] { host->set_config("mic", { 16000, 1, f }); return quorel::Result<void> {}; }; };

    Step const steps[] = {
        { "stop without a session", stop(), "No recording in progress." },
        { "pause without a session", pause(), "No recording in progress." },
        { "resume without a session", resume(), "No recording in progress." },
        { "start with a path", start("../x"), "Invalid recording id" },
        { "still no session", stop(), "No recording in progress." },
        { "start", start("a"), "" },
        { "start again", start("b"), "Recording is already in progress." },
        { "resume while running", resume(), "Recording is not paused." },
        { "pause", pause(), "" },
        { "pause again", pause(), "Recording is already paused." },
        { "resume", resume(), "" },
        { "stop with nothing recorded", stop(), "No readable segments found" },
        { "stopped", stop(), "No recording in progress." },
        { "no input device", no_default(true), "" },
        { "start without a device", start("c"), "No default input device available" },
        { "the failed start stays in progress", start("c"), "Recording is already in progress." },
        { "stop after the failed start: nothing of c to merge", stop(), "No segments to merge" },
        { "that stop ended it", stop(), "No recording in progress." },
        { "device back", no_default(false), "" },
        { "unsigned samples", format(SampleFormat::U16), "" },
        { "start on an unsupported format", start("d"), "Unsupported sample format" },
    };
    for (auto const& step : steps) {
        auto result = step.run();
        if (step.error.empty()) {
            EXPECT_TRUE(result.ok()) << step.what << ": " << (result.ok() ? "" : result.error().message);
        } else {
            ASSERT_FALSE(result.ok()) << step.what;
            EXPECT_EQ(result.error().message, step.error) << step.what;
        }
    }
    // The segment of the unsupported start was never used: an empty file the merge passes over.
    EXPECT_EQ(read_file(dir / "d_seg0.wav").size(), 44u);
    EXPECT_EQ(tray_states(), (std::vector<RecordingTrayState> { RecordingTrayState::Recording, RecordingTrayState::Paused, RecordingTrayState::Recording }));
}

TEST_F(SessionTest, SessionIdAloneRecordsMicrophoneAndSystemAudio)
{
    ASSERT_TRUE(commands::start_recording(app, "m1", std::nullopt, std::nullopt).ok());
    ASSERT_EQ(system_audio->streams().size(), 1u) << "system audio capture started";
    EXPECT_TRUE(logged("System audio capture active"));
    auto mic = host->last_stream();
    ASSERT_TRUE(mic && mic->playing());
    EXPECT_EQ(mic->device().id, "mic");

    ASSERT_TRUE(system_audio->last_stream()->deliver(std::vector<float>(100, 0.25f)));
    ASSERT_TRUE(mic->deliver(filled(160, 8192)));

    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(*merged, (dir / "m1.wav").string());
    auto samples = samples_of(*merged);
    ASSERT_EQ(samples.size(), 160u);
    EXPECT_EQ(samples[0], logic::float_to_recording_sample(0.25f + 0.25f * 0.6f)) << "microphone audible, system audio mixed";
    EXPECT_EQ(samples[150], as_recorded(8192)) << "beyond the system samples: microphone alone";
    EXPECT_TRUE(system_audio->last_stream()->released()) << "the stop ends the capture";
    EXPECT_TRUE(mic->released());
    EXPECT_EQ(tray_states(), (std::vector<RecordingTrayState> { RecordingTrayState::Recording, RecordingTrayState::Idle }));
}

TEST_F(SessionTest, SystemAudioChoices)
{
    struct Case {
        char const* what;
        std::optional<bool> record_system_audio;
        std::optional<bool> disable_mic;
        bool capture_fails;
        std::size_t captures;
        bool mic_audible;
        char const* log;
    };
    Case const cases[] = {
        { "mic off with system audio", true, true, false, 1, false, "System audio capture active" },
        { "no system audio: the mic stays on", false, true, false, 0, true, "" },
        { "a failed capture goes on with the mic", std::nullopt, std::nullopt, true, 0, true,
            "Failed to start system audio capture: System audio capture failed to start: denied. Continuing with mic only." },
        // The user turned the microphone off: it stays off even when nothing else is captured.
        { "a failed capture with the mic off keeps the mic silent", true, true, true, 0, false,
            "Failed to start system audio capture: System audio capture failed to start: denied. Continuing with mic only." },
    };
    for (auto const& c : cases) {
        auto source = std::make_shared<FakeSystemAudioSource>();
        if (c.capture_fails)
            source->fail_start(quorel::make_error("denied"));
        sys::audio::set_default_system_audio_source(source);
        ASSERT_TRUE(commands::start_recording(app, "s", c.record_system_audio, c.disable_mic).ok()) << c.what;
        EXPECT_EQ(source->streams().size(), c.captures) << c.what;
        ASSERT_TRUE(host->last_stream()->deliver(filled(160, 8192))) << c.what;
        auto merged = commands::stop_recording(app, false);
        ASSERT_TRUE(merged.ok()) << c.what;
        EXPECT_EQ(samples_of(*merged)[0], c.mic_audible ? as_recorded(8192) : 0) << c.what;
        EXPECT_TRUE(logged(c.log)) << c.what;
        fs::remove(*merged);
    }
}

TEST_F(SessionTest, PauseSwitchResumeStopMergesBothSegmentsInOrder)
{
    ASSERT_TRUE(commands::start_recording(app, "meet", false, std::nullopt).ok());
    auto first = host->last_stream();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(first->deliver(filled(160, 1000)));
    app.drain_main();
    ASSERT_EQ(app.events_named("stream_audio").size(), 1u);

    ASSERT_TRUE(commands::pause_recording(app).ok());
    EXPECT_FALSE(first->deliver(filled(160, 5)));

    commands::set_audio_device(app, "pulseaudio:usb");
    auto second = host->last_stream();
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->released());
    EXPECT_EQ(second->device().id, "usb");
    EXPECT_FALSE(second->deliver(filled(160, 6))) << "a paused session's new stream stays silent";
    EXPECT_TRUE(fs::exists(dir / "meet_seg1.wav"));
    auto remainder = app.events_named("stream_audio");
    ASSERT_EQ(remainder.size(), 2u) << "the switch sends the pending remainder";
    EXPECT_EQ(remainder[1].payload.size(), 2u * 320);
    auto changed = app.events_named("audio_device_changed");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].payload, "pulseaudio:usb");
    EXPECT_EQ(menu_selections, std::vector<std::string> { "pulseaudio:usb" });

    ASSERT_TRUE(commands::resume_recording(app, false, std::nullopt).ok());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(second->deliver(filled(160, 2000)));

    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(samples_of(*merged), concat({ filled(12 * 160, as_recorded(1000)), filled(3 * 160, as_recorded(2000)) }));
    EXPECT_FALSE(fs::exists(dir / "meet_seg0.wav"));
    EXPECT_FALSE(fs::exists(dir / "meet_seg1.wav"));
    EXPECT_EQ(app.events_named("stream_audio").size(), 3u) << "the stop sends the last 480 samples";
}

TEST_F(SessionTest, NothingFlowsWhilePausedAndResumeGoesOnInTheSameSegment)
{
    ASSERT_TRUE(commands::start_recording(app, "p", true, std::nullopt).ok());
    auto first = system_audio->last_stream();
    auto mic = host->last_stream();
    ASSERT_TRUE(first && !first->released());
    ASSERT_TRUE(mic->deliver(filled(160, 1000)));
    ASSERT_TRUE(commands::pause_recording(app).ok());
    EXPECT_TRUE(first->released()) << "no system audio while paused";
    EXPECT_TRUE(mic->released()) << "no microphone stream while paused";

    ASSERT_TRUE(commands::resume_recording(app, true, std::nullopt).ok());
    ASSERT_EQ(system_audio->streams().size(), 2u) << "resume captures again";
    auto again = host->last_stream();
    ASSERT_NE(again, mic);
    EXPECT_TRUE(again->playing());
    EXPECT_FALSE(fs::exists(dir / "p_seg1.wav")) << "the same segment goes on";
    ASSERT_TRUE(system_audio->last_stream()->deliver(std::vector<float>(100, 0.25f)));
    ASSERT_TRUE(again->deliver(filled(160, 8192)));
    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    auto samples = samples_of(*merged);
    ASSERT_EQ(samples.size(), 320u);
    EXPECT_EQ(samples[0], as_recorded(1000));
    EXPECT_EQ(samples[160], logic::float_to_recording_sample(0.25f + 0.25f * 0.6f));
}

TEST_F(SessionTest, AQuitEndsTheCaptureAndStoresTheSessionAsPaused)
{
    // The page's record of the running session, as its store facility writes it.
    nlohmann::ordered_json file {
        { "recordingState",
            { { "sessionId", "q" }, { "isRecording", true }, { "isPaused", false }, { "tokens", nlohmann::ordered_json::array({ { { "text", "hi" } } }) },
                { "durationMs", 1200 }, { "startedAt", "2026-01-01T00:00:00.000Z" } } },
        { "uploadState", nullptr },
    };
    auto const stored = dir.parent_path() / "recording-session.json";
    std::string const before = file.dump(2);
    write_file(stored, Bytes(before.begin(), before.end()));

    ASSERT_TRUE(commands::start_recording(app, "q", true, std::nullopt).ok());
    auto mic = host->last_stream();
    auto system = system_audio->last_stream();
    ASSERT_TRUE(mic->deliver(filled(160, 1000)));
    logic::pause_live_session_for_quit(app);

    EXPECT_TRUE(mic->released());
    EXPECT_TRUE(system->released());
    EXPECT_TRUE(logic::RECORDING_STATE().state.is_paused->load());
    Bytes const segment = read_file(dir / "q_seg0.wav");
    EXPECT_EQ(segment.size(), 44u + 320u);
    EXPECT_EQ(le32_at(segment, 40), 320u) << "finalized: the header counts the samples";
    std::string after;
    for (auto b : read_file(stored))
        after.push_back(static_cast<char>(b));
    std::string expected = before;
    std::string const field = "\"isPaused\": false";
    expected.replace(expected.find(field), field.size(), "\"isPaused\": true");
    EXPECT_EQ(after, expected) << "only the one field changed";

    // Another session's record is left alone.
    auto other = logic::mark_live_session_paused(app, "other");
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(*other);
    EXPECT_EQ(read_file(stored), Bytes(expected.begin(), expected.end()));

    // The next start's page stops (or resumes) it as usual.
    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(samples_of(*merged), filled(160, as_recorded(1000)));
}

TEST_F(SessionTest, AFailedSwitchFallsBackToAWorkingDevice)
{
    ASSERT_TRUE(commands::start_recording(app, "fb", false, std::nullopt).ok());
    ASSERT_TRUE(host->last_stream()->deliver(filled(160, 100)));

    host->fail_config("usb", "Device or resource busy");
    commands::set_audio_device(app, "pulseaudio:usb");
    EXPECT_TRUE(logged("Failed to restart stream on new device: Device or resource busy"));
    auto live = host->live_streams();
    ASSERT_EQ(live.size(), 1u) << "the session records again";
    EXPECT_EQ(live[0]->device().id, "mic");
    EXPECT_TRUE(live[0]->playing());
    ASSERT_TRUE(live[0]->deliver(filled(160, 300)));
    EXPECT_EQ(app.events_named("audio_device_changed").size(), 1u);

    // Nothing opens: the session has no stream but stops normally with what it has.
    host->fail_build("The audio server went away");
    commands::set_audio_device(app, "pulseaudio:mic");
    EXPECT_TRUE(host->live_streams().empty());
    EXPECT_TRUE(logged("No input device could be opened"));
    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(samples_of(*merged), concat({ filled(160, as_recorded(100)), filled(160, as_recorded(300)) }));
}

TEST_F(SessionTest, SelectionWithoutASessionAndDiscard)
{
    commands::set_audio_device(app, "pulseaudio:usb");
    EXPECT_EQ(logic::selected_audio_device(), "pulseaudio:usb");
    EXPECT_EQ(menu_selections, std::vector<std::string> { "pulseaudio:usb" });
    EXPECT_EQ(app.events_named("audio_device_changed").size(), 1u);
    EXPECT_TRUE(fs::is_empty(dir)) << "no file is created";

    ASSERT_TRUE(commands::start_recording(app, "gone", false, std::nullopt).ok());
    EXPECT_EQ(host->last_stream()->device().id, "usb");
    ASSERT_TRUE(host->last_stream()->deliver(filled(1599, 7)));
    auto discarded = commands::stop_recording(app, true);
    ASSERT_TRUE(discarded.ok());
    EXPECT_EQ(*discarded, "");
    EXPECT_TRUE(fs::is_empty(dir));
    auto chunks = app.events_named("stream_audio");
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].payload.size(), 2u * 1599) << "the remainder is sent at stop";
    EXPECT_EQ(tray_states().back(), RecordingTrayState::Idle);
}

TEST_F(SessionTest, DiscardingAContinuedSessionRemovesItsEarlierMergeToo)
{
    // A kill after the merge and before the save left the session's merged file; the user then
    // discarded the continued session: nothing of it stays behind.
    write_file(dir / "again.wav", wav_i16(filled(10, 42)));
    write_file(dir / "other.wav", wav_i16(filled(10, 1)));
    ASSERT_TRUE(commands::start_recording(app, "again", false, std::nullopt).ok());
    ASSERT_TRUE(host->last_stream()->deliver(filled(160, 9)));
    auto discarded = commands::stop_recording(app, true);
    ASSERT_TRUE(discarded.ok());
    EXPECT_FALSE(fs::exists(dir / "again.wav"));
    EXPECT_FALSE(fs::exists(dir / "again_seg0.wav"));
    EXPECT_TRUE(fs::exists(dir / "other.wav")) << "another recording is left alone";
}

TEST_F(SessionTest, ANewSessionOfAnIdentifierContinuesAfterItsSegments)
{
    write_file(dir / "again_seg0.wav", wav_i16(filled(10, 42)));
    ASSERT_TRUE(commands::start_recording(app, "again", false, std::nullopt).ok());
    EXPECT_TRUE(fs::exists(dir / "again_seg1.wav"));
    ASSERT_TRUE(host->last_stream()->deliver(filled(160, 9)));
    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(samples_of(*merged), concat({ filled(10, 42), filled(160, as_recorded(9)) }));
}

TEST_F(SessionTest, AContinuedSessionWhoseStartIsRefusedStillMergesItsEarlierAudio)
{
    // A session interrupted by a restart, continued while no microphone is there.
    write_file(dir / "kept_seg0.wav", wav_i16(filled(10, 42)));
    host->set_default(std::nullopt);
    ASSERT_FALSE(commands::start_recording(app, "kept", false, std::nullopt).ok());
    auto merged = commands::stop_recording(app, false);
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(samples_of(*merged), filled(10, 42));

    // Discarding such a session deletes what it had recorded.
    write_file(dir / "gone_seg0.wav", wav_i16(filled(10, 7)));
    ASSERT_FALSE(commands::start_recording(app, "gone", false, std::nullopt).ok());
    ASSERT_TRUE(commands::stop_recording(app, true).ok());
    EXPECT_FALSE(fs::exists(dir / "gone_seg0.wav"));
}

} // namespace
