#include <sys/audio/pulse_connection.h>

#include <sys/audio/system_audio_source.h>
#include <sys/base/log.h>

#include <filesystem>
#include <mutex>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <system_error>

namespace sys::audio::pulse {

namespace {

constexpr quorel::log::Logger LOG { "sys::audio" };

struct TimerState {
    Connection* connection;
    bool fired { false };
};

void on_timer(pa_mainloop_api*, pa_time_event*, timeval const*, void* userdata)
{
    auto* timer = static_cast<TimerState*>(userdata);
    timer->fired = true;
    timer->connection->signal();
}

void on_context_state(pa_context*, void* userdata)
{
    static_cast<Connection*>(userdata)->signal();
}

void on_operation_state(pa_operation*, void* userdata)
{
    static_cast<Connection*>(userdata)->signal();
}

// The client name the server shows (in mixers): the executable's file name.
std::string client_name()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.filename().empty())
        return "audio client";
    return exe.filename().string();
}

} // namespace

quorel::Error timeout_error()
{
    return quorel::Error { ERROR_CODE_TIMEOUT, "Timeout waiting for the sound server" };
}

quorel::Result<Connection*> Connection::instance()
{
    static Connection* connection = nullptr;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        auto* mainloop = pa_threaded_mainloop_new();
        if (!mainloop) {
            failure = "Cannot create the sound server's main loop";
            return;
        }
        if (pa_threaded_mainloop_start(mainloop) < 0) {
            pa_threaded_mainloop_free(mainloop);
            failure = "Cannot start the sound server's main loop";
            return;
        }
        connection = new Connection();
        connection->m_mainloop = mainloop;
    });
    if (!connection)
        return quorel::make_error(failure);
    return connection;
}

Connection::Lock::Lock(Connection& connection)
    : m_connection(connection)
{
    pa_threaded_mainloop_lock(m_connection.m_mainloop);
}

Connection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_connection.m_mainloop);
}

void Connection::signal()
{
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

bool Connection::in_loop_thread() const
{
    return pa_threaded_mainloop_in_thread(m_mainloop) != 0;
}

std::string Connection::error_text(pa_context* context)
{
    return pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN);
}

bool Connection::wait(Lock&, pa_context* context, Clock::time_point deadline, std::function<bool()> const& done)
{
    if (done())
        return true;
    if (in_loop_thread())
        return false;
    auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (remaining.count() <= 0)
        return false;
    // The threaded main loop's wait has no timeout: a time event on the loop wakes us instead.
    TimerState timer { this };
    auto* event = pa_context_rttime_new(context, pa_rtclock_now() + static_cast<pa_usec_t>(remaining.count()), on_timer, &timer);
    if (!event)
        return done();
    while (!done() && !timer.fired)
        pa_threaded_mainloop_wait(m_mainloop);
    auto* api = pa_threaded_mainloop_get_api(m_mainloop);
    api->time_free(event);
    return done();
}

bool Connection::finish(Lock& lock, pa_context* context, pa_operation* operation, Clock::time_point deadline)
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(operation, on_operation_state, this);
    bool finished = wait(lock, context, deadline, [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return finished;
}

void Connection::drop_context()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

quorel::Result<pa_context*> Connection::ready_context(Lock& lock, Clock::time_point deadline)
{
    for (;;) {
        if (m_context) {
            auto state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return m_context;
            if (PA_CONTEXT_IS_GOOD(state)) {
                // Another caller is connecting: wait for its outcome, then look again.
                auto* connecting = m_context;
                bool settled = wait(lock, connecting, deadline, [this, connecting] {
                    return m_context != connecting || pa_context_get_state(connecting) == PA_CONTEXT_READY
                        || !PA_CONTEXT_IS_GOOD(pa_context_get_state(connecting));
                });
                if (!settled)
                    return timeout_error();
                continue;
            }
            // The server went away (or refused us): start over with a new context.
            LOG.warn("Lost the connection to the sound server: {}", error_text(m_context));
            drop_context();
        }

        auto* proplist = pa_proplist_new();
        pa_proplist_sets(proplist, PA_PROP_APPLICATION_NAME, client_name().c_str());
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), nullptr, proplist);
        pa_proplist_free(proplist);
        if (!m_context)
            return quorel::make_error("Cannot create a sound server context");
        pa_context_set_state_callback(m_context, on_context_state, this);
        // No autospawn: a desktop session already runs its server; starting one of our own
        // would leave a daemon behind.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            auto text = error_text(m_context);
            drop_context();
            if (!m_last_connect_failed)
                LOG.warn("Cannot connect to the sound server: {}", text);
            m_last_connect_failed = true;
            return quorel::make_error("Cannot connect to the sound server: " + text);
        }
        auto* context = m_context;
        // Another caller may drop this context while the lock is released: look at it only
        // while it is still the current one.
        bool settled = wait(lock, context, deadline, [this, context] {
            if (m_context != context)
                return true;
            auto state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (m_context != context)
            continue;
        if (!settled) {
            drop_context();
            return timeout_error();
        }
        if (pa_context_get_state(context) != PA_CONTEXT_READY) {
            auto text = error_text(context);
            drop_context();
            if (!m_last_connect_failed)
                LOG.warn("Cannot connect to the sound server: {}", text);
            m_last_connect_failed = true;
            return quorel::make_error("Cannot connect to the sound server: " + text);
        }
        LOG.info("Connected to the sound server {}", pa_context_get_server(context) ? pa_context_get_server(context) : "(default)");
        m_last_connect_failed = false;
        return context;
    }
}

} // namespace sys::audio::pulse
