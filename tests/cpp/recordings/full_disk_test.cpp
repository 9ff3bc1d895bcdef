// A recording on a file system that fills up: the real kernel's "No space left on device" from a
// small tmpfs mounted over the recordings folder (needs the right to mount; skipped otherwise).

#include "session_fixture.h"

#include <src/commands/audio/recording_commands.h>

#include <cstring>
#include <sys/mount.h>

namespace commands = quorel_lib::commands::audio::commands;
namespace fs = std::filesystem;
using namespace recordings_test;

namespace {

struct FullDisk : SessionFixture {
    FullDisk()
    {
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    ~FullDisk() override
    {
        if (logic::RECORDING_STATE().state.is_recording->load())
            (void)logic::stop_recording(app, true);
        if (mounted)
            (void)::umount2(dir.c_str(), MNT_DETACH);
    }
    bool grow() { return ::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT, "size=4m,mode=0700") == 0; }
    bool mounted { false };
};

std::vector<std::int16_t> ramp(std::size_t n, int from)
{
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int16_t>((from + static_cast<int>(i)) % 20000);
    return out;
}

TEST_F(FullDisk, TheRecordingStopsWritingTellsThePageOnceAndKeepsEverySampleForALaterSave)
{
    if (!mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // An earlier merge of this session (a save a restart interrupted) is on the disk too.
    Bytes const earlier = wav_i16(ramp(10, 7));
    write_file(dir / "full.wav", earlier);

    ASSERT_TRUE(commands::start_recording(app, "full", false, std::nullopt).ok());
    auto mic = host->last_stream();
    int delivered = 0;
    for (; delivered < 40; ++delivered)
        if (!mic->deliver(ramp(1600, delivered * 1600)))
            break;
    app.drain_main();

    auto errors = app.events_named("recording_error");
    ASSERT_EQ(errors.size(), 1u) << "told once, at the failure";
    EXPECT_EQ(errors[0].payload, (nlohmann::json { { "sessionId", "full" }, { "message", "The disk is full: the recording stopped. What was recorded is kept." } }));
    EXPECT_TRUE(mic->released()) << "capture ended";
    EXPECT_LT(app.events_named("stream_audio").size(), 30u) << "chunks stopped with the writes";
    EXPECT_TRUE(logic::RECORDING_STATE().state.is_recording->load()) << "the session stays for the page's stop";

    // The header counts exactly the samples on disk, and they are the first ones recorded.
    Bytes const segment = read_file(dir / "full_seg0.wav");
    ASSERT_GT(segment.size(), 44u + 3200u);
    EXPECT_EQ(le32_at(segment, 40), segment.size() - 44);
    EXPECT_EQ(le32_at(segment, 4), segment.size() - 8);
    auto const kept = samples_after_header(segment);
    auto const recorded = ramp(kept.size(), 0);
    for (std::size_t i = 0; i < kept.size(); i += 997)
        ASSERT_EQ(kept[i], logic::float_to_recording_sample(static_cast<float>(recorded[i]) / 32768.0f)) << i;

    // No room for the merged file: the stop says so and touches nothing.
    auto stopped = commands::stop_recording(app, false);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message, logic::MERGE_NO_SPACE_TEXT);
    EXPECT_EQ(read_file(dir / "full_seg0.wav"), segment);
    EXPECT_EQ(read_file(dir / "full.wav"), earlier);
    EXPECT_FALSE(fs::exists(dir / ".full.merging.wav"));

    // Space again: the page continues the session under its id and stops it; nothing is lost.
    ASSERT_TRUE(grow());
    ASSERT_TRUE(commands::start_recording(app, "full", false, std::nullopt).ok());
    auto saved = commands::stop_recording(app, false);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    std::vector<std::int16_t> expected = samples_after_header(earlier);
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(samples_of(*saved), expected);
    EXPECT_FALSE(fs::exists(dir / "full_seg0.wav"));
    EXPECT_FALSE(fs::exists(dir / "full_seg1.wav"));
}

} // namespace
