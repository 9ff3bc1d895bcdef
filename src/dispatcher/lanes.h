#pragma once

// Serial worker lanes for commands that must not hold the main loop but must keep their order:
// each lane runs its tasks one after another on its own thread, in the order they were queued.

#include <functional>

namespace quorel_lib::dispatcher {

enum class Lane {
    // The sound server: recordings, devices, the level meter, and the recording files they make.
    Sound,
    // Work that grows with what is kept: the history, the text styles, the installed applications.
    Stores,
    // The system keychain, which may wait on its service.
    Keychain,
};

// Any thread. Queues `task` on `lane`; it runs after every task queued there before it.
void run_on_lane(Lane, std::function<void()> task);

} // namespace quorel_lib::dispatcher
