#include <shell/single_instance.h>
#include <sys/base/json_depth.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::single_instance" };
constexpr std::uint32_t MAX_FRAME_BYTES = 1 << 20;

struct Fd {
    int fd { -1 };
    explicit Fd(int f = -1)
        : fd(f)
    {
    }
    Fd(Fd&& o) noexcept
        : fd(std::exchange(o.fd, -1))
    {
    }
    Fd& operator=(Fd&& o) noexcept
    {
        reset(std::exchange(o.fd, -1));
        return *this;
    }
    ~Fd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
    explicit operator bool() const { return fd >= 0; }
};

struct Listeners {
    std::mutex mutex;
    std::vector<std::function<void(std::vector<std::string> const&)>> callbacks;
    std::filesystem::path socket_path;
    int listen_fd { -1 };
};

Listeners& listeners()
{
    // Never destroyed: the listener thread lives until the process ends with _exit.
    static auto* l = new Listeners;
    return *l;
}

std::string errno_text() { return std::strerror(errno); }

quorel::Result<sockaddr_un> address_of(std::filesystem::path const& path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    auto const& native = path.native();
    if (native.size() >= sizeof(addr.sun_path))
        return quorel::make_error("the single-instance socket path is too long: " + native);
    std::memcpy(addr.sun_path, native.c_str(), native.size() + 1);
    return addr;
}

