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
#include <sys/crash/error_reporter.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>
#include <unistd.h>

namespace quorel_lib {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib" };

std::once_flag INIT;
std::optional<std::string> RELEASE;

// The running application's handle, for the "stream" scheme that is registered before the
// application exists. Written once on the main thread before the loop runs.
shell::AppHandle* APP = nullptr;

// The crash reporter of the first instance, held until the process ends.
std::unique_ptr<sys::crash::CrashReporter> CRASH_REPORTER;

sys::crash::ReporterOptions error_report_options()
{
    sys::crash::ReporterOptions options;
    options.dsn = quorel::build::ERROR_REPORT_DSN;
    options.release = release();
    return options;
}

} // namespace

std::optional<std::string> const& release()
{
    std::call_once(INIT, [] { RELEASE = std::string(quorel::build::PACKAGE_NAME) + "@" + quorel::build::PACKAGE_VERSION; });
    return RELEASE;
}

[[noreturn]] void run(int argc, char** argv)
{
    // In the crash-reporter child this serves the parent and never returns.
    sys::crash::serve_if_crash_reporter(argc, argv, error_report_options());
    auto reporter = sys::crash::ErrorReporter::init(error_report_options());
    if (!reporter)
        std::fprintf(stderr, "error reporting is off: %s\n", reporter.error().message.c_str());

    std::vector<std::string> args(argv, argv + argc);
    shell::Options options;
    // WebKitWebDriver starts the program with this flag to drive its webviews in tests; a
    // release build cannot be driven.
    options.automation = !quorel::build::RELEASE_BUILD
        && std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();
    options.args = args;

    shell::ApplicationBuilder builder;
    builder.options(std::move(options));
    shell::facilities::Registration facilities;
    facilities.on_second_instance = on_second_instance;
    facilities.http_scope = shell::acl::split_list(quorel::build::HTTP_SCOPE);
    if (auto acl = shell::facilities::register_all(builder, std::move(facilities)); !acl) {
        std::fprintf(stderr, "error while building the application: %s\n", acl.error().message.c_str());
        _exit(101);
    }
    streaming::register_stream_scheme(builder, [] { return APP; });
    builder.invoke_handler(dispatch_command)
        .setup([](shell::AppHandle& handle) {
            // Only the first instance gets here: a later launch has handed over and ended.
            if (auto* client = sys::crash::ErrorReporter::current()) {
                auto crash = sys::crash::CrashReporter::start(*client);
                if (crash)
                    CRASH_REPORTER = std::move(crash.value());
                else
                    LOG.warn("Crash reporting is off: {}", crash.error().message);
            }
            setup(handle);
        })
        .on_window_event(on_window_event);

    auto context = create_context(context::inner);

    auto app = builder.build(std::move(context));
    if (!app) {
        quorel::log::flush();
        std::fprintf(stderr, "error while building the application: %s\n", app.error().message.c_str());
        _exit(101);
    }
    APP = &app.value()->handle();
    app.value()->run(on_run_event);
    // run() ends the process itself; this only satisfies the compiler.
    _exit(0);
}

} // namespace quorel_lib
