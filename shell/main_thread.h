#pragma once

// The main loop's task queue: work posted from any thread runs on the GTK main thread, in the
// order it was posted.

#include <functional>

namespace shell {

// Any thread. Queues `task` for the main loop and returns at once; never waits for it.
void post_to_main(std::function<void()> task);

// True on the thread that runs the main loop (the thread that built the application).
bool is_main_thread();

// Called once by the application builder on the thread that will run the loop.
void mark_main_thread();

} // namespace shell
