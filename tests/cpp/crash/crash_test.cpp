#include <sys/crash/crash_protocol.h>
#include <sys/crash/envelope.h>
#include <tests/support/fake_app_handle.h>
#include <tests/support/loopback_server.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto PATIENCE = 20s;

fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// A loopback error-report service that keeps every envelope it receives.
class ReportService {
public:
    ReportService()
    {
        m_loopback.server().Post(R"(/api/(\d+)/envelope/)", [this](httplib::Request const& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_bodies.push_back(request.body);
                m_keys.push_back(request.get_param_value("sentry_key"));
            }
            m_changed.notify_all();
            response.status = 200;
        });
    }
    std::string dsn() const { return "http://probekey@127.0.0.1:" + std::to_string(m_loopback.port()) + "/7"; }

    // The first envelope that satisfies `want`, waiting at most PATIENCE.
    std::optional<sys::crash::Envelope> wait_for(std::function<bool(sys::crash::Envelope const&)> want)
    {
        std::unique_lock lock(m_mutex);
        std::optional<sys::crash::Envelope> found;
        m_changed.wait_for(lock, PATIENCE, [&] {
            for (auto const& body : m_bodies) {
                auto envelope = sys::crash::Envelope::parse(body);
                if (envelope && want(envelope.value())) {
                    found = envelope.release_value();
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::vector<std::string> keys()
    {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_bodies.clear();
        m_keys.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_keys;
    // Last, so it stops serving before the state its handler uses goes away.
    quorel::testing::LoopbackServer m_loopback;
};

struct Spawned {
    pid_t pid { -1 };
    int out { -1 };
};

Spawned spawn(fs::path const& program, std::vector<std::string> args, std::vector<std::string> env_overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (auto const& o : env_overrides)
            if (entry.substr(0, entry.find('=') + 1) == o.substr(0, o.find('=') + 1))
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    for (auto const& o : env_overrides)
        if (o.back() != '=')
            env.push_back(o);
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    Spawned s;
    EXPECT_EQ(::posix_spawn(&s.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    s.out = pipe_fds[0];
    return s;
}

// The "child PID" line the probe prints once crash reporting runs (log lines come before it).
pid_t read_child_pid(int fd)
{
    std::string line;
    char c;
    pollfd p { fd, POLLIN, 0 };
    for (;;) {
        if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(PATIENCE).count())) <= 0 || ::read(fd, &c, 1) != 1)
            return -1;
        if (c != '\n') {
            line += c;
            continue;
        }
        int pid = -1;
        if (std::sscanf(line.c_str(), "child %d", &pid) == 1)
            return pid;
        line.clear();
    }
}

// Waits for any process (a child of ours or a reparented grandchild) to end.
bool wait_gone(pid_t pid)
{
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p { fd, POLLIN, 0 };
    bool gone = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(PATIENCE).count())) == 1;
    ::close(fd);
    return gone;
}

// Ends a process the test started when an assertion left it running.
struct KillOnExit {
    pid_t pid;
    ~KillOnExit()
    {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, nullptr, 0);
    }
};

// Reaps the process: its exit code, or minus the signal that ended it.
int exit_status(KillOnExit& process)
{
    int status = 0;
    pid_t pid = std::exchange(process.pid, -1);
    if (::waitpid(pid, &status, 0) != pid)
        return -1000;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -WTERMSIG(status);
}

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Orphaned crash reporters become our children, so their exit codes can be read.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        m_tmp = quorel::testing::make_test_dir("crash");
        m_probe = build_dir() / "sys" / "crash" / "crash_probe";
        ASSERT_TRUE(fs::exists(m_probe)) << m_probe;
    }

    fs::path m_tmp;
    fs::path m_probe;
    ReportService m_service;
};

