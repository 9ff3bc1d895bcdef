#pragma once

// The error-reporting client: events with the process's scope (release, environment, session,
// breadcrumbs) sent as envelopes to the error-report address over HTTP, on a sending thread of
// its own. One client per process, created first at start-up and never destroyed; the
// crash-reporter child makes its own without a session.
//
// Thread-safe: any thread may add breadcrumbs and capture events.

#include <sys/base/result.h>
#include <sys/crash/dsn.h>
#include <sys/crash/envelope.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace sys::crash {

struct ReporterOptions {
    std::string dsn;
    std::optional<std::string> release;
    std::string environment { "production" };
    // One session per run, started with the client.
    bool track_session { true };
};

class ErrorReporter {
public:
    // Fails with "Invalid DSN" for an address that does not parse.
    static quorel::Result<std::unique_ptr<ErrorReporter>> create(ReporterOptions);

    // Creates the process's client (once; later calls answer the first one) and reports
    // uncaught exceptions through it.
    static quorel::Result<ErrorReporter*> init(ReporterOptions);
    // The process's client, or nullptr before init.
    static ErrorReporter* current();

    ~ErrorReporter();

    // Keeps the last 100 breadcrumbs; each gets a timestamp when it has none.
    void add_breadcrumb(nlohmann::json breadcrumb);

    // Fills the event from the scope (only what it lacks: id, timestamp, platform, release,
    // environment; breadcrumbs are added after its own), removes secrets and queues it.
    // Answers the event id.
    std::string capture_event(nlohmann::json event);
    std::string capture_message(std::string const& message, std::string const& level);

    // An envelope made by another client (the front end's): each event item is taken out and
    // sent within this client's scope; attachments travel with it; other items are dropped.
    quorel::Result<void> capture_envelope(std::string_view envelope_text);

    // Sends now on this thread, giving up after `timeout`. For the crash-reporter child and the
    // last moments of a dying process.
    quorel::Result<void> send_now(Envelope const&, std::chrono::milliseconds timeout);

    // Waits until every queued envelope has been tried, at most `timeout`. True when drained.
    bool flush(std::chrono::milliseconds timeout);

    // The event as capture_event would send it.
    nlohmann::json prepare_event(nlohmann::json event) const;
    // A new envelope whose header carries an event id and the address.
    Envelope make_envelope(std::string const& event_id) const;
    // The session update that goes with a crash of this run (status "crashed").
    std::optional<nlohmann::json> crashed_session(std::string const& session_id) const;

    Dsn const& dsn() const { return m_dsn; }
    ReporterOptions const& options() const { return m_options; }
    std::string const& session_id() const { return m_session_id; }

private:
    ErrorReporter(ReporterOptions, Dsn);
    void queue(std::string body);
    void run(std::stop_token);
    nlohmann::json session_payload(bool init) const;

    ReporterOptions m_options;
    Dsn m_dsn;
    std::string m_session_id;
    std::string m_session_started;

    mutable std::mutex m_mutex;
    std::deque<nlohmann::json> m_breadcrumbs;
    int m_session_errors { 0 };

    std::mutex m_queue_mutex;
    std::condition_variable_any m_queue_changed;
    std::deque<std::string> m_queue;
    bool m_sending { false };
    std::jthread m_worker;
};

// Posts one envelope body to `url`; an HTTP status of 400 or more is an error.
quorel::Result<void> post_envelope(std::string const& url, std::string const& body, std::chrono::milliseconds timeout);

} // namespace sys::crash
