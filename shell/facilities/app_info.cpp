#include <shell/facilities/app_info.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>

namespace shell::facilities {

namespace {

class AppFacility final : public Plugin {
public:
    std::string_view name() const override { return "app"; }

    void handle(Invocation call) override
    {
        auto const& identity = call.app->context().identity;
        if (call.command == "version" || call.command == "shell_version")
            call.responder.resolve(identity.version);
        else if (call.command == "name")
            call.responder.resolve(identity.product_name);
        else if (call.command == "identifier")
            call.responder.resolve(identity.identifier);
        else if (call.command == "bundle_type")
            call.responder.resolve(nullptr);
        else
            reject_unsupported(call);
    }
};

} // namespace

std::unique_ptr<Plugin> app_facility() { return std::make_unique<AppFacility>(); }

} // namespace shell::facilities