TEST_F(CrashReporterTest, CrashesReachTheServiceAsMinidumps)
{
    struct Case {
        char const* mode;
        int signal;
        char const* reason; // expected in the exception's value
    } const cases[] = {
        { "segv", SIGSEGV, "at 0x0" },
        { "throw", SIGABRT, "probe failure" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mode);
        auto probe = spawn(m_probe, { c.mode }, { "QUOREL_PROBE_DSN=" + m_service.dsn(), "TMPDIR=" + m_tmp.string() });
        KillOnExit parent { probe.pid };
        pid_t child_pid = read_child_pid(probe.out);
        KillOnExit child { child_pid };
        ASSERT_GT(child_pid, 0);
        EXPECT_EQ(exit_status(parent), -c.signal);

        auto report = m_service.wait_for([](auto const& e) {
            return std::any_of(e.items.begin(), e.items.end(), [](auto const& i) { return i.header.value("type", "") == "attachment"; });
        });
        ASSERT_TRUE(report.has_value()) << "no crash report arrived";
        ASSERT_TRUE(wait_gone(child_pid));
        EXPECT_EQ(exit_status(child), 0);

        nlohmann::json event;
        std::string dump;
        for (auto const& item : report->items) {
            if (item.header["type"] == "event")
                event = nlohmann::json::parse(item.payload);
            if (item.header["type"] == "attachment") {
                EXPECT_EQ(item.header["attachment_type"], "event.minidump");
                EXPECT_TRUE(item.header.value("filename", "").ends_with(".dmp"));
                dump = item.payload;
            }
        }
        EXPECT_EQ(event["level"], "fatal");
        EXPECT_EQ(event["release"], "probe@1.0.0");
        EXPECT_EQ(event["environment"], "production");
        EXPECT_NE(event["exception"]["values"][0]["value"].get<std::string>().find(c.reason), std::string::npos) << event.dump();
        ASSERT_GT(dump.size(), 32u);
        EXPECT_EQ(dump.substr(0, 4), "MDMP");
        // Every stream lies inside the file; the exception stream names the signal.
        auto u32 = [&](size_t at) {
            std::uint32_t v = 0;
            std::memcpy(&v, dump.data() + at, sizeof v);
            return v;
        };
        std::uint32_t streams = u32(8), directory = u32(12);
        ASSERT_LE(directory + streams * 12, dump.size());
        bool saw_exception = false;
        for (std::uint32_t i = 0; i < streams; ++i) {
            std::uint32_t type = u32(directory + i * 12), size = u32(directory + i * 12 + 4), rva = u32(directory + i * 12 + 8);
            EXPECT_LE(std::uint64_t(rva) + size, dump.size()) << "stream " << type;
            if (type == 6) {
                saw_exception = true;
                EXPECT_EQ(u32(rva + 8), static_cast<std::uint32_t>(c.signal));
            }
        }
        EXPECT_TRUE(saw_exception);
        // The dump names the crashed program among its modules (UTF-16 in the file).
        std::string name_utf16;
        for (char ch : std::string("crash_probe")) {
            name_utf16 += ch;
            name_utf16 += '\0';
        }
        EXPECT_NE(dump.find(name_utf16), std::string::npos);

        // Sent dumps are removed; the folder is private.
        auto folder = m_tmp / "Crashes";
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(m_service.keys().back(), "probekey");
        ::close(probe.out);
        m_service.clear();
    }
}

TEST_F(CrashReporterTest, ChildEndsWithItsParent)
{
    auto probe = spawn(m_probe, { "wait" }, { "QUOREL_PROBE_DSN=" + m_service.dsn(), "TMPDIR=" + m_tmp.string() });
    KillOnExit parent { probe.pid };
    pid_t child_pid = read_child_pid(probe.out);
    KillOnExit child { child_pid };
    ASSERT_GT(child_pid, 0);
    ASSERT_EQ(::kill(probe.pid, SIGKILL), 0);
    EXPECT_EQ(exit_status(parent), -SIGKILL);
    ASSERT_TRUE(wait_gone(child_pid)) << "the crash reporter outlived its parent";
    EXPECT_EQ(exit_status(child), 0);
    ::close(probe.out);
}

// The application's own executable in crash-reporter mode: it serves its parent (here this
// test) and ends when the parent disconnects, without a display and so without any window.
TEST_F(CrashReporterTest, ApplicationInReporterModeNeverStartsTheInterface)
{
    auto app = build_dir() / "src" / "quorel";
    if (!fs::exists(app))
        GTEST_SKIP() << "the application is not built: " << app;
    auto socket_path = m_tmp / "temp-socket-test";
    auto spawned = spawn(app, { std::string(sys::crash::protocol::SERVER_ARGUMENT) + "=" + socket_path.string() },
        { "DISPLAY=", "WAYLAND_DISPLAY=", "QUOREL_PROBE_DSN=" });
    KillOnExit reporter { spawned.pid };

    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    bool connected = false;
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (!connected) {
            // Retry interval while the reporter binds its socket.
            std::this_thread::sleep_for(50ms);
        }
    }
    ASSERT_TRUE(connected) << "the reporter did not serve its socket";
    sys::crash::protocol::Hello hello;
    hello.pid = ::getpid();
    ASSERT_EQ(::send(fd, &hello, sizeof hello, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof hello));
    ::close(fd);
    ASSERT_TRUE(wait_gone(spawned.pid));
    EXPECT_EQ(exit_status(reporter), 0);
    ::close(spawned.out);
}

} // namespace