bool peer_is_same_user(int fd)
{
    ucred cred {};
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool write_all(int fd, void const* data, std::size_t size)
{
    auto const* p = static_cast<char const*>(data);
    while (size > 0) {
        auto n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        auto n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void set_timeouts(int fd, int seconds)
{
    timeval tv { seconds, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

std::string current_dir()
{
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

enum class Handover { Delivered, NoRunningInstance };

// A later launch: hand the arguments to the running process. NoRunningInstance when nobody
// listens (no socket, or a stale one, which is removed).
quorel::Result<Handover> hand_over(std::filesystem::path const& path, std::vector<std::string> const& args)
{
    QUOREL_TRY(auto addr, address_of(path));
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return quorel::make_error("cannot create the single-instance socket: " + errno_text());
    if (::connect(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno == ECONNREFUSED) {
            // Left behind by a process that ended without removing it.
            ::unlink(path.c_str());
            return Handover::NoRunningInstance;
        }
        if (errno == ENOENT)
            return Handover::NoRunningInstance;
        return quorel::make_error("cannot reach the running instance: " + errno_text());
    }
    if (!peer_is_same_user(fd.fd))
        return quorel::make_error("the single-instance socket belongs to another user");
    set_timeouts(fd.fd, 5);
    auto text = nlohmann::json { { "args", args }, { "cwd", current_dir() } }.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::uint32_t length = htonl(static_cast<std::uint32_t>(text.size()));
    char ack = 0;
    if (text.size() > MAX_FRAME_BYTES || !write_all(fd.fd, &length, sizeof(length)) || !write_all(fd.fd, text.data(), text.size())
        || !read_all(fd.fd, &ack, 1))
        return quorel::make_error("the running instance did not take the launch arguments");
    return Handover::Delivered;
}

struct Frame {
    std::vector<std::string> args;
    std::string cwd;
};

std::optional<Frame> read_frame(int fd)
{
    std::uint32_t length = 0;
    if (!read_all(fd, &length, sizeof(length)))
        return std::nullopt;
    length = ntohl(length);
    if (length > MAX_FRAME_BYTES)
        return std::nullopt;
    std::string text(length, '\0');
    if (!read_all(fd, text.data(), text.size()))
        return std::nullopt;
    auto json = quorel::json::parse_or_discarded<nlohmann::json>(text);
    if (!json.is_object() || !json.contains("args") || !json["args"].is_array())
        return std::nullopt;
    Frame frame;
    for (auto const& arg : json["args"]) {
        if (!arg.is_string())
            return std::nullopt;
        frame.args.push_back(arg.get<std::string>());
    }
    if (auto cwd = json.find("cwd"); cwd != json.end() && cwd->is_string())
        frame.cwd = cwd->get<std::string>();
    return frame;
}

void serve(int listen_fd, AppHandle* app, SecondInstanceHandler handler)
{
    for (;;) {
        Fd client(::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EBADF || errno == EINVAL)
                return; // released
            LOG.warn("accepting a later launch failed: {}", errno_text());
            continue;
        }
        if (!peer_is_same_user(client.fd)) {
            LOG.warn("refused a connection from another user on the single-instance socket");
            continue;
        }
        set_timeouts(client.fd, 5);
        auto frame = read_frame(client.fd);
        if (!frame) {
            LOG.warn("ignored a malformed launch handover");
            continue;
        }
        char ack = 1;
        write_all(client.fd, &ack, 1);
        client.reset();
        if (handler)
            handler(*app, frame->args, frame->cwd);
        std::vector<std::function<void(std::vector<std::string> const&)>> callbacks;
        {
            auto& l = listeners();
            std::lock_guard lock(l.mutex);
            callbacks = l.callbacks;
        }
        for (auto const& callback : callbacks)
            callback(frame->args);
    }
}

class SingleInstance final : public Plugin {
public:
    explicit SingleInstance(SecondInstanceHandler handler)
        : m_handler(std::move(handler))
    {
    }

    std::string_view name() const override { return "single-instance"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        QUOREL_TRY(auto path, single_instance_socket_path(app.context().identity.identifier));
        // Two tries: a launch that races us to bind makes us a later launch after all.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QUOREL_TRY(auto handover, hand_over(path, app.launch_args()));
            if (handover == Handover::Delivered)
                app.exit(0);
            QUOREL_TRY(auto addr, address_of(path));
            Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!fd)
                return quorel::make_error("cannot create the single-instance socket: " + errno_text());
            auto old_mask = ::umask(0077);
            int bound = ::bind(fd.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            int bind_errno = errno;
            ::umask(old_mask);
            if (bound != 0) {
                if (bind_errno == EADDRINUSE)
                    continue;
                return quorel::make_error("cannot bind the single-instance socket: " + std::string(std::strerror(bind_errno)));
            }
            if (::listen(fd.fd, 8) != 0)
                return quorel::make_error("cannot listen on the single-instance socket: " + errno_text());
            {
                auto& l = listeners();
                std::lock_guard lock(l.mutex);
                l.socket_path = path;
                l.listen_fd = fd.fd;
            }
            std::thread(serve, std::exchange(fd.fd, -1), &app, m_handler).detach();
            return {};
        }
        return quorel::make_error("another instance is starting at the same time");
    }

    void handle(Invocation call) override { call.responder.reject("command " + call.command + " not supported"); }

private:
    SecondInstanceHandler m_handler;
};

} // namespace

std::unique_ptr<Plugin> single_instance(SecondInstanceHandler handler)
{
    return std::make_unique<SingleInstance>(std::move(handler));
}

void add_second_launch_listener(std::function<void(std::vector<std::string> const& args)> callback)
{
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    l.callbacks.push_back(std::move(callback));
}

void release_single_instance()
{
    auto& l = listeners();
    std::lock_guard lock(l.mutex);
    if (l.listen_fd < 0)
        return;
    ::unlink(l.socket_path.c_str());
    // Wakes the listener's accept with EINVAL; the descriptor itself stays open until exit so
    // that its number cannot be reused under the listener thread.
    ::shutdown(l.listen_fd, SHUT_RDWR);
    l.listen_fd = -1;
}

quorel::Result<std::filesystem::path> single_instance_socket_path(std::string const& identifier)
{
    auto file = identifier + ".sock";
    if (char const* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::filesystem::path(runtime) / file;
    // No runtime folder: a folder of our own in /tmp, which must be ours, private and no symlink.
    std::filesystem::path dir = "/tmp/" + identifier + "-" + std::to_string(getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return quorel::make_error("cannot create " + dir.string() + ": " + errno_text());
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
        return quorel::make_error("unsafe folder for the single-instance socket: " + dir.string());
    return dir / file;
}

} // namespace shell
