#include <shell/facilities/http_client.h>

#include <shell/facilities/curl_loop.h>

#include <sys/base/log.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <curl/curl.h>
#include <deque>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::http" };
// A body nobody reads yet is held up to this size; then the transfer pauses until it is read.
constexpr size_t MAX_BUFFERED_BYTES = 8 * 1024 * 1024;
// The body's pieces that arrive together go to the reader as one piece of up to this size: every
// piece becomes a message the page runs as a script, and a body of megabytes in pieces of a few
// KiB cost the page's thread more in messages than in bytes. What has arrived is passed on once
// libcurl has handed over what it read in this turn of the transfer thread, so nothing waits for
// bytes still to come.
constexpr size_t MAX_PIECE_BYTES = 1024 * 1024;
// libcurl's receive buffer: what one read from the socket may hand over.
constexpr long RECEIVE_BUFFER_BYTES = 256 * 1024;

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

struct Transfer : std::enable_shared_from_this<Transfer> {
    std::uint64_t rid { 0 };

    // Shared with other threads, under `mutex`.
    std::mutex mutex;
    bool sent { false };
    bool head_delivered { false };
    bool finished { false };
    bool cancelled { false };
    std::function<void(quorel::Result<HttpResponseHead>)> on_head;
    std::function<void(BodyEvent)> on_body;
    std::deque<std::string> buffered;
    size_t buffered_bytes { 0 };
    // Received for the reader in this turn of the transfer thread, not passed on yet.
    std::string arrived;
    bool pass_on_posted { false };
    std::optional<BodyEvent> final_event;
    bool paused { false };

    // Loop thread only.
    HttpRequest request;
    CURL* easy { nullptr };
    curl_slist* header_list { nullptr };
    char error[CURL_ERROR_SIZE] {};
    int redirects { 0 };
    long status { 0 };
    std::string status_text;
    HeaderList head_headers;
    std::optional<std::string> redirect_to;

    ~Transfer() { release_handle(); }
    void release_handle()
    {
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        if (header_list)
            curl_slist_free_all(header_list);
        header_list = nullptr;
    }
};

class CurlClient final : public HttpClient {
public:
    std::uint64_t prepare(HttpRequest request) override
    {
        auto transfer = std::make_shared<Transfer>();
        transfer->request = std::move(request);
        std::lock_guard lock(m_mutex);
        transfer->rid = m_next_rid++;
        m_transfers[transfer->rid] = transfer;
        return transfer->rid;
    }

    bool send(std::uint64_t rid, std::function<void(quorel::Result<HttpResponseHead>)> on_head) override
    {
        auto transfer = find(rid);
        if (!transfer)
            return false;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->sent || transfer->cancelled)
                return false;
            transfer->sent = true;
            transfer->on_head = std::move(on_head);
        }
        post([this, transfer] { start(transfer); });
        return true;
    }

    bool read_body(std::uint64_t rid, std::function<void(BodyEvent)> on_event) override
    {
        auto transfer = find(rid);
        if (!transfer)
            return false;
        bool resume = false;
        bool done = false;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->on_body)
                return false;
            std::string piece;
            for (auto& chunk : transfer->buffered) {
                if (!piece.empty() && piece.size() + chunk.size() > MAX_PIECE_BYTES)
                    on_event(BodyChunk { std::exchange(piece, {}) });
                if (piece.empty())
                    piece = std::move(chunk);
                else
                    piece += chunk;
            }
            if (!piece.empty())
                on_event(BodyChunk { std::move(piece) });
            transfer->buffered.clear();
            transfer->buffered_bytes = 0;
            if (transfer->final_event) {
                on_event(std::move(*transfer->final_event));
                done = true;
            } else {
                transfer->on_body = std::move(on_event);
                resume = transfer->paused;
            }
        }
        if (done)
            forget(rid);
        if (resume)
            post([transfer] {
                {
                    std::lock_guard lock(transfer->mutex);
                    transfer->paused = false;
                }
                if (transfer->easy)
                    curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
            });
        return true;
    }

    void cancel(std::uint64_t rid) override
    {
        auto transfer = find(rid);
        if (!transfer)
            return;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->finished || transfer->cancelled)
                return;
            transfer->cancelled = true;
            if (transfer->on_head) {
                std::exchange(transfer->on_head, nullptr)(quorel::make_error(REQUEST_CANCELLED));
            } else if (transfer->on_body) {
                std::exchange(transfer->on_body, nullptr)(BodyError { REQUEST_CANCELLED });
            }
            transfer->buffered.clear();
            transfer->arrived.clear();
        }
        forget(rid);
        post([this, transfer] { detach(*transfer); });
    }

