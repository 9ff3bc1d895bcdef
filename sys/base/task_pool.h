#pragma once

// A small pool of worker threads for blocking work off the main thread (asynchronous commands,
// uploads, delayed tasks). Created on first use and never destroyed: the process ends with _exit.

#include <chrono>
#include <functional>

namespace quorel {

// Any thread. Runs `task` on a worker; nobody waits for it.
void spawn(std::function<void()> task);

// Any thread. Runs `task` on a worker once `delay` has passed.
void spawn_after(std::chrono::milliseconds delay, std::function<void()> task);

} // namespace quorel
