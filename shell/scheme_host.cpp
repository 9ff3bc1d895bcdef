#include <shell/scheme_host.h>

#include <shell/asset_server.h>
#include <shell/bridge_protocol.h>
#include <shell/main_thread.h>
#include <shell/reply_store.h>
#include <sys/base/log.h>

#include <gio/gunixinputstream.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cctype>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::schemes" };

void fail(WebKitURISchemeRequest* request, std::string const& message)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// A stream over `bytes` without copying them.
template <typename Bytes> GInputStream* stream_of(Bytes bytes)
{
    auto* heap = new Bytes(std::move(bytes));
    GBytes* data = g_bytes_new_with_free_func(heap->data(), heap->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, heap);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
    return stream;
}

// A large command answer kept for the asking webview (see reply_store.h), fetched once.
void answer_reply(WebKitURISchemeRequest* request, std::string_view token)
{
    auto text = reply_store().take(webkit_uri_scheme_request_get_web_view(request), token);
    if (!text) {
        fail(request, "no such answer");
        return;
    }
    auto size = static_cast<gint64>(text->size());
    GInputStream* stream = stream_of(std::move(*text));
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The URI's host and its path as it was sent (percent-encoded), without query or fragment.
struct UriParts {
    std::string host;
    std::string path;
};

UriParts parts_of(char const* uri)
{
    UriParts parts;
    GUri* parsed = g_uri_parse(uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY), nullptr);
    if (!parsed)
        return parts;
    if (char const* host = g_uri_get_host(parsed))
        parts.host = host;
    parts.path = g_uri_get_path(parsed);
    if (parts.path.empty())
        parts.path = "/";
    g_uri_unref(parsed);
    return parts;
}

struct AppScheme {
    AssetTable const* assets;
    std::string const* content_security_policy;
};

void on_app_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& scheme = *static_cast<AppScheme const*>(data);
    auto const* assets = scheme.assets;
    auto parts = parts_of(webkit_uri_scheme_request_get_uri(request));
    if (parts.host != "localhost") {
        fail(request, "unknown host: " + parts.host);
        return;
    }
    if (parts.path.starts_with(REPLY_PATH)) {
        answer_reply(request, std::string_view(parts.path).substr(REPLY_PATH.size()));
        return;
    }
    auto asset = resolve_asset(*assets, parts.path);
    if (!asset) {
        LOG.error("{}", asset.error().message);
        fail(request, asset.error().message);
        return;
    }
    auto bytes = decompress_asset(*asset.value());
    if (!bytes) {
        LOG.error("{}", bytes.error().message);
        fail(request, bytes.error().message);
        return;
    }
    auto size = static_cast<gint64>(bytes->size());
    GInputStream* stream = stream_of(bytes.release_value());
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    std::string const mime(mime_type_for(asset.value()->key));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    if (mime.starts_with("text/html") && !scheme.content_security_policy->empty()) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", mime.c_str());
        soup_message_headers_append(headers, "Content-Security-Policy", scheme.content_security_policy->c_str());
        // Takes the headers.
        webkit_uri_scheme_response_set_http_headers(response, headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// One request of a program scheme until it is answered. The handler's SchemeResponder may be
// copied and called from any thread; the first answer wins, and a request whose every copy
// was dropped unanswered fails instead of hanging the page.
class PendingRequest {
public:
    explicit PendingRequest(WebKitURISchemeRequest* request)
        : m_request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)))
    {
    }

    ~PendingRequest()
    {
        auto* request = m_request;
        bool answered = m_answered.load();
        post_to_main([request, answered] {
            if (!answered)
                fail(request, "the request was dropped without an answer");
            g_object_unref(request);
        });
    }

    void respond(SchemeResponse response)
    {
        if (m_answered.exchange(true))
            return;
        WebKitURISchemeRequest* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(m_request));
        post_to_main([request, response = std::move(response)]() mutable {
            finish(request, std::move(response));
        });
    }

