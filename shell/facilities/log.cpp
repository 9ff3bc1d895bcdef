#include <shell/facilities/log.h>

#include <shell/facilities/call_args.h>
#include <sys/base/log.h>

#include <fmt/format.h>

namespace shell::facilities {

namespace {

// Far beyond any real record; keeps one runaway message from flooding the 40 kB log.
constexpr size_t MAX_MESSAGE = 16 * 1024;

std::optional<quorel::log::Level> level_of(nlohmann::json const& value)
{
    using quorel::log::Level;
    if (value.is_string()) {
        auto const& name = value.get_ref<std::string const&>();
        if (name == "trace")
            return Level::Trace;
        if (name == "debug")
            return Level::Debug;
        if (name == "info")
            return Level::Info;
        if (name == "warn")
            return Level::Warn;
        if (name == "error")
            return Level::Error;
    } else if (value.is_number_integer()) {
        switch (value.get<int>()) {
        case 1: return Level::Trace;
        case 2: return Level::Debug;
        case 3: return Level::Info;
        case 4: return Level::Warn;
        case 5: return Level::Error;
        }
    }
    return std::nullopt;
}

// One record is one line: line breaks inside a message are written escaped, so a page cannot
// forge records of its own.
std::string one_line(std::string_view text)
{
    std::string out;
    out.reserve(std::min(text.size(), MAX_MESSAGE) + 16);
    for (char c : text.substr(0, MAX_MESSAGE)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    if (text.size() > MAX_MESSAGE)
        out += fmt::format("… ({} bytes)", text.size());
    return out;
}

class LogFacility final : public Plugin {
public:
    std::string_view name() const override { return "log"; }

    void handle(Invocation call) override
    {
        if (call.command != "log") {
            reject_unsupported(call);
            return;
        }
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto level = level_of(args->value("level"));
        if (!level) {
            call.responder.reject("invalid args `level` for command `log`: expected trace, debug, info, warn or error");
            return;
        }
        auto message = args->value("message");
        std::string text = message.is_string() ? message.get<std::string>() : message.dump();
        auto location = args->value("location");
        std::string target = "webview";
        if (location.is_string() && !location.get_ref<std::string const&>().empty())
            target += ":" + one_line(location.get<std::string>().substr(0, 512));
        quorel::log::write(*level, target, one_line(text));
        call.responder.resolve(nullptr);
    }
};

} // namespace

std::unique_ptr<Plugin> log_facility() { return std::make_unique<LogFacility>(); }

} // namespace shell::facilities
