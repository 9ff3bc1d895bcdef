#pragma once

// A one-thread HTTP/1.1 server on 127.0.0.1 that records each request exactly as it arrived (head
// and body bytes) and answers with what the test's handler returns, then closes the connection.
// A chunked request is recorded and refused at once, so a test fails instead of waiting.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorel::testing {

struct RawRequest {
    std::string head; // request line and headers, up to and including the blank line
    std::string body; // empty when the server only counts body bytes
    std::uint64_t body_bytes { 0 };
    bool chunked { false };

    // The value of the first header `name` (any case), or "" when absent.
    std::string header(std::string_view name) const
    {
        auto lower = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return s;
        };
        auto const wanted = lower(std::string(name)) + ":";
        std::size_t pos = head.find("\r\n");
        while (pos != std::string::npos && pos + 2 < head.size()) {
            auto end = head.find("\r\n", pos + 2);
            auto line = head.substr(pos + 2, end - pos - 2);
            if (lower(line.substr(0, wanted.size())) == wanted) {
                auto value = line.substr(wanted.size());
                value.erase(0, value.find_first_not_of(' '));
                return value;
            }
            pos = end;
        }
        return {};
    }
    bool has_header(std::string_view name) const
    {
        auto lower_head = head;
        std::transform(lower_head.begin(), lower_head.end(), lower_head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string needle = "\r\n" + std::string(name) + ":";
        std::transform(needle.begin(), needle.end(), needle.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower_head.find(needle) != std::string::npos;
    }
    std::string request_line() const { return head.substr(0, head.find("\r\n")); }
};

struct Reply {
    int status { 200 };
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class LoopbackServer {
public:
    enum class Bodies { Keep, CountOnly };
    using Handler = std::function<Reply(RawRequest const&)>;

    explicit LoopbackServer(Handler handler = {}, Bodies bodies = Bodies::Keep)
        : m_handler(std::move(handler))
        , m_keep_bodies(bodies == Bodies::Keep)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("loopback server: cannot listen");
        m_port = ntohs(addr.sin_port);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop);
    }

    int port() const { return m_port; }
    std::string url(std::string const& path = "/upload") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<RawRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // False when the stop event fired first.
    bool wait_readable(int fd)
    {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
        while (::poll(fds, 2, -1) < 0) { }
        return !(fds[1].revents & POLLIN);
    }

    void serve()
    {
        while (wait_readable(m_listen)) {
            int conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            handle(conn);
            ::close(conn);
        }
    }

    void handle(int conn)
    {
        RawRequest request;
        std::string data;
        std::vector<char> buffer(1 << 20);
        std::size_t head_end;
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
            if (!wait_readable(conn))
                return;
            auto n = ::recv(conn, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            data.append(buffer.data(), static_cast<std::size_t>(n));
        }
        request.head = data.substr(0, head_end + 4);
        std::string rest = data.substr(head_end + 4);
        request.chunked = request.header("transfer-encoding").find("chunked") != std::string::npos;
        if (!request.chunked) {
            auto length_text = request.header("content-length");
            std::uint64_t length = length_text.empty() ? 0 : std::stoull(length_text);
            auto take = [&](char const* bytes, std::size_t n) {
                request.body_bytes += n;
                if (m_keep_bodies)
                    request.body.append(bytes, n);
            };
            take(rest.data(), std::min<std::uint64_t>(rest.size(), length));
            while (request.body_bytes < length) {
                if (!wait_readable(conn))
                    return;
                auto want = std::min<std::uint64_t>(buffer.size(), length - request.body_bytes);
                auto n = ::recv(conn, buffer.data(), want, 0);
                if (n <= 0)
                    break;
                take(buffer.data(), static_cast<std::size_t>(n));
            }
        }
        Reply reply = request.chunked ? Reply { 400, "chunked request refused", {} }
                                      : (m_handler ? m_handler(request) : Reply {});
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(std::move(request));
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Length: "
            + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
        for (auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n" + reply.body;
        for (std::size_t sent = 0; sent < out.size();) {
            auto n = ::send(conn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    }

    Handler m_handler;
    bool m_keep_bodies;
    int m_listen { -1 };
    int m_stop { -1 };
    int m_port { 0 };
    mutable std::mutex m_mutex;
    std::vector<RawRequest> m_requests;
    std::thread m_thread;
};

} // namespace quorel::testing
