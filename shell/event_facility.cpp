#include <shell/event_facility.h>

#include <shell/app_handle.h>

#include <memory>
#include <optional>

namespace shell {

namespace {

class EventFacility final : public Plugin {
public:
    std::string_view name() const override { return "event"; }

    void handle(Invocation call) override
    {
        auto const* args = std::get_if<nlohmann::ordered_json>(&call.payload);
        if (!args || !args->is_object()) {
            call.responder.reject("invalid args for command " + call.command + ": expected an object");
            return;
        }
        auto event = args->find("event");
        if (event == args->end() || !event->is_string() || event->get_ref<std::string const&>().empty()) {
            call.responder.reject("invalid args `event` for command `" + call.command + "`: expected a non-empty text");
            return;
        }
        nlohmann::json payload = args->contains("payload") ? nlohmann::json(args->at("payload")) : nlohmann::json();
        auto const& name = event->get_ref<std::string const&>();

        quorel::Result<void> sent;
        if (call.command == "emit" && except_caller(*args)) {
            sent = call.app->emit_except(call.window_label, name, payload);
            if (!sent) {
                call.responder.reject(sent.error());
                return;
            }
            // The caller delivers the event to its own listeners when this answer arrives: the
            // answer goes after every event queued for the window before this call, as the
            // event itself would have.
            call.app->post_to_main([responder = std::make_shared<Responder>(std::move(call.responder))] { responder->resolve(nullptr); });
            return;
        }
        if (call.command == "emit") {
            sent = call.app->emit(name, payload);
        } else if (call.command == "emit_to") {
            auto label = target_label(*args);
            if (!label) {
                call.responder.reject("invalid args `target` for command `emit_to`: expected a window label");
                return;
            }
            sent = call.app->emit_to(*label, name, payload);
        } else {
            call.responder.reject("command " + call.command + " not supported");
            return;
        }
        if (sent)
            call.responder.resolve(nullptr);
        else
            call.responder.reject(sent.error());
    }

private:
    static bool except_caller(nlohmann::ordered_json const& args)
    {
        auto flag = args.find("exceptCaller");
        return flag != args.end() && flag->is_boolean() && flag->get<bool>();
    }

    static std::optional<std::string> target_label(nlohmann::ordered_json const& args)
    {
        auto target = args.find("target");
        if (target == args.end())
            return std::nullopt;
        if (target->is_string())
            return target->get<std::string>();
        if (target->is_object()) {
            auto label = target->find("label");
            if (label != target->end() && label->is_string())
                return label->get<std::string>();
        }
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<Plugin> event_facility() { return std::make_unique<EventFacility>(); }

} // namespace shell
