#include <shell/facilities/http.h>

#include <shell/facilities/base64.h>
#include <shell/facilities/call_args.h>
#include <shell/facilities/http_client.h>

#include <fmt/format.h>

namespace shell::facilities {

namespace {

// RFC 9110 token characters: what a method or a header name may hold.
bool is_token(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text) {
        bool ok = std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok)
            return false;
    }
    return true;
}

// A header value may not carry line breaks or NULs (they would start a header of their own).
bool is_header_value(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

nlohmann::json headers_json(HeaderList const& headers)
{
    auto out = nlohmann::json::array();
    for (auto const& [name, value] : headers)
        out.push_back({ name, value });
    return out;
}

class HttpFacility final : public Plugin {
public:
    explicit HttpFacility(std::shared_ptr<acl::AccessControl const> acl)
        : m_acl(std::move(acl))
    {
    }

    std::string_view name() const override { return "http"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        if (call.command == "fetch")
            answer(call.responder, fetch(call.window_label, args.value()));
        else if (call.command == "fetch_send")
            fetch_send(call, args.value());
        else if (call.command == "fetch_read_body")
            fetch_read_body(call, args.value());
        else if (call.command == "fetch_cancel")
            answer(call.responder, fetch_cancel(args.value()));
        else
            reject_unsupported(call);
    }

private:
    quorel::Result<nlohmann::json> fetch(std::string const& window_label, CallArgs const& args)
    {
        QUOREL_TRY(auto method, args.text("method"));
        QUOREL_TRY(auto url_text, args.text("url"));
        if (!is_token(method))
            return quorel::make_error(fmt::format("invalid method: {}", method));
        std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

        QUOREL_TRY(auto scope, acl::UrlScope::from(m_acl->scope(window_label, "http", "fetch")));
        auto url = acl::parse_http_url(url_text);
        if (!url)
            return quorel::make_error(fmt::format("invalid URL: {}", url_text));
        if (!scope.allows(url.value()))
            return quorel::make_error(fmt::format("url not allowed on the configured scope: {}", url_text));

        HttpRequest request;
        request.method = std::move(method);
        request.url = url.release_value();
        request.scope = std::move(scope);
        auto headers = args.value("headers");
        if (!headers.is_null()) {
            if (!headers.is_array())
                return quorel::make_error("invalid args `headers` for command `fetch`: expected a list of [name, value]");
            for (auto const& pair : headers) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                    return quorel::make_error("invalid args `headers` for command `fetch`: expected a list of [name, value]");
                auto name = pair[0].get<std::string>();
                auto value = pair[1].get<std::string>();
                if (!is_token(name) || !is_header_value(value))
                    return quorel::make_error(fmt::format("invalid header: {}", name));
                request.headers.emplace_back(std::move(name), std::move(value));
            }
        }
        QUOREL_TRY(auto body, args.optional_text("body"));
        if (body) {
            auto bytes = base64_decode(*body);
            if (!bytes)
                return quorel::make_error("invalid args `body` for command `fetch`: expected base64 data");
            request.body = bytes.release_value();
        }
        QUOREL_TRY(request.connect_timeout_ms, args.optional_unsigned("connectTimeout"));
        return nlohmann::json(HttpClient::instance().prepare(std::move(request)));
    }

    void fetch_send(Invocation& call, CallArgs const& args)
    {
        auto rid = args.unsigned_integer("rid");
        if (!rid) {
            call.responder.reject(rid.error());
            return;
        }
        auto responder = std::make_shared<Responder>(std::move(call.responder));
        bool started = HttpClient::instance().send(rid.value(), [responder](quorel::Result<HttpResponseHead> head) {
            if (!head) {
                responder->reject(head.error());
                return;
            }
            auto const& h = head.value();
            responder->resolve({ { "status", h.status }, { "statusText", h.status_text }, { "url", h.url }, { "headers", headers_json(h.headers) } });
        });
        if (!started)
            responder->reject(fmt::format("unknown or already sent request {}", rid.value()));
    }

    void fetch_read_body(Invocation& call, CallArgs const& args)
    {
        auto rid = args.unsigned_integer("rid");
        auto channel = args.channel("onChunk");
        if (!rid || !channel) {
            call.responder.reject(!rid ? rid.error() : channel.error());
            return;
        }
        auto responder = std::make_shared<Responder>(std::move(call.responder));
        bool reading = HttpClient::instance().read_body(rid.value(), [responder, channel = channel.release_value()](BodyEvent event) {
            if (auto* chunk = std::get_if<BodyChunk>(&event)) {
                channel.send({ { "data", base64_encode(chunk->bytes) } });
                return;
            }
            if (auto* error = std::get_if<BodyError>(&event))
                channel.send({ { "error", error->message } });
            else
                channel.send({ { "end", true } });
            responder->resolve(nullptr);
        });
        if (!reading)
            responder->reject(fmt::format("unknown request {}", rid.value()));
    }

    quorel::Result<nlohmann::json> fetch_cancel(CallArgs const& args)
    {
        QUOREL_TRY(auto rid, args.unsigned_integer("rid"));
        HttpClient::instance().cancel(rid);
        return nlohmann::json(nullptr);
    }

    std::shared_ptr<acl::AccessControl const> m_acl;
};

} // namespace

std::unique_ptr<Plugin> http_facility(std::shared_ptr<acl::AccessControl const> acl) { return std::make_unique<HttpFacility>(std::move(acl)); }

} // namespace shell::facilities
