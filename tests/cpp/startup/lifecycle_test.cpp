#include <src/lifecycle.h>
#include <support/fake_app_handle.h>
#include <sys/base/log.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

namespace {

using quorel::testing::FakeAppHandle;
using quorel::testing::make_test_dir;
using testing::HasSubstr;

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture()
    {
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { quorel::log::set_stdout_sink_for_testing(nullptr); }
    std::size_t count(std::string_view text) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](auto const& l) { return l.find(text) != std::string::npos; });
    }
};

// Records the order of the native steps; the tray can be made to fail.
struct StepSpy {
    std::vector<std::string> order;
    bool tray_fails { false };
    quorel_lib::SetupSteps steps()
    {
        return {
            [this](shell::AppHandle&) -> quorel::Result<void> { order.push_back("panel"); return {}; },
            [this](shell::AppHandle&) -> quorel::Result<void> {
                order.push_back("tray");
                if (tray_fails)
                    return quorel::make_error("no status area");
                return {};
            },
            [this](shell::AppHandle&) { order.push_back("devices"); },
        };
    }
};

TEST(Setup, OverlayBecomesClickThroughAndSettingsIsShown)
{
    FakeAppHandle app(make_test_dir("setup"));
    app.windows["overlay"] = false;
    LogCapture log;
    StepSpy spy;
    quorel_lib::setup(app, spy.steps());
    EXPECT_EQ(spy.order, (std::vector<std::string> { "panel", "tray", "devices" }));
    EXPECT_TRUE(app.windows["overlay"]);
    EXPECT_TRUE(app.ignores_cursor["overlay"]);
    EXPECT_TRUE(app.windows["settings"]);
    EXPECT_EQ(log.count("Overlay window not found!"), 0u);
}

TEST(Setup, AMissingOverlayIsLoggedTwiceAndSettingsStillShows)
{
    FakeAppHandle app(make_test_dir("setup-no-overlay"));
    app.windows.erase("overlay");
    LogCapture log;
    StepSpy spy;
    quorel_lib::setup(app, spy.steps());
    EXPECT_EQ(log.count("[quorel_lib][ERROR] Overlay window not found!"), 2u);
    EXPECT_EQ(spy.order, (std::vector<std::string> { "tray", "devices" }));
    EXPECT_TRUE(app.windows["settings"]);
}

TEST(Setup, NoSettingsWindowIsNoError)
{
    FakeAppHandle app(make_test_dir("setup-no-settings"));
    app.windows.erase("settings");
    LogCapture log;
    StepSpy spy;
    quorel_lib::setup(app, spy.steps());
    EXPECT_TRUE(app.windows["overlay"]);
    EXPECT_TRUE(log.lines.empty());
}

TEST(Setup, AFailingTrayIsLoggedOnceAndTheRestStarts)
{
    FakeAppHandle app(make_test_dir("setup-no-tray"));
    LogCapture log;
    StepSpy spy;
    spy.tray_fails = true;
    quorel_lib::setup(app, spy.steps());
    EXPECT_EQ(log.count("[quorel_lib][ERROR] Failed to setup tray: no status area"), 1u);
    EXPECT_EQ(spy.order, (std::vector<std::string> { "panel", "tray", "devices" }));
    EXPECT_TRUE(app.windows["settings"]);
}

TEST(WindowEvents, CloseRequestsHideInsteadOfClosing)
{
    for (std::string label : { "settings", "overlay" }) {
        FakeAppHandle app(make_test_dir("close"));
        app.windows[label] = true;
        shell::WindowEvent close { shell::WindowEventKind::CloseRequested };
        quorel_lib::on_window_event(app, label, close);
        EXPECT_TRUE(close.close_prevented) << label;
        EXPECT_FALSE(app.windows[label]) << label;
    }
    FakeAppHandle app(make_test_dir("other-events"));
    app.windows["settings"] = true;
    for (auto kind : { shell::WindowEventKind::Focused, shell::WindowEventKind::Unfocused, shell::WindowEventKind::Resized,
             shell::WindowEventKind::Moved, shell::WindowEventKind::Destroyed }) {
        shell::WindowEvent event { kind };
        quorel_lib::on_window_event(app, "settings", event);
        EXPECT_FALSE(event.close_prevented);
        EXPECT_TRUE(app.windows["settings"]);
    }
}

