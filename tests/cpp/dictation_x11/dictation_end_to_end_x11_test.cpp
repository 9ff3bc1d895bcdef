#include "desktop.h"

#include <src/commands/shortcut/logic.h>

#include <support/fake_app_handle.h>

#include <cmath>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace dictation_x11 {
namespace {

namespace logic = quorel_lib::commands::shortcut::logic;

// Starts a program found through PATH; -1 when it cannot be started.
pid_t spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// The exit status once the program has ended, nullopt while it runs.
std::optional<int> ended(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double rms(nlohmann::json const& chunk)
{
    double sum = 0;
    std::size_t n = chunk.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        auto s = static_cast<std::int16_t>(chunk[2 * i].get<int>() | (chunk[2 * i + 1].get<int>() << 8));
        sum += (s / 32768.0) * (s / 32768.0);
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class DictationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { logic::reset_for_testing(); }
    void TearDown() override { logic::reset_for_testing(); }

    std::size_t count(std::string_view event) const { return app.events_named(event).size(); }
    std::size_t samples_streamed() const
    {
        std::size_t n = 0;
        for (auto const& e : app.events_named("stream_dictation_audio"))
            n += e.payload.size() / 2;
        return n;
    }

    std::filesystem::path dir { quorel::testing::make_test_dir("dictation-e2e") };
    quorel::testing::FakeAppHandle app { dir };
};

TEST_F(DictationEndToEnd, HoldingTheShortcutStreamsSpeechFromTheMicrophone)
{
    SKIP_WITHOUT_DESKTOP();
    auto speech = (dir / "speech.wav").string();
    auto espeak = spawn({ "espeak-ng", "-w", speech, "This is a dictation test of the virtual microphone." });
    ASSERT_GT(espeak, 0);
    ASSERT_TRUE(wait_until([&] { return ended(espeak).has_value(); }));
    auto speech_samples = (std::filesystem::file_size(speech) - 44) / 2 * 16'000 / 22'050; // espeak-ng writes 22.05 kHz mono

    // Shift and the Super key held together: the default of the front end on Linux.
    logic::update_shortcut(app, { "shift", "meta" }, "");
    auto set_up = logic::set_up_shortcut_listener(app);
    ASSERT_TRUE(set_up.ok()) << set_up.error().message;
    UserInput user;
    ASSERT_TRUE(user.ok());
    // The raw listener is up once it has seen the pointer move.
    int x = 10;
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(logic::LAST_MOUSE_POSITION.mutex);
            return logic::LAST_MOUSE_POSITION.value.first >= 10.0;
        },
        [&] { user.move(++x, 10); }));
    app.clear_events();

    user.key(XK_Shift_L, true);
    user.key(XK_Super_L, true);
    ASSERT_TRUE(wait_until([&] { return count("recording_started") == 1; }, [&] { app.drain_main(); }));
    auto player = spawn({ "paplay", "--device=micsink", "--latency-msec=30", speech });
    ASSERT_GT(player, 0);
    ASSERT_TRUE(wait_until([&] { return ended(player) == 0; }, [&] { app.drain_main(); }));
    // What was played has come through the microphone.
    ASSERT_TRUE(wait_until([&] { return samples_streamed() >= speech_samples * 9 / 10; }, [&] { app.drain_main(); }))
        << samples_streamed() << " of " << speech_samples << " samples";
    user.key(XK_Super_L, false);
    user.key(XK_Shift_L, false);
    ASSERT_TRUE(wait_until([&] { return count("shortcut_released") == 1; }, [&] { app.drain_main(); }));
    app.drain_main();

    std::vector<std::string> order;
    for (auto const& e : app.events())
        if (order.empty() || order.back() != e.event)
            order.push_back(e.event);
    EXPECT_EQ(order, (std::vector<std::string> { "shortcut_pressed", "recording_started", "stream_dictation_audio", "recording_stopped", "shortcut_released" }));
    auto chunks = app.events_named("stream_dictation_audio");
    double loudest = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i + 1 < chunks.size()) {
            EXPECT_GE(chunks[i].payload.size(), 3200u);
        }
        loudest = std::max(loudest, rms(chunks[i].payload));
    }
    EXPECT_GT(loudest, 0.05) << "no speech in the dictation audio";
    EXPECT_FALSE(logic::IS_RECORDING.load());
}

TEST_F(DictationEndToEnd, AGlobalHotKeyStartsAndStopsADictation)
{
    SKIP_WITHOUT_DESKTOP();
    logic::update_shortcut(app, { "ctrl", "shift" }, "F8");
    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    UserInput user;
    app.clear_events();
    user.key(XK_Control_L, true);
    user.key(XK_Shift_L, true);
    user.key(XK_F8, true);
    ASSERT_TRUE(wait_until([&] { return count("recording_started") == 1; }, [&] { app.drain_main(); }));
    user.key(XK_F8, false);
    user.key(XK_Shift_L, false);
    user.key(XK_Control_L, false);
    ASSERT_TRUE(wait_until([&] { return count("shortcut_released") == 1; }, [&] { app.drain_main(); }));
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_EQ(count("recording_stopped"), 1u);
}

} // namespace
} // namespace dictation_x11
