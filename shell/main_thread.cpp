#include <shell/main_thread.h>

#include <deque>
#include <glib.h>
#include <mutex>
#include <thread>
#include <utility>

namespace shell {

namespace {

// One queue drained by one idle source keeps tasks in posting order across threads, and a burst
// of posts (events from an audio worker) costs one wake-up of the loop.
struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool scheduled { false };
    std::thread::id main_thread;
};

Queue& queue()
{
    // Never destroyed: workers may still post while the process ends with _exit.
    static auto* q = new Queue;
    return *q;
}

gboolean drain(gpointer)
{
    auto& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.tasks);
        q.scheduled = false;
    }
    for (auto& task : batch)
        task();
    return G_SOURCE_REMOVE;
}

} // namespace

void post_to_main(std::function<void()> task)
{
    auto& q = queue();
    bool schedule = false;
    {
        std::lock_guard lock(q.mutex);
        q.tasks.push_back(std::move(task));
        schedule = !std::exchange(q.scheduled, true);
    }
    if (schedule)
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

bool is_main_thread()
{
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    return q.main_thread == std::this_thread::get_id();
}

void mark_main_thread()
{
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    q.main_thread = std::this_thread::get_id();
}

} // namespace shell
