#include "wav_bytes.h"

#include <src/commands/audio/recording_pipeline.h>
#include <tests/support/fake_app_handle.h>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using namespace recordings_test;
using quorel::testing::FakeAppHandle;
using quorel::testing::make_test_dir;

namespace {

// One stream's callback context writing to a fresh segment, as a session binds it.
struct Pipeline {
    explicit Pipeline(std::uint32_t rate, std::uint16_t channels)
        : app(make_test_dir("pipeline"))
        , path(app.app_data_dir().value() / "x_seg0.wav")
    {
        ctx.writer = std::make_shared<logic::WriterSlot>();
        ctx.writer->value = logic::WavWriter::create(path, logic::RECORDING_FORMAT, logic::WavWriter::Existing::Fail).release_value();
        ctx.pending = std::make_shared<logic::PendingSlot>();
        ctx.pending->value.reserve(logic::CHUNK_SAMPLES);
        ctx.resampler = std::make_shared<logic::ResamplerSlot>();
        ctx.resampler->value = logic::SafeResampler::create(rate).release_value();
        ctx.system_audio = std::make_shared<logic::SystemAudioSlot>();
        ctx.silence = std::make_shared<std::atomic<bool>>(false);
        ctx.outbox = logic::make_stream_audio_outbox(app);
        ctx.channels = channels;
    }

    // The chunks the main loop emitted so far, as sample counts.
    std::vector<std::size_t> chunk_sizes()
    {
        app.drain_main();
        std::vector<std::size_t> sizes;
        for (auto& e : app.events_named("stream_audio"))
            sizes.push_back(e.payload.size() / 2);
        return sizes;
    }
    std::vector<std::int16_t> file_samples()
    {
        (void)ctx.writer->value->flush();
        return samples_after_header(read_file(path));
    }
    std::shared_ptr<quorel_lib::platform::SystemAudioQueue> give_system_audio(std::vector<float> const& samples)
    {
        auto queue = std::make_shared<quorel_lib::platform::SystemAudioQueue>();
        queue->push(samples);
        ctx.system_audio->value = queue;
        return queue;
    }

    FakeAppHandle app;
    fs::path path;
    logic::CallbackContext ctx;
};

TEST(Pipeline, StereoDeviceAt48kHzSendsItsFirstChunkAfterTheTenthBuffer)
{
    Pipeline p(48000, 2);
    std::vector<float> buffer(1024);
    std::size_t written = 0;
    for (int b = 1; b <= 30; ++b) {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = 0.5f * std::sin(static_cast<float>((b * 512 + i / 2)) * 0.05f);
        logic::write_input_data(p.ctx, std::span<float const>(buffer));
        auto sizes = p.chunk_sizes();
        if (b < 10) {
            EXPECT_TRUE(sizes.empty()) << b;
        }
        if (b == 10) {
            ASSERT_EQ(sizes.size(), 1u);
        }
        if (sizes.empty() || written == sizes.size())
            continue;
        written = sizes.size();
        EXPECT_GE(sizes.back(), logic::CHUNK_SAMPLES);
        // After every chunk the header on disk covers every sample written.
        auto bytes = read_file(p.path);
        EXPECT_EQ(le32_at(bytes, 40), bytes.size() - 44) << b;
        EXPECT_EQ(le32_at(bytes, 4), bytes.size() - 8) << b;
    }
    // About a third of the input rate reached the file (less the converter's few ms of delay).
    std::size_t const total = p.file_samples().size();
    EXPECT_GT(total, 30u * 512 / 3 - 200);
    EXPECT_LE(total, 30u * 512 / 3 + 1);
}

TEST(Pipeline, ExactlyOneTenthOfAChunkPerBuffer)
{
    Pipeline p(16000, 1);
    std::vector<std::int16_t> buffer(160, 1000);
    for (int b = 1; b <= 20; ++b)
        logic::write_input_data(p.ctx, std::span<std::int16_t const>(buffer));
    EXPECT_EQ(p.chunk_sizes(), (std::vector<std::size_t> { 1600, 1600 }));
    EXPECT_EQ(p.app.events_named("stream_audio")[0].payload.size(), 3200u);

    // Buffers above the threshold each go out whole.
    std::vector<std::int16_t> big(2000, 7);
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(big));
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(big));
    EXPECT_EQ(p.chunk_sizes(), (std::vector<std::size_t> { 1600, 1600, 2000, 2000 }));
}

TEST(Pipeline, SampleFormatsAndTheSixteenBitConversion)
{
    struct Case {
        char const* what;
        std::function<void(logic::CallbackContext&)> feed;
        std::vector<std::int16_t> written;
    };
    Case const cases[] = {
        { "i16 extremes", [](auto& c) { std::int16_t v[] = { -32768, 32767, 16384, 0 }; logic::write_input_data(c, std::span<std::int16_t const>(v)); }, { -32767, 32766, 16383, 0 } },
        { "i8", [](auto& c) { std::int8_t v[] = { -128, 127, 64 }; logic::write_input_data(c, std::span<std::int8_t const>(v)); }, { -32767, 32511, 16383 } },
        { "i32", [](auto& c) { std::int32_t v[] = { INT32_MIN, INT32_MAX, 1 << 30 }; logic::write_input_data(c, std::span<std::int32_t const>(v)); }, { -32767, 32767, 16383 } },
        { "f32", [](auto& c) { float v[] = { -1.0f, 1.0f, 0.99999f, -1.5f, std::numeric_limits<float>::quiet_NaN() }; logic::write_input_data(c, std::span<float const>(v)); }, { -32767, 32767, 32766, -32767, 0 } },
    };
    for (auto const& c : cases) {
        Pipeline p(16000, 1);
        c.feed(p.ctx);
        EXPECT_EQ(p.file_samples(), c.written) << c.what;
    }

    Pipeline three(16000, 3);
    std::int16_t seven[] = { 3000, 3000, 3000, 6000, 0, 0, 9000 };
    logic::write_input_data(three.ctx, std::span<std::int16_t const>(seven));
    auto out = three.file_samples();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2], static_cast<std::int16_t>(9000.0f / 32768.0f / 3.0f * 32767.0f));
}

