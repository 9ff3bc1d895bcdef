// What one write of a live session's transcript costs on the native side, by the length of the
// meeting so far (tokens already kept), for the ways of keeping it:
//   record   the session record rewritten whole with every token (set + save of the store file:
//            pretty-printed JSON, temp file, fsync, rename), as the transcript was kept before
//   chunked  the tokens spread over keys of 500, only the newest key set per write; the store
//            still saves the whole file
//   journal  one line of the new tokens appended to the transcript journal
// Each write carries the 4 tokens of about half a second of speech. Wall and CPU time per write,
// median of 25. Not counted here: the page's side of the old way (reading the whole record
// through the bridge, serialising it again), which grows the same way.
//
//   cmake --build build --target bench_journal && build/bench/recordings/bench_journal

#include <src/commands/audio/live_token_journal.h>

#include <shell/store/store.h>
#include <tests/support/fake_app_handle.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace logic = quorel_lib::commands::audio::logic;
using Json = nlohmann::ordered_json;

namespace {

double cpu_now()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wall_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

Json token(std::size_t i)
{
    return Json { { "text", " word" + std::to_string(i) }, { "start_ms", i * 250 }, { "end_ms", i * 250 + 200 }, { "is_final", true }, { "speaker", std::to_string(1 + i / 15 % 3) }, { "language", "en" } };
}

struct Figure {
    double wall_us;
    double cpu_us;
};

template<typename Write>
Figure measure(Write write)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < 25; ++i) {
        double const w = wall_now(), c = cpu_now();
        write(i);
        walls.push_back((wall_now() - w) * 1e6);
        cpus.push_back((cpu_now() - c) * 1e6);
    }
    std::nth_element(walls.begin(), walls.begin() + 12, walls.end());
    std::nth_element(cpus.begin(), cpus.begin() + 12, cpus.end());
    return { walls[12], cpus[12] };
}

} // namespace

int main()
{
    std::printf("%-10s %10s %12s %12s %12s\n", "tokens", "way", "wall µs", "cpu µs", "file KB");
    for (std::size_t kept : { 240u, 1'200u, 7'200u, 14'400u, 43'200u }) {
        auto const root = quorel::testing::make_test_dir("bench-journal");
        Json tokens = Json::array();
        for (std::size_t i = 0; i < kept; ++i)
            tokens.push_back(token(i));
        auto next_batch = [&](int round) {
            Json batch = Json::array();
            for (int k = 0; k < 4; ++k)
                batch.push_back(token(kept + static_cast<std::size_t>(round) * 4 + static_cast<std::size_t>(k)));
            return batch;
        };
        auto size_kb = [](std::filesystem::path const& p) { return static_cast<double>(std::filesystem::file_size(p)) / 1024; };

        {
            auto store = shell::store::Store::load(root / "record.json");
            Json record = { { "sessionId", "S" }, { "isRecording", true }, { "isPaused", false }, { "tokens", tokens }, { "durationMs", 0 } };
            auto f = measure([&](int round) {
                for (auto& t : next_batch(round))
                    record["tokens"].push_back(std::move(t));
                store->set("recordingState", record);
                (void)store->save();
            });
            std::printf("%-10zu %10s %12.0f %12.0f %12.0f\n", kept, "record", f.wall_us, f.cpu_us, size_kb(root / "record.json"));
        }
        {
            auto store = shell::store::Store::load(root / "chunked.json");
            std::size_t const per_key = 500;
            Json chunk = Json::array();
            std::size_t key = 0;
            for (std::size_t i = 0; i < kept; ++i) {
                chunk.push_back(tokens[i]);
                if (chunk.size() == per_key) {
                    store->set("tokens" + std::to_string(key++), std::move(chunk));
                    chunk = Json::array();
                }
            }
            (void)store->save();
            auto f = measure([&](int round) {
                for (auto& t : next_batch(round))
                    chunk.push_back(std::move(t));
                store->set("tokens" + std::to_string(key), chunk);
                (void)store->save();
            });
            std::printf("%-10zu %10s %12.0f %12.0f %12.0f\n", kept, "chunked", f.wall_us, f.cpu_us, size_kb(root / "chunked.json"));
        }
        {
            auto const file = root / logic::LIVE_TOKENS_FILE;
            for (std::size_t i = 0; i < kept; i += 4)
                (void)logic::append_live_tokens(file, "S", Json(tokens.begin() + static_cast<long>(i), tokens.begin() + static_cast<long>(std::min(kept, i + 4))), i * 250);
            auto f = measure([&](int round) { (void)logic::append_live_tokens(file, "S", next_batch(round), kept * 250); });
            std::printf("%-10zu %10s %12.0f %12.0f %12.0f\n", kept, "journal", f.wall_us, f.cpu_us, size_kb(file));
        }
        std::filesystem::remove_all(root);
    }
    return 0;
}
