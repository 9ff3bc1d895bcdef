#include <src/commands/app/commands.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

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
