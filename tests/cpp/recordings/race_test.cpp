// Buffers arrive from audio threads while the commands pause, switch, resume and stop. Meant for
// a ThreadSanitizer build (tests/cpp/recordings/run-tsan); in the normal build it checks that the
// session neither deadlocks nor loses its file.

#include "session_fixture.h"

#include <src/commands/audio/recording_commands.h>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace commands = quorel_lib::commands::audio::commands;
using namespace recordings_test;

namespace {

using RaceTest = SessionFixture;

TEST_F(RaceTest, BuffersFromOtherThreadsWhilePauseSwitchAndStopRun)
{
    host->set_config("usb", { 48000, 2, SampleFormat::F32 });
    ASSERT_TRUE(commands::start_recording(app, "race", std::nullopt, std::nullopt).ok());

    std::atomic<bool> done { false };
    std::mutex progress_mutex;
    std::condition_variable progress;
    std::size_t accepted = 0;

    std::thread microphone([&] {
        while (!done) {
            auto stream = host->last_stream();
            bool ok = stream->config().format == SampleFormat::I16 ? stream->deliver(std::vector<std::int16_t>(160, 1000))
                                                                     : stream->deliver(std::vector<float>(2 * 480, 0.25f));
            if (ok) {
                std::lock_guard lock(progress_mutex);
                ++accepted;
                progress.notify_all();
            }
            // Paces the producer (a real device delivers a buffer every few milliseconds) so the
            // segment files stay small and a loaded machine still gets through the rounds.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread system([&] {
        while (!done) {
            if (auto stream = system_audio->last_stream())
                (void)stream->deliver(std::vector<float>(160, 0.1f));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Joins the producers however the test ends, so a failed assertion reports instead of aborting.
    struct Join {
        std::atomic<bool>& done;
        std::thread& a;
        std::thread& b;
        ~Join()
        {
            done = true;
            if (a.joinable())
                a.join();
            if (b.joinable())
                b.join();
        }
    } join_producers { done, microphone, system };
    auto wait_for_audio = [&](std::size_t at_least) {
        std::unique_lock lock(progress_mutex);
        return progress.wait_for(lock, std::chrono::seconds(30), [&] { return accepted >= at_least; });
    };

    ASSERT_TRUE(wait_for_audio(1)) << "no buffer reached the recording";
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(commands::pause_recording(app).ok());
        commands::set_audio_device(app, round % 2 ? "pulseaudio:mic" : "pulseaudio:usb");
        ASSERT_TRUE(commands::resume_recording(app, std::nullopt, round % 3 == 0).ok());
        app.drain_main();
        std::size_t seen;
        {
            std::lock_guard lock(progress_mutex);
            seen = accepted;
        }
        ASSERT_TRUE(wait_for_audio(seen + 1)) << "round " << round;
    }
    auto merged = commands::stop_recording(app, false);
    done = true;
    microphone.join();
    system.join();

    ASSERT_TRUE(merged.ok()) << merged.error().message;
    auto samples = samples_of(*merged);
    EXPECT_GT(samples.size(), 0u);
    EXPECT_LE(samples.size(), accepted * 160);
    EXPECT_TRUE(host->live_streams().empty());
}

} // namespace
