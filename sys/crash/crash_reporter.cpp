#include <sys/base/log.h>
#include <sys/crash/crash_protocol.h>
#include <sys/crash/crash_reporter.h>
#include <sys/crash/crash_state.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace sys::crash {

namespace {

constexpr quorel::log::Logger LOG { "sys::crash::crash_reporter" };
constexpr auto HEARTBEAT_INTERVAL = std::chrono::milliseconds(2500);
// The descriptor number of the child's end of the socket, in the child.
constexpr int INHERITED_FD = 3;
constexpr int ACK_WAIT_MS = 5000;
constexpr int HANDLED_SIGNALS[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS };

// State the signal handler reads. Plain atomics and fixed buffers only: nothing in the handler
// may allocate, lock or call anything that is not async-signal-safe.
std::atomic<int> g_socket { -1 };
std::atomic<bool> g_handling { false };
char g_reason[512];

bool is_fault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE; }

void send_all_or_nothing(int fd, void const* data, size_t size) { (void)::send(fd, data, size, MSG_NOSIGNAL); }

void crash_handler(int signal, siginfo_t* info, void* context)
{
    int const fd = g_socket.load();
    if (!g_handling.exchange(true) && fd >= 0) {
        protocol::CrashHeader header;
        header.signal = signal;
        header.code = info ? info->si_code : 0;
        header.fault_address = info && is_fault(signal) ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
        header.tid = static_cast<std::int32_t>(::syscall(SYS_gettid));
        auto const* uc = static_cast<ucontext_t const*>(context);
        for (int i = 0; i < NGREG && i < 23; ++i)
            header.gregs[i] = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[i]);
        if (uc->uc_mcontext.fpregs) {
            std::memcpy(header.fpu, uc->uc_mcontext.fpregs, sizeof header.fpu);
            header.has_fpu = 1;
        }
        std::memcpy(header.reason, g_reason, sizeof header.reason);
        header.reason[sizeof header.reason - 1] = 0;
        send_all_or_nothing(fd, &header, sizeof header);

        // Stack memory from the stack pointer upwards, one page per message: the kernel copies
        // it and answers EFAULT at the first unmapped page instead of faulting here.
        std::uint64_t address = header.gregs[REG_RSP];
        std::uint32_t sent = 0;
        while (sent < protocol::MAX_STACK_BYTES) {
            std::uint32_t length = 4096 - static_cast<std::uint32_t>(address % 4096);
            protocol::StackChunk chunk;
            chunk.address = address;
            chunk.length = length;
            iovec parts[2] = { { &chunk, sizeof chunk }, { reinterpret_cast<void*>(address), length } };
            msghdr message {};
            message.msg_iov = parts;
            message.msg_iovlen = 2;
            if (::sendmsg(fd, &message, MSG_NOSIGNAL) < 0)
                break;
            address += length;
            sent += length;
        }
        protocol::Header end { protocol::MAGIC, protocol::Type::CrashEnd };
        send_all_or_nothing(fd, &end, sizeof end);

        // Stay alive (and our memory mapped) until the child has read our maps.
        pollfd wait { fd, POLLIN, 0 };
        if (::poll(&wait, 1, ACK_WAIT_MS) > 0) {
            char ack;
            (void)!::read(fd, &ack, 1);
        }
    }
    // Die of the same signal: with the default action restored, re-raising ends the process
    // when the handler returns (a fault also recurs at the faulting instruction).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install_alternate_stack()
{
    // Room for the handler even when the crash was a stack overflow of this thread.
    size_t const size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
}

void install_handlers()
{
    struct sigaction action {};
    action.sa_sigaction = &crash_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : HANDLED_SIGNALS)
        ::sigaction(signal, &action, nullptr);
}

void uninstall_handlers()
{
    for (int signal : HANDLED_SIGNALS)
        ::signal(signal, SIG_DFL);
}

quorel::Result<std::filesystem::path> own_executable()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return quorel::make_error(fmt::format("cannot find the program's own executable: {}", ec.message()));
    return path;
}

} // namespace

namespace detail {

bool crash_child_connected() { return g_socket.load() >= 0; }

void set_crash_reason(std::string_view reason)
{
    size_t n = std::min(reason.size(), sizeof g_reason - 1);
    std::memcpy(g_reason, reason.data(), n);
    g_reason[n] = 0;
}

} // namespace detail

