#pragma once

// The "sentry" facility: the front end's error-report client hands its reports to the native
// client, so they go out with the native scope (release, environment, session, breadcrumbs).
//
//   envelope {envelope: text} → null; the event is taken out of the envelope and sent.
//   breadcrumb {breadcrumb: {type?, category?, message?, level?, timestamp?, data?}} → null.

#include <shell/plugin.h>

#include <memory>

namespace sys::crash {
class ErrorReporter;
}

namespace shell::facilities {

// `client` null: the process's client (ErrorReporter::current()) at the time of each call.
std::unique_ptr<Plugin> error_report_facility(sys::crash::ErrorReporter* client = nullptr);

} // namespace shell::facilities
