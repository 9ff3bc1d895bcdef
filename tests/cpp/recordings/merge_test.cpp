#include "wav_bytes.h"

#include <src/commands/audio/merge.h>
#include <src/commands/audio/wav_writer.h>
#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>
#include <limits>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using namespace recordings_test;
using quorel::testing::FakeAppHandle;
using quorel::testing::make_test_dir;

namespace {

struct MergeFixture : ::testing::Test {
    MergeFixture()
        : app(make_test_dir("merge"))
        , dir(app.app_data_dir().value() / "recordings")
    {
        fs::create_directories(dir);
    }
    FakeAppHandle app;
    fs::path dir;
};

TEST_F(MergeFixture, ThreeSegmentsRoundTripExactly)
{
    std::vector<std::int16_t> const a = { -32768, 32767, 0 };
    std::vector<std::int16_t> const b = { -1, 1 };
    std::vector<std::int16_t> const c = { 12345, -12345, -32768, 32767 };
    write_file(dir / "x_seg0.wav", wav_i16(a));
    write_file(dir / "x_seg1.wav", wav_i16(b));
    write_file(dir / "x_seg2.wav", wav_i16(c));
    write_file(dir / "y_seg0.wav", wav_i16(a)); // another session: untouched

    auto merged = logic::merge_segments(app, "x");
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(*merged, dir / "x.wav");

    std::vector<std::int16_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    EXPECT_EQ(read_file(*merged), wav_i16(all)); // the 44-byte header and every stored value
    EXPECT_FALSE(fs::exists(dir / "x_seg0.wav"));
    EXPECT_FALSE(fs::exists(dir / "x_seg1.wav"));
    EXPECT_FALSE(fs::exists(dir / "x_seg2.wav"));
    EXPECT_TRUE(fs::exists(dir / "y_seg0.wav"));
    EXPECT_FALSE(fs::exists(dir / ".x.merging.wav"));
}

TEST_F(MergeFixture, UnfinalizedSegmentsKeepEverySampleOnDisk)
{
    // A segment whose process ended between header updates: the header counts 100 of 300 samples.
    std::vector<std::int16_t> pcm(300);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(i * 97 - 15000);
    Bytes crashed = riff(36 + 200, { fmt_chunk(1, 1, 16000, 16), chunk("data", 200) });
    Bytes data = i16_bytes(pcm);
    crashed.insert(crashed.end(), data.begin(), data.end());
    write_file(dir / "x_seg0.wav", crashed);
    write_file(dir / "x_seg1.wav", wav_i16(std::vector<std::int16_t> { 7, 8 }));

    auto merged = logic::merge_segments(app, "x");
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    std::vector<std::int16_t> want = pcm;
    want.push_back(7);
    want.push_back(8);
    EXPECT_EQ(samples_after_header(read_file(*merged)), want);
}

TEST_F(MergeFixture, UnreadableAndEmptySegmentsAreLeftOutAndDeleted)
{
    write_file(dir / "x_seg0.wav", {});
    write_file(dir / "x_seg1.wav", Bytes { 'R', 'I', 'F', 'F', 0, 0 });
    write_file(dir / "x_seg2.wav", wav_i16(std::vector<std::int16_t> {}));
    write_file(dir / "x_seg3.wav", wav_i16(std::vector<std::int16_t> { 5, -5 }, 44100));

    auto merged = logic::merge_segments(app, "x");
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(read_file(*merged), wav_i16(std::vector<std::int16_t> { 5, -5 }, 44100)); // target format from the first readable
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(fs::exists(dir / ("x_seg" + std::to_string(i) + ".wav"))) << i;
}

TEST_F(MergeFixture, FailuresKeepTheSegments)
{
    struct Case {
        char const* what;
        std::vector<Bytes> segments;
        std::string error;
    };
    Bytes const float16 = [] {
        // A recovered float segment whose bits field says 16 cannot be the writer's format.
        Bytes b = riff(0, { fmt_chunk(3, 1, 16000, 16), chunk("data", 0) });
        b.resize(b.size() + 16, 0);
        return b;
    }();
    Case const cases[] = {
        { "nothing readable", { Bytes {}, wav_i16(std::vector<std::int16_t> {}) }, "No readable segments found" },
        { "float target of 16 bits", { float16 }, "Unsupported bits per sample for float samples: 16" },
    };
    for (auto const& c : cases) {
        for (std::size_t i = 0; i < c.segments.size(); ++i)
            write_file(dir / ("x_seg" + std::to_string(i) + ".wav"), c.segments[i]);
        auto merged = logic::merge_segments(app, "x");
        ASSERT_FALSE(merged.ok()) << c.what;
        EXPECT_EQ(merged.error().message, c.error) << c.what;
        for (std::size_t i = 0; i < c.segments.size(); ++i)
            EXPECT_TRUE(fs::exists(dir / ("x_seg" + std::to_string(i) + ".wav"))) << c.what;
        EXPECT_FALSE(fs::exists(dir / "x.wav")) << c.what;
        EXPECT_FALSE(fs::exists(dir / ".x.merging.wav")) << c.what;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    auto none = logic::merge_segments(app, "x");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "No segments to merge");
}

TEST_F(MergeFixture, FloatSamplesIntoAnIntegerTarget)
{
    write_file(dir / "x_seg0.wav", wav_i16(std::vector<std::int16_t> { 100 }));
    {
        auto writer = logic::WavWriter::create(dir / "x_seg1.wav", { 1, 16000, 32, logic::SampleKind::Float }, logic::WavWriter::Existing::Fail);
        ASSERT_TRUE(writer.ok());
        float const samples[] = { 1.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f, 0.5f };
        ASSERT_TRUE((*writer)->write_floats(samples).ok());
    }
    auto merged = logic::merge_segments(app, "x");
    ASSERT_TRUE(merged.ok()) << merged.error().message;
    EXPECT_EQ(samples_after_header(read_file(*merged)), (std::vector<std::int16_t> { 100, 32767, 0, -32768, 16384 }));
}

TEST_F(MergeFixture, AnEarlierMergeOfTheSessionIsNeverReplacedByLess)
{
    // A save interrupted after its merge left x.wav; the session went on under the same id.
    Bytes const earlier = wav_i16(std::vector<std::int16_t> { 1, 2, 3 });
    struct Case {
        char const* what;
        std::vector<Bytes> segments;
        std::vector<std::int16_t> merged;
    };
    Case const cases[] = {
        { "no segment at all", {}, { 1, 2, 3 } },
        { "only an unreadable and an empty segment", { Bytes { 'n', 'o', 'p', 'e' }, wav_i16(std::vector<std::int16_t> {}) }, { 1, 2, 3 } },
        { "new audio goes after the earlier",
            { wav_i16(std::vector<std::int16_t> { 9 }), wav_i16(std::vector<std::int16_t> {}), wav_i16(std::vector<std::int16_t> { 10, -32768 }) },
            { 1, 2, 3, 9, 10, -32768 } },
    };
    for (auto const& c : cases) {
        write_file(dir / "x.wav", earlier);
        for (std::size_t i = 0; i < c.segments.size(); ++i)
            write_file(dir / ("x_seg" + std::to_string(i + 4) + ".wav"), c.segments[i]);
        auto merged = logic::merge_segments(app, "x");
        ASSERT_TRUE(merged.ok()) << c.what << ": " << merged.error().message;
        EXPECT_EQ(*merged, dir / "x.wav") << c.what;
        EXPECT_EQ(read_file(dir / "x.wav"), wav_i16(c.merged)) << c.what;
        for (std::size_t i = 0; i < c.segments.size(); ++i)
            EXPECT_FALSE(fs::exists(dir / ("x_seg" + std::to_string(i + 4) + ".wav"))) << c.what;
        EXPECT_FALSE(fs::exists(dir / ".x.merging.wav")) << c.what;
    }

    // A segment the earlier merge already took in (the process ended before deleting it) is
    // older than that file: deleted, not merged twice.
    write_file(dir / "x.wav", earlier);
    write_file(dir / "x_seg0.wav", wav_i16(std::vector<std::int16_t> { 2, 3 }));
    fs::last_write_time(dir / "x_seg0.wav", fs::last_write_time(dir / "x.wav") - std::chrono::seconds(5));
    write_file(dir / "x_seg1.wav", wav_i16(std::vector<std::int16_t> { 4 }));
    auto once = logic::merge_segments(app, "x");
    ASSERT_TRUE(once.ok()) << once.error().message;
    EXPECT_EQ(read_file(dir / "x.wav"), wav_i16(std::vector<std::int16_t> { 1, 2, 3, 4 }));
    EXPECT_FALSE(fs::exists(dir / "x_seg0.wav"));

    // An earlier file that cannot be read is not replaced, and nothing is deleted.
    write_file(dir / "x.wav", Bytes { 'b', 'a', 'd' });
    write_file(dir / "x_seg0.wav", wav_i16(std::vector<std::int16_t> { 9 }));
    auto refused = logic::merge_segments(app, "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.starts_with("The recording's earlier file cannot be read: ")) << refused.error().message;
    EXPECT_EQ(read_file(dir / "x.wav"), (Bytes { 'b', 'a', 'd' }));
    EXPECT_TRUE(fs::exists(dir / "x_seg0.wav"));
}

} // namespace