std::optional<std::string> crash_reporter_socket(int argc, char** argv)
{
    std::string_view const flag = protocol::SERVER_ARGUMENT;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (!arg.starts_with(flag))
            continue;
        auto eq = arg.find('=');
        return std::string(eq == std::string_view::npos ? std::string_view {} : arg.substr(eq + 1));
    }
    return std::nullopt;
}

quorel::Result<std::filesystem::path> crash_folder()
{
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    auto dir = base / "Crashes";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return quorel::make_error(fmt::format("failed to create {}: {}", dir.string(), std::strerror(errno)));
    // The temporary folder is shared: use the folder only when it is really ours.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return quorel::make_error(fmt::format("{} is not a folder of this user", dir.string()));
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return quorel::make_error(fmt::format("failed to restrict {}: {}", dir.string(), std::strerror(errno)));
    return dir;
}

quorel::Result<std::unique_ptr<CrashReporter>> CrashReporter::start(ErrorReporter& client)
{
    QUOREL_TRY(auto executable, own_executable());
    return start_with(client, executable);
}

quorel::Result<std::unique_ptr<CrashReporter>> CrashReporter::start(ErrorReporter& client, std::string_view helper)
{
    QUOREL_TRY(auto executable, own_executable());
    auto beside = executable.parent_path() / helper;
    if (!helper.empty() && ::access(beside.c_str(), X_OK) == 0)
        return start_with(client, beside);
    return start_with(client, executable);
}

quorel::Result<std::unique_ptr<CrashReporter>> CrashReporter::start_with(ErrorReporter& client, std::filesystem::path const& executable)
{
    // A connected pair: the child inherits one end, so this process never waits for the child to
    // come up. What is sent before the child reads waits in the socket.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return quorel::make_error(fmt::format("failed to create a socket: {}", std::strerror(errno)));
    std::unique_ptr<CrashReporter> reporter(new CrashReporter);
    reporter->m_socket = ends[0];
    // The child's end gets a fixed number in the child, without close-on-exec.
    int const child_fd = ends[1] == INHERITED_FD ? INHERITED_FD + 1 : INHERITED_FD;
    std::string argument = fmt::format("{}=fd:{}", protocol::SERVER_ARGUMENT, child_fd);
    std::string program = executable.string();
    char* argv[] = { program.data(), argument.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], child_fd);
    pid_t child = -1;
    int rc = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (rc != 0)
        return quorel::make_error(fmt::format("failed to start the crash reporter: {}", std::strerror(rc)));
    reporter->m_child = child;
    int const fd = ends[0];

    protocol::Hello hello;
    hello.pid = ::getpid();
    std::strncpy(hello.session_id, client.session_id().c_str(), sizeof hello.session_id - 1);
    if (::send(fd, &hello, sizeof hello, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof hello))
        return quorel::make_error("the crash reporter closed its socket");

    reporter->m_connected = true;
    install_alternate_stack();
    g_socket.store(fd);
    install_handlers();
    reporter->m_heartbeat = std::jthread([r = reporter.get()](std::stop_token stop) { r->heartbeat(stop); });
    LOG.debug("Crash reporter started as process {}", child);
    return reporter;
}

CrashReporter::~CrashReporter()
{
    m_heartbeat = {};
    if (m_socket >= 0) {
        if (g_socket.load() == m_socket) {
            uninstall_handlers();
            g_socket.store(-1);
        }
        ::close(m_socket); // the child sees the end of the connection and exits
    }
    if (m_child > 0) {
        if (!m_connected)
            ::kill(m_child, SIGTERM);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }
}

void CrashReporter::heartbeat(std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    protocol::Header beat { protocol::MAGIC, protocol::Type::Heartbeat };
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, stop, HEARTBEAT_INTERVAL, [] { return false; }); stop.stop_requested())
                return;
        }
        int status = 0;
        if (::waitpid(m_child, &status, WNOHANG) == m_child) {
            LOG.warn("The crash reporter ended; crashes are no longer captured");
            m_child = -1;
            g_socket.store(-1);
            return;
        }
        (void)::send(m_socket, &beat, sizeof beat, MSG_NOSIGNAL);
    }
}

} // namespace sys::crash
