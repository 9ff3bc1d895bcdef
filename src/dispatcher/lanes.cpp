#include <src/dispatcher/lanes.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorel_lib::dispatcher {

namespace {

// One thread per lane, started on first use and never stopped: the process ends with _exit.
class SerialLane {
public:
    void push(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_started) {
                m_started = true;
                std::thread([this] { loop(); }).detach();
            }
        }
        m_wake.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_started { false };
};

SerialLane& lane(Lane which)
{
    static auto* lanes = new SerialLane[3];
    return lanes[static_cast<int>(which)];
}

} // namespace

void run_on_lane(Lane which, std::function<void()> task) { lane(which).push(std::move(task)); }

} // namespace quorel_lib::dispatcher
