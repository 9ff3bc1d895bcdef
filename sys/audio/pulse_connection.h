#pragma once

// The process's one connection to the PulseAudio server (or PipeWire's PulseAudio interface):
// a threaded main loop, whose thread runs every stream callback, and a context that is made
// again by the next operation after the server went away. Internal to sys/audio.

#include <sys/base/result.h>

#include <chrono>
#include <functional>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

namespace sys::audio::pulse {

using Clock = std::chrono::steady_clock;

// How long any single exchange with the server may take before the operation gives up.
inline constexpr std::chrono::milliseconds SERVER_TIMEOUT { 5000 };

class Connection {
public:
    // Created on first use and never destroyed: streams may outlive any other owner, and the
    // loop thread must not be torn down while a callback of another module runs on it.
    // Fails when the main loop cannot be created or started (then every operation fails).
    static quorel::Result<Connection*> instance();

    // Holds the main loop's lock; every pa_* call on the context or a stream needs it. The lock
    // is recursive, so a callback on the loop thread may take it again.
    class Lock {
    public:
        explicit Lock(Connection&);
        ~Lock();
        Lock(Lock const&) = delete;
        Lock& operator=(Lock const&) = delete;

    private:
        Connection& m_connection;
    };

    // With the lock held: a ready context, connecting first when there is none or the last one
    // failed. Error code "timeout" when the server did not answer before `deadline`.
    quorel::Result<pa_context*> ready_context(Lock&, Clock::time_point deadline);

    // With the lock held: waits until `done()` holds or `deadline` passes, releasing the lock
    // while waiting. Returns done(). On the loop's own thread it cannot wait and returns done().
    bool wait(Lock&, pa_context*, Clock::time_point deadline, std::function<bool()> const& done);
    // With the lock held: waits for `operation` to finish and releases it. On timeout the
    // operation is cancelled, so its callback never runs afterwards (callers may keep the
    // callback's state on their stack). Returns whether it finished.
    bool finish(Lock&, pa_context*, pa_operation*, Clock::time_point deadline);

    // Wakes every waiter; called from callbacks on the loop thread.
    void signal();
    bool in_loop_thread() const;

    // The context's last error as text ("Connection refused").
    static std::string error_text(pa_context*);

private:
    Connection() = default;
    void drop_context();

    pa_threaded_mainloop* m_mainloop { nullptr };
    pa_context* m_context { nullptr };
    bool m_last_connect_failed { false };
};

quorel::Error timeout_error();

} // namespace sys::audio::pulse
