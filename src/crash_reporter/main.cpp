// The crash-reporter child on its own: the same serving code as the program's re-execution of
// itself, without the windowing and web libraries the program links, so the child that lives as
// long as the program stays small. The program starts it when it lies next to its executable.

#include <build_settings.h>
#include <sys/crash/crash_reporter.h>

#include <string>

int main(int argc, char** argv)
{
    sys::crash::ReporterOptions reporting { quorel::build::ERROR_REPORT_DSN,
        std::string(quorel::build::PACKAGE_NAME) + "@" + quorel::build::PACKAGE_VERSION };
    sys::crash::serve_if_crash_reporter(argc, argv, reporting);
    // Started without the server argument: nothing to serve.
    return 2;
}
