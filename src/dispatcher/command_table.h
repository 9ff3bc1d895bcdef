#pragma once

// The program's commands: name, how they run, and their argument adapter.

#include <shell/invocation.h>

#include <span>
#include <string_view>

namespace quorel_lib::dispatcher {

enum class Runs { Sync, Async };

struct Command {
    std::string_view name;
    Runs runs;
    // Decodes the arguments, calls the operation and answers the call.
    void (*run)(shell::Invocation&);
    // False while the command's operation is not wired in (the command is then unknown).
    bool (*available)();
};

std::span<Command const> commands();

// Exact, case-sensitive lookup; nullptr for an unknown name.
Command const* find_command(std::string_view name);

} // namespace quorel_lib::dispatcher
