// Quorel's own start-up (the same facilities, context, windows and setup step as quorel_lib::run)
// with a probe on the "settings" window:
//   bench_quorel_app             prints "ready" once the front end has rendered, then exits
//   bench_quorel_app --bridge N  then times N round trips of a small command through the bridge
//                                and exits. The page's timer is too coarse (1 ms) for single
//                                calls, so each round trip is timed natively as the interval
//                                between consecutive arrivals of the page's back-to-back calls
//                                (reply, page resumes, next call); the page's own mean over all
//                                calls is printed beside it as a check.

#include "probe.h"

#include <shell/application.h>
#include <shell/log_file_facility.h>
#include <shell/single_instance.h>
#include <src/context.h>
#include <src/lib.h>
#include <src/lifecycle.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>
#include <unistd.h>

namespace {

int g_round_trips = 0;
bool g_recording = false;
std::vector<std::chrono::steady_clock::time_point> g_arrivals;

bool dispatch_and_time(shell::Invocation& call)
{
    if (call.command == "bench_mark") {
        g_arrivals.clear();
        g_arrivals.reserve(static_cast<std::size_t>(g_round_trips) + 1);
        g_recording = true;
        call.responder.resolve(nullptr);
        return true;
    }
    if (g_recording)
        g_arrivals.push_back(std::chrono::steady_clock::now());
    return quorel_lib::dispatch_command(call);
}

void print_intervals()
{
    std::vector<double> ms;
    for (std::size_t i = 1; i < g_arrivals.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(g_arrivals[i] - g_arrivals[i - 1]).count());
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    std::printf("bridge round trip of is_dev_build over %zu calls: median %.3f ms, p99 %.3f ms (target: median < 0.3 ms)\n", ms.size(),
        ms[ms.size() / 2], ms[ms.size() * 99 / 100]);
}

std::string round_trip_script(int n)
{
    return R"JS(
      const n = )JS" + std::to_string(n) + R"JS(;
      for (let i = 0; i < 500; i++) await window.__QUOREL__.invoke("is_dev_build");
      await window.__QUOREL__.invoke("bench_mark");
      const start = performance.now();
      for (let i = 0; i <= n; i++) await window.__QUOREL__.invoke("is_dev_build");
      return { pageMeanMs: (performance.now() - start) / (n + 1) };
    )JS";
}

void probe(shell::AppHandle& app)
{
    auto* window = GTK_WIDGET(app.native_window("settings"));
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
    bench::when_rendered(view, [view] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (g_round_trips <= 0)
            _exit(0);
        static std::string script = round_trip_script(g_round_trips);
        bench::run_in_page(view, script.c_str(), [](std::string result) {
            print_intervals();
            std::printf("page's own mean per call: %s\n", result.c_str());
            std::fflush(stdout);
            _exit(0);
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--bridge") == 0)
        g_round_trips = std::atoi(argv[2]);

    shell::Options options;
    options.args = { argv, argv + argc };
    shell::ApplicationBuilder builder;
    builder.options(std::move(options))
        .plugin(shell::single_instance(quorel_lib::on_second_instance))
        .plugin(shell::log_file_facility())
        .invoke_handler(dispatch_and_time)
        .setup([](shell::AppHandle& app) {
            quorel_lib::setup(app);
            probe(app);
        })
        .on_window_event(quorel_lib::on_window_event);
    auto context = quorel_lib::create_context(quorel_lib::context::inner);
    auto app = builder.build(std::move(context));
    if (!app) {
        std::fprintf(stderr, "bench: %s\n", app.error().message.c_str());
        return 1;
    }
    app.value()->run(quorel_lib::on_run_event);
}
