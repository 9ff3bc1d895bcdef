#include <src/commands/app/commands.h>
#include <support/fake_app_handle.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace app_commands = quorel_lib::commands::app::commands;

namespace {

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

} // namespace

TEST(FirstInstall, CreatesTheMarkerOnceAndKeepsAnyExistingOne)
{
    auto root = quorel::testing::make_test_dir("first-install");
    quorel::testing::FakeAppHandle app(root);
    auto marker = root / "data" / ".install-id";

    auto first = app_commands::check_first_install(app);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_TRUE(*first);
    auto id = read_text(marker);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;

    auto second = app_commands::check_first_install(app);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    EXPECT_EQ(read_text(marker), id);

    std::ofstream(marker, std::ios::trunc).flush();
    auto empty_marker = app_commands::check_first_install(app);
    ASSERT_TRUE(empty_marker);
    EXPECT_FALSE(*empty_marker);
    EXPECT_EQ(read_text(marker), "");

    app.missing_data_dir = true;
    auto no_dir = app_commands::check_first_install(app);
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().message, "unknown path");
}

TEST(WriteFile, WritesExactlyTheBytesOrFailsWithoutCreatingFolders)
{
    auto root = quorel::testing::make_test_dir("write-file");
    auto path = root / "export.txt";
    std::vector<std::uint8_t> const bytes = { 0, 255, 'a', '\n', 128 };
    ASSERT_TRUE(app_commands::write_file(path.string(), bytes));
    EXPECT_EQ(read_text(path), std::string("\0\xff" "a\n\x80", 5));

    ASSERT_TRUE(app_commands::write_file(path.string(), {}));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    auto missing = app_commands::write_file((root / "nowhere" / "x.txt").string(), bytes);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(root / "nowhere"));

    auto folder = app_commands::write_file(root.string(), bytes);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().message, "Is a directory");
}

// Nothing at the path is opened for writing: a FIFO is refused at once instead of holding the
// worker until a reader comes.
TEST(WriteFile, RefusesWhatIsNotARegularFile)
{
    auto root = quorel::testing::make_test_dir("write-fifo");
    auto fifo = root / "styles.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto written = std::async(std::launch::async, [&] { return app_commands::write_file(fifo.string(), { 'x' }); });
    if (written.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the stuck writer so the test ends, failing.
        std::ifstream reader(fifo);
        ADD_FAILURE() << "write_file waited on a FIFO";
        return;
    }
    auto result = written.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "not a regular file");
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// A write that fails half-way (here: past the file-size limit) leaves the old file whole and no
// temporary file behind; through a link, the file the link points to is replaced.
TEST(WriteFile, AFailedWriteLeavesTheOldFileWhole)
{
    auto root = quorel::testing::make_test_dir("write-fail");
    auto path = root / "transcript.txt";
    std::ofstream(path) << "the old transcript";
    std::filesystem::create_symlink(path, root / "link.txt");

    auto const previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto failed = app_commands::write_file(path.string(), std::vector<std::uint8_t>(100, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "File too large");
    EXPECT_EQ(read_text(path), "the old transcript");
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(root))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "link.txt", "transcript.txt" }));

    ASSERT_TRUE(app_commands::write_file((root / "link.txt").string(), { 'n', 'e', 'w' }));
    EXPECT_EQ(read_text(path), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(root / "link.txt"));
}
