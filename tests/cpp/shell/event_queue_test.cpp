// The events' way to the main loop: a run of events with nothing else posted between them goes
// as one delivery, and every event keeps its place among the other tasks, from any thread.

#include <shell/event_queue.h>
#include <shell/main_thread.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

shell::QueuedEvent event(std::string name) { return { shell::EventCall { std::move(name), "null", false }, std::nullopt, std::nullopt }; }

void run_loop()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(EventQueue, ARunOfEventsIsOneDeliveryAndKeepsItsPlaceAmongOtherTasks)
{
    std::vector<std::string> seen;
    shell::EventQueue queue([&](std::vector<shell::QueuedEvent> const& run) {
        std::string names;
        for (auto const& e : run)
            names += (names.empty() ? "" : "+") + e.call.event;
        seen.push_back(names);
    });
    // From another thread, as an audio worker emits: two events, a plain task, two more.
    std::thread([&] {
        queue.add(event("a"));
        queue.add(event("b"));
        shell::post_to_main([&] { seen.push_back("task"); });
        queue.add(event("c"));
        queue.add(event("d"));
    }).join();
    run_loop();
    EXPECT_EQ(seen, (std::vector<std::string> { "a+b", "task", "c+d" }));

    // An event emitted while a delivery runs goes in the next one, after it.
    seen.clear();
    shell::EventQueue nested([&](std::vector<shell::QueuedEvent> const& run) {
        seen.push_back(run.front().call.event);
        if (run.front().call.event == "first")
            nested.add(event("second"));
    });
    nested.add(event("first"));
    run_loop();
    EXPECT_EQ(seen, (std::vector<std::string> { "first", "second" }));
}

TEST(EventQueue, EventsFromManyThreadsAreAllDeliveredInEachThreadsOrder)
{
    constexpr int THREADS = 4;
    constexpr int EACH = 500;
    std::vector<std::vector<int>> by_thread(THREADS);
    std::size_t runs = 0;
    shell::EventQueue queue([&](std::vector<shell::QueuedEvent> const& run) {
        ++runs;
        for (auto const& e : run) {
            auto bar = e.call.event.find(':');
            by_thread[std::stoi(e.call.event.substr(0, bar))].push_back(std::stoi(e.call.event.substr(bar + 1)));
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < EACH; ++i) {
                queue.add(event(std::to_string(t) + ":" + std::to_string(i)));
                if (i % 50 == 0)
                    shell::post_to_main([] {});
            }
        });
    for (auto& thread : threads)
        thread.join();
    run_loop();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(by_thread[t].size(), static_cast<std::size_t>(EACH)) << "thread " << t;
        for (int i = 0; i < EACH; ++i)
            EXPECT_EQ(by_thread[t][i], i) << "thread " << t;
    }
    EXPECT_LT(runs, static_cast<std::size_t>(THREADS * EACH));
}

} // namespace