TEST(RunEvents, ReopenShowsAndFocusesSettingsOnly)
{
    FakeAppHandle app(make_test_dir("reopen"));
    for (auto kind : { shell::RunEventKind::Ready, shell::RunEventKind::ExitRequested, shell::RunEventKind::Exit }) {
        quorel_lib::on_run_event(app, kind);
        EXPECT_FALSE(app.windows["settings"]);
        EXPECT_EQ(app.focused, "");
    }
    quorel_lib::on_run_event(app, shell::RunEventKind::Reopen);
    EXPECT_TRUE(app.windows["settings"]);
    EXPECT_EQ(app.focused, "settings");

    FakeAppHandle without(make_test_dir("reopen-none"));
    without.windows.erase("settings");
    quorel_lib::on_run_event(without, shell::RunEventKind::Reopen);
    EXPECT_EQ(without.focused, "");
}

TEST(SecondInstance, LogsTheArgumentsAndBringsBackSettingsOnTheMainThread)
{
    FakeAppHandle app(make_test_dir("second"));
    LogCapture log;
    quorel_lib::on_second_instance(app, { "/usr/bin/quorel", "quorel://auth-redirect?code=S3CRET&state=x" }, "/home/u");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0],
        HasSubstr("[quorel_lib][INFO] A new app instance was opened with [\"/usr/bin/quorel\", \"quorel://auth-redirect?…\"] and "
                  "the deep link event was already triggered\n"));
    EXPECT_FALSE(app.windows["settings"]) << "window work waits for the main thread";
    app.drain_main();
    EXPECT_TRUE(app.windows["settings"]);
    EXPECT_EQ(app.focused, "settings");
}

TEST(SecondInstance, DeepLinkQueriesAreMaskedInTheLog)
{
    struct Case {
        std::vector<std::string> args;
        std::string_view expected;
    };
    Case const cases[] = {
        { {}, "[]" },
        { { "quorel" }, R"(["quorel"])" },
        { { "quorel://auth-redirect?code=abc" }, R"(["quorel://auth-redirect?…"])" },
        { { "QUOREL://x?code=abc#frag" }, R"(["QUOREL://x?…#…"])" },
        { { "quorel:x#token" }, R"(["quorel:x#…"])" },
        { { "quorel://auth-redirect" }, R"(["quorel://auth-redirect"])" },
        { { "https://example.com/?q=1" }, R"(["https://example.com/?q=1"])" },
        { { "say \"hi\"\n", "a\\b" }, R"(["say \"hi\"\n", "a\\b"])" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(quorel_lib::launch_arguments_for_log(c.args), c.expected);
}

TEST(ContextThread, BuildsTheContextOnItsOwnThreadWithAnEightMebibyteStack)
{
    auto caller = pthread_self();
    std::size_t stack = 0;
    bool own_thread = false;
    auto context = quorel_lib::create_context([&] {
        own_thread = !pthread_equal(caller, pthread_self());
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        shell::Context c;
        c.identity.product_name = "Quorel";
        return c;
    });
    EXPECT_TRUE(own_thread);
    EXPECT_GE(stack, quorel_lib::CONTEXT_THREAD_STACK_BYTES);
    EXPECT_LT(stack, quorel_lib::CONTEXT_THREAD_STACK_BYTES + 1024 * 1024);
    EXPECT_EQ(context.identity.product_name, "Quorel");
}

TEST(ContextThreadDeathTest, AFailingContextEndsTheProcessWithCode101)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quorel_lib::create_context([]() -> shell::Context { throw std::runtime_error("bad window table"); }),
        testing::ExitedWithCode(101), "^the generated application context failed during its creation: bad window table\n$");
}

} // namespace
