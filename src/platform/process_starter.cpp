#include <src/platform/process_starter.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorel_lib::platform {

namespace {

bool is_executable_file(std::filesystem::path const& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

class PosixProcessStarter final : public ProcessStarter {
public:
    quorel::Result<void> start(std::string_view program, std::vector<std::string> const& args) override
    {
        char const* search_path = std::getenv("PATH");
        auto path = find_on_path(program, search_path ? search_path : "");
        if (!path)
            return quorel::make_error(std::string(program) + " was not found on PATH");

        std::string const file = path->string();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(file.c_str()));
        for (auto const& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        // The child starts with no blocked signals and default dispositions, whatever this
        // process's threads have blocked.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t pid = 0;
        int const error = ::posix_spawn(&pid, file.c_str(), nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (error != 0)
            return quorel::make_error("Failed to start " + file + ": " + std::strerror(error));

        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) { }
        }).detach();
        return {};
    }
};

} // namespace

std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view search_path)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    while (true) {
        auto const colon = search_path.find(':');
        std::string_view const dir = search_path.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            auto candidate = std::filesystem::path(dir) / name;
            if (is_executable_file(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        search_path.remove_prefix(colon + 1);
    }
}

ProcessStarter& system_process_starter()
{
    static auto* starter = new PosixProcessStarter;
    return *starter;
}

} // namespace quorel_lib::platform
