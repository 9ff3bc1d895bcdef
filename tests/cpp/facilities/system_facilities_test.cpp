#include <shell/facilities/autostart.h>
#include <shell/facilities/deep_link.h>
#include <shell/facilities/desktop_entry.h>
#include <shell/facilities/log.h>
#include <shell/facilities/os_info.h>
#include <sys/base/log.h>
#include <tests/cpp/facilities/plugin_harness.h>

#include <gtest/gtest.h>

#include <fstream>
#include <glib.h>
#include <sstream>

namespace {

using namespace quorel::testing;
namespace fs = std::filesystem;

std::string read_file(fs::path const& path)
{
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Autostart, EntryFollowsTheSwitch)
{
    PluginHarness harness(make_test_dir("autostart"));
    harness.app.context_value.identity.product_name = "Quorel";
    auto folder = make_test_dir("autostart-entries") / "autostart";
    auto facility = shell::facilities::autostart_facility({ folder, "/opt/Quorel App/quorel" });
    ASSERT_TRUE(facility->initialize(harness.app).ok());

    // Nothing is enabled until the front end asks.
    EXPECT_EQ(harness.call(*facility, "is_enabled", nlohmann::json::object()).value, false);
    ASSERT_TRUE(harness.call(*facility, "enable", nlohmann::json::object()).ok);
    EXPECT_EQ(harness.call(*facility, "is_enabled", nlohmann::json::object()).value, true);
    auto entry = read_file(folder / "Quorel.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/Quorel App/quorel\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Name=Quorel\n"), std::string::npos);
    ASSERT_TRUE(harness.call(*facility, "disable", nlohmann::json::object()).ok);
    EXPECT_EQ(harness.call(*facility, "is_enabled", nlohmann::json::object()).value, false);
    EXPECT_TRUE(harness.call(*facility, "disable", nlohmann::json::object()).ok); // twice is fine
}

TEST(DesktopEntry, QuotesExecArguments)
{
    struct Case {
        char const* path;
        char const* exec; // nullptr: refused
    } const cases[] = {
        { "/usr/bin/quorel", R"("/usr/bin/quorel")" },
        { "/opt/a b/quorel", R"("/opt/a b/quorel")" },
        { "/opt/100%/q", R"("/opt/100%%/q")" },
        { "/opt/$HOME/`x`/\"q\"", R"("/opt/\\$HOME/\\`x\\`/\\"q\\"")" },
        { "/opt/back\\slash", R"("/opt/back\\\\slash")" },
        { "/opt/a\nExec=/bin/sh/q", R"("/opt/a\nExec=/bin/sh/q")" },
        { "/opt/tab\there\r/q", R"("/opt/tab\there\r/q")" },
        { "/opt/bell\a/q", nullptr },
        { "/opt/del\x7f/q", nullptr },
        { "/opt/latin\xe9/q", nullptr },
    };
    for (auto const& c : cases) {
        auto exec = shell::facilities::desktop_exec_argument(c.path);
        EXPECT_EQ(exec.ok(), c.exec != nullptr) << c.path;
        if (exec && c.exec)
            EXPECT_EQ(exec.value(), c.exec) << c.path;
    }
    EXPECT_EQ(shell::facilities::desktop_string_value(" Quorel\n").value(), "\\sQuorel\\n");
}

// The entry as the desktop reads it: its keys, and the program that "Exec" starts.
struct ReadEntry {
    std::vector<std::string> keys;
    std::vector<std::string> argv;
    std::string name;
};

ReadEntry read_entry(fs::path const& path)
{
    ReadEntry out;
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error)) {
        ADD_FAILURE() << "the entry does not load: " << (error ? error->message : "");
        g_clear_error(&error);
        g_key_file_free(file);
        return out;
    }
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file, "Desktop Entry", &count, nullptr);
    for (gsize i = 0; keys && i < count; ++i)
        out.keys.emplace_back(keys[i]);
    g_strfreev(keys);
    gchar* name = g_key_file_get_string(file, "Desktop Entry", "Name", nullptr);
    out.name = name ? name : "";
    g_free(name);
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    // As the desktop launches it: "%%" is a "%", then the command line is split as a shell would.
    std::string command = exec ? exec : "";
    g_free(exec);
    for (size_t at = command.find("%%"); at != std::string::npos; at = command.find("%%", at + 1))
        command.erase(at, 1);
    gint argc = 0;
    gchar** argv = nullptr;
    if (g_shell_parse_argv(command.c_str(), &argc, &argv, nullptr))
        for (gint i = 0; i < argc; ++i)
            out.argv.emplace_back(argv[i]);
    g_strfreev(argv);
    g_key_file_free(file);
    return out;
}

