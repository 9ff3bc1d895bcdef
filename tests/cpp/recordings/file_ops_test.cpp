#include "wav_bytes.h"

#include <src/commands/audio/recording_file_ops.h>
#include <tests/support/fake_app_handle.h>

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sndfile.h>
#include <sys/stat.h>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using namespace recordings_test;
using quorel::testing::FakeAppHandle;
using quorel::testing::make_test_dir;

namespace {

struct FileOps : ::testing::Test {
    FileOps()
        : root(make_test_dir("file-ops"))
        , app(root)
        , dir(app.app_data_dir().value() / "recordings")
    {
        fs::create_directories(dir);
    }
    fs::path root;
    FakeAppHandle app;
    fs::path dir;
};

void write_text(fs::path const& path, std::string const& text) { std::ofstream(path) << text; }
std::string read_text(fs::path const& path) { return std::string(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {}); }

TEST_F(FileOps, CopyAndDelete)
{
    write_text(dir / "abc.wav", "meeting");
    auto dest = root / "export.wav";
    write_text(dest, "old");
    ASSERT_TRUE(logic::copy_recording(app, "abc", dest.string()).ok());
    EXPECT_EQ(read_text(dest), "meeting");

    auto missing = logic::copy_recording(app, "nope", (root / "n.wav").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Recording not found");
    EXPECT_FALSE(fs::exists(root / "n.wav"));

    auto to_folder = logic::copy_recording(app, "abc", (root / "no-such-dir" / "x.wav").string());
    ASSERT_FALSE(to_folder.ok());
    EXPECT_EQ(to_folder.error().message, "No such file or directory");

    write_text(dir / "abc_seg0.wav", "segment");
    EXPECT_TRUE(logic::delete_recording(app, "abc").ok());
    EXPECT_FALSE(fs::exists(dir / "abc.wav"));
    EXPECT_TRUE(fs::exists(dir / "abc_seg0.wav"));
    for (auto id : { "abc", "", "../recordings/abc_seg0", "abc_seg0.wav" })
        EXPECT_TRUE(logic::delete_recording(app, id).ok()) << id;
    EXPECT_TRUE(fs::exists(dir / "abc_seg0.wav"));

    app.missing_data_dir = true;
    EXPECT_EQ(logic::delete_recording(app, "abc").error().message, "unknown path");
    EXPECT_EQ(logic::copy_recording(app, "abc", dest.string()).error().message, "unknown path");
}

// A link or a FIFO planted under a recording's name is refused, not followed or waited on.
TEST_F(FileOps, CopyServesOnlyRegularFilesOfTheFolder)
{
    fs::create_symlink("/etc/passwd", dir / "linked.wav");
    ASSERT_EQ(::mkfifo((dir / "piped.wav").c_str(), 0600), 0);
    for (auto id : { "linked", "piped" }) {
        auto dest = root / (std::string(id) + "-export.wav");
        auto copied = logic::copy_recording(app, id, dest.string());
        ASSERT_FALSE(copied.ok()) << id;
        EXPECT_EQ(copied.error().message, "not a regular file") << id;
        EXPECT_FALSE(fs::exists(dest)) << id;
    }
}

TEST_F(FileOps, RenameStaysInsideTheRecordingsFolder)
{
    struct Case {
        std::string path;
        std::string name;
        std::string error; // empty: renamed to dir/<name>.wav
    };
    write_text(root / "outside.wav", "x");
    fs::create_directories(dir / "sub");
    write_text(dir / "sub" / "inner.wav", "x");
    Case const cases[] = {
        { (dir / "abc.wav").string(), "42", "" },
        { (dir / "abc.mp3").string(), "43", "" },
        { (dir / "abc.wav").string(), "../escape", "Invalid recording name" },
        { (dir / "abc.wav").string(), "..", "Invalid recording name" },
        { (dir / "abc.wav").string(), "", "Invalid recording name" },
        { (root / "outside.wav").string(), "44", "Recording is not in the recordings folder" },
        { (dir / "sub" / "inner.wav").string(), "45", "Recording is not in the recordings folder" },
        { (dir / ".." / "outside.wav").string(), "46", "Recording is not in the recordings folder" },
        { "relative.wav", "47", "Recording is not in the recordings folder" },
        { "", "48", "Path has no parent directory" },
        { "/", "49", "Path has no parent directory" },
        { (dir / "missing.wav").string(), "50", "No such file or directory" },
    };
    for (auto const& c : cases) {
        if (c.error.empty())
            write_text(c.path, "audio " + c.name);
        auto renamed = logic::rename_recording(app, c.path, c.name);
        if (!c.error.empty()) {
            ASSERT_FALSE(renamed.ok()) << c.path << " → " << c.name;
            EXPECT_EQ(renamed.error().message, c.error) << c.path << " → " << c.name;
            continue;
        }
        ASSERT_TRUE(renamed.ok()) << renamed.error().message;
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(read_text(dir / (c.name + ".wav")), "audio " + c.name);
    }
    EXPECT_TRUE(fs::exists(root / "outside.wav"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "inner.wav"));
}

TEST_F(FileOps, UploadImportsUnderTheRecordingId)
{
    struct Case {
        std::string source_name;
        std::string stored_name;
    };
    Case const cases[] = {
        { "talk.M4A", "x.M4A" },
        { "talk", "x.wav" },
        { ".hidden", "x.wav" },
        { "a.b.mp3", "x.mp3" },
        { "bad\xFF.\xFE", "x.wav" },
    };
    for (auto const& c : cases) {
        auto source = root / c.source_name;
        write_text(source, "bytes of " + c.source_name);
        ASSERT_TRUE(logic::upload_recording(app, source.string(), "x").ok()) << c.source_name;
        EXPECT_EQ(read_text(dir / c.stored_name), "bytes of " + c.source_name);
        EXPECT_FALSE(fs::exists(dir / ".x.importing"));
    }

    auto missing = logic::upload_recording(app, (root / "gone.wav").string(), "y");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Failed to copy recording: No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "y.wav"));

