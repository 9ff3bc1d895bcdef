#include <src/commands/upload/transfer_stats.h>

#include <gtest/gtest.h>

using quorel_lib::commands::upload::transfer_stats::TransferStats;
using namespace std::chrono_literals;

TEST(TransferStats, RateFollowsHalfSecondWindowsOfWholeMilliseconds)
{
    struct Step {
        std::chrono::microseconds after_previous;
        std::uint64_t bytes;
        std::uint64_t rate;
    };
    struct Case {
        char const* name;
        std::vector<Step> steps;
    };
    Case const cases[] = {
        // 1,000,000 bytes over 600 ms: 1666 bytes per ms, times 1024; both windows restart.
        { "worked case", { { 400ms, 500'000, 0 }, { 200ms, 500'000, 1'705'984 }, { 100ms, 8192, 1'705'984 }, { 399ms, 8192, 1'705'984 }, { 1ms, 8192, 50'176 } } },
        // Each gap truncates to 0 ms on its own, so no time ever accumulates.
        { "sub-millisecond chunks", std::vector<Step>(700, Step { 900us, 8192, 0 }) },
        { "first chunk counts from creation", { { 500ms, 1000, 2048 } } },
        { "clock reading earlier adds nothing", { { -5s, 1000, 0 }, { 499ms, 1000, 0 } } },
    };
    for (auto const& c : cases) {
        auto t = TransferStats::Clock::time_point {} + 1h;
        TransferStats stats(t);
        std::uint64_t sent = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            auto const& step = c.steps[i];
            t += step.after_previous;
            sent += step.bytes;
            EXPECT_EQ(stats.record_chunk(step.bytes, t), step.rate) << c.name << " step " << i;
            EXPECT_EQ(stats.bytes_sent(), sent);
        }
    }
}
