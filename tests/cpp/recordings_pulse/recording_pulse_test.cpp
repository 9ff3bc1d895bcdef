// A recording against the headless desktop's real PulseAudio: a tone played into the virtual
// microphone and another into the system output both end up in the merged file. Runs inside
// scripts/with-desktop; skipped elsewhere.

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
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace commands = quorel_lib::commands::audio::commands;
namespace fs = std::filesystem;
using namespace recordings_test;

namespace {

// Plays a sine tone into a sink with pacat until destroyed.
class Tone {
public:
    Tone(std::string const& sink, double frequency, fs::path const& dir)
        : m_file(dir / ("tone-" + std::to_string(static_cast<int>(frequency)) + ".raw"))
    {
        constexpr int RATE = 48'000;
        std::ofstream out(m_file, std::ios::binary);
        for (int i = 0; i < 20 * RATE; ++i) {
            float v = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * frequency * i / RATE));
            out.write(reinterpret_cast<char const*>(&v), sizeof v);
        }
        out.close();
        std::vector<std::string> args { "pacat", "--playback", "--device=" + sink, "--format=float32le", "--rate=48000", "--channels=1",
            "--latency-msec=30", m_file.string() };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawnp(&m_pid, "pacat", nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Tone()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

private:
    fs::path m_file;
    pid_t m_pid { -1 };
};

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
    {
        Tone mic("micsink", 440, root);
        Tone system("sysout", 1500, root);
        // Two seconds of chunks, drained as the main loop would.
        std::size_t samples = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (samples < 2 * 16000) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << samples << " samples streamed";
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polling the main loop's queue
            app.drain_main();
            samples = 0;
            for (auto const& e : app.events_named("stream_audio")) {
                EXPECT_GE(e.payload.size(), 3200u);
                samples += e.payload.size() / 2;
            }
        }
        auto stopped = commands::stop_recording(app, false);
        ASSERT_TRUE(stopped.ok()) << stopped.error().message;
        auto merged = samples_after_header(read_file(*stopped));
        ASSERT_GE(merged.size(), 2u * 16000);
        // The last second holds both tones: the microphone's and the system's (mixed at 0.6).
        std::vector<std::int16_t> last(merged.end() - 16000, merged.end());
        EXPECT_GT(strength(last, 440), 0.1);
        EXPECT_GT(strength(last, 1500), 0.05);
        EXPECT_LT(strength(last, 3000), 0.02);
    }
}

} // namespace
