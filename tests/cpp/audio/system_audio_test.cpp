#include "audio_fixture.h"

#include <numeric>

namespace {

using quorel::testing::AudioFixture;
using quorel_lib::platform::SystemAudioQueue;
using quorel_lib::platform::linux::start_system_audio_capture;
using quorel_lib::platform::linux::stop_system_audio_capture;

std::vector<float> ramp(std::size_t count, float first = 0.0f)
{
    std::vector<float> out(count);
    std::iota(out.begin(), out.end(), first);
    return out;
}

std::vector<float> take_all(SystemAudioQueue& queue, std::size_t max = SIZE_MAX)
{
    std::vector<float> out;
    auto taken = queue.try_take_front(max, [&](std::size_t i, float s) {
        EXPECT_EQ(i, out.size());
        out.push_back(s);
    });
    EXPECT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, out.size());
    return out;
}

TEST(SystemAudioQueue, KeepsOrderAndDropsTheOldestBeyondItsBound)
{
    constexpr auto CAP = SystemAudioQueue::CAPACITY;
    struct Case {
        char const* name;
        std::vector<std::size_t> pushes; // sizes, consecutive values across pushes
        std::size_t take_first;          // taken before the check (0: none)
        float expected_front;
        std::size_t expected_size;
    };
    Case const cases[] = {
        { "under the bound, in order", { 100, 200 }, 0, 0.0f, 300 },
        { "taking from the front leaves the rest", { 100, 200 }, 150, 150.0f, 150 },
        { "one push over the bound drops the oldest", { CAP - 10, 30 }, 0, 20.0f, CAP },
        { "a single push larger than the bound keeps its newest samples", { 10, CAP + 5 }, 0, 15.0f, CAP },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SystemAudioQueue queue;
        float next = 0;
        for (auto size : c.pushes) {
            auto samples = ramp(size, next);
            queue.push(samples);
            next += static_cast<float>(size);
        }
        if (c.take_first) {
            EXPECT_EQ(take_all(queue, c.take_first).size(), c.take_first);
        }
        ASSERT_EQ(queue.size(), c.expected_size);
        auto rest = take_all(queue);
        ASSERT_EQ(rest.size(), c.expected_size);
        EXPECT_EQ(rest.front(), c.expected_front);
        // Consecutive: nothing lost or reordered in the middle.
        for (std::size_t i = 1; i < rest.size(); ++i)
            ASSERT_EQ(rest[i], rest[i - 1] + 1.0f) << "at " << i;
        EXPECT_EQ(queue.size(), 0u);
    }

    // Wrap-around after the queue was drained and refilled.
    SystemAudioQueue queue;
    queue.push(ramp(CAP - 5));
    (void)take_all(queue, CAP - 10);
    queue.push(ramp(20, 1000.0f));
    auto rest = take_all(queue);
    ASSERT_EQ(rest.size(), 25u);
    EXPECT_EQ(rest[4], static_cast<float>(CAP - 6));
    EXPECT_EQ(rest[5], 1000.0f);
    EXPECT_EQ(rest[24], 1019.0f);
}

class SystemAudioTest : public AudioFixture { };

TEST_F(SystemAudioTest, CapturedSamplesReachTheHandlesQueue)
{
    auto handle = start_system_audio_capture();
    ASSERT_TRUE(handle.ok()) << handle.error().message;
    auto stream = system_audio->last_stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->config(), sys::audio::SYSTEM_AUDIO_CONFIG);
    EXPECT_EQ(stream->device().id, "sysout.monitor");
    EXPECT_EQ(system_audio->timeouts(), (std::vector<std::chrono::milliseconds> { quorel_lib::platform::linux::START_WAIT, quorel_lib::platform::linux::START_WAIT }));
    EXPECT_EQ(log_lines_with("[quorel_lib::platform::linux][INFO] System audio capture started (sysout.monitor, 16000Hz)").size(), 1u);

    stream->deliver(ramp(160));
    stream->deliver(ramp(160, 160.0f));
    auto samples = take_all(*handle->queue());
    ASSERT_EQ(samples.size(), 320u);
    EXPECT_EQ(samples[319], 319.0f);
}

struct StartFailure {
    char const* name;
    std::optional<quorel::Error> find_error;
    std::optional<quorel::Error> start_error;
    std::string text;
};

StartFailure const START_FAILURES[] = {
    { "the server does not answer", quorel::Error { "timeout", "Timeout waiting for the sound server" }, {}, "Timeout waiting for the sound server" },
    { "the server cannot be reached", quorel::Error { "", "Cannot connect to the sound server: Connection refused" }, {},
        "Failed to get the system audio output: Cannot connect to the sound server: Connection refused" },
    { "no output to monitor", quorel::Error { "no_output", "The sound server has no default output" }, {}, "No output found for system audio capture" },
    { "the stream does not start in time", {}, quorel::Error { "timeout", "Timeout waiting for the sound server" }, "Timeout waiting for the system audio stream to start" },
    { "the stream fails to start", {}, quorel::Error { "", "Access denied" }, "System audio capture failed to start: Access denied" },
};

TEST_F(SystemAudioTest, StartFailuresLeaveNothingRunning)
{
    for (auto const& c : START_FAILURES) {
        SCOPED_TRACE(c.name);
        system_audio->fail_find(c.find_error);
        system_audio->fail_start(c.start_error);
        clear_log();
        auto handle = start_system_audio_capture();
        ASSERT_FALSE(handle.ok());
        EXPECT_EQ(handle.error().message, c.text);
        stop_system_audio_capture();
        EXPECT_TRUE(log_lines_with("System audio capture").empty()) << "nothing started, nothing to stop";
    }
}

TEST_F(SystemAudioTest, ReleasingAnOldHandleNeverStopsANewerCapture)
{
    auto first = start_system_audio_capture();
    ASSERT_TRUE(first.ok());
    auto first_stream = system_audio->last_stream();
    stop_system_audio_capture();
    EXPECT_TRUE(first_stream->released());

    auto second = start_system_audio_capture();
    ASSERT_TRUE(second.ok());
    auto second_stream = system_audio->last_stream();
    clear_log();

    first->release();
    EXPECT_FALSE(second_stream->released());
    EXPECT_TRUE(log_lines_with("System audio capture stopped").empty());
    EXPECT_EQ(first->queue(), nullptr);

    // The pipeline's own reference keeps the queue usable after its handle is gone.
    auto queue = second->queue();
    second_stream->deliver(ramp(16));
    second->release();
    EXPECT_TRUE(second_stream->released());
    EXPECT_EQ(queue->size(), 16u);
    EXPECT_EQ(log_lines_with("[INFO] System audio capture stopped").size(), 1u);

    // Everything is stopped: a further stop does nothing and logs nothing.
    stop_system_audio_capture();
    EXPECT_EQ(log_lines_with("System audio capture stopped").size(), 1u);
}

TEST_F(SystemAudioTest, AStartStopsACaptureLeftRunning)
{
    auto first = start_system_audio_capture();
    ASSERT_TRUE(first.ok());
    auto first_stream = system_audio->last_stream();
    auto second = start_system_audio_capture();
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(first_stream->released()) << "no orphaned capture";
    EXPECT_FALSE(system_audio->last_stream()->released());

    // Moving a handle moves the ownership: only the destination stops the capture.
    auto moved = std::move(second.value());
    second->release();
    EXPECT_FALSE(system_audio->last_stream()->released());
    moved.release();
    EXPECT_TRUE(system_audio->last_stream()->released());
}

} // namespace
