#include <shell/facilities/deep_link.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>
#include <shell/facilities/desktop_entry.h>
#include <sys/base/log.h>

#include <fmt/format.h>
#include <fstream>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <mutex>
#include <sstream>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::deep_link" };
constexpr size_t MAX_URL = 8 * 1024;
constexpr char const* NEW_URL_EVENT = "deep-link://new-url";

std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

class DeepLinkFacility final : public Plugin {
public:
    explicit DeepLinkFacility(DeepLinkOptions options)
        : m_options(std::move(options))
    {
    }

    std::string_view name() const override { return "deep-link"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        auto const& context = app.context();
        auto const& settings = context.plugin_settings;
        if (settings.contains("deep-link") && settings["deep-link"].contains("desktop")) {
            auto const& schemes = settings["deep-link"]["desktop"].value("schemes", nlohmann::json::array());
            for (auto const& scheme : schemes)
                if (scheme.is_string())
                    m_schemes.push_back(lower(scheme.get<std::string>()));
        }
        auto urls = scheme_urls(app.launch_args(), m_schemes);
        if (!urls.empty())
            m_current = urls;

        if (!m_schemes.empty())
            register_handler(context.identity);

        if (m_options.subscribe_launches) {
            m_options.subscribe_launches([this, &app](std::vector<std::string> const& args) {
                auto urls = scheme_urls(args, m_schemes);
                if (urls.empty())
                    return;
                {
                    std::lock_guard lock(m_mutex);
                    m_current = urls;
                }
                if (auto sent = app.emit(NEW_URL_EVENT, urls); !sent)
                    LOG.warn("Failed to emit {}: {}", NEW_URL_EVENT, sent.error().message);
            });
        }
        return {};
    }

    void handle(Invocation call) override
    {
        if (call.command != "get_current") {
            reject_unsupported(call);
            return;
        }
        std::lock_guard lock(m_mutex);
        call.responder.resolve(m_current ? nlohmann::json(*m_current) : nlohmann::json(nullptr));
    }

private:
    // Failures cost only the registration; the program runs on.
    void register_handler(Identity const& identity)
    {
        std::error_code ec;
        auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) {
            LOG.warn("Cannot register the URL schemes: the program's file is unknown");
            return;
        }
        auto folder = m_options.applications_folder.empty() ? user_data_dir() / "applications" : m_options.applications_folder;
        auto id = (identity.identifier.empty() ? std::string("quorel") : identity.identifier) + ".url-handler.desktop";
        std::string mime;
        for (auto const& scheme : m_schemes)
            mime += "x-scheme-handler/" + scheme + ";";
        // Every value is written escaped, or not at all: a value must never add a line of its own.
        auto name = desktop_string_value(identity.product_name.empty() ? "Quorel" : identity.product_name);
        auto exec = desktop_exec_argument(program.string());
        auto types = desktop_string_value(mime);
        for (auto const* value : { &name, &exec, &types }) {
            if (!*value) {
                LOG.warn("Cannot register the URL schemes: a value of the handler entry cannot be written ({})", value->error().message);
                return;
            }
        }
        auto content = fmt::format("[Desktop Entry]\nType=Application\nName={}\nExec={} %u\nTerminal=false\nNoDisplay=true\nMimeType={}\n",
            *name, *exec, *types);
        auto path = folder / id;
        if (read_text(path) != content) {
            if (auto written = write_file_atomically(path, content); !written) {
                LOG.warn("Cannot register the URL schemes: {}", written.error().message);
                return;
            }
        }
        if (!m_options.set_default_handler)
            return;
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
        if (!info) {
            LOG.warn("Cannot register the URL schemes: the handler entry does not load");
            return;
        }
        for (auto const& scheme : m_schemes) {
            GError* error = nullptr;
            auto type = "x-scheme-handler/" + scheme;
            if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error)) {
                LOG.warn("Cannot make this program the handler of {}: {}", scheme, error ? error->message : "unknown error");
                g_clear_error(&error);
            }
        }
        g_object_unref(info);
    }

    DeepLinkOptions m_options;
    std::vector<std::string> m_schemes;
    std::mutex m_mutex;
    std::optional<std::vector<std::string>> m_current;
};

} // namespace

std::vector<std::string> scheme_urls(std::vector<std::string> const& args, std::vector<std::string> const& schemes)
{
    std::vector<std::string> out;
    for (size_t i = 1; i < args.size(); ++i) {
        auto const& arg = args[i];
        if (arg.size() > MAX_URL)
            continue;
        auto colon = arg.find(':');
        if (colon == std::string::npos || std::find(schemes.begin(), schemes.end(), lower(arg.substr(0, colon))) == schemes.end())
            continue;
        bool clean = std::none_of(arg.begin(), arg.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
        if (clean)
            out.push_back(arg);
    }
    return out;
}

std::unique_ptr<Plugin> deep_link_facility(DeepLinkOptions options) { return std::make_unique<DeepLinkFacility>(std::move(options)); }

} // namespace shell::facilities
