#include <src/context.h>

#include <build_settings.h>
#include <src/assets.h>

#include <cstdlib>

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

std::string update_endpoint()
{
    return std::string(quorel::build::UPDATE_ORIGIN) + "/update/quorel/quorel-desktop/{{target}}-{{arch}}/{{current_version}}";
}

std::string updater_pubkey()
{
    // Outside release builds a key may come from the environment, so that a local build can
    // install updates signed by a key made for the occasion (the end-to-end tests do).
    if (!quorel::build::RELEASE_BUILD) {
        if (char const* key = std::getenv("QUOREL_UPDATER_PUBKEY"); key && *key)
            return key;
    }
    return quorel::build::UPDATER_PUBKEY;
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
                { "pubkey", updater_pubkey() },
                { "windows", { { "installMode", "basicUi" } } },
            } },
        { "deep-link", { { "desktop", { { "schemes", { "quorel" } } } } } },
    };
    return context;
}

} // namespace quorel_lib::context