TEST(Pipeline, MixingWithSystemAudio)
{
    struct Case {
        char const* what;
        float mic;
        bool silence;
        std::size_t queued;
        float system;
        std::int16_t first; // the first written sample
        std::int16_t last; // the last of the 170
        std::size_t left; // system samples left in the queue
    };
    Case const cases[] = {
        { "saturates", 0.9f, false, 170, 0.5f, 32767, 32767, 0 },
        { "silenced mic", 0.9f, true, 170, 0.5f, 9830, 9830, 0 },
        { "short queue", 0.25f, false, 100, -0.5f, static_cast<std::int16_t>(-0.05f * 32767), static_cast<std::int16_t>(0.25f * 32767), 0 },
        { "long queue", 0.25f, false, 500, 0.5f, static_cast<std::int16_t>(0.55f * 32767), static_cast<std::int16_t>(0.55f * 32767), 330 },
        { "silenced without system audio", 0.9f, true, 0, 0, 0, 0, 0 },
    };
    for (auto const& c : cases) {
        Pipeline p(16000, 1);
        p.ctx.silence->store(c.silence);
        auto queue = c.queued ? p.give_system_audio(std::vector<float>(c.queued, c.system)) : nullptr;
        std::vector<float> mic(170, c.mic);
        logic::write_input_data(p.ctx, std::span<float const>(mic));
        auto out = p.file_samples();
        ASSERT_EQ(out.size(), 170u) << c.what;
        EXPECT_NEAR(out.front(), c.first, 1) << c.what;
        EXPECT_NEAR(out.back(), c.last, 1) << c.what;
        if (queue) {
            EXPECT_EQ(queue->size(), c.left) << c.what;
        }
    }
}

TEST(Pipeline, BusyStateCostsTheBufferOrItsChunkButNeverWaits)
{
    std::vector<std::int16_t> const buffer(1600, 100);
    auto feed = [&](Pipeline& p) { logic::write_input_data(p.ctx, std::span<std::int16_t const>(buffer)); };

    {
        Pipeline p(16000, 1);
        auto queue = p.give_system_audio(std::vector<float>(1600, 0.5f));
        std::lock_guard held(p.ctx.writer->mutex);
        feed(p);
        EXPECT_TRUE(p.chunk_sizes().empty());
        EXPECT_EQ(queue->size(), 1600u) << "a dropped buffer mixes nothing";
    }
    {
        Pipeline p(16000, 1);
        {
            std::lock_guard held(p.ctx.resampler->mutex);
            feed(p);
        }
        EXPECT_TRUE(p.file_samples().empty());
        EXPECT_TRUE(p.chunk_sizes().empty());
    }
    {
        Pipeline p(16000, 1);
        {
            std::lock_guard held(p.ctx.pending->mutex);
            feed(p);
        }
        EXPECT_EQ(p.file_samples().size(), 1600u) << "written to the file";
        EXPECT_TRUE(p.chunk_sizes().empty()) << "but not sent";
        EXPECT_TRUE(p.ctx.pending->value.empty());
    }
    {
        Pipeline p(16000, 1);
        p.ctx.writer->value.reset(); // the segment was closed
        feed(p);
        EXPECT_TRUE(p.chunk_sizes().empty());
    }
}

TEST(Pipeline, RemainderFollowsTheQueuedChunksAndEmissionFailuresEmptyTheBuffer)
{
    Pipeline p(16000, 1);
    std::vector<std::int16_t> buffer(1700, 1);
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(buffer));
    std::vector<std::int16_t> small(1599, 2);
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(small));
    // The stop runs before the main loop drained the posted chunk: it still goes first.
    logic::send_remainder(p.app, p.ctx.outbox.get(), *p.ctx.pending, logic::RemainderOf::Stop);
    EXPECT_EQ(p.chunk_sizes(), (std::vector<std::size_t> { 1700, 1599 }));

    logic::send_remainder(p.app, p.ctx.outbox.get(), *p.ctx.pending, logic::RemainderOf::Stop);
    EXPECT_EQ(p.chunk_sizes().size(), 2u) << "an empty buffer sends nothing";

    p.app.fail_emit = true;
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(buffer));
    p.app.drain_main();
    logic::write_input_data(p.ctx, std::span<std::int16_t const>(small));
    logic::send_remainder(p.app, p.ctx.outbox.get(), *p.ctx.pending, logic::RemainderOf::Stop);
    EXPECT_TRUE(p.ctx.pending->value.empty());
}

} // namespace
