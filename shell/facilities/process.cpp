#include <shell/facilities/process.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>
#include <shell/single_instance.h>
#include <sys/base/log.h>

#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <spawn.h>

extern char** environ;

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::process" };

class ProcessFacility final : public Plugin {
public:
    std::string_view name() const override { return "process"; }

    quorel::Result<void> initialize(AppHandle&) override
    {
        std::error_code ec;
        // Resolved before an update can replace the file (the link would then name a deleted inode).
        m_executable = std::filesystem::read_symlink("/proc/self/exe", ec);
        return {};
    }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        if (call.command == "exit") {
            auto code = args->integer("code");
            if (!code || code.value() < std::numeric_limits<int>::min() || code.value() > std::numeric_limits<int>::max()) {
                call.responder.reject("invalid args `code` for command `exit`: expected an integer");
                return;
            }
            LOG.info("Exit requested by the front end with code {}", code.value());
            call.app->exit(static_cast<int>(code.value()));
        } else if (call.command == "restart") {
            auto restarted = restart();
            if (!restarted) {
                call.responder.reject(restarted.error());
                return;
            }
            call.app->exit(0);
        } else {
            reject_unsupported(call);
        }
    }

private:
    // Starts the replacement process; the caller then ends this one.
    quorel::Result<void> restart()
    {
        if (m_executable.empty())
            return quorel::make_error("failed to restart: the program's file is unknown");
        // The new process must find no running instance, or it would hand itself over to us.
        release_single_instance();
        std::string program = m_executable.string();
        char* argv[] = { program.data(), nullptr };
        pid_t pid = -1;
        if (int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); rc != 0) {
            LOG.error("Failed to restart: {}", std::strerror(rc));
            return quorel::make_error(fmt::format("failed to restart: {}", std::strerror(rc)));
        }
        LOG.info("Restarting as process {}", pid);
        return {};
    }

    std::filesystem::path m_executable;
};

} // namespace

std::unique_ptr<Plugin> process_facility() { return std::make_unique<ProcessFacility>(); }

} // namespace shell::facilities
