// The dictation history with 10,000 records: listing it, and saving one more record the way the
// finish command does (open, set, atomic save with fsync, release, announce).

#include <shell/store/store.h>
#include <src/transcriptions/logic.h>
#include <support/fake_app_handle.h>
#include <sys/base/log.h>

#include <benchmark/benchmark.h>

namespace history = quorel_lib::transcriptions::logic;

namespace {

constexpr int RECORDS = 10'000;

history::LocalDictationRecord sample(std::string timestamp)
{
    return { std::move(timestamp), "Please move the meeting with the design team to Thursday afternoon, and send the notes.",
        "please move the meeting with the design team to thursday afternoon and send the notes", "formal", "#3b82f6",
        6400, "en", "Text Editor", false, false };
}

struct Fixture {
    std::filesystem::path root = quorel::testing::make_test_dir("bench-history");
    quorel::testing::FakeAppHandle app { root };

    Fixture()
    {
        auto store = shell::store::open(app, history::store_file_name("org")).release_value();
        auto base = std::chrono::system_clock::now();
        for (int i = 0; i < RECORDS; ++i) {
            auto ts = history::format_timestamp(base + std::chrono::milliseconds(i * 37));
            store->set(ts, nlohmann::ordered_json(sample(ts)));
        }
        (void)store->save();
        shell::store::registry().release(store);
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_HistoryList(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        auto list = history::get_transcriptions(f.app, "org");
        if (!list || list->size() < RECORDS)
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_HistoryList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HistorySaveOne(benchmark::State& state)
{
    auto& f = fixture();
    quorel::log::set_stdout_sink_for_testing([](std::string_view) { });
    for (auto _ : state) {
        auto ts = history::current_timestamp();
        if (!history::save_transcription(f.app, "org", ts, sample(ts)))
            state.SkipWithError("save failed");
        state.PauseTiming();
        f.app.clear_events();
        state.ResumeTiming();
    }
    quorel::log::set_stdout_sink_for_testing(nullptr);
}
BENCHMARK(BM_HistorySaveOne)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
