#pragma once

// The "log" facility: the front end's log records, written to the native log.
//
//   log {level: "trace"|"debug"|"info"|"warn"|"error" (or 1…5), message, location} → null.
//   The record's target is "webview", followed by ":" and the location when the page gave one.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> log_facility();

} // namespace shell::facilities
