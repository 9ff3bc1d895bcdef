// Upload of a 200 MB file to a loopback server, against the curl tool sending the same file as a
// multipart form to the same server in the same run.

#include <cpp/localdata/loopback_server.h>
#include <src/commands/upload/commands.h>
#include <support/fake_app_handle.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

namespace {

constexpr std::uint64_t FILE_BYTES = 200ull * 1000 * 1000;

std::filesystem::path const& big_file()
{
    static auto path = [] {
        auto p = quorel::testing::make_test_dir("bench-upload") / "big.wav";
        std::ofstream out(p, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31);
        for (std::uint64_t written = 0; written < FILE_BYTES; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), FILE_BYTES - written)));
        return p;
    }();
    return path;
}

template<typename F>
double seconds(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UploadAgainstCurl(benchmark::State& state)
{
    auto const& file = big_file();
    quorel::testing::LoopbackServer server({}, quorel::testing::LoopbackServer::Bodies::CountOnly);
    quorel::testing::FakeAppHandle app(file.parent_path());
    // "Expect:" keeps the tool from waiting a second for a 100 Continue the server never sends.
    auto const curl = "curl -s -o /dev/null -H 'Expect:' -F 'file=@" + file.string() + "' " + server.url();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        std::uint64_t messages = 0;
        ours = seconds([&] {
            std::promise<quorel::Result<std::string>> answered;
            quorel_lib::commands::upload::commands::upload_multipart(app, server.url(), file.string(), "file", {}, std::nullopt,
                std::nullopt, shell::Channel(1, [&](nlohmann::json const&) { ++messages; }),
                [&](quorel::Result<std::string> result) { answered.set_value(std::move(result)); });
            auto result = answered.get_future().get();
            if (!result)
                state.SkipWithError(result.error().message.c_str());
        });
        theirs = seconds([&] {
            if (std::system(curl.c_str()) != 0)
                state.SkipWithError("the curl tool failed");
        });
        state.SetIterationTime(ours);
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
    state.counters["ours_MBps"] = FILE_BYTES / ours / 1e6;
    state.counters["curl_MBps"] = FILE_BYTES / theirs / 1e6;
    state.counters["ratio_to_curl"] = theirs / ours;
}
BENCHMARK(BM_UploadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(11)->ReportAggregatesOnly(true);

} // namespace
