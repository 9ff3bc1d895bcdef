#pragma once

// The transfers of the front end's HTTP facility. The process's transfer thread (CurlLoop) drives
// every transfer, so a long streamed answer never holds up the others. A transfer is
// prepared (nothing sent), then sent; its response head is reported as soon as it has arrived,
// then its body as the chunks arrive. Redirects are followed by this code, not by libcurl: each
// new address is checked against the transfer's scope before anything is sent to it.
//
// Thread-safe. Callbacks run on the transfer thread (or on the caller's thread for a cancel); they
// must not block.

#include <shell/acl/url_scope.h>
#include <sys/base/result.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace shell::facilities {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    acl::ParsedUrl url;
    HeaderList headers;
    std::optional<std::vector<std::uint8_t>> body;
    std::optional<std::uint64_t> connect_timeout_ms;
    // Every redirect target must be allowed here.
    acl::UrlScope scope;
};

struct HttpResponseHead {
    long status { 0 };
    std::string status_text;
    std::string url;
    HeaderList headers;
};

struct BodyChunk {
    std::string bytes;
};
struct BodyEnd { };
struct BodyError {
    std::string message;
};
using BodyEvent = std::variant<BodyChunk, BodyEnd, BodyError>;

inline constexpr char const* REQUEST_CANCELLED = "request cancelled";
inline constexpr int MAX_REDIRECTS = 10;

class HttpClient {
public:
    // The process's client, created on first use and kept until the process ends.
    static HttpClient& instance();

    virtual ~HttpClient() = default;

    virtual std::uint64_t prepare(HttpRequest) = 0;
    // Starts the transfer; `on_head` is called once, with the head or the error. False for an
    // unknown or already sent rid.
    virtual bool send(std::uint64_t rid, std::function<void(quorel::Result<HttpResponseHead>)> on_head) = 0;
    // Delivers the body: chunks (those already received first), then exactly one BodyEnd or
    // BodyError, after which the rid is forgotten. False for an unknown rid.
    virtual bool read_body(std::uint64_t rid, std::function<void(BodyEvent)> on_event) = 0;
    // Aborts at any stage; an unknown or finished rid is ignored.
    virtual void cancel(std::uint64_t rid) = 0;
};

} // namespace shell::facilities
