#include <sys/base/json_depth.h>
#include <sys/base/log.h>
#include <sys/crash/crash_state.h>
#include <sys/crash/error_reporter.h>
#include <sys/crash/redact.h>

#include <curl/curl.h>
#include <exception>
#include <fmt/format.h>
#include <sys/utsname.h>
#include <typeinfo>

namespace sys::crash {

namespace {

constexpr quorel::log::Logger LOG { "sys::crash::error_reporter" };
constexpr size_t MAX_BREADCRUMBS = 100;
constexpr size_t MAX_QUEUED = 100;
// What one envelope or breadcrumb from another client may carry: real ones are a few kilobytes.
// Anything larger is refused before it is parsed or scanned.
constexpr size_t MAX_ENVELOPE_BYTES = 1024 * 1024;
constexpr size_t MAX_BREADCRUMB_BYTES = 64 * 1024;
constexpr auto SEND_TIMEOUT = std::chrono::seconds(30);

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlHeaders = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void init_curl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

nlohmann::json os_context()
{
    nlohmann::json os { { "name", "Linux" } };
    struct utsname u {};
    if (uname(&u) == 0) {
        os["kernel_version"] = u.release;
        os["version"] = u.release;
    }
    return os;
}

bool is_error_level(nlohmann::json const& event)
{
    auto level = event.value("level", std::string("error"));
    return level == "error" || level == "fatal";
}

std::mutex& global_mutex()
{
    static auto* m = new std::mutex;
    return *m;
}
ErrorReporter*& global_client()
{
    static ErrorReporter* client = nullptr;
    return client;
}

// Uncaught exceptions end the process: say why, through the crash report when a child serves
// us (the abort below produces it), else directly.
[[noreturn]] void on_terminate()
{
    std::string reason = "terminate called without an active exception";
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (std::exception const& e) {
            reason = fmt::format("uncaught exception {}: {}", typeid(e).name(), e.what());
        } catch (...) {
            reason = "uncaught exception of unknown type";
        }
    }
    if (detail::crash_child_connected()) {
        detail::set_crash_reason(reason);
    } else if (auto* client = ErrorReporter::current()) {
        nlohmann::json event {
            { "level", "fatal" },
            { "exception", { { "values", { { { "type", "terminate" }, { "value", reason }, { "mechanism", { { "type", "terminate" }, { "handled", false } } } } } } } },
        };
        auto prepared = client->prepare_event(std::move(event));
        auto envelope = client->make_envelope(prepared["event_id"]);
        envelope.add_json("event", prepared);
        (void)client->send_now(envelope, std::chrono::seconds(2));
    }
    quorel::log::flush();
    std::abort();
}

} // namespace

