#include <shell/acl/access_control.h>
#include <shell/acl/bundled.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using shell::acl::AccessControl;

std::vector<std::string> const HTTP_SCOPE { "https://api.quorel.example/**", "https://*.quorel.example/**", "http://localhost:1420/**" };

std::shared_ptr<AccessControl const> bundled_acl()
{
    auto acl = AccessControl::resolve(shell::acl::permission_table(), shell::acl::bundled_capabilities(HTTP_SCOPE));
    EXPECT_TRUE(acl.ok()) << (acl.ok() ? "" : acl.error().message);
    return acl.release_value();
}

std::vector<std::string> words(std::string const& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The allowed commands per command prefix, and whether the window "main" gets them too.
struct Row {
    char const* prefix;
    char const* commands;
    bool also_main;
};

Row const EXPECTED[] = {
    { "app", "bundle_type identifier name register_listener remove_listener version shell_version", false },
    { "autostart", "disable enable is_enabled", true },
    { "clipboard-manager", "write_text", false },
    { "deep-link", "get_current", false },
    { "dialog", "ask confirm message open save", true },
    { "event", "emit emit_to listen unlisten", false },
    { "global-shortcut", "register unregister", false },
    { "http", "fetch fetch_cancel fetch_read_body fetch_send", false },
    { "image", "from_bytes from_path new rgba size", false },
    { "log", "log", false },
    { "menu", "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at set_accelerator set_as_app_menu "
              "set_as_help_menu_for_nsapp set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
        false },
    { "opener", "open_url reveal_item_in_dir", false },
    { "os", "arch exe_extension family locale os_type platform version", false },
    { "path", "basename dirname extname is_absolute join normalize resolve resolve_directory", false },
    { "positioner", "move_window move_window_constrained set_tray_icon_state", true },
    { "process", "exit restart", true },
    { "resources", "close", false },
    { "sentry", "breadcrumb envelope", false },
    { "store", "clear delete entries get get_store has keys length load reload reset save set values", false },
    { "tray", "get_by_id new remove_by_id set_icon set_icon_as_template set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible", false },
    { "updater", "check download download_and_install install", true },
    { "webview", "create_webview_window get_all_webviews internal_toggle_devtools webview_close webview_position webview_size", false },
    { "window", "available_monitors center close current_monitor cursor_position get_all_windows hide inner_position inner_size internal_toggle_maximize "
                "is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
                "is_resizable is_visible minimize monitor_from_point outer_position outer_size primary_monitor scale_factor set_drawn_area set_focus "
                "set_fullscreen set_position show start_dragging theme title toggle_maximize",
        false },
};

TEST(AccessControl, ResolvedListIsTheGoldenOne)
{
    auto acl = bundled_acl();
    std::set<std::string> const everyday { "login", "overlay", "settings" };
    std::map<std::string, std::set<std::string>> expected;
    for (auto const& row : EXPECTED) {
        for (auto const& command : words(row.commands)) {
            auto windows = everyday;
            if (row.also_main)
                windows.insert("main");
            expected[AccessControl::command_name(row.prefix, command)] = windows;
        }
    }
    ASSERT_EQ(expected.size(), 152u);

    std::map<std::string, std::set<std::string>> actual;
    for (auto const& [name, grants] : acl->allowed())
        for (auto const& grant : grants)
            actual[name].insert(grant.windows.begin(), grant.windows.end());
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(acl->denied().empty());
}

TEST(AccessControl, ChecksWindowAndCommand)
{
    auto acl = bundled_acl();
    struct Case {
        char const* window;
        char const* command;
        bool allowed;
    } const cases[] = {
        { "settings", "plugin:window|start_dragging", true },
        { "overlay", "plugin:window|start_dragging", true },
        { "overlay", "plugin:store|save", true },
        { "main", "plugin:updater|check", true },
        { "main", "plugin:store|get", false },
        { "settings", "plugin:window|set_size", false },
        { "settings", "plugin:window|maximize", false },
        // Empty default sets grant nothing: only the single permissions named are allowed.
        { "settings", "plugin:clipboard-manager|read_text", false },
        { "settings", "plugin:global-shortcut|is_registered", false },
        { "overlay", "plugin:os|hostname", false },
        { "overlay", "plugin:sentry|event", false },
        { "stranger", "plugin:log|log", false },
        { "settings", "plugin:log", false },
        { "settings", "secure_store_get", false },
    };
    for (auto const& c : cases) {
        auto result = acl->check(c.window, c.command);
        EXPECT_EQ(result.ok(), c.allowed) << c.window << " " << c.command;
        if (!c.allowed && !result.ok()) {
            EXPECT_EQ(result.error().message, std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
    EXPECT_TRUE(acl->check("settings", "clipboard-manager", "write_text").ok());
}

TEST(AccessControl, HttpCommandsCarryTheirOwnScopeAndOpenerItsGlobalOne)
{
    auto acl = bundled_acl();
    std::set<std::uint64_t> keys;
    for (auto const* command : { "fetch", "fetch_cancel", "fetch_read_body", "fetch_send" }) {
        auto const& grants = acl->allowed().at(AccessControl::command_name("http", command));
        ASSERT_EQ(grants.size(), 1u);
        ASSERT_TRUE(grants[0].scope_key.has_value());
        keys.insert(*grants[0].scope_key);
        auto scope = acl->scope("overlay", "http", command);
        ASSERT_EQ(scope.allow.size(), HTTP_SCOPE.size());
        for (size_t i = 0; i < HTTP_SCOPE.size(); ++i)
            EXPECT_EQ(scope.allow[i]["url"], HTTP_SCOPE[i]);
        EXPECT_TRUE(scope.deny.empty());
        EXPECT_TRUE(acl->scope("main", "http", command).allow.empty());
    }
    EXPECT_EQ(keys, (std::set<std::uint64_t> { 1, 2, 3, 4 }));

    auto opener = acl->global_scope("opener");
    std::vector<std::string> urls;
    for (auto const& entry : opener.allow)
        urls.push_back(entry["url"]);
    EXPECT_EQ(urls, (std::vector<std::string> { "mailto:*", "tel:*", "http://*", "https://*" }));
}

TEST(AccessControl, RefusesBrokenData)
{
    auto table = shell::acl::permission_table();
    struct Case {
        char const* name;
        nlohmann::json capabilities;
    } const cases[] = {
        { "unknown facility", nlohmann::json::parse(R"([{"windows":["a"],"permissions":["nothing:default"]}])") },
        { "unknown permission", nlohmann::json::parse(R"([{"windows":["a"],"permissions":["log:allow-everything"]}])") },
        { "no facility key", nlohmann::json::parse(R"([{"windows":["a"],"permissions":["default"]}])") },
        { "not a list", nlohmann::json::parse(R"({"windows":["a"]})") },
        { "entry of a wrong type", nlohmann::json::parse(R"([{"windows":["a"],"permissions":[7]}])") },
    };
    for (auto const& c : cases)
        EXPECT_FALSE(AccessControl::resolve(table, c.capabilities).ok()) << c.name;

    // A deny in a capability wins over an allow for the same window.
    auto acl = AccessControl::resolve(table, nlohmann::json::parse(R"([{"windows":["w*"],"permissions":["log:default","log:deny-log"]}])"));
    ASSERT_TRUE(acl.ok());
    EXPECT_FALSE(acl.value()->check("w1", "log", "log").ok());
}

} // namespace
