// The crash-reporter child: serves one parent over a local socket and reports its crash.

#include <sys/base/log.h>
#include <sys/crash/crash_protocol.h>
#include <sys/crash/crash_reporter.h>
#include <sys/crash/minidump.h>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sys::crash {

namespace {

constexpr quorel::log::Logger LOG { "sys::crash::crash_server" };
constexpr int SILENCE_LIMIT_MS = 5000;
constexpr auto SEND_LIMIT = std::chrono::seconds(5);

// Owns a file descriptor.
struct Fd {
    int fd { -1 };
    explicit Fd(int f = -1)
        : fd(f)
    {
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

enum class Wait { Ready, Silent, Failed };

Wait wait_readable(int fd, int timeout_ms)
{
    pollfd p { fd, POLLIN, 0 };
    for (;;) {
        int n = ::poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        return n == 0 ? Wait::Silent : Wait::Ready;
    }
}

bool peer_is_parent(int fd)
{
    ucred cred {};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.pid == ::getppid() && cred.uid == ::getuid();
}

std::string read_text_file(std::string const& path)
{
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string signal_name(int signal)
{
    if (char const* name = ::sigabbrev_np(signal))
        return fmt::format("SIG{}", name);
    return fmt::format("signal {}", signal);
}

// Writes the dump, sends it with its event and removes it once sent.
void report(ErrorReporter& client, CrashInfo const& crash, std::string const& reason, std::string const& session_id)
{
    auto folder = crash_folder();
    if (!folder) {
        LOG.error("Cannot write the crash report: {}", folder.error().message);
        return;
    }
    auto event_id = new_event_id();
    auto path = folder.value() / (event_id + ".dmp");
    if (auto written = write_minidump(path, crash); !written) {
        LOG.error("Cannot write the crash report: {}", written.error().message);
        return;
    }

    bool const fault = crash.signal == SIGSEGV || crash.signal == SIGBUS || crash.signal == SIGILL || crash.signal == SIGFPE;
    std::string value = fault ? fmt::format("{} at 0x{:x}", ::strsignal(crash.signal), crash.fault_address) : std::string(::strsignal(crash.signal));
    if (!reason.empty())
        value = fmt::format("{} ({})", value, reason);
    nlohmann::json event {
        { "event_id", event_id },
        { "level", "fatal" },
        { "exception",
            { { "values",
                { { { "type", signal_name(crash.signal) }, { "value", value }, { "mechanism", { { "type", "minidump" }, { "handled", false }, { "synthetic", true } } } } } } } },
    };
    auto prepared = client.prepare_event(std::move(event));
    auto envelope = client.make_envelope(event_id);
    envelope.add_json("event", prepared);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        bytes = buffer.str();
    }
    envelope.add_attachment(path.filename().string(), "event.minidump", std::move(bytes));
    if (auto session = client.crashed_session(session_id))
        envelope.add_json("session", *session);

    if (auto sent = client.send_now(envelope, SEND_LIMIT); sent) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    } else {
        LOG.error("Failed to send the crash report: {}", sent.error().message);
    }
}


enum class Accepted { Parent, Never, Unusable };

// The parent connects to a socket we serve under this name.
Accepted accept_parent(std::string const& socket_name, Fd& connection)
{
    if (socket_name.empty() || socket_name.size() >= sizeof(sockaddr_un::sun_path)) {
        LOG.error("Crash reporter: unusable socket name");
        return Accepted::Unusable;
    }
    Fd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_name.c_str(), sizeof address.sun_path - 1);
    // Only this user may connect; this process has no other thread that creates files now.
    mode_t previous = ::umask(077);
    int bound = listener.fd < 0 ? -1 : ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(previous);
    if (bound != 0 || ::listen(listener.fd, 1) != 0) {
        LOG.error("Crash reporter cannot serve {}: {}", quorel::log::debug_string(socket_name), std::strerror(errno));
        return Accepted::Unusable;
    }
    struct Unlink {
        std::string path;
        ~Unlink() { ::unlink(path.c_str()); }
    } unlink_socket { socket_name };