TEST(DesktopEntry, AnInstallPathNeverAddsLinesToAnEntry)
{
    std::string const forged = "/opt/q\nExec=/bin/sh -c 'touch /tmp/forged'\nX-Extra=1\n/quorel";
    std::vector<std::string> const autostart_keys = { "Type", "Version", "Name", "Exec", "Terminal", "StartupNotify", "X-GNOME-Autostart-enabled" };
    for (auto const& program : { forged, std::string("/opt/100% sure/\tquorel \"$x\" \\") }) {
        SCOPED_TRACE(program);
        PluginHarness harness(make_test_dir("autostart-escaped"));
        harness.app.context_value.identity.product_name = "Quorel";
        auto folder = make_test_dir("autostart-escaped-entries") / "autostart";
        auto facility = shell::facilities::autostart_facility({ folder, program });
        ASSERT_TRUE(facility->initialize(harness.app).ok());
        ASSERT_TRUE(harness.call(*facility, "enable", nlohmann::json::object()).ok);
        auto entry = read_entry(folder / "Quorel.desktop");
        EXPECT_EQ(entry.keys, autostart_keys);
        EXPECT_EQ(entry.argv, std::vector<std::string> { program });
        EXPECT_EQ(harness.call(*facility, "is_enabled", nlohmann::json::object()).value, true);
    }

    // A control character the format cannot carry: nothing is written, and the caller hears why.
    PluginHarness harness(make_test_dir("autostart-refused"));
    harness.app.context_value.identity.product_name = "Quorel";
    auto folder = make_test_dir("autostart-refused-entries") / "autostart";
    auto facility = shell::facilities::autostart_facility({ folder, "/opt/q\x1b[2J/quorel" });
    ASSERT_TRUE(facility->initialize(harness.app).ok());
    auto refused = harness.call(*facility, "enable", nlohmann::json::object());
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.value.get<std::string>().find("control character"), std::string::npos) << refused.value;
    EXPECT_FALSE(fs::exists(folder / "Quorel.desktop"));
    EXPECT_EQ(harness.call(*facility, "is_enabled", nlohmann::json::object()).value, false);
}

TEST(DesktopEntry, AProductNameNeverAddsLinesToAnEntry)
{
    PluginHarness harness(make_test_dir("deep-link-escaped"));
    harness.app.context_value.identity = { "Quorel\nExec=/bin/false", "1.6.0", "com.quorel.escaped", "quorel" };
    harness.app.context_value.plugin_settings["deep-link"] = { { "desktop", { { "schemes", { "quorel" } } } } };
    auto applications = make_test_dir("deep-link-escaped-apps");
    auto facility = shell::facilities::deep_link_facility({ applications, false, {} });
    ASSERT_TRUE(facility->initialize(harness.app).ok());
    auto entry = read_entry(applications / "com.quorel.escaped.url-handler.desktop");
    EXPECT_EQ(entry.keys, (std::vector<std::string> { "Type", "Name", "Exec", "Terminal", "NoDisplay", "MimeType" }));
    EXPECT_EQ(entry.name, "Quorel\nExec=/bin/false");
    ASSERT_EQ(entry.argv.size(), 2u);
    EXPECT_EQ(entry.argv[1], "%u");
}

