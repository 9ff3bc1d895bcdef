// A recording against the headless desktop's real PulseAudio: a tone played into the virtual
// microphone and another into the system output both end up in the merged file. Runs inside
// scripts/with-desktop; skipped elsewhere.

#include "../audio_pulse/desktop_support.h"
#include "../recordings/wav_bytes.h"

#include <src/commands/audio/recording_commands.h>
#include <src/commands/audio/recording_session.h>
#include <tests/support/fake_app_handle.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <cstring>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace commands = quorel_lib::commands::audio::commands;
namespace fs = std::filesystem;
using namespace recordings_test;

namespace {

// The strength of one frequency in a 16 kHz signal (Goertzel), relative to full scale.
double strength(std::vector<std::int16_t> const& samples, double frequency)
{
    double const w = 2 * std::numbers::pi * frequency / 16000.0;
    double s1 = 0, s2 = 0;
    for (auto v : samples) {
        double s0 = v / 32768.0 + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(power) / static_cast<double>(samples.size());
}

TEST(RecordingPulse, MicrophoneAndSystemAudioReachTheMergedFile)
{
    if (!std::getenv("QUOREL_DESKTOP"))
        GTEST_SKIP() << "needs the headless desktop's PulseAudio: run inside scripts/with-desktop";
    auto root = quorel::testing::make_test_dir("recording-pulse");
    quorel::testing::FakeAppHandle app(root);

    ASSERT_TRUE(commands::start_recording(app, "live", std::nullopt, std::nullopt).ok());
    // Every streamed chunk, in order, as samples.
    auto streamed = [&] {
        app.drain_main();
        std::vector<std::int16_t> all;
        for (auto const& e : app.events_named("stream_audio")) {
            auto bytes = e.payload.get<std::vector<std::uint8_t>>();
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                all.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
        return all;
    };
    {
        quorel::testing::Tone mic("micsink", 440, 0.4, 20, root);
        quorel::testing::Tone system("sysout", 1500, 0.4, 20, root);
        // Until half a second of the stream holds both tones: the microphone's, and the system's
        // mixed in at 0.6.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            auto so_far = streamed();
            if (so_far.size() >= 8000) {
                std::vector<std::int16_t> recent(so_far.end() - 8000, so_far.end());
                if (strength(recent, 440) > 0.2 && strength(recent, 1500) > 0.1) {
                    EXPECT_LT(strength(recent, 3000), 0.02);
                    break;
                }
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tones never reached the stream (" << so_far.size() << " samples)";
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polling the main loop's queue
        }
    }
    auto stopped = commands::stop_recording(app, false);
    ASSERT_TRUE(stopped.ok()) << stopped.error().message;
    auto chunks = app.events_named("stream_audio");
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_GE(chunks[i].payload.size(), 3200u) << "chunk " << i << " (only the last may be shorter)";
    // What was streamed is what was recorded, sample for sample.
    EXPECT_EQ(samples_after_header(read_file(*stopped)), streamed());
}

// The real capture on a recordings folder that fills up (a 64 kB tmpfs; needs the right to mount).
TEST(RecordingPulse, AFullDiskEndsTheCaptureAtOnceAndTheAudioStaysSavable)
{
    if (!std::getenv("QUOREL_DESKTOP"))
        GTEST_SKIP() << "needs the headless desktop's PulseAudio: run inside scripts/with-desktop";
    auto root = quorel::testing::make_test_dir("recording-pulse-full");
    quorel::testing::FakeAppHandle app(root);
    auto const dir = root / "data" / "recordings";
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        fs::path dir;
        ~Unmount() { (void)::umount2(dir.c_str(), MNT_DETACH); }
    } unmount { dir };

    ASSERT_TRUE(commands::start_recording(app, "full", std::nullopt, std::nullopt).ok());
    quorel::testing::Tone mic("micsink", 440, 0.4, 20, root);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (app.events_named("recording_error").empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no recording_error";
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polling the main loop's queue
        app.drain_main();
    }
    auto const chunks = app.events_named("stream_audio").size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    app.drain_main();
    EXPECT_EQ(app.events_named("stream_audio").size(), chunks) << "no chunk after the failure";
    EXPECT_EQ(app.events_named("recording_error").size(), 1u);
    Bytes const segment = read_file(dir / "full_seg0.wav");
    EXPECT_EQ(le32_at(segment, 40), segment.size() - 44) << "the header counts what is on disk";

    auto stopped = commands::stop_recording(app, false);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, quorel_lib::commands::audio::logic::MERGE_NO_SPACE_TEXT);
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT, "size=4m,mode=0700"), 0);
    ASSERT_TRUE(commands::start_recording(app, "full", false, std::nullopt).ok());
    auto saved = commands::stop_recording(app, false);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    auto const merged = samples_after_header(read_file(*saved));
    auto const kept = samples_after_header(segment);
    ASSERT_GE(merged.size(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), merged.begin())) << "the kept audio comes first, whole";
}

} // namespace
