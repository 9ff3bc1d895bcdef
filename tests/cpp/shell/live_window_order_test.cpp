// The order in which the shell loads its windows' pages, for real (GTK, WebKit, the app scheme):
// the second window's page starts once the first has painted its first screen. A first page that
// holds that signal (its first frame is only a placeholder) keeps the second page waiting until it
// gives it. The application runs in a child process (it never returns), which exits 0 when the
// order matches.

#include "one_page.h"

#include <shell/app_handle.h>
#include <shell/application.h>
#include <shell/main_thread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The first window holds its first-screen signal, asks the program to wait a while (its
// placeholder stays up meanwhile), then gives the signal; the second only reports it has loaded.
constexpr char const* PAGE = R"HTML(<!doctype html><html><head><meta charset="utf-8"></head><body><div id="root">page</div><script>
(async () => {
  const bridge = window.__QUOREL__;
  if (bridge.label === "first") {
    bridge.holdRendered();
    await bridge.invoke("placeholder_shown");
    bridge.rendered();
  } else {
    await bridge.invoke("second_loaded");
  }
})().catch((e) => window.__QUOREL__.invoke("failed", { why: String(e) }));
</script></body></html>)HTML";

// How long the first page keeps its placeholder: far less than the shell's own limit, far more
// than a page takes to load on the test desktop.
constexpr std::chrono::milliseconds PLACEHOLDER { 1500 };

using shell_test::finish;

// Main thread.
bool g_second_loaded = false;
bool g_released = false;

shell::WindowConfig window(std::string label)
{
    shell::WindowConfig config;
    config.label = std::move(label);
    config.title = config.label;
    config.width = 300;
    config.height = 200;
    return config;
}

[[noreturn]] void run_app()
{
    static shell_test::OnePage page(PAGE);
    shell::Context context;
    context.identity = { "ShellOrderTest", "1.0.0", "com.quorel.shellordertest", "shellordertest" };
    context.windows = { window("first"), window("second") };
    context.assets = &page;

    shell::ApplicationBuilder builder;
    builder.invoke_handler([](shell::Invocation& call) {
        if (call.command == "placeholder_shown") {
            auto held = std::make_shared<shell::Responder>(std::move(call.responder));
            std::thread([held] {
                std::this_thread::sleep_for(PLACEHOLDER);
                shell::post_to_main([held] {
                    if (g_second_loaded)
                        finish(false, "the second window's page loaded while the first showed its placeholder");
                    g_released = true;
                    held->resolve(nullptr);
                });
            }).detach();
        } else if (call.command == "second_loaded") {
            call.responder.resolve(nullptr);
            g_second_loaded = true;
            finish(g_released, "the second window's page loaded before the first gave its first screen");
        } else if (call.command == "failed") {
            call.responder.resolve(nullptr);
            finish(false, "a page failed: " + nlohmann::json(std::get<nlohmann::ordered_json>(call.payload)).dump());
        } else {
            return false;
        }
        return true;
    });
    shell_test::run_to_finish(builder.build(std::move(context)), "the pages did not report within 60 s");
}

TEST(LiveShellDeathTest, TheNextWindowLoadsOnceTheFirstHasShownItsFirstScreen)
{
    if (!std::getenv("QUOREL_DESKTOP"))
        GTEST_SKIP() << "needs the headless desktop: run inside scripts/with-desktop";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_app(), testing::ExitedWithCode(0), "");
}

} // namespace