private:
    std::shared_ptr<Transfer> find(std::uint64_t rid)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_transfers.find(rid);
        return it == m_transfers.end() ? nullptr : it->second;
    }

    void forget(std::uint64_t rid)
    {
        std::lock_guard lock(m_mutex);
        m_transfers.erase(rid);
    }

    void post(std::function<void()> op) { m_loop.post(std::move(op)); }

    // Loop thread from here on.

    void detach(Transfer& transfer)
    {
        if (!transfer.easy)
            return;
        m_loop.remove(transfer.easy);
        transfer.release_handle();
    }

    void ended(std::shared_ptr<Transfer> const& transfer, int code)
    {
        transfer->release_handle();
        completed(transfer, static_cast<CURLcode>(code));
    }

    void start(std::shared_ptr<Transfer> const& transfer)
    {
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->cancelled)
                return;
        }
        auto& t = *transfer;
        t.status = 0;
        t.status_text.clear();
        t.head_headers.clear();
        t.redirect_to.reset();
        t.error[0] = 0;

        t.easy = curl_easy_init();
        if (!t.easy) {
            fail(transfer, "failed to create an HTTP handle");
            return;
        }
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.request.url.normalized.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body_bytes);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
        if (t.request.connect_timeout_ms)
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(*t.request.connect_timeout_ms));

        bool has_accept_encoding = false;
        bool has_expect = false;
        bool has_content_type = false;
        for (auto const& [name, value] : t.request.headers) {
            auto n = lower(name);
            has_accept_encoding |= n == "accept-encoding";
            has_expect |= n == "expect";
            has_content_type |= n == "content-type";
            // "Name:" with no value would make libcurl drop the header; "Name;" sends it empty.
            auto line = value.empty() ? name + ";" : name + ": " + value;
            t.header_list = curl_slist_append(t.header_list, line.c_str());
        }
        // The page's fetch never waits for "100 Continue".
        if (!has_expect)
            t.header_list = curl_slist_append(t.header_list, "Expect:");
        // A body goes out as the page labelled it; libcurl would call it a form otherwise.
        if (!has_content_type)
            t.header_list = curl_slist_append(t.header_list, "Content-Type:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);
        // As a browser does: ask for compressed answers and hand the page the decoded body.
        if (!has_accept_encoding)
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

        auto const& method = t.request.method;
        if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (t.request.body) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body->size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body->data());
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        m_loop.add(e, [this, transfer](int code) { ended(transfer, code); });
    }

    static size_t on_header_line(char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*>(user);
        size_t const bytes = size * count;
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);

        if (line.starts_with("HTTP/")) {
            t.head_headers.clear();
            auto first_space = line.find(' ');
            auto code = first_space == std::string_view::npos ? std::string_view {} : line.substr(first_space + 1);
            t.status = std::strtol(std::string(code.substr(0, 3)).c_str(), nullptr, 10);
            t.status_text = code.size() > 4 ? trim(code.substr(4)) : std::string();
            return bytes;
        }
        if (!line.empty()) {
            auto colon = line.find(':');
            if (colon != std::string_view::npos)
                t.head_headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
            return bytes;
        }

        // The end of one response head.
        if (t.status >= 100 && t.status < 200)
            return bytes; // an interim answer; the real one follows
        if (is_redirect(t.status)) {
            auto location = std::find_if(t.head_headers.begin(), t.head_headers.end(), [](auto const& h) { return lower(h.first) == "location"; });
            if (location != t.head_headers.end()) {
                t.redirect_to = resolve_location(t.request.url.normalized, location->second);
                if (!t.redirect_to)
                    t.redirect_to = std::string(); // unusable target: reported when the transfer ends
                return bytes;
            }
        }
        HttpResponseHead head { t.status, t.status_text, t.request.url.normalized, t.head_headers };
        std::function<void(quorel::Result<HttpResponseHead>)> callback;
        {
            std::lock_guard lock(t.mutex);
            t.head_delivered = true;
            callback = std::exchange(t.on_head, nullptr);
        }
        if (callback)
            callback(std::move(head));
        return bytes;
    }

    static size_t on_body_bytes(char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*>(user);
        size_t const bytes = size * count;
        if (t.redirect_to)
            return 0; // a redirect's own body is not wanted: end this hop now
        std::lock_guard lock(t.mutex);
        if (t.cancelled)
            return 0;
        if (t.on_body) {
            if (t.arrived.size() + bytes > MAX_PIECE_BYTES)
                pass_on_arrived(t);
            t.arrived.append(data, bytes);
            if (t.arrived.size() >= MAX_PIECE_BYTES) {
                pass_on_arrived(t);
            } else if (!t.pass_on_posted) {
                // Runs once libcurl is through with this turn (operations posted meanwhile run at
                // the start of the next one).
                t.pass_on_posted = true;
                CurlLoop::instance().post([weak = t.weak_from_this()] {
                    auto transfer = weak.lock();
                    if (!transfer)
                        return;
                    std::lock_guard lock(transfer->mutex);
                    transfer->pass_on_posted = false;
                    pass_on_arrived(*transfer);
                });
            }
            return bytes;
        }
        if (t.buffered_bytes + bytes > MAX_BUFFERED_BYTES && !t.buffered.empty()) {
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE; // libcurl hands the same bytes again once resumed
        }
        t.buffered.emplace_back(data, bytes);
        t.buffered_bytes += bytes;
        return bytes;
    }

    // Under the transfer's mutex.
    static void pass_on_arrived(Transfer& t)
    {
        if (t.arrived.empty() || !t.on_body || t.cancelled)
            return;
        t.on_body(BodyChunk { std::exchange(t.arrived, {}) });
    }

    static std::optional<std::string> resolve_location(std::string const& base, std::string const& location)
    {
        CURLU* url = curl_url();
        if (!url)
            return std::nullopt;
        std::optional<std::string> out;
        char* text = nullptr;
        if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK && curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK
            && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
            out = text;
            curl_free(text);
        }
        curl_url_cleanup(url);
        return out;
    }

    void completed(std::shared_ptr<Transfer> const& transfer, CURLcode code)
    {
        auto& t = *transfer;
        {
            std::lock_guard lock(t.mutex);
            if (t.cancelled)
                return;
        }
        if (t.redirect_to)
            return follow(transfer);
        if (code != CURLE_OK) {
            std::string message = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
            return fail(transfer, message);
        }
        finish(transfer, BodyEnd {});
    }

    void follow(std::shared_ptr<Transfer> const& transfer)
    {
        auto& t = *transfer;
        auto target = *t.redirect_to;
        if (++t.redirects > MAX_REDIRECTS)
            return fail(transfer, "too many redirects");
        auto parsed = acl::parse_http_url(target);
        if (target.empty() || !parsed)
            return fail(transfer, fmt::format("invalid redirect location: {}", target));
        if (!t.request.scope.allows(parsed.value()))
            return fail(transfer, fmt::format("url not allowed on the configured scope: {}", target));

        // As a browser's fetch does: 303 (and 301/302 after a POST) continue as GET without
        // the body; credentials never follow a request to another origin.
        bool const to_get = (t.status == 303 && t.request.method != "GET" && t.request.method != "HEAD")
            || ((t.status == 301 || t.status == 302) && t.request.method == "POST");
        bool const other_origin = parsed->scheme != t.request.url.scheme || parsed->host != t.request.url.host || parsed->port != t.request.url.port;
        auto& headers = t.request.headers;
        headers.erase(std::remove_if(headers.begin(), headers.end(),
                          [&](auto const& h) {
                              auto n = lower(h.first);
                              if (other_origin && (n == "authorization" || n == "cookie"))
                                  return true;
                              return to_get && (n == "content-type" || n == "content-length" || n == "content-encoding" || n == "content-language" || n == "content-location");
                          }),
            headers.end());
        if (to_get) {
            t.request.method = "GET";
            t.request.body.reset();
        }
        t.request.url = parsed.release_value();
        start(transfer);
    }

    void fail(std::shared_ptr<Transfer> const& transfer, std::string message)
    {
        std::function<void(quorel::Result<HttpResponseHead>)> head_callback;
        {
            std::lock_guard lock(transfer->mutex);
            head_callback = std::exchange(transfer->on_head, nullptr);
        }
        if (head_callback) {
            std::function<void(BodyEvent)> body_callback;
            {
                std::lock_guard lock(transfer->mutex);
                transfer->finished = true;
                body_callback = std::exchange(transfer->on_body, nullptr);
            }
            head_callback(quorel::make_error(message));
            if (body_callback)
                body_callback(BodyError { message });
            forget(transfer->rid);
            return;
        }
        finish(transfer, BodyError { std::move(message) });
    }

    void finish(std::shared_ptr<Transfer> const& transfer, BodyEvent event)
    {
        bool done = false;
        std::function<void(quorel::Result<HttpResponseHead>)> head_callback;
        {
            std::lock_guard lock(transfer->mutex);
            transfer->finished = true;
            // A head that never ended (a transfer without a final blank line) is reported now.
            if (!transfer->head_delivered && transfer->on_head) {
                head_callback = std::exchange(transfer->on_head, nullptr);
                transfer->head_delivered = true;
            }
        }
        if (head_callback)
            head_callback(HttpResponseHead { transfer->status, transfer->status_text, transfer->request.url.normalized, transfer->head_headers });
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->on_body) {
                pass_on_arrived(*transfer);
                std::exchange(transfer->on_body, nullptr)(std::move(event));
                done = true;
            } else {
                transfer->final_event = std::move(event);
            }
        }
        if (done)
            forget(transfer->rid);
    }

    std::mutex m_mutex;
    std::map<std::uint64_t, std::shared_ptr<Transfer>> m_transfers;
    std::deque<std::function<void()>> m_ops;
    std::uint64_t m_next_rid { 1 };

    CurlLoop& m_loop { CurlLoop::instance() };
};

} // namespace

HttpClient& HttpClient::instance()
{
    // Never destroyed: it lives as long as the process.
    static auto* client = new CurlClient;
    return *client;
}

} // namespace shell::facilities
