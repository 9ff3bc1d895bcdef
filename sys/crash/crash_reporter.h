#pragma once

// Crash capture in a child process. The process starts its own executable again with the single
// argument "--crash-reporter-server=fd:N" (its end of a connected socket pair, inherited as
// descriptor N) or "--crash-reporter-server=PATH" (a socket it serves and the parent connects
// to); that child waits on the socket, and when the
// process crashes it writes a minidump of it and sends it as an event attachment to the
// error-report service. The child ends when the process disconnects or stays silent for 5 s.
//
// Start-up order:
//   1. serve_if_crash_reporter(argc, argv, options)  — first of all; in the child it never returns
//   2. ErrorReporter::init(options)                   — the process's client, with its session
//   3. CrashReporter::start(client)                   — hold the handle until the process ends

#include <sys/base/result.h>
#include <sys/crash/error_reporter.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace sys::crash {

// When the arguments hold "--crash-reporter-server=SOCKET", serves the parent on SOCKET and ends
// the process (code 0 once the parent is gone; 1 when the socket cannot be served), never
// starting anything else. Otherwise returns at once. Call it before any other start-up work.
void serve_if_crash_reporter(int argc, char** argv, ReporterOptions const&);

// The socket name in the argument, or nullopt when this is not a crash-reporter start.
std::optional<std::string> crash_reporter_socket(int argc, char** argv);

// The folder of minidumps: "Crashes" in the temporary folder, mode 0700, owned by this user.
quorel::Result<std::filesystem::path> crash_folder();

class CrashReporter {
public:
    // Starts the child (this program's executable) on a socket pair and installs the crash
    // handlers at once, without waiting for the child to come up. The child's pid is kept for
    // tests.
    static quorel::Result<std::unique_ptr<CrashReporter>> start(ErrorReporter&);
    // As start, with the executable `helper` that lies next to this program's executable when
    // there is one (a small program that serves only the crash reporter).
    static quorel::Result<std::unique_ptr<CrashReporter>> start(ErrorReporter&, std::string_view helper);
    // As start, with another executable standing in for this program (tests).
    static quorel::Result<std::unique_ptr<CrashReporter>> start_with(ErrorReporter&, std::filesystem::path const& executable);

    ~CrashReporter();

    int child_pid() const { return m_child; }

private:
    CrashReporter() = default;
    void heartbeat(std::stop_token);

    int m_child { -1 };
    int m_socket { -1 };
    bool m_connected { false };
    std::jthread m_heartbeat;
};

} // namespace sys::crash
