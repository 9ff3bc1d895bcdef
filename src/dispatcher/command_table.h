#pragma once

// The program's commands: name, how they run, and their argument adapter.

#include <shell/invocation.h>
#include <src/dispatcher/lanes.h>

#include <span>
#include <string_view>

namespace quorel_lib::dispatcher {

// Where a command runs. The main loop must never wait on the sound server, a service or work
// that grows with stored data, so only short commands (and those that need the windows, the X
// connection or the clipboard) stay on it.
//   Sync     on the main loop, answered before the dispatcher returns
//   Async    on the shared workers, concurrently with other calls
//   Ordered  on the command's lane, after every call queued there before it; the answer comes
//            when the work is done
enum class Runs { Sync, Async, Ordered };

struct Command {
    std::string_view name;
    Runs runs;
    // The lane of an Ordered command.
    Lane lane;
    // Decodes the arguments, calls the operation and answers the call.
    void (*run)(shell::Invocation&);
    // False while the command's operation is not wired in (the command is then unknown).
    bool (*available)();
};

std::span<Command const> commands();

// Exact, case-sensitive lookup; nullptr for an unknown name.
Command const* find_command(std::string_view name);

} // namespace quorel_lib::dispatcher
