#pragma once

// Opens the log file while the application is built: "<product name>.log" in the log folder
// ($XDG_STATE_HOME/<bundle id>/logs), created with its parents; an existing file larger than
// 40,000 bytes is begun anew. A failure ends the build. It answers no commands of its own
// (the front end's log records arrive through the logging facility's commands).

#include <shell/plugin.h>

#include <memory>

namespace shell {

std::unique_ptr<Plugin> log_file_facility();

} // namespace shell