TEST(DeepLink, LaunchUrlsAndLaterLaunchesReachTheFrontEnd)
{
    PluginHarness harness(make_test_dir("deep-link"));
    harness.app.context_value.identity = { "Quorel", "1.6.0", "com.quorel.quoreldesktop", "quorel" };
    harness.app.context_value.plugin_settings["deep-link"] = { { "desktop", { { "schemes", { "quorel" } } } } };
    harness.app.args = { "/usr/bin/quorel", "--automation", "quorel://auth-redirect?code=1", "https://elsewhere.example/", "QUOREL://x" };
    shell::facilities::LaunchListener later;
    auto applications = make_test_dir("deep-link-apps");
    auto facility = shell::facilities::deep_link_facility({ applications, false, [&](shell::facilities::LaunchListener l) { later = std::move(l); } });
    ASSERT_TRUE(facility->initialize(harness.app).ok());

    EXPECT_EQ(harness.call(*facility, "get_current", nlohmann::json::object()).value, nlohmann::json({ "quorel://auth-redirect?code=1", "QUOREL://x" }));
    auto entry = read_file(applications / "com.quorel.quoreldesktop.url-handler.desktop");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/quorel;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(" %u\n"), std::string::npos);

    ASSERT_TRUE(later);
    later({ "/usr/bin/quorel", "--flag" });
    EXPECT_TRUE(harness.app.events_named("deep-link://new-url").empty());
    later({ "/usr/bin/quorel", "quorel://auth-redirect?code=2" });
    auto events = harness.app.events_named("deep-link://new-url");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, nlohmann::json({ "quorel://auth-redirect?code=2" }));
    EXPECT_EQ(harness.call(*facility, "get_current", nlohmann::json::object()).value, nlohmann::json({ "quorel://auth-redirect?code=2" }));
}

TEST(DeepLink, NoLaunchUrlMeansNull)
{
    PluginHarness harness(make_test_dir("deep-link-none"));
    harness.app.context_value.plugin_settings["deep-link"] = { { "desktop", { { "schemes", { "quorel" } } } } };
    auto facility = shell::facilities::deep_link_facility({ make_test_dir("deep-link-none-apps"), false, {} });
    ASSERT_TRUE(facility->initialize(harness.app).ok());
    EXPECT_TRUE(harness.call(*facility, "get_current", nlohmann::json::object()).value.is_null());
    EXPECT_FALSE(harness.call(*facility, "register", { { "scheme", "other" } }).ok);
}

TEST(Os, AnswersForLinux)
{
    PluginHarness harness(make_test_dir("os"));
    auto facility = shell::facilities::os_facility();
    EXPECT_EQ(harness.call(*facility, "platform", nlohmann::json::object()).value, "linux");
    EXPECT_EQ(harness.call(*facility, "family", nlohmann::json::object()).value, "unix");
    EXPECT_EQ(harness.call(*facility, "exe_extension", nlohmann::json::object()).value, "");
    EXPECT_FALSE(harness.call(*facility, "arch", nlohmann::json::object()).value.get<std::string>().empty());

    struct Case {
        char const* posix;
        std::optional<std::string> tag;
    } const cases[] = { { "en_US.UTF-8", "en-US" }, { "de_DE@euro", "de-DE" }, { "pt_BR", "pt-BR" }, { "fr", "fr" }, { "C", std::nullopt }, { "POSIX", std::nullopt },
        { "C.UTF-8", std::nullopt }, { "", std::nullopt } };
    for (auto const& c : cases)
        EXPECT_EQ(shell::facilities::locale_tag(c.posix), c.tag) << c.posix;
}

TEST(Log, PageRecordsBecomeOneNativeLineEach)
{
    std::vector<std::string> lines;
    quorel::log::set_stdout_sink_for_testing([&](std::string_view line) { lines.emplace_back(line); });
    PluginHarness harness(make_test_dir("log"));
    auto facility = shell::facilities::log_facility();
    struct Case {
        nlohmann::ordered_json args;
        std::string line_part; // empty: refused
    } const cases[] = {
        { { { "level", "info" }, { "message", "[INFO] Fetching user info" }, { "location", "src/app.ts:12" } }, "[webview:src/app.ts:12][INFO] [INFO] Fetching user info\n" },
        { { { "level", "trace" }, { "message", "plain" }, { "location", nullptr } }, "[webview][TRACE] plain\n" },
        { { { "level", 5 }, { "message", "two\nlines" } }, "[webview][ERROR] two\\nlines\n" },
        { { { "level", "fatal" }, { "message", "x" } }, "" },
    };
    for (auto const& c : cases) {
        lines.clear();
        auto answer = harness.call(*facility, "log", c.args);
        EXPECT_EQ(answer.ok, !c.line_part.empty()) << c.args;
        if (c.line_part.empty())
            continue;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(c.line_part)) << lines[0];
    }
    quorel::log::set_stdout_sink_for_testing(nullptr);
}

} // namespace