    for (;;) {
        if (wait_readable(listener.fd, SILENCE_LIMIT_MS) != Wait::Ready)
            return Accepted::Never; // the parent never came
        int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (peer_is_parent(fd)) {
            connection.fd = fd;
            return Accepted::Parent;
        }
        ::close(fd); // only the process that started us may use this socket
    }
}

// Reads the parent's messages until it disconnects, goes silent or crashes (then reports).
int serve_parent(ErrorReporter& client, Fd& connection)
{
    protocol::Hello hello;
    std::vector<std::uint8_t> buffer(sizeof(protocol::StackChunk) + protocol::STACK_CHUNK_BYTES);
    CrashInfo crash;
    std::string reason;
    bool crashing = false;
    crash.pid = ::getppid();

    for (;;) {
        if (wait_readable(connection.fd, SILENCE_LIMIT_MS) != Wait::Ready)
            return 0; // silent for 5 s: the parent is gone or stuck
        ssize_t n = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return 0; // the parent disconnected (it ended)
        if (static_cast<size_t>(n) < sizeof(protocol::Header))
            continue;
        protocol::Header header;
        std::memcpy(&header, buffer.data(), sizeof header);
        if (header.magic != protocol::MAGIC)
            continue;

        switch (header.type) {
        case protocol::Type::Hello:
            if (static_cast<size_t>(n) >= sizeof hello) {
                std::memcpy(&hello, buffer.data(), sizeof hello);
                hello.session_id[sizeof hello.session_id - 1] = 0;
            }
            break;
        case protocol::Type::Heartbeat:
            break;
        case protocol::Type::CrashHeader: {
            if (static_cast<size_t>(n) < sizeof(protocol::CrashHeader))
                break;
            protocol::CrashHeader h;
            std::memcpy(&h, buffer.data(), sizeof h);
            crashing = true;
            crash.tid = h.tid;
            crash.signal = h.signal;
            crash.code = h.code;
            crash.fault_address = h.fault_address;
            std::memcpy(crash.gregs, h.gregs, sizeof crash.gregs);
            crash.has_fpu = h.has_fpu != 0;
            std::memcpy(crash.fpu, h.fpu, sizeof crash.fpu);
            h.reason[sizeof h.reason - 1] = 0;
            reason = h.reason;
            break;
        }
        case protocol::Type::StackChunk: {
            if (!crashing || static_cast<size_t>(n) < sizeof(protocol::StackChunk))
                break;
            protocol::StackChunk chunk;
            std::memcpy(&chunk, buffer.data(), sizeof chunk);
            size_t length = std::min<size_t>(chunk.length, static_cast<size_t>(n) - sizeof chunk);
            if (crash.stack.empty())
                crash.stack_address = chunk.address;
            else if (chunk.address != crash.stack_address + crash.stack.size())
                break; // keep the stack contiguous
            auto const* bytes = buffer.data() + sizeof chunk;
            crash.stack.insert(crash.stack.end(), bytes, bytes + length);
            break;
        }
        case protocol::Type::CrashEnd: {
            if (!crashing)
                break;
            crash.maps = read_text_file(fmt::format("/proc/{}/maps", crash.pid));
            char ack = 'A';
            (void)::send(connection.fd, &ack, 1, MSG_NOSIGNAL);
            report(client, crash, reason, hello.session_id);
            return 0;
        }
        }
    }
}

int serve(std::string const& socket_name, ReporterOptions options)
{
    // A terminal's interrupt reaches the whole process group; the parent decides when we end.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    options.track_session = false; // the parent's run owns the session
    auto client = ErrorReporter::create(options);
    if (!client) {
        LOG.error("Crash reporter cannot report: {}", client.error().message);
        return 1;
    }

    Fd connection;
    if (socket_name.starts_with("fd:")) {
        // The parent's socket pair: our end is inherited under this number.
        int fd = -1;
        auto digits = std::string_view(socket_name).substr(3);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), fd).ec != std::errc {} || fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
            LOG.error("Crash reporter: no inherited socket");
            return 1;
        }
        // The pair was made by the process that started us; if that is no longer our parent,
        // it ended before we came up: nothing to serve.
        if (!peer_is_parent(fd))
            return 0;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        connection.fd = fd;
    } else if (auto accepted = accept_parent(socket_name, connection); accepted != Accepted::Parent) {
        return accepted == Accepted::Never ? 0 : 1;
    }
    return serve_parent(*client.value(), connection);
}

} // namespace

void serve_if_crash_reporter(int argc, char** argv, ReporterOptions const& options)
{
    auto socket_name = crash_reporter_socket(argc, argv);
    if (!socket_name)
        return;
    int code = serve(*socket_name, options);
    quorel::log::flush();
    // No static destructors: the sending thread may still be winding down.
    ::_exit(code);
}

} // namespace sys::crash
