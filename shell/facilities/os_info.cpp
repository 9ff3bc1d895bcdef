#include <shell/facilities/os_info.h>

#include <shell/facilities/call_args.h>

#include <cstdlib>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace shell::facilities {

namespace {

std::string os_release_version()
{
    for (auto const* path : { "/etc/os-release", "/usr/lib/os-release" }) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("VERSION_ID="))
                continue;
            auto value = line.substr(11);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return value;
        }
    }
    struct utsname u {};
    return uname(&u) == 0 ? u.release : "";
}

std::string machine()
{
    struct utsname u {};
    return uname(&u) == 0 ? u.machine : "x86_64";
}

std::optional<std::string> environment_locale()
{
    // The same precedence as the C library gives the message catalogues.
    for (auto const* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        char const* value = std::getenv(variable);
        if (value && *value)
            return locale_tag(value);
    }
    return std::nullopt;
}

class OsFacility final : public Plugin {
public:
    std::string_view name() const override { return "os"; }

    void handle(Invocation call) override
    {
        auto const& c = call.command;
        if (c == "platform" || c == "os_type")
            call.responder.resolve("linux");
        else if (c == "family")
            call.responder.resolve("unix");
        else if (c == "arch")
            call.responder.resolve(machine());
        else if (c == "version")
            call.responder.resolve(os_release_version());
        else if (c == "exe_extension")
            call.responder.resolve("");
        else if (c == "locale") {
            auto locale = environment_locale();
            call.responder.resolve(locale ? nlohmann::json(*locale) : nlohmann::json(nullptr));
        } else if (c == "hostname") {
            char host[256] {};
            call.responder.resolve(::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string());
        } else {
            reject_unsupported(call);
        }
    }
};

} // namespace

std::optional<std::string> locale_tag(std::string_view posix)
{
    auto end = posix.find_first_of(".@");
    auto base = posix.substr(0, end);
    if (base.empty() || base == "C" || base == "POSIX")
        return std::nullopt;
    std::string tag(base);
    for (auto& ch : tag)
        if (ch == '_')
            ch = '-';
    return tag;
}

std::unique_ptr<Plugin> os_facility() { return std::make_unique<OsFacility>(); }

} // namespace shell::facilities
