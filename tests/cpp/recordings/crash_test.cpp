// A recording whose process is killed keeps the audio it wrote: the next session of the same
// identifier merges the old segment (recovering its header) with the new one.

#include "session_fixture.h"

#include <src/commands/audio/recording_commands.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace commands = quorel_lib::commands::audio::commands;
namespace fs = std::filesystem;
using namespace recordings_test;

namespace {

constexpr char const* ROOT_VAR = "QUOREL_CRASH_ROOT";
constexpr char const* READY_FD_VAR = "QUOREL_CRASH_READY_FD";
constexpr char const* HOLD_FD_VAR = "QUOREL_CRASH_HOLD_FD";
// Two chunks flushed with their header, then 640 samples that reached the file in two 20 ms
// write-throughs without a header update.
constexpr std::size_t BUFFERS = 24;
constexpr std::size_t FRAMES = 160;

std::int16_t pattern(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i * 37 % 60000) - 30000); }

std::shared_ptr<FakeAudioHost> sixteen_kilohertz_host()
{
    auto host = std::make_shared<FakeAudioHost>();
    host->set_devices({ { "mic", "Microphone" } });
    host->set_default("mic");
    host->set_config("mic", { 16000, 1, SampleFormat::I16 });
    return host;
}

// Run only as the child of the test below: records, says so, and waits to be killed.
TEST(RecordingCrash, DISABLED_ChildRecordsUntilKilled)
{
    char const* root = std::getenv(ROOT_VAR);
    if (!root)
        GTEST_SKIP() << "started by RecordingCrash.AudioWrittenBeforeAKillIsMerged";
    int const ready_fd = std::atoi(std::getenv(READY_FD_VAR));
    int const hold_fd = std::atoi(std::getenv(HOLD_FD_VAR));

    quorel::testing::FakeAppHandle app { fs::path(root) };
    auto host = sixteen_kilohertz_host();
    sys::audio::set_default_host(host);
    ASSERT_TRUE(commands::start_recording(app, "crash", false, std::nullopt).ok());
    for (std::size_t b = 0; b < BUFFERS; ++b) {
        std::vector<std::int16_t> buffer(FRAMES);
        for (std::size_t i = 0; i < FRAMES; ++i)
            buffer[i] = pattern(b * FRAMES + i);
        ASSERT_TRUE(host->last_stream()->deliver(buffer));
    }
    ASSERT_EQ(::write(ready_fd, "R", 1), 1);
    // Killed here. Should the test die first, the hold pipe closes and the child just ends.
    char c;
    (void)::read(hold_fd, &c, 1);
    std::_Exit(3);
}

TEST(RecordingCrash, AudioWrittenBeforeAKillIsMerged)
{
    auto root = quorel::testing::make_test_dir("crash");
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    // The child's ends are inherited; ours are not.
    ::fcntl(ready[1], F_SETFD, 0);
    ::fcntl(hold[0], F_SETFD, 0);

    std::vector<std::string> env_text { std::string(ROOT_VAR) + "=" + root.string(), std::string(READY_FD_VAR) + "=" + std::to_string(ready[1]),
        std::string(HOLD_FD_VAR) + "=" + std::to_string(hold[0]) };
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=RecordingCrash.DISABLED_ChildRecordsUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { exe.data(), filter.data(), disabled.data(), nullptr };
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, env.data()), 0);
    ::close(ready[1]);
    ::close(hold[0]);

    pollfd pfd { ready[0], POLLIN, 0 };
    int polled;
    do {
        polled = ::poll(&pfd, 1, 60'000);
    } while (polled < 0 && errno == EINTR);
    char c = 0;
    bool const recorded = polled == 1 && ::read(ready[0], &c, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(hold[1]);
    ASSERT_TRUE(recorded) << "the child did not record within 60 s (exit status " << status << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // On disk: the header counts the two flushed chunks; the samples after them are there too.
    auto dir = root / "data" / "recordings";
    auto segment = read_file(dir / "crash_seg0.wav");
    EXPECT_EQ(le32_at(segment, 40), 2u * 3200);
    ASSERT_EQ(segment.size(), 44u + 2 * BUFFERS * FRAMES);

    // Started again: a new session of the identifier, then a stop.
    quorel::testing::FakeAppHandle app(root);
    auto host = sixteen_kilohertz_host();
    sys::audio::set_default_host(host);
    ASSERT_TRUE(commands::start_recording(app, "crash", false, std::nullopt).ok());
    ASSERT_TRUE(host->last_stream()->deliver(std::vector<std::int16_t>(FRAMES, 1234)));
    auto merged = commands::stop_recording(app, false);
    sys::audio::set_default_host(nullptr);
    ASSERT_TRUE(merged.ok()) << merged.error().message;

    std::vector<std::int16_t> want;
    for (std::size_t i = 0; i < BUFFERS * FRAMES; ++i)
        want.push_back(logic::float_to_recording_sample(static_cast<float>(pattern(i)) / 32768.0f));
    want.insert(want.end(), FRAMES, logic::float_to_recording_sample(1234.0f / 32768.0f));
    EXPECT_EQ(samples_after_header(read_file(*merged)), want);
}

} // namespace
