#include "wav_bytes.h"

#include <src/commands/audio/sample_conversion.h>
#include <src/commands/audio/segment_reader.h>
#include <src/commands/audio/wav_writer.h>
#include <tests/support/fake_app_handle.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <limits>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using namespace recordings_test;
using logic::SampleKind;
using logic::WavFormat;
using logic::WavWriter;
using quorel::testing::make_test_dir;

namespace {

float const NaN = std::numeric_limits<float>::quiet_NaN();

TEST(SampleConversion, FloatToInteger)
{
    struct Case {
        float in;
        std::uint16_t bits;
        std::int32_t out;
    };
    Case const cases[] = {
        { 1.0f, 16, 32767 },
        { 1.5f, 16, 32767 },
        { -1.0f, 16, -32768 },
        { -7.0f, 16, -32768 },
        { 0.99999f, 16, 32767 },
        { -0.5f, 16, -16384 },
        { NaN, 16, 0 },
        { std::numeric_limits<float>::infinity(), 16, 32767 },
        { 1.0f, 8, 127 },
        { -1.0f, 8, -128 },
        { 1.0f, 24, 8388607 },
        { -1.0f, 24, -8388608 },
        { 1.0f, 32, 2147483647 },
        { -1.0f, 32, -2147483647 - 1 },
        { 2.0f, 32, 2147483647 },
        { NaN, 32, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(logic::float_to_int_sample(c.in, c.bits), c.out) << c.in << " @" << c.bits;

    // 8, 16 and 24 bits survive a read and write unchanged.
    for (std::int32_t v : { -32768, -1, 0, 1, 32767 })
        EXPECT_EQ(logic::float_to_int_sample(logic::int_sample_to_float(v, 16), 16), v);
    for (std::int32_t v : { -8388608, -3, 8388607 })
        EXPECT_EQ(logic::float_to_int_sample(logic::int_sample_to_float(v, 24), 24), v);
}

TEST(SampleConversion, RecordingSamplesAndChunks)
{
    struct Case {
        float in;
        std::int16_t out;
    };
    Case const cases[] = { { 1.0f, 32767 }, { -1.0f, -32767 }, { 0.99999f, 32766 }, { -1.5f, -32767 }, { NaN, 0 }, { 0.0f, 0 } };
    for (auto const& c : cases)
        EXPECT_EQ(logic::float_to_recording_sample(c.in), c.out) << c.in;

    std::int16_t const samples[] = { -2, 1, -32768 };
    EXPECT_EQ(logic::audio_chunk_json(samples), nlohmann::json({ 254, 255, 1, 0, 0, 128 }));
    EXPECT_EQ(logic::audio_chunk_bytes(samples), (std::vector<std::uint8_t> { 254, 255, 1, 0, 0, 128 }));

    std::vector<float> out;
    float const three[] = { 0.3f, 0.3f, 0.3f, 0.6f, 0.0f, 0.0f, 0.9f };
    logic::average_channels(three, 3, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    EXPECT_FLOAT_EQ(out[2], 0.3f); // a short last frame is still divided by the channel count
}

TEST(WavWriter, HeaderLayouts)
{
    struct Case {
        WavFormat format;
        std::size_t header;
        std::uint16_t tag;
        std::uint16_t subformat; // 0 for the plain form
    };
    Case const cases[] = {
        { { 1, 16000, 16, SampleKind::Int }, 44, 1, 0 },
        { { 2, 44100, 8, SampleKind::Int }, 44, 1, 0 },
        { { 1, 48000, 24, SampleKind::Int }, 68, 0xFFFE, 1 },
        { { 3, 16000, 16, SampleKind::Int }, 68, 0xFFFE, 1 },
        { { 1, 16000, 32, SampleKind::Float }, 68, 0xFFFE, 3 },
    };
    auto dir = make_test_dir("wav-headers");
    for (auto const& c : cases) {
        auto path = dir / "h.wav";
        auto writer = WavWriter::create(path, c.format, WavWriter::Existing::Replace);
        ASSERT_TRUE(writer.ok()) << writer.error().message;
        std::vector<float> samples(c.format.channels * 3, 0.25f);
        samples.push_back(0.25f); // an odd byte count for 8-bit: the data chunk gets a pad byte
        ASSERT_TRUE((*writer)->write_floats(samples).ok());
        ASSERT_TRUE((*writer)->finalize().ok());

        auto b = read_file(path);
        std::uint32_t const width = c.format.bits_per_sample / 8;
        std::uint32_t const data = static_cast<std::uint32_t>(samples.size() * width);
        std::uint32_t const pad = data % 2;
        SCOPED_TRACE(c.header + c.format.channels * 100 + c.format.bits_per_sample);
        ASSERT_EQ(b.size(), c.header + data + pad);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(le32_at(b, 4), c.header - 8 + data + pad);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32_at(b, 16), c.header - 28);
        EXPECT_EQ(le16_at(b, 20), c.tag);
        EXPECT_EQ(le16_at(b, 22), c.format.channels);
        EXPECT_EQ(le32_at(b, 24), c.format.sample_rate);
        EXPECT_EQ(le32_at(b, 28), c.format.sample_rate * c.format.channels * width);
        EXPECT_EQ(le16_at(b, 32), c.format.channels * width);
        EXPECT_EQ(le16_at(b, 34), c.format.bits_per_sample);
        if (c.subformat) {
            EXPECT_EQ(le16_at(b, 36), 22);
            EXPECT_EQ(le16_at(b, 44), c.subformat);
        }
        EXPECT_EQ(std::string(b.begin() + c.header - 8, b.begin() + c.header - 4), "data");
        EXPECT_EQ(le32_at(b, c.header - 4), data);

        // The library reader accepts the file and reads the samples back.
        auto reader = logic::open_finalized_segment(path);
        ASSERT_TRUE(reader.ok() && *reader);
        EXPECT_EQ((*reader)->format(), c.format);
        std::vector<float> back(samples.size() + 4);
        ASSERT_EQ((*reader)->read(back), samples.size() - samples.size() % c.format.channels);
        EXPECT_FLOAT_EQ(back[0], 0.25f);
    }
}

TEST(WavWriter, FlushKeepsHeaderInStepAndSegmentsAreNeverOverwritten)
{
    auto dir = make_test_dir("wav-flush");
    auto path = dir / "x_seg0.wav";
    auto writer = WavWriter::create(path, logic::RECORDING_FORMAT, WavWriter::Existing::Fail);
    ASSERT_TRUE(writer.ok());
    std::vector<std::int16_t> samples(1000, -32768);
    ASSERT_TRUE((*writer)->write_i16(samples).ok());
    ASSERT_TRUE((*writer)->flush().ok());
    auto b = read_file(path);
    EXPECT_EQ(b.size(), 44u + 2000u);
    EXPECT_EQ(le32_at(b, 40), 2000u);
    EXPECT_EQ(le32_at(b, 4), 2036u);
    ASSERT_TRUE((*writer)->write_i16(samples).ok());
    ASSERT_TRUE((*writer)->flush().ok());
    EXPECT_EQ(le32_at(read_file(path), 40), 4000u);

    auto second = WavWriter::create(path, logic::RECORDING_FORMAT, WavWriter::Existing::Fail);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, "File exists");
    EXPECT_EQ(read_file(path).size(), 44u + 4000u);

    EXPECT_FALSE(WavWriter::create(dir / "f.wav", { 1, 16000, 16, SampleKind::Float }, WavWriter::Existing::Replace).ok());
    EXPECT_FALSE(WavWriter::create(dir / "i.wav", { 1, 16000, 12, SampleKind::Int }, WavWriter::Existing::Replace).ok());
    EXPECT_FALSE(WavWriter::create(dir / "c.wav", { 0, 16000, 16, SampleKind::Int }, WavWriter::Existing::Replace).ok());
}

TEST(WavWriter, AFailedWriteKeepsTheWholeSamplesOnDiskAndTheHeaderCountsThem)
{
    // The file size limit stops the writes part way through a sample, as a full disk does
    // part way through a buffer.
    auto path = make_test_dir("wav") / "limited.wav";
    struct Limit {
        struct rlimit previous {};
        void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        Limit() { (void)::getrlimit(RLIMIT_FSIZE, &previous); }
        ~Limit() { lift(); }
        void lift()
        {
            (void)::setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, handler);
        }
    } limit;
    struct rlimit limited = limit.previous;
    limited.rlim_cur = 44 + 1001;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    auto writer = WavWriter::create(path, logic::RECORDING_FORMAT, WavWriter::Existing::Fail);
    std::vector<std::int16_t> samples(40000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i);
    quorel::Result<void> wrote = writer.ok() ? (*writer)->write_i16(samples) : writer.error();
    ASSERT_FALSE(wrote.ok()) << "the limit stops the writes";
    auto const error = wrote.error().message;
    EXPECT_EQ((*writer)->samples_written(), 500u) << "whole samples on disk";
    EXPECT_EQ((*writer)->write_i16(std::span(samples).first(10)).error().message, error) << "later writes are refused";
    EXPECT_FALSE((*writer)->flush().ok());
    EXPECT_FALSE((*writer)->finalize().ok()) << "finalize reports the failure";

    limit.lift();
    Bytes const bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 1000u) << "the half sample is cut off";
    EXPECT_EQ(le32_at(bytes, 40), 1000u);
    EXPECT_EQ(le32_at(bytes, 4), 1000u + 36u);
    EXPECT_EQ(samples_after_header(bytes), std::vector<std::int16_t>(samples.begin(), samples.begin() + 500));
}

