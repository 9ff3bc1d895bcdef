#pragma once

// Start-up and the command dispatcher.

#include <shell/context.h>
#include <shell/invocation.h>

#include <functional>
#include <optional>
#include <string>

namespace quorel_lib {

// Starts the process: logging, error reporting, the shell with its facilities, the application
// context, the windows; runs the event loop on this thread. Never returns: the process ends
// with the exit code requested of the loop.
// `after_setup` runs on the main thread once the windows exist and the setup step ran (the
// benchmarks' probe; nothing in the program uses it).
[[noreturn]] void run(int argc, char** argv, std::function<void(shell::AppHandle&)> after_setup = {});

// The single handler of the program's own commands. Main thread. Returns false when the name is
// not one of them (nothing ran, nothing was answered); true once a synchronous command has been
// answered or an asynchronous one handed to its task.
bool dispatch_command(shell::Invocation& call);

// "quorel@1.6.0", computed once on first use; the error-reporting client's release name.
std::optional<std::string> const& release();

} // namespace quorel_lib
