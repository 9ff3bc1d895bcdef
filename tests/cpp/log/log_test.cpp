#include <sys/base/log.h>
#include <support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono;
using quorel::log::Level;

system_clock::time_point utc(int y, unsigned m, unsigned d, int hh, int mm, int ss)
{
    return sys_days { year { y } / month { m } / day { d } } + hours { hh } + minutes { mm } + seconds { ss };
}

std::string read_all(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Captures standard output and pins the clock for one test; restores both afterwards.
struct CapturedLog {
    std::vector<std::string> lines;
    explicit CapturedLog(system_clock::time_point now)
    {
        quorel::log::set_clock_for_testing([now] { return now; });
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedLog()
    {
        quorel::log::set_clock_for_testing(nullptr);
        quorel::log::set_stdout_sink_for_testing(nullptr);
    }
};

TEST(Log, LinesCarryUtcDateTimeTargetAndLevel)
{
    struct Case {
        system_clock::time_point when;
        std::string_view target;
        Level level;
        std::string_view message;
        std::string_view expected;
    };
    Case const cases[] = {
        { utc(2025, 3, 7, 14, 2, 9), "quorel_lib", Level::Info, "started", "[2025-03-07][14:02:09][quorel_lib][INFO] started\n" },
        { utc(2024, 2, 29, 0, 0, 0), "quorel_lib::commands::audio::logic", Level::Error, "Failed to emit x: y",
            "[2024-02-29][00:00:00][quorel_lib::commands::audio::logic][ERROR] Failed to emit x: y\n" },
        { utc(1999, 12, 31, 23, 59, 59), "shell::bridge", Level::Warn, "", "[1999-12-31][23:59:59][shell::bridge][WARN] \n" },
        { utc(2030, 1, 2, 3, 4, 5) + milliseconds(999), "t", Level::Debug, "a\tb", "[2030-01-02][03:04:05][t][DEBUG] a\tb\n" },
        { utc(2030, 1, 2, 3, 4, 5), "t", Level::Trace, "ü €", "[2030-01-02][03:04:05][t][TRACE] ü €\n" },
    };
    for (auto const& c : cases) {
        CapturedLog log(c.when);
        quorel::log::write(c.level, c.target, c.message);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.expected);
    }
}

TEST(Log, EveryLevelIsWrittenToStdoutAndTheFile)
{
    auto dir = quorel::testing::make_test_dir("log-levels") / "nested" / "logs";
    ASSERT_TRUE(quorel::log::start_file(dir, "Quorel.log").ok());
    CapturedLog log(utc(2025, 1, 1, 0, 0, 0));
    constexpr quorel::log::Logger LOG { "quorel_lib" };
    LOG.error("e {}", 1);
    LOG.warn("w");
    LOG.info("i");
    LOG.debug("d");
    LOG.trace("t");
    quorel::log::flush();
    std::string joined;
    for (auto const& line : log.lines)
        joined += line;
    EXPECT_EQ(joined,
        "[2025-01-01][00:00:00][quorel_lib][ERROR] e 1\n[2025-01-01][00:00:00][quorel_lib][WARN] w\n"
        "[2025-01-01][00:00:00][quorel_lib][INFO] i\n[2025-01-01][00:00:00][quorel_lib][DEBUG] d\n"
        "[2025-01-01][00:00:00][quorel_lib][TRACE] t\n");
    EXPECT_EQ(read_all(dir / "Quorel.log"), joined);
}

TEST(Log, AnOldFileIsBegunAnewOnlyAbove40000Bytes)
{
    struct Case {
        std::size_t existing;
        bool kept;
    };
    for (auto c : { Case { 40'000, true }, Case { 40'001, false }, Case { 0, true } }) {
        auto dir = quorel::testing::make_test_dir("log-size");
        std::string old(c.existing, 'x');
        std::ofstream(dir / "Quorel.log", std::ios::binary) << old;
        ASSERT_TRUE(quorel::log::start_file(dir, "Quorel.log").ok());
        {
            CapturedLog log(utc(2025, 1, 1, 0, 0, 0));
            quorel::log::write(Level::Info, "quorel_lib", "new");
        }
        quorel::log::flush();
        auto line = std::string("[2025-01-01][00:00:00][quorel_lib][INFO] new\n");
        EXPECT_EQ(read_all(dir / "Quorel.log"), c.kept ? old + line : line) << c.existing << " bytes";
        // The larger file is the previous one now.
        EXPECT_EQ(std::filesystem::exists(dir / "Quorel.log.1"), !c.kept) << c.existing << " bytes";
    }
}

// A long run writes far more than one file holds: the file rotates while the program runs, so the
// log stays near its limit with the previous file kept, and no record is lost across the turn.
TEST(Log, TheFileRotatesWhileRunningAndKeepsOnePreviousFile)
{
    auto dir = quorel::testing::make_test_dir("log-rotate");
    ASSERT_TRUE(quorel::log::start_file(dir, "Quorel.log").ok());
    CapturedLog log(utc(2025, 1, 1, 0, 0, 0));
    std::string const filler(950, 'r');
    for (int i = 0; i < 200; ++i)
        quorel::log::write(Level::Info, "quorel_lib", fmt::format("{:03} {}", i, filler));
    quorel::log::flush();
    auto current = read_all(dir / "Quorel.log");
    auto previous = read_all(dir / "Quorel.log.1");
    auto one_line = log.lines.back().size();
    EXPECT_LE(current.size(), quorel::log::MAX_FILE_BYTES + one_line);
    EXPECT_GT(previous.size(), quorel::log::MAX_FILE_BYTES);
    EXPECT_LE(previous.size(), quorel::log::MAX_FILE_BYTES + one_line);
    EXPECT_FALSE(std::filesystem::exists(dir / "Quorel.log.2"));
    // The two files hold the newest records, in order, without a gap.
    std::string expected;
    for (auto it = log.lines.end() - static_cast<std::ptrdiff_t>((previous.size() + current.size()) / one_line); it != log.lines.end(); ++it)
        expected += *it;
    EXPECT_EQ(previous + current, expected);
    EXPECT_TRUE(current.ends_with(log.lines.back()));
}

TEST(Log, ARecordIsCutTo16KibAndSaysHowLongItWas)
{
    CapturedLog log(utc(2025, 1, 1, 0, 0, 0));
    // A multi-byte character straddles the cut: it is left out whole.
    std::string message = std::string(quorel::log::MAX_MESSAGE_BYTES - 1, 'm') + "ü" + std::string(10 * 1024 * 1024, 'x');
    quorel::log::write(Level::Info, "webview", message);
    ASSERT_EQ(log.lines.size(), 1u);
    auto expected = fmt::format("[2025-01-01][00:00:00][webview][INFO] {}… ({} bytes)\n", std::string(quorel::log::MAX_MESSAGE_BYTES - 1, 'm'), message.size());
    EXPECT_EQ(log.lines[0], expected);
}

TEST(Log, StartFailsWhenTheFolderCannotBeCreated)
{
    auto dir = quorel::testing::make_test_dir("log-fail");
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    auto started = quorel::log::start_file(dir / "blocker" / "logs", "Quorel.log");
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().message.find("log directory"), std::string::npos);
}

} // namespace
