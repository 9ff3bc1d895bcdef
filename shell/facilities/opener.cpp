#include <shell/facilities/opener.h>

#include <shell/acl/glob.h>
#include <shell/facilities/call_args.h>
#include <sys/base/log.h>

#include <fmt/format.h>
#include <gio/gio.h>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::opener" };

bool matches_any(std::vector<nlohmann::json> const& entries, std::string const& url)
{
    for (auto const& entry : entries)
        if (entry.is_object() && entry.contains("url") && entry["url"].is_string() && acl::glob_match(entry["url"].get<std::string>(), url))
            return true;
    return false;
}

class OpenerFacility final : public Plugin {
public:
    explicit OpenerFacility(std::shared_ptr<acl::AccessControl const> acl)
        : m_acl(std::move(acl))
    {
    }

    std::string_view name() const override { return "opener"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        if (call.command == "open_url")
            open_url(call, args.value());
        else if (call.command == "reveal_item_in_dir")
            reveal(call, args.value());
        else
            reject_unsupported(call);
    }

private:
    void open_url(Invocation& call, CallArgs const& args)
    {
        auto url = args.text("url");
        if (!url) {
            call.responder.reject(url.error());
            return;
        }
        if (auto allowed = check_openable(url.value(), m_acl->global_scope("opener")); !allowed) {
            call.responder.reject(allowed.error());
            return;
        }
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(url->c_str(), nullptr, &error)) {
            auto message = fmt::format("failed to open url: {}", error ? error->message : "no handler");
            g_clear_error(&error);
            call.responder.reject(message);
            return;
        }
        call.responder.resolve(nullptr);
    }

    // Asks the file manager's own interface to select the item; without one, its folder opens.
    // Asynchronous: the main loop never waits on the session bus.
    void reveal(Invocation& call, CallArgs const& args)
    {
        auto path_text = args.text("path");
        if (!path_text) {
            call.responder.reject(path_text.error());
            return;
        }
        std::filesystem::path path(path_text.value());
        std::error_code ec;
        if (!path.is_absolute() || !std::filesystem::exists(path, ec)) {
            call.responder.reject(fmt::format("no such file: {}", path_text.value()));
            return;
        }
        struct Pending {
            Responder responder;
            std::filesystem::path path;
        };
        GDBusConnection* bus = session_bus();
        if (!bus) {
            open_folder(call.responder, path);
            return;
        }
        auto* pending = new Pending { std::move(call.responder), path };
        GFile* file = g_file_new_for_path(path.c_str());
        char* uri = g_file_get_uri(file);
        g_object_unref(file);
        char const* items[] = { uri, nullptr };
        g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                g_clear_error(&error);
                if (reply) {
                    g_variant_unref(reply);
                    pending->responder.resolve(nullptr);
                    return;
                }
                open_folder(pending->responder, pending->path);
            },
            pending);
        g_free(uri);
    }

    static void open_folder(Responder& responder, std::filesystem::path const& path)
    {
        GError* error = nullptr;
        GFile* folder = g_file_new_for_path(path.parent_path().c_str());
        char* folder_uri = g_file_get_uri(folder);
        g_object_unref(folder);
        bool opened = g_app_info_launch_default_for_uri(folder_uri, nullptr, &error);
        g_free(folder_uri);
        if (opened) {
            responder.resolve(nullptr);
            return;
        }
        auto message = fmt::format("failed to reveal {}: {}", path.string(), error ? error->message : "no file manager");
        g_clear_error(&error);
        LOG.warn("{}", message);
        responder.reject(message);
    }

    static GDBusConnection* session_bus()
    {
        // Kept for the life of the process; a missing bus makes every call fail (handled above).
        static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        return bus;
    }

    std::shared_ptr<acl::AccessControl const> m_acl;
};

} // namespace

quorel::Result<void> check_openable(std::string_view url, acl::Scope const& scope)
{
    auto refused = [&] { return quorel::make_error(fmt::format("not allowed to open url {}", url)); };
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return refused();
    std::string normalized;
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c == 0x7f)
            return refused();
        if (i < colon) {
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                return refused();
            normalized += static_cast<char>(std::tolower(c));
        } else {
            normalized += static_cast<char>(c);
        }
    }
    if (matches_any(scope.deny, normalized) || !matches_any(scope.allow, normalized))
        return refused();
    return {};
}

std::unique_ptr<Plugin> opener_facility(std::shared_ptr<acl::AccessControl const> acl) { return std::make_unique<OpenerFacility>(std::move(acl)); }

} // namespace shell::facilities