private:
    static SoupMessageHeaders* headers_of(SchemeResponse const& response, std::string& content_type)
    {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (auto const& [name, value] : response.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
            if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0)
                content_type = value;
        }
        return headers;
    }

    static void answer(WebKitURISchemeRequest* request, SchemeResponse const& response, GInputStream* stream, gint64 length)
    {
        std::string content_type;
        SoupMessageHeaders* headers = headers_of(response, content_type);
        WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
        webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
        if (!content_type.empty())
            webkit_uri_scheme_response_set_content_type(answer, content_type.c_str());
        // Takes the headers; it replaces the content type set above, which is also among them.
        webkit_uri_scheme_response_set_http_headers(answer, headers);
        webkit_uri_scheme_request_finish_with_response(request, answer);
        g_object_unref(answer);
    }

    struct FileOpen {
        WebKitURISchemeRequest* request;
        SchemeResponse response;
        std::uint64_t length;
    };

    // Main thread. A file body is opened by GIO's worker threads and read by WebKit through the
    // stream's asynchronous reads, so the main loop never waits on the disk.
    static void finish(WebKitURISchemeRequest* request, SchemeResponse response)
    {
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&response.body)) {
            auto length = static_cast<gint64>(bytes->size());
            GInputStream* stream = stream_of(std::move(*bytes));
            answer(request, response, stream, length);
            g_object_unref(stream);
            g_object_unref(request);
            return;
        }
        auto file_body = std::get<FileBody>(response.body);
        if (file_body.fd && file_body.fd->get() >= 0) {
            // The descriptor the handler checked; reads of a regular file run on GIO's threads.
            GInputStream* stream = g_unix_input_stream_new(file_body.fd->release(), TRUE);
            answer(request, response, stream, static_cast<gint64>(file_body.length));
            g_object_unref(stream);
            g_object_unref(request);
            return;
        }
        GFile* file = g_file_new_for_path(file_body.path.c_str());
        auto* open = new FileOpen { request, std::move(response), file_body.length };
        g_file_read_async(file, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<FileOpen> open(static_cast<FileOpen*>(data));
                GError* error = nullptr;
                GFileInputStream* stream = g_file_read_finish(G_FILE(source), result, &error);
                if (!stream) {
                    LOG.error("cannot open a file to serve: {}", error ? error->message : "unknown error");
                    fail(open->request, error ? error->message : "cannot open the file");
                    g_clear_error(&error);
                } else {
                    answer(open->request, open->response, G_INPUT_STREAM(stream), static_cast<gint64>(open->length));
                    g_object_unref(stream);
                }
                g_object_unref(open->request);
            },
            open);
        g_object_unref(file);
    }

    WebKitURISchemeRequest* m_request;
    std::atomic<bool> m_answered { false };
};

struct CustomScheme {
    std::string scheme;
    SchemeHandler handler;
    std::function<std::string(WebKitWebView*)> label_of;
};

void on_custom_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto* scheme = static_cast<CustomScheme*>(data);
    SchemeRequest req;
    req.uri = webkit_uri_scheme_request_get_uri(request);
    req.path = parts_of(req.uri.c_str()).path;
    if (char const* method = webkit_uri_scheme_request_get_http_method(request))
        req.method = method;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        char const* name = nullptr;
        char const* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) {
            std::string key(name);
            for (auto& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            req.headers[key] = value;
        }
    }
    req.window_label = scheme->label_of(webkit_uri_scheme_request_get_web_view(request));
    auto pending = std::make_shared<PendingRequest>(request);
    SchemeResponder responder = [pending](SchemeResponse response) { pending->respond(std::move(response)); };
    try {
        scheme->handler(std::move(req), std::move(responder));
    } catch (std::exception const& e) {
        LOG.error("the {} scheme's handler failed: {}", scheme->scheme, e.what());
    }
}

} // namespace

void register_app_scheme(WebKitWebContext* context, AssetTable const* assets, std::string const& content_security_policy)
{
    auto* scheme = new AppScheme { assets, &content_security_policy };
    webkit_web_context_register_uri_scheme(context, std::string(APP_SCHEME).c_str(), on_app_request, scheme,
        [](gpointer data) { delete static_cast<AppScheme*>(data); });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(APP_SCHEME).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(APP_SCHEME).c_str());
}

void register_custom_scheme(WebKitWebContext* context, std::string const& scheme, SchemeHandler handler, std::function<std::string(WebKitWebView*)> label_of)
{
    auto* entry = new CustomScheme { scheme, std::move(handler), std::move(label_of) };
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_custom_request, entry,
        [](gpointer p) { delete static_cast<CustomScheme*>(p); });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace shell
