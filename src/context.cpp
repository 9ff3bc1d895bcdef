#include <src/context.h>

#include <build_settings.h>
#include <src/assets.h>

#include <cctype>
#include <optional>

namespace quorel_lib::context {

namespace {

shell::WindowConfig settings_window()
{
    shell::WindowConfig w;
    w.label = "settings";
    w.url = "/";
    w.title = "Quorel";
    w.width = 1280;
    w.height = 780;
    w.min_width = 800;
    w.min_height = 600;
    w.center = true;
    w.resizable = true;
    w.maximized = false;
    w.visible = false;
    w.focus = true;
    w.decorations = false;
    w.transparent = true;
    w.shadow = true;
    w.always_on_top = false;
    w.visible_on_all_workspaces = false;
    w.skip_taskbar = false;
    // Developer tools exist in development builds only; every build of this program is a
    // production build serving the embedded files.
    w.devtools = false;
    return w;
}

shell::WindowConfig overlay_window()
{
    shell::WindowConfig w;
    w.label = "overlay";
    // Its own small page: the dictation overlay without the settings screens.
    w.url = "/overlay.html";
    w.title = "Recording";
    w.width = 5000;
    w.height = 5000;
    w.center = true;
    w.resizable = false;
    w.maximized = true;
    w.visible = true;
    w.focus = false;
    w.decorations = false;
    w.transparent = true;
    w.shadow = false;
    w.always_on_top = true;
    w.visible_on_all_workspaces = true;
    w.skip_taskbar = true;
    w.devtools = false;
    return w;
}

} // namespace

namespace {

// "scheme://host[:port]" of an absolute URL; nullopt for anything else.
std::optional<std::string> origin_of(std::string const& url)
{
    auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0)
        return std::nullopt;
    auto authority_start = scheme_end + 3;
    auto authority_end = url.find_first_of("/?#", authority_start);
    auto authority = url.substr(authority_start, authority_end == std::string::npos ? std::string::npos : authority_end - authority_start);
    // Credentials (the error-report address carries its key there) are no part of an origin.
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (authority.empty())
        return std::nullopt;
    for (char c : url.substr(0, scheme_end))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    return url.substr(0, scheme_end) + "://" + authority;
}

} // namespace

std::string content_security_policy(std::vector<std::string> const& service_urls)
{
    std::string connect = "'self' stream:";
    for (auto const& url : service_urls)
        if (auto origin = origin_of(url); origin && connect.find(" " + *origin) == std::string::npos)
            connect += " " + *origin;
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
           "font-src 'self' data:; media-src 'self' stream: blob:; connect-src "
        + connect + "; object-src 'none'; base-uri 'self'; form-action 'none'";
}

std::string update_endpoint()
{
    return std::string("https://") + quorel::build::UPDATE_HOST + "/update/quorel/quorel-desktop/{{target}}-{{arch}}/{{current_version}}";
}

shell::Context inner()
{
    shell::Context context;
    context.identity = shell::Identity { "Quorel", quorel::build::PACKAGE_VERSION, "com.quorel.quoreldesktop", quorel::build::PACKAGE_NAME };
    context.windows = { settings_window(), overlay_window() };
    context.assets = &embedded_assets();
    context.window_icon_rgba = embedded_window_icon();
    context.content_security_policy = content_security_policy({ quorel::build::BACKEND_URL, quorel::build::REGIONAL_BACKEND_URL,
        quorel::build::RECOGNITION_URL, quorel::build::ANALYTICS_HOST });
    context.plugin_settings = {
        { "updater",
            {
                { "active", true },
                { "dialog", false },
                { "endpoints", { update_endpoint() } },
                { "pubkey", quorel::build::UPDATER_PUBKEY },
                { "windows", { { "installMode", "basicUi" } } },
            } },
        { "deep-link", { { "desktop", { { "schemes", { "quorel" } } } } } },
    };
    return context;
}

} // namespace quorel_lib::context
