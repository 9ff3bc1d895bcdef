// CPU time of the device watch's poll (against the real sound server; run inside
// scripts/with-desktop) and of the level meter per second of 48 kHz stereo input, each as a
// share of one core.

#include <src/device_monitor.h>
#include <src/device_monitor/level_meter.h>

#include <sys/audio/fake_audio_host.h>
#include <sys/base/log.h>
#include <tests/support/fake_app_handle.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpu_seconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The watch's steady state: one enumeration a poll, nothing changed. Process CPU time, since
// the replies are parsed on the sound server connection's own thread.
void bench_watch_poll(shell::AppHandle& app)
{
    auto host = sys::audio::default_host();
    if (!host->input_devices().ok()) {
        std::printf("watch poll: skipped (no sound server; run inside scripts/with-desktop)\n");
        return;
    }
    quorel_lib::device_monitor::DeviceWatch watch(app, host);
    watch.first_pass();
    constexpr int POLLS = 500;
    double start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < POLLS; ++i)
        watch.poll();
    double per_poll = (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - start) / POLLS;
    double share = per_poll / (static_cast<double>(quorel_lib::device_monitor::POLL_INTERVAL.count()) / 1000.0);
    std::printf("watch poll: %.1f us CPU per poll, one poll per 2 s = %.4f%% of a core (target < 0.1%%)\n", per_poll * 1e6, share * 100);
}

template<typename T>
void bench_meter(char const* label, sys::audio::SampleFormat format, T amplitude)
{
    constexpr std::uint32_t RATE = 48'000;
    constexpr std::uint16_t CHANNELS = 2;
    constexpr std::size_t FRAMES = 480; // 10 ms buffers: the busiest rate a device typically uses
    constexpr int SECONDS = 60;

    auto host = std::make_shared<sys::audio::testing::FakeAudioHost>();
    host->set_devices({ { "mic", "Mic" } });
    host->set_default("mic");
    host->set_config("mic", { RATE, CHANNELS, format });
    quorel::testing::FakeAppHandle app(quorel::testing::make_test_dir("bench-audio"));
    if (!quorel_lib::device_monitor::start_audio_level_monitor_on(app, *host, "pulseaudio:mic").ok()) {
        std::printf("%s: the meter did not start\n", label);
        return;
    }
    auto stream = host->last_stream();

    std::vector<T> buffer(FRAMES * CHANNELS);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<T>(static_cast<double>(amplitude) * std::sin(static_cast<double>(i / CHANNELS) * 0.05));

    constexpr int BUFFERS = SECONDS * RATE / FRAMES;
    double callback = 0, emit = 0;
    for (int i = 0; i < BUFFERS; ++i) {
        double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        stream->deliver(buffer);
        double t1 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        app.drain_main();
        double t2 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        callback += t1 - t0;
        emit += t2 - t1;
        if (i % 1000 == 0)
            app.clear_events();
    }
    quorel_lib::device_monitor::stop_audio_level_monitor();
    std::printf("level meter, %s 48 kHz stereo: audio callback %.4f%%, event on the main loop %.4f%% of a core (target < 0.2%% together)\n",
        label, callback / SECONDS * 100, emit / SECONDS * 100);
}

} // namespace

int main()
{
    // Keep the log's own cost out of the numbers.
    quorel::log::set_stdout_sink_for_testing([](std::string_view) {});
    quorel::testing::FakeAppHandle app(quorel::testing::make_test_dir("bench-audio"));
    bench_watch_poll(app);
    bench_meter<float>("float", sys::audio::SampleFormat::F32, 0.5f);
    bench_meter<std::int16_t>("16-bit", sys::audio::SampleFormat::I16, 16000);
    return 0;
}
