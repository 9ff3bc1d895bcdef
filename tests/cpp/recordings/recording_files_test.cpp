#include <src/commands/audio/recording_files.h>
#include <tests/support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using quorel::testing::FakeAppHandle;
using quorel::testing::make_test_dir;

namespace {

void touch(fs::path const& path) { std::ofstream(path) << "x"; }

TEST(RecordingNames, SegmentNumbers)
{
    struct Case {
        char const* name;
        std::optional<std::uint32_t> number;
    };
    Case const cases[] = {
        { "x_seg0.wav", 0 },
        { "x_seg7.wav", 7 },
        { "x_seg+2.wav", 2 },
        { "x_seg03.wav", 3 },
        { "x_seg4294967295.wav", 4294967295u },
        { "x_seg4294967296.wav", std::nullopt },
        { "x_seg0000000000012.wav", 12 },
        { "x_seg.wav", std::nullopt },
        { "x_seg+.wav", std::nullopt },
        { "x_seg-1.wav", std::nullopt },
        { "x_seg++1.wav", std::nullopt },
        { "x_seg1.WAV", std::nullopt },
        { "x_seg2.wav.bak", std::nullopt },
        { "x_seg 2.wav", std::nullopt },
        { "xy_seg9.wav", std::nullopt },
        { "x.wav", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(logic::segment_number(c.name, "x"), c.number) << c.name;
}

TEST(RecordingNames, LookupRule)
{
    struct Case {
        char const* name;
        char const* id;
        bool matches;
    };
    Case const cases[] = {
        { "abc.wav", "abc", true },
        { "abc.mp3", "abc", true },
        { "abc.tar.gz", "abc", true },
        { "abc", "abc", true },
        { "abc.wav", "abcd", false },
        { "abc.wav", "ab", false },
        { "abc.wav", "abc.wav", false },
        { "abc_seg0.wav", "abc", false },
        { "a.b.wav", "a.b", false },
        { ".hidden.wav", "", false },
        { ".merging.wav", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(logic::matches_recording(c.name, c.id), c.matches) << c.name << " / " << c.id;
}

TEST(RecordingNames, SinglePathComponent)
{
    struct Case {
        std::string text;
        bool ok;
    };
    Case const cases[] = {
        { "3f2c-uuid", true },
        { "réunion 12", true },
        { "a..b", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../x", false },
        { "a/b", false },
        { "/etc", false },
        { std::string("a\0b", 3), false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(logic::is_single_path_component(c.text), c.ok) << c.text;
}

TEST(RecordingFiles, SegmentListAndNextNumber)
{
    auto dir = make_test_dir("segments");
    EXPECT_EQ(logic::next_segment_path(dir, "x"), dir / "x_seg0.wav");
    for (auto name : { "x_seg0.wav", "x_seg7.wav", "x_seg+2.wav", "x_seg.wav", "x_seg-1.wav", "x_seg1.WAV", "x_seg2.wav.bak", "xy_seg9.wav" })
        touch(dir / name);
    EXPECT_EQ(logic::get_segment_files(dir, "x"), (std::vector<fs::path> { dir / "x_seg0.wav", dir / "x_seg+2.wav", dir / "x_seg7.wav" }));
    EXPECT_EQ(logic::next_segment_path(dir, "x"), dir / "x_seg8.wav");

    touch(dir / "x_seg10.wav");
    touch(dir / "x_seg9.wav");
    auto files = logic::get_segment_files(dir, "x");
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[3], dir / "x_seg9.wav");
    EXPECT_EQ(files[4], dir / "x_seg10.wav");

    EXPECT_TRUE(logic::get_segment_files(dir / "missing", "x").empty());
    EXPECT_EQ(logic::next_segment_path(dir / "missing", "x"), dir / "missing" / "x_seg0.wav");
}

TEST(RecordingFiles, FolderIsPrivateAndLookupFindsRecordings)
{
    FakeAppHandle app(make_test_dir("folder"));
    auto dir = logic::get_recordings_dir(app);
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    touch(*dir / "abc.wav");
    touch(*dir / "abc_seg0.wav");
    touch(*dir / "abcd.wav");
    touch(*dir / "a.b.wav");
    auto found = logic::get_recording(app, "abc");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, std::optional<std::string>((*dir / "abc.wav").string()));
    for (auto id : { "abcd.wav", "ab", "a.b", "", "abc_seg0.wav" })
        EXPECT_EQ(logic::get_recording(app, id).value(), std::nullopt) << id;

    app.missing_data_dir = true;
    auto failed = logic::get_recording(app, "abc");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "unknown path");
}

TEST(RecordingFiles, PathTextReplacesInvalidUtf8)
{
    EXPECT_EQ(logic::path_to_utf8_lossy("/r/caf\xC3\xA9.wav"), "/r/caf\xC3\xA9.wav");
    EXPECT_EQ(logic::path_to_utf8_lossy("/r/a\xFF" "b.wav"), "/r/a\xEF\xBF\xBD" "b.wav");
    EXPECT_EQ(logic::path_to_utf8_lossy("/r/\xC0\xAF.wav"), "/r/\xEF\xBF\xBD\xEF\xBF\xBD.wav");
}

} // namespace