    for (auto id : { "../x", "", "..", "a/b" }) {
        auto refused = logic::upload_recording(app, (root / "talk").string(), id);
        ASSERT_FALSE(refused.ok()) << id;
        EXPECT_EQ(refused.error().message, "Invalid recording id");
    }

    // Importing the recording's own file onto itself keeps it.
    write_text(dir / "z.wav", "own");
    ASSERT_TRUE(logic::upload_recording(app, (dir / "z.wav").string(), "z").ok());
    EXPECT_EQ(read_text(dir / "z.wav"), "own");
}

TEST_F(FileOps, AudioDuration)
{
    auto write_with_sndfile = [&](fs::path const& path, int format, int rate, int frames) {
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples(static_cast<std::size_t>(frames), 0.1f);
        sf_writef_float(f, samples.data(), frames);
        sf_close(f);
    };
    write_file(root / "a.wav", wav_i16(std::vector<std::int16_t>(8000, 3)));
    write_with_sndfile(root / "b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 44100 * 2 + 4410);
    write_with_sndfile(root / "c.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 7999);
    write_with_sndfile(root / "d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 16000, 16000);
    write_with_sndfile(root / "speech.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 161406); // 3.66 s
    write_with_sndfile(root / "speech.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 175680);  // 3.66 s
    write_text(root / "e.txt", "not audio at all, just some text that is long enough");
    write_text(root / "text.mp3", "hello, this is a note and not a song\n");
    write_text(root / "empty.wav", "");
    write_file(root / "header.wav", wav_i16(std::vector<std::int16_t> {}));
    write_text(root / "f.m4a", std::string(64, '\0'));

    struct Case {
        char const* file;
        double ms; // < 0: fails
        std::string error;
    };
    Case const cases[] = {
        { "a.wav", 500, "" },
        { "b.flac", 2100, "" },
        { "c.aiff", 999, "" },
        { "d.ogg", 1000, "" },
        { "speech.ogg", 3660, "" },
        { "speech.opus", 3660, "" },
        { "e.txt", -1, "The file is not audio that can be read" },
        { "text.mp3", -1, "The file is not audio that can be read" },
        { "empty.wav", -1, "The file holds no audio" },
        { "header.wav", -1, "The file holds no audio" },
        { "f.m4a", -1, "Unsupported audio format: m4a" },
        { "missing.wav", -1, "The file does not exist" },
    };
    for (auto const& c : cases) {
        auto got = logic::get_audio_duration((root / c.file).string());
        if (c.ms >= 0) {
            ASSERT_TRUE(got.ok()) << c.file << ": " << got.error().message;
            EXPECT_EQ(*got, c.ms) << c.file;
            continue;
        }
        ASSERT_FALSE(got.ok()) << c.file;
        EXPECT_FALSE(got.error().message.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(got.error().message, c.error) << c.file;
        }
    }
    EXPECT_EQ(logic::get_audio_duration(dir.string()).error().message, "Not a regular file");
}

// Encodes two seconds of a tone with GStreamer into `path`; false when an element is missing.
bool encode_tone(fs::path const& path, std::string const& encoder_and_muxer)
{
    gst_init(nullptr, nullptr);
    auto description = "audiotestsrc num-buffers=20 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! audioresample ! "
        + encoder_and_muxer + " ! filesink location=\"" + path.string() + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline || error) {
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool const done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}

// Containers libsndfile cannot read get their duration through GStreamer.
TEST_F(FileOps, CompressedContainersHaveADuration)
{
    struct Case {
        char const* file;
        char const* encoder_and_muxer;
    };
    Case const cases[] = {
        { "tone.m4a", "avenc_aac ! mp4mux" },
        { "tone.webm", "vorbisenc ! webmmux" },
    };
    int encoded = 0;
    for (auto const& c : cases) {
        if (!encode_tone(root / c.file, c.encoder_and_muxer)) {
            std::cout << "no GStreamer elements for " << c.encoder_and_muxer << ": " << c.file << " not tried\n";
            continue;
        }
        ++encoded;
        auto got = logic::get_audio_duration((root / c.file).string());
        ASSERT_TRUE(got.ok()) << c.file << ": " << got.error().message;
        // The encoder's priming samples may add a few tens of milliseconds.
        EXPECT_NEAR(*got, 2000, 100) << c.file;
    }
    if (encoded == 0)
        GTEST_SKIP() << "this machine has no GStreamer encoder for any compressed container";
}

} // namespace
