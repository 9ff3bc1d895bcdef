#pragma once

// The "process" facility: the front end ends or restarts the program.
//
//   exit {code} → the process ends with that code (no answer).
//   restart {} → the single-instance socket is released, the program file is started again
//       (without arguments) and this process ends (no answer). After an update the new file
//       starts: the path is the one the program was started from, not the replaced inode.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> process_facility();

} // namespace shell::facilities
