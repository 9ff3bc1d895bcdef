#include <shell/invocation.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Answers {
    std::vector<std::pair<bool, nlohmann::json>> list;
    shell::Responder make()
    {
        return shell::Responder([this](bool ok, nlohmann::json value) { list.emplace_back(ok, std::move(value)); });
    }
};

TEST(Responder, AnswersOnceWhateverHappensAfterwards)
{
    Answers answers;
    {
        auto responder = answers.make();
        EXPECT_FALSE(responder.answered());
        responder.resolve(1);
        responder.reject("late");
        responder.resolve(2);
        EXPECT_TRUE(responder.answered());
    }
    ASSERT_EQ(answers.list.size(), 1u);
    EXPECT_EQ(answers.list[0], std::make_pair(true, nlohmann::json(1)));
}

TEST(Responder, ADroppedCallIsRejectedNotLeftHanging)
{
    Answers answers;
    { auto responder = answers.make(); }
    {
        auto first = answers.make();
        auto moved = std::move(first);
        first = answers.make(); // the moved-from one gets a new call; both end unanswered
    }
    {
        auto held = answers.make();
        held = answers.make(); // assigning over an unanswered call rejects it at once
        ASSERT_EQ(answers.list.size(), 4u);
        held.resolve("kept");
    }
    ASSERT_EQ(answers.list.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(answers.list[i], std::make_pair(false, nlohmann::json("call was dropped without an answer"))) << i;
    EXPECT_EQ(answers.list[4], std::make_pair(true, nlohmann::json("kept")));
}

TEST(Responder, RacingAnswersFromThreadsGiveOneAnswer)
{
    std::atomic<int> calls { 0 };
    for (int round = 0; round < 200; ++round) {
        shell::Responder responder([&](bool, nlohmann::json) { ++calls; });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&responder, t] { t % 2 ? responder.resolve(t) : responder.reject(t); });
        for (auto& thread : threads)
            thread.join();
    }
    EXPECT_EQ(calls.load(), 200);
}

} // namespace
