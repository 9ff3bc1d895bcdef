#include <shell/facilities/autostart.h>
#include <shell/facilities/deep_link.h>
#include <shell/facilities/desktop_entry.h>
#include <shell/facilities/log.h>
#include <shell/facilities/os_info.h>
#include <sys/base/log.h>
#include <tests/cpp/facilities/plugin_harness.h>

#include <gtest/gtest.h>

#include <fstream>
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
        char const* exec;
    } const cases[] = {
        { "/usr/bin/quorel", R"("/usr/bin/quorel")" },
        { "/opt/a b/quorel", R"("/opt/a b/quorel")" },
        { "/opt/100%/q", R"("/opt/100%%/q")" },
        { "/opt/$HOME/`x`/\"q\"", R"("/opt/\\$HOME/\\`x\\`/\\"q\\"")" },
        { "/opt/back\\slash", R"("/opt/back\\\\slash")" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shell::facilities::desktop_exec_argument(c.path), c.exec) << c.path;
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
