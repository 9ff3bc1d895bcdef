#include <shell/facilities/error_report.h>

#include <shell/facilities/call_args.h>
#include <sys/crash/error_reporter.h>

namespace shell::facilities {

namespace {

class ErrorReportFacility final : public Plugin {
public:
    explicit ErrorReportFacility(sys::crash::ErrorReporter* client)
        : m_client(client)
    {
    }

    std::string_view name() const override { return "sentry"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto* client = m_client ? m_client : sys::crash::ErrorReporter::current();
        if (call.command == "envelope") {
            auto envelope = args->text("envelope");
            if (!envelope) {
                call.responder.reject(envelope.error());
                return;
            }
            if (!client) {
                call.responder.reject("error reporting is not running");
                return;
            }
            // Parsing is quick; the sending happens on the client's own thread.
            answer(call.responder, client->capture_envelope(envelope.value()));
        } else if (call.command == "breadcrumb") {
            auto breadcrumb = args->value("breadcrumb");
            if (!breadcrumb.is_object()) {
                call.responder.reject("invalid args `breadcrumb` for command `breadcrumb`: expected an object");
                return;
            }
            if (client)
                client->add_breadcrumb(std::move(breadcrumb));
            call.responder.resolve(nullptr);
        } else {
            reject_unsupported(call);
        }
    }

private:
    sys::crash::ErrorReporter* m_client;
};

} // namespace

std::unique_ptr<Plugin> error_report_facility(sys::crash::ErrorReporter* client) { return std::make_unique<ErrorReportFacility>(client); }

} // namespace shell::facilities
