// 1. The recording callback on 48 kHz stereo float input (512-frame buffers), as a multiple of
//    real time on one core, with and without system audio to mix. Target: at least 2,000×.
// 2. Merging one hour of 16 kHz mono 16-bit segments: wall time against `cp` of the same bytes,
//    and the merge's peak memory. Target: within 2× of cp, under 32 MB.

#include <src/commands/audio/merge.h>
#include <src/commands/audio/recording_pipeline.h>
#include <src/commands/audio/wav_writer.h>

#include <sys/base/log.h>
#include <tests/support/fake_app_handle.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;

namespace {

double thread_cpu_seconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void bench_pipeline(char const* label, bool system_audio)
{
    constexpr std::uint32_t RATE = 48'000;
    constexpr std::uint16_t CHANNELS = 2;
    constexpr std::size_t FRAMES = 512;
    constexpr int SECONDS = 600;
    constexpr std::size_t BUFFERS = static_cast<std::size_t>(SECONDS) * RATE / FRAMES;
    constexpr std::size_t BLOCK = 100; // buffers between main-loop drains (about 1 s)

    auto const root = quorel::testing::make_test_dir("bench-pipeline");
    quorel::testing::FakeAppHandle app(root);
    logic::CallbackContext ctx;
    ctx.writer = std::make_shared<logic::WriterSlot>();
    ctx.writer->value = logic::WavWriter::create(app.app_data_dir().value() / "b_seg0.wav", logic::RECORDING_FORMAT, logic::WavWriter::Existing::Replace).release_value();
    ctx.pending = std::make_shared<logic::PendingSlot>();
    ctx.resampler = std::make_shared<logic::ResamplerSlot>();
    ctx.resampler->value = logic::SafeResampler::create(RATE).release_value();
    ctx.system_audio = std::make_shared<logic::SystemAudioSlot>();
    ctx.silence = std::make_shared<std::atomic<bool>>(false);
    ctx.outbox = logic::make_stream_audio_outbox(app);
    ctx.channels = CHANNELS;
    auto queue = std::make_shared<quorel_lib::platform::SystemAudioQueue>();
    if (system_audio)
        ctx.system_audio->value = queue;
    std::vector<float> system_second(16'000, 0.1f);

    std::vector<float> buffer(FRAMES * CHANNELS);
    double cpu = 0;
    double drain_cpu = 0;
    for (std::size_t b = 0; b < BUFFERS; b += BLOCK) {
        for (std::size_t f = 0; f < FRAMES; ++f)
            buffer[2 * f] = buffer[2 * f + 1] = 0.3f * std::sin(static_cast<float>(b * FRAMES + f) * 0.03f);
        if (system_audio)
            queue->push(system_second);
        double start = thread_cpu_seconds();
        for (std::size_t i = b; i < std::min(BUFFERS, b + BLOCK); ++i)
            logic::write_input_data(ctx, std::span<float const>(buffer));
        double mid = thread_cpu_seconds();
        app.drain_main();
        app.clear_events();
        cpu += mid - start;
        drain_cpu += thread_cpu_seconds() - mid;
    }
    ctx.writer->value.reset();
    fs::remove_all(root);
    std::printf("pipeline, %s: %.0fx real time on one core (%.4f%% of a core); main-loop chunk emission %.4f%% of a core\n", label,
        SECONDS / cpu, cpu / SECONDS * 100, drain_cpu / SECONDS * 100);
}

std::size_t vm_kib(char const* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtoul(line.c_str() + std::string(field).size(), nullptr, 10);
    return 0;
}

void run(std::string const& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void bench_merge()
{
    constexpr int SEGMENTS = 4;
    constexpr std::size_t SEGMENT_SAMPLES = 15 * 60 * 16'000; // four quarters of an hour
    auto root = quorel::testing::make_test_dir("bench-merge");
    auto pristine = root / "pristine";
    auto dir = root / "recordings";
    auto copies = root / "copies";
    fs::create_directories(pristine);
    std::string files;
    for (int s = 0; s < SEGMENTS; ++s) {
        auto path = pristine / ("h_seg" + std::to_string(s) + ".wav");
        auto writer = logic::WavWriter::create(path, logic::RECORDING_FORMAT, logic::WavWriter::Existing::Replace).release_value();
        std::vector<std::int16_t> block(16'000);
        for (std::size_t i = 0; i < SEGMENT_SAMPLES; i += block.size()) {
            for (std::size_t k = 0; k < block.size(); ++k)
                block[k] = static_cast<std::int16_t>(((i + k) * 2654435761u) >> 16);
            (void)writer->write_i16(block);
        }
        (void)writer->finalize();
        files += " " + path.string();
    }
    double const bytes = SEGMENTS * (44.0 + 2.0 * SEGMENT_SAMPLES);
    run("sync");

    quorel::log::set_stdout_sink_for_testing([](std::string_view) {});
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(dir);
        fs::remove_all(copies);
        fs::create_directories(dir);
        fs::create_directories(copies);
        run("cp" + files + " " + dir.string());
        run("sync");

        double t0 = wall_seconds();
        run("cp" + files + " " + copies.string());
        double cp = wall_seconds() - t0;
        t0 = wall_seconds();
        run("sync " + (copies / "*").string());
        double cp_sync = cp + wall_seconds() - t0;

        { std::ofstream("/proc/self/clear_refs") << "5"; } // resets the peak resident size
        double const before = static_cast<double>(vm_kib("VmRSS:"));
        t0 = wall_seconds();
        auto merged = logic::merge_segments_in(dir, "h");
        double merge = wall_seconds() - t0;
        double const peak = static_cast<double>(vm_kib("VmHWM:"));
        if (!merged) {
            std::fprintf(stderr, "merge failed: %s\n", merged.error().message.c_str());
            std::exit(1);
        }
        std::printf("merge of 1 h (%.0f MB in %d segments): %.3f s; cp %.3f s (%.2fx), cp + sync %.3f s (%.2fx); peak memory %.1f MB "
                    "(+%.1f MB over the %.1f MB before)\n",
            bytes / 1e6, SEGMENTS, merge, cp, merge / cp, cp_sync, merge / cp_sync, peak / 1024.0, (peak - before) / 1024.0, before / 1024.0);
    }
    quorel::log::set_stdout_sink_for_testing(nullptr);
    fs::remove_all(root);
}

} // namespace

// With no argument both run; "pipeline" or "merge" runs one.
int main(int argc, char** argv)
{
    std::string const only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "pipeline") {
        bench_pipeline("microphone only", false);
        bench_pipeline("with system audio", true);
    }
    if (only.empty() || only == "merge")
        bench_merge();
    return 0;
}
