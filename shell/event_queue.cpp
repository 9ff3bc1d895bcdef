#include <shell/event_queue.h>

#include <shell/main_thread.h>

#include <utility>

namespace shell {

EventQueue::EventQueue(Deliver deliver)
    : m_deliver(std::move(deliver))
{
}

void EventQueue::add(QueuedEvent event)
{
    post_to_main_batched(
        this, [&] { m_open->push_back(std::move(event)); },
        [&]() -> std::function<void()> {
            m_open = std::make_shared<std::vector<QueuedEvent>>();
            m_open->push_back(std::move(event));
            return [this, run = m_open] { m_deliver(*run); };
        });
}

} // namespace shell
