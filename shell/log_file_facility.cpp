#include <shell/log_file_facility.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

namespace shell {

namespace {

class LogFileFacility final : public Plugin {
public:
    std::string_view name() const override { return "log-file"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        QUOREL_TRY(auto dir, app.app_log_dir());
        auto result = quorel::log::start_file(dir, app.context().identity.product_name + ".log");
        if (!result)
            return quorel::make_error("logging could not start: " + result.error().message);
        return {};
    }

    void handle(Invocation call) override { call.responder.reject("command " + call.command + " not supported"); }
};

} // namespace

std::unique_ptr<Plugin> log_file_facility() { return std::make_unique<LogFileFacility>(); }

} // namespace shell
