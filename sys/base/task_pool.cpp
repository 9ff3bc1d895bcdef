#include <sys/base/task_pool.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace quorel {

namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
    Clock::time_point due;
    std::uint64_t order;
    std::function<void()> task;
    bool operator>(Timed const& other) const { return due != other.due ? due > other.due : order > other.order; }
};

class Pool {
public:
    static constexpr unsigned WORKERS = 4;

    Pool()
    {
        for (unsigned i = 0; i < WORKERS; ++i)
            std::thread([this] { work(); }).detach();
        std::thread([this] { time(); }).detach();
    }

    void push(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(task));
        }
        m_ready_cv.notify_one();
    }

    void push_after(Clock::duration delay, std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_timed.push(Timed { Clock::now() + delay, m_next_order++, std::move(task) });
        }
        m_timed_cv.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_ready_cv.wait(lock, [this] { return !m_ready.empty(); });
                task = std::move(m_ready.front());
                m_ready.pop_front();
            }
            task();
        }
    }

    // Moves due timed tasks to the ready queue.
    void time()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_timed.empty()) {
                m_timed_cv.wait(lock);
                continue;
            }
            auto due = m_timed.top().due;
            if (Clock::now() < due) {
                m_timed_cv.wait_until(lock, due);
                continue;
            }
            auto task = std::move(const_cast<Timed&>(m_timed.top()).task);
            m_timed.pop();
            m_ready.push_back(std::move(task));
            m_ready_cv.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready_cv;
    std::condition_variable m_timed_cv;
    std::deque<std::function<void()>> m_ready;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> m_timed;
    std::uint64_t m_next_order { 0 };
};

Pool& pool()
{
    static auto* p = new Pool;
    return *p;
}

} // namespace

void spawn(std::function<void()> task) { pool().push(std::move(task)); }

void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) { pool().push_after(delay, std::move(task)); }

} // namespace quorel
