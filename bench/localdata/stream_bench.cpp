// Sequential 1,024,000-byte range reads of a 500 MB recording through the stream scheme, the file
// in the page cache.

#include <src/streaming.h>
#include <support/fake_app_handle.h>
#include <sys/base/log.h>

#include <benchmark/benchmark.h>
#include <fstream>

namespace {

constexpr std::uint64_t FILE_BYTES = 500ull * 1000 * 1000;

std::filesystem::path const& recordings()
{
    static auto dir = [] {
        auto d = quorel::testing::make_test_dir("bench-stream") / "recordings";
        std::filesystem::create_directories(d);
        std::ofstream out(d / "long.wav", std::ios::binary);
        std::vector<char> block(1 << 20, 'x');
        for (std::uint64_t written = 0; written < FILE_BYTES; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), FILE_BYTES - written)));
        return d;
    }();
    return dir;
}

void BM_StreamSequentialRanges(benchmark::State& state)
{
    auto const& dir = recordings();
    // The handler's per-request log lines are formatted but not printed.
    quorel::log::set_stdout_sink_for_testing([](std::string_view) { });
    shell::SchemeRequest request { "stream://localhost/long", "GET", "/long", {}, "settings" };
    std::uint64_t served = 0;
    for (auto _ : state) {
        for (std::uint64_t first = 0; first < FILE_BYTES;) {
            request.headers["range"] = "bytes=" + std::to_string(first) + "-";
            auto response = quorel_lib::streaming::get_stream_response(dir, request);
            if (!response || response->status != 206) {
                state.SkipWithError("range read failed");
                break;
            }
            auto n = std::get<std::vector<std::uint8_t>>(response->body).size();
            first += n;
            served += n;
        }
    }
    quorel::log::set_stdout_sink_for_testing(nullptr);
    state.SetBytesProcessed(static_cast<std::int64_t>(served));
    state.counters["GBps"] = benchmark::Counter(static_cast<double>(served) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamSequentialRanges)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
