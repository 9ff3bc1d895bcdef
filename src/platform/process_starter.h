#pragma once

// Starting helper programs (the desktop's settings) without a shell and without waiting for them.

#include <sys/base/result.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::platform {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;

    // Any thread. Starts `program` (a bare name, looked up on PATH) with `args` as its argument
    // vector; the environment and the standard streams are inherited. Returns once the program
    // runs; its exit status is never read. Fails when the program is not found or cannot be
    // executed.
    virtual quorel::Result<void> start(std::string_view program, std::vector<std::string> const& args) = 0;
};

// The first directory of the colon-separated `search_path` holding an executable regular file
// named `name`. Only absolute directories are searched (an empty or relative entry would run
// whatever lies in the current folder), and a name holding a slash is never looked up.
std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view search_path);

// The real starter: posix_spawn of the absolute path found on $PATH with an argument vector.
// A detached thread reaps each child when it ends, so none lingers as a zombie.
ProcessStarter& system_process_starter();

} // namespace quorel_lib::platform
