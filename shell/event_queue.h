#pragma once

// The events on their way to the webviews. Emitted from any thread, they reach the main loop in
// the order emitted, each in its place among everything else posted there (a reply, a channel
// message); a run of events with nothing else posted between them is delivered as one call per
// window (see BATCH_EVENT_CALL_BODY) instead of one call each. The page still receives every
// event as its own, in order, each to its listeners. Nothing waits for company: the first event
// of a run queues its delivery at once, as a single event did before.

#include <shell/bridge_protocol.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// One event and the windows it is for: every window, only the one labelled `only`, or every
// window but the one labelled `except` (the caller of a page's emit, which delivers to its own
// listeners itself).
struct QueuedEvent {
    EventCall call;
    std::optional<std::string> only;
    std::optional<std::string> except;

    bool for_window(std::string_view label) const { return (!only || *only == label) && (!except || *except != label); }
};

class EventQueue {
public:
    // Main thread: delivers a run of events, in order.
    using Deliver = std::function<void(std::vector<QueuedEvent> const&)>;

    explicit EventQueue(Deliver deliver);
    EventQueue(EventQueue const&) = delete;
    EventQueue& operator=(EventQueue const&) = delete;

    // Any thread.
    void add(QueuedEvent event);

private:
    Deliver const m_deliver;
    // The run the newest queued delivery will take; only touched under the main loop's queue lock
    // (see post_to_main_batched), and by that delivery once it has left the queue.
    std::shared_ptr<std::vector<QueuedEvent>> m_open;
};

} // namespace shell
