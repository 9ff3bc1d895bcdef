#include <src/lib.h>

#include <build_settings.h>
#include <shell/acl/bundled.h>
#include <shell/application.h>
#include <shell/facilities/facilities.h>
#include <src/context.h>
#include <src/lifecycle.h>
#include <src/streaming.h>
#include <sys/base/log.h>
#include <sys/crash/crash_reporter.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quorel_lib {

namespace {

std::once_flag INIT;
std::optional<std::string> RELEASE;

// The running application's handle, for the "stream" scheme that is registered before the
// application exists. Written once on the main thread before the loop runs.
shell::AppHandle* APP = nullptr;

} // namespace

std::optional<std::string> const& release()
{
    std::call_once(INIT, [] { RELEASE = std::string(quorel::build::PACKAGE_NAME) + "@" + quorel::build::PACKAGE_VERSION; });
    return RELEASE;
}

[[noreturn]] void run(int argc, char** argv, std::function<void(shell::AppHandle&)> after_setup)
{
    (void)release();

    // Error reporting first. In the crash-reporter child the first call serves the parent and
    // never returns; in the application the client and the child live until the process ends.
    sys::crash::ReporterOptions reporting { quorel::build::ERROR_REPORT_DSN, release() };
    sys::crash::serve_if_crash_reporter(argc, argv, reporting);
    auto reporter = sys::crash::ErrorReporter::init(reporting);
    if (!reporter) {
        // The address is a build setting: an unparsable one is a build fault.
        std::fprintf(stderr, "error reporting cannot start: %s\n", reporter.error().message.c_str());
        _exit(1);
    }
    static auto crash_reporter = sys::crash::CrashReporter::start(*reporter.value(), "quorel-crash-reporter");

    std::vector<std::string> args(argv, argv + argc);
    shell::Options options;
    // WebKitWebDriver starts the program with this flag to drive its webviews in tests; a
    // release build cannot be driven.
    options.automation = !quorel::build::RELEASE_BUILD
        && std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();
    options.args = args;

    shell::ApplicationBuilder builder;
    builder.options(std::move(options));
    auto access = shell::facilities::register_all(
        builder, { on_second_instance, nullptr, shell::acl::split_list(quorel::build::HTTP_SCOPE) });
    if (!access) {
        std::fprintf(stderr, "the access tables do not resolve: %s\n", access.error().message.c_str());
        _exit(101);
    }
    streaming::register_stream_scheme(builder, [] { return APP; });
    builder.invoke_handler(dispatch_command)
        .setup([after_setup = std::move(after_setup)](shell::AppHandle& handle) {
            setup(handle);
            if (after_setup)
                after_setup(handle);
        })
        .on_window_event(on_window_event);

    auto context = create_context(context::inner);

    auto app = builder.build(std::move(context));
    if (!app) {
        quorel::log::flush();
        std::fprintf(stderr, "error while building the application: %s\n", app.error().message.c_str());
        _exit(101);
    }
    if (!crash_reporter)
        quorel::log::warn("quorel_lib", "Running without crash capture: {}", crash_reporter.error().message);
    APP = &app.value()->handle();
    app.value()->run(on_run_event);
    // run() ends the process itself; this only satisfies the compiler.
    _exit(0);
}

} // namespace quorel_lib
