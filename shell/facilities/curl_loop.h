#pragma once

// One thread driving every network transfer of the process through one libcurl multi handle:
// a transfer that waits on a silent server costs a socket, never a thread, so any number of
// stalled transfers holds up neither each other nor the workers of the background commands.
//
//   auto& loop = CurlLoop::instance();
//   loop.post([&loop, easy] { loop.add(easy, [](int code) { /* finished, removed */ }); });
//
// Handles are libcurl easy handles (CURL*, passed as void* so this header stays free of curl).
// Thread-safety: post from any thread; add and remove only on the loop thread (inside a posted
// operation or a callback). Callbacks run on the loop thread and must not block.

#include <functional>

namespace shell::facilities {

class CurlLoop {
public:
    // The process's loop; its thread starts on first use and runs until the process ends.
    static CurlLoop& instance();

    virtual ~CurlLoop() = default;

    // Any thread. Runs `op` on the loop thread soon.
    virtual void post(std::function<void()> op) = 0;
    // Loop thread. Starts the transfer; `on_done` gets its CURLcode once it has ended, after the
    // handle was taken out of the loop (the caller still owns and cleans it up).
    virtual void add(void* easy, std::function<void(int code)> on_done) = 0;
    // Loop thread. Takes the handle out without calling its `on_done`; unknown handles are ignored.
    virtual void remove(void* easy) = 0;
};

} // namespace shell::facilities
