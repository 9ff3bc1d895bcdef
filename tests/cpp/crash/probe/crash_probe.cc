// Starts error reporting and the crash reporter the way the application does, prints the
// child's pid, then does what the first argument asks: "segv", "abort", "throw" or "wait".
// The error-report address comes from QUOREL_PROBE_DSN.

#include <sys/crash/crash_reporter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

int main(int argc, char** argv)
{
    char const* dsn = std::getenv("QUOREL_PROBE_DSN");
    sys::crash::ReporterOptions options { dsn ? dsn : "", "probe@1.0.0" };
    sys::crash::serve_if_crash_reporter(argc, argv, options);

    auto client = sys::crash::ErrorReporter::init(options);
    if (!client) {
        std::fprintf(stderr, "probe: %s\n", client.error().message.c_str());
        return 2;
    }
    auto crash = sys::crash::CrashReporter::start(*client.value());
    if (!crash) {
        std::fprintf(stderr, "probe: %s\n", crash.error().message.c_str());
        return 3;
    }
    std::printf("child %d\n", crash.value()->child_pid());
    std::fflush(stdout);

    char const* mode = argc > 1 ? argv[1] : "wait";
    if (std::strcmp(mode, "segv") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 42;
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "throw") == 0) {
        throw std::runtime_error("probe failure");
    }
    // "wait": until killed.
    for (;;)
        ::pause();
}
