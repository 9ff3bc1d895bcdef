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
    // The batch that queued the newest task in `tasks` (nullptr: a plain task, or none).
    void const* newest_batch { nullptr };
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
        q.newest_batch = nullptr;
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
        q.newest_batch = nullptr;
        schedule = !std::exchange(q.scheduled, true);
    }
    if (schedule)
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

void post_to_main_batched(void const* batch, std::function<void()> const& join, std::function<std::function<void()>()> const& start)
{
    auto& q = queue();
    bool schedule = false;
    {
        std::lock_guard lock(q.mutex);
        if (batch && q.newest_batch == batch && !q.tasks.empty()) {
            join();
            return;
        }
        q.tasks.push_back(start());
        q.newest_batch = batch;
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
