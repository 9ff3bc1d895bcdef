// Native latency of inserting a finished dictation: from the finish_transcription call to the
// last synthetic keystroke handed to the X server, for a 200-character text, by paste and by
// typing. The 300 ms restore is scheduled but not waited for, and the clipboard wait ends at its
// first poll (the clipboard is ours). Needs an X display: run inside scripts/with-desktop.
//
//   scripts/with-desktop build/bench/dictation/bench_dictation

#include <src/commands/transcription/logic.h>

#include <support/fake_app_handle.h>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

namespace finish = quorel_lib::commands::transcription::logic;

// 200 characters of ordinary dictation: letters, capitals, digits, punctuation.
std::string const TEXT = [] {
    std::string sentence = "The quarterly report is due on Friday, 14 March; please send comments before then. ";
    std::string out;
    while (out.size() < 200)
        out += sentence;
    out.resize(200);
    return out;
}();

void run_main_loop()
{
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

void insert(benchmark::State& state, char const* method)
{
    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("bench-dictation") };
    for (auto _ : state) {
        finish::finish_transcription(app, TEXT, TEXT, "plain", "", 5000, "", true, method, "en", "", false, false);
        state.PauseTiming();
        app.clear_events();
        run_main_loop();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(TEXT.size()) + " characters");
}

void BM_FinishByPaste(benchmark::State& state) { insert(state, "clipboard"); }
void BM_FinishByTyping(benchmark::State& state)
{
    insert(state, "by_character");
    state.counters["per_character"] = benchmark::Counter(static_cast<double>(state.iterations() * TEXT.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FinishByPaste)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FinishByTyping)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_dictation needs an X display: run it inside scripts/with-desktop\n");
        return 1;
    }
    gtk_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