quorel::Result<void> post_envelope(std::string const& url, std::string const& body, std::chrono::milliseconds timeout)
{
    init_curl();
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return quorel::make_error("failed to create an HTTP handle");
    CurlHeaders headers(curl_slist_append(nullptr, "Content-Type: application/x-sentry-envelope"), &curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<long>(timeout.count(), 10'000)));
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    auto code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        return quorel::make_error(curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        return quorel::make_error(fmt::format("the error-report service answered {}", status));
    return {};
}

quorel::Result<std::unique_ptr<ErrorReporter>> ErrorReporter::create(ReporterOptions options)
{
    QUOREL_TRY(auto dsn, Dsn::parse(options.dsn));
    init_curl();
    std::unique_ptr<ErrorReporter> client(new ErrorReporter(std::move(options), std::move(dsn)));
    client->m_worker = std::jthread([c = client.get()](std::stop_token stop) { c->run(stop); });
    if (client->m_options.track_session && client->m_options.release) {
        Envelope envelope = client->make_envelope(new_event_id());
        envelope.header.erase("event_id");
        envelope.add_json("session", client->session_payload(true));
        client->queue(envelope.serialize());
    }
    return client;
}

quorel::Result<ErrorReporter*> ErrorReporter::init(ReporterOptions options)
{
    std::lock_guard lock(global_mutex());
    if (global_client())
        return global_client();
    QUOREL_TRY(auto client, create(std::move(options)));
    // Lives until the process ends with _exit; never destroyed.
    global_client() = client.release();
    std::set_terminate(&on_terminate);
    return global_client();
}

ErrorReporter* ErrorReporter::current()
{
    std::lock_guard lock(global_mutex());
    return global_client();
}

ErrorReporter::ErrorReporter(ReporterOptions options, Dsn dsn)
    : m_options(std::move(options))
    , m_dsn(std::move(dsn))
    , m_session_id(new_uuid())
    , m_session_started(iso_now())
{
}

ErrorReporter::~ErrorReporter()
{
    m_worker.request_stop();
    m_queue_changed.notify_all();
}

void ErrorReporter::add_breadcrumb(nlohmann::json breadcrumb)
{
    if (!breadcrumb.is_object() || !quorel::json::within_depth(breadcrumb))
        return;
    // A breadcrumb too large to keep keeps what says what happened and loses its data.
    if (breadcrumb.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() > MAX_BREADCRUMB_BYTES) {
        nlohmann::json kept = nlohmann::json::object();
        for (auto const* key : { "type", "category", "level", "message", "timestamp" })
            if (breadcrumb.contains(key) && !breadcrumb[key].is_structured())
                kept[key] = breadcrumb[key];
        breadcrumb = std::move(kept);
    }
    if (!breadcrumb.contains("timestamp"))
        breadcrumb["timestamp"] = unix_now();
    redact(breadcrumb);
    std::lock_guard lock(m_mutex);
    m_breadcrumbs.push_back(std::move(breadcrumb));
    while (m_breadcrumbs.size() > MAX_BREADCRUMBS)
        m_breadcrumbs.pop_front();
}

nlohmann::json ErrorReporter::prepare_event(nlohmann::json event) const
{
    if (!event.is_object())
        event = nlohmann::json::object();
    if (!event.contains("event_id") || !event["event_id"].is_string())
        event["event_id"] = new_event_id();
    if (!event.contains("timestamp"))
        event["timestamp"] = unix_now();
    if (!event.contains("platform"))
        event["platform"] = "native";
    if (!event.contains("level"))
        event["level"] = "error";
    if (!event.contains("release") && m_options.release)
        event["release"] = *m_options.release;
    if (!event.contains("environment"))
        event["environment"] = m_options.environment;
    if (!event.contains("contexts") || !event["contexts"].is_object())
        event["contexts"] = nlohmann::json::object();
    if (!event["contexts"].contains("os"))
        event["contexts"]["os"] = os_context();

    nlohmann::json values = nlohmann::json::array();
    if (event.contains("breadcrumbs")) {
        auto const& own = event["breadcrumbs"];
        if (own.is_array())
            values = own;
        else if (own.is_object() && own.contains("values") && own["values"].is_array())
            values = own["values"];
    }
    {
        std::lock_guard lock(m_mutex);
        for (auto const& b : m_breadcrumbs)
            values.push_back(b);
    }
    event["breadcrumbs"] = { { "values", std::move(values) } };
    redact(event);
    return event;
}

Envelope ErrorReporter::make_envelope(std::string const& event_id) const
{
    Envelope envelope;
    envelope.header = { { "event_id", event_id }, { "sent_at", iso_now() }, { "dsn", m_dsn.text } };
    return envelope;
}

nlohmann::json ErrorReporter::session_payload(bool init) const
{
    nlohmann::json attrs { { "environment", m_options.environment } };
    if (m_options.release)
        attrs["release"] = *m_options.release;
    return {
        { "sid", m_session_id },
        { "init", init },
        { "started", m_session_started },
        { "timestamp", iso_now() },
        { "status", "ok" },
        { "errors", m_session_errors },
        { "attrs", attrs },
    };
}

std::optional<nlohmann::json> ErrorReporter::crashed_session(std::string const& session_id) const
{
    if (!m_options.release || session_id.empty())
        return std::nullopt;
    nlohmann::json attrs { { "environment", m_options.environment }, { "release", *m_options.release } };
    return nlohmann::json {
        { "sid", session_id },
        { "init", false },
        { "timestamp", iso_now() },
        { "status", "crashed" },
        { "errors", 1 },
        { "attrs", attrs },
    };
}

std::string ErrorReporter::capture_event(nlohmann::json event)
{
    auto prepared = prepare_event(std::move(event));
    std::string id = prepared["event_id"];
    auto envelope = make_envelope(id);
    envelope.add_json("event", prepared);
    if (m_options.track_session && m_options.release && is_error_level(prepared)) {
        std::lock_guard lock(m_mutex);
        ++m_session_errors;
        envelope.add_json("session", session_payload(false));
    }
    queue(envelope.serialize());
    return id;
}

std::string ErrorReporter::capture_message(std::string const& message, std::string const& level)
{
    return capture_event({ { "level", level }, { "message", { { "formatted", message } } } });
}

quorel::Result<void> ErrorReporter::capture_envelope(std::string_view text)
{
    if (text.size() > MAX_ENVELOPE_BYTES)
        return quorel::make_error(fmt::format("invalid envelope: larger than {} bytes", MAX_ENVELOPE_BYTES));
    QUOREL_TRY(auto incoming, Envelope::parse(text));
    std::optional<nlohmann::json> event;
    std::vector<EnvelopeItem> attachments;
    for (auto& item : incoming.items) {
        auto type = item.header.value("type", std::string());
        if (type == "event" && !event) {
            auto parsed = quorel::json::parse_or_discarded<nlohmann::json>(item.payload);
            if (parsed.is_discarded() || !parsed.is_object())
                return quorel::make_error("invalid envelope: the event is not a JSON object");
            event = std::move(parsed);
        } else if (type == "attachment") {
            attachments.push_back(std::move(item));
        }
    }
    if (!event)
        return {}; // nothing this client sends (client reports, sessions of the page)
    if (!event->contains("event_id") && incoming.header.contains("event_id"))
        (*event)["event_id"] = incoming.header["event_id"];
    auto prepared = prepare_event(std::move(*event));
    auto envelope = make_envelope(prepared["event_id"]);
    envelope.add_json("event", prepared);
    for (auto& attachment : attachments)
        envelope.items.push_back(std::move(attachment));
    if (m_options.track_session && m_options.release && is_error_level(prepared)) {
        std::lock_guard lock(m_mutex);
        ++m_session_errors;
        envelope.add_json("session", session_payload(false));
    }
    queue(envelope.serialize());
    return {};
}

quorel::Result<void> ErrorReporter::send_now(Envelope const& envelope, std::chrono::milliseconds timeout)
{
    return post_envelope(m_dsn.envelope_url(), envelope.serialize(), timeout);
}

void ErrorReporter::queue(std::string body)
{
    {
        std::lock_guard lock(m_queue_mutex);
        m_queue.push_back(std::move(body));
        // A service that cannot keep up loses the oldest reports, never the process's memory.
        while (m_queue.size() > MAX_QUEUED)
            m_queue.pop_front();
    }
    m_queue_changed.notify_all();
}

bool ErrorReporter::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_queue_mutex);
    return m_queue_changed.wait_for(lock, timeout, [&] { return m_queue.empty() && !m_sending; });
}

void ErrorReporter::run(std::stop_token stop)
{
    for (;;) {
        std::string body;
        {
            std::unique_lock lock(m_queue_mutex);
            if (!m_queue_changed.wait(lock, stop, [&] { return !m_queue.empty(); }))
                return;
            body = std::move(m_queue.front());
            m_queue.pop_front();
            m_sending = true;
        }
        auto sent = post_envelope(m_dsn.envelope_url(), body, SEND_TIMEOUT);
        if (!sent)
            LOG.warn("Failed to send an error report to {}: {}", m_dsn.envelope_url_for_log(), sent.error().message);
        {
            std::lock_guard lock(m_queue_mutex);
            m_sending = false;
        }
        m_queue_changed.notify_all();
    }
}

} // namespace sys::crash
