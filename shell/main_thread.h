#pragma once

// The main loop's task queue: work posted from any thread runs on the GTK main thread, in the
// order it was posted.

#include <functional>

namespace shell {

// Any thread. Queues `task` for the main loop and returns at once; never waits for it.
void post_to_main(std::function<void()> task);

// Any thread. For work that goes as one batch (events for the webviews): when the newest task
// waiting for the main loop was queued by this same `batch` and has not started, `join` runs
// (under the queue's lock, so it only adds its item to what that task will deliver) and nothing
// is queued; otherwise `start` runs under the lock and the task it answers is queued, tagged
// with `batch`. A run of items with nothing else posted between them reaches the loop as one
// task, and every item keeps its place in posting order against every other task.
void post_to_main_batched(void const* batch, std::function<void()> const& join, std::function<std::function<void()>()> const& start);

// True on the thread that runs the main loop (the thread that built the application).
bool is_main_thread();

// Called once by the application builder on the thread that will run the loop.
void mark_main_thread();

} // namespace shell
