#include <shell/script_batch.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A main loop run by hand: posted tasks wait until `run` is called.
struct Loop {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::vector<std::string> delivered;

    std::shared_ptr<shell::ScriptBatch> batch()
    {
        return shell::ScriptBatch::create([this](std::function<void()> task) {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task)); }, [this](std::string const& script) { delivered.push_back(script); });
    }
    void run()
    {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(tasks);
        }
        for (auto& task : now)
            task();
    }
};

TEST(ScriptBatch, ScriptsAddedBeforeTheLoopRunsGoAsOneInOrder)
{
    Loop loop;
    auto batch = loop.batch();
    batch->add("a(1)");
    batch->add("a(2) // note");
    batch->add("a(3)");
    EXPECT_EQ(loop.tasks.size(), 1u) << "one delivery posted per batch";
    loop.run();
    ASSERT_EQ(loop.delivered, std::vector<std::string> { "a(1);\na(2) // note;\na(3);\n" });

    batch->add("b()");
    EXPECT_EQ(loop.tasks.size(), 1u) << "a script after a delivery starts a new batch";
    loop.run();
    EXPECT_EQ(loop.delivered.back(), "b();\n");
    loop.run();
    EXPECT_EQ(loop.delivered.size(), 2u);
}

TEST(ScriptBatch, ScriptsFromAnotherThreadAllArriveInTheirOrder)
{
    Loop loop;
    auto batch = loop.batch();
    std::thread sender([&] {
        for (int i = 0; i < 2000; ++i)
            batch->add(std::to_string(i));
    });
    std::string all;
    while (all.size() < 2000 * 3) { // at least three characters per script
        loop.run();
        for (auto& d : loop.delivered)
            all += d;
        loop.delivered.clear();
        if (all.find("1999;\n") != std::string::npos)
            break;
    }
    sender.join();
    loop.run();
    for (auto& d : loop.delivered)
        all += d;
    std::string expected;
    for (int i = 0; i < 2000; ++i)
        expected += std::to_string(i) + ";\n";
    EXPECT_EQ(all, expected);
}

} // namespace