TEST(Recovery, Cases)
{
    std::vector<std::int16_t> const pcm(500, 1234);
    Bytes const data = i16_bytes(pcm);
    Bytes odd = data;
    odd.push_back(0x7f);
    Bytes const fmt16 = fmt_chunk(1, 1, 22050, 16);
    Bytes list = chunk("LIST", 6, { 'I', 'N', 'F', 'O', 'a', 'b' });

    struct Case {
        char const* what;
        Bytes file;
        std::string error; // empty: recovers
        std::size_t samples;
        std::uint32_t rate;
    };
    auto with = [](Bytes a, Bytes const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Bytes const good = riff(0, { fmt16, chunk("data", 0) });
    Case const cases[] = {
        { "zero sizes, trailing data", with(good, data), "", 500, 22050 },
        { "odd byte count", with(good, odd), "", 500, 22050 },
        { "sizes from an earlier flush", with(riff(36 + 200, { fmt16, chunk("data", 200) }), data), "", 500, 22050 },
        { "LIST chunk first", with(riff(0, { list, fmt16, chunk("data", 0) }), data), "", 500, 22050 },
        { "a later fmt replaces the first", with(riff(0, { fmt_chunk(1, 1, 8000, 16), fmt16, chunk("data", 0) }), data), "", 500, 22050 },
        { "32-bit integers", with(riff(0, { fmt_chunk(1, 1, 16000, 32), chunk("data", 0) }), data), "", 250, 16000 },
        { "floats whatever the bits say", with(riff(0, { fmt_chunk(3, 1, 16000, 16), chunk("data", 0) }), data), "", 250, 16000 },
        { "empty file", {}, "unexpected end of file", 0, 0 },
        { "truncated header", Bytes(good.begin(), good.begin() + 22), "unexpected end of file", 0, 0 },
        { "not RIFF", with(Bytes { 'R', 'I', 'F', 'X' }, Bytes(40, 0)), "Not a RIFF file", 0, 0 },
        { "not WAVE", with(Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ' }, data), "Not a WAVE file", 0, 0 },
        { "short fmt chunk", with(riff(0, { fmt_chunk(1, 1, 16000, 16, 14), chunk("data", 0) }), data), "fmt chunk too short: 14 bytes", 0, 0 },
        { "huge fmt size", with(riff(0, { chunk("fmt ", 0xFFFFFFF0u) }), data), "unexpected end of file", 0, 0 },
        { "no fmt chunk", with(riff(0, { chunk("data", 0) }), data), "No fmt chunk found", 0, 0 },
        { "no data chunk", riff(0, { fmt16, list }), "No data chunk found", 0, 0 },
        { "24-bit", with(riff(0, { fmt_chunk(1, 1, 16000, 24), chunk("data", 0) }), data), "Unsupported bits per sample for recovery: 24", 0, 0 },
        { "4-bit", with(riff(0, { fmt_chunk(1, 1, 16000, 4), chunk("data", 0) }), data), "Unsupported bits per sample for recovery: 4", 0, 0 },
    };
    auto dir = make_test_dir("recovery");
    for (auto const& c : cases) {
        auto path = dir / "x_seg0.wav";
        write_file(path, c.file);
        auto got = logic::recover_unfinalized_wav(path);
        if (!c.error.empty()) {
            ASSERT_FALSE(got.ok()) << c.what;
            EXPECT_EQ(got.error().message, c.error) << c.what;
            continue;
        }
        ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().message;
        EXPECT_EQ(got->samples.size(), c.samples) << c.what;
        EXPECT_EQ(got->format.sample_rate, c.rate) << c.what;
        if (got->format.kind == SampleKind::Int && got->format.bits_per_sample == 16) {
            EXPECT_FLOAT_EQ(got->samples.back(), 1234.0f / 32768.0f) << c.what;
        }
    }
}

TEST(Recovery, UncountedSamplesAreDetected)
{
    std::vector<std::int16_t> const pcm(100, 300);
    Bytes const data = i16_bytes(pcm);
    auto with = [](Bytes a, Bytes const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Bytes const fmt16 = fmt_chunk(1, 1, 16000, 16);
    struct Case {
        char const* what;
        Bytes file;
        bool uncounted;
    };
    Case const cases[] = {
        { "finalized", wav_i16(pcm), false },
        { "zero sizes", with(riff(0, { fmt16, chunk("data", 0) }), data), true },
        { "header covers half", with(riff(36 + 100, { fmt16, chunk("data", 100) }), data), true },
        { "silence after the header", with(riff(36, { fmt16, chunk("data", 0) }), Bytes(400, 0)), true },
        { "a chunk after the data", with(wav_i16(pcm), chunk("LIST", 4, { 'I', 'N', 'F', 'O' })), false },
        { "odd data with its pad byte", riff(0, { fmt_chunk(1, 1, 16000, 8), chunk("data", 3, { 1, 2, 3, 0 }) }), false },
        { "header claims more than the file", riff(0, { fmt16, chunk("data", 1000, data) }), false },
        { "not RIFF", Bytes(100, 'x'), false },
    };
    auto dir = make_test_dir("uncounted");
    for (auto const& c : cases) {
        write_file(dir / "f.wav", c.file);
        EXPECT_EQ(logic::has_uncounted_samples(dir / "f.wav"), c.uncounted) << c.what;
    }
}

} // namespace
