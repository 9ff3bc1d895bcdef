#pragma once

// Helpers for the tests against the real PulseAudio server of scripts/with-desktop: the skip
// rule, pactl and pacat, a waiting helper and an application handle that records events.
// Several test processes share the server, so every test names what it loads uniquely and
// never changes the server's defaults.

#include <shell/app_handle.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorel::testing {

#define QUOREL_SKIP_WITHOUT_DESKTOP()                                                              \
    do {                                                                                           \
        if (!std::getenv("QUOREL_DESKTOP"))                                                        \
            GTEST_SKIP() << "needs the headless desktop's PulseAudio: run inside scripts/with-desktop"; \
    } while (0)

// Runs a command line, returns its standard output (trailing newline removed); fails the test
// when it exits non-zero.
inline std::string run(std::string const& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A name no other test process uses: "quorel_test_<pid>_<what>".
inline std::string unique_name(std::string const& what)
{
    return "quorel_test_" + std::to_string(::getpid()) + "_" + what;
}

// A source of our own (a remap of the microphone sink's monitor), unloaded on destruction.
class TemporarySource {
public:
    explicit TemporarySource(std::string name)
        : m_name(std::move(name))
        , m_module(run("pactl load-module module-remap-source master=micsink.monitor source_name=" + m_name))
    {
    }
    ~TemporarySource() { unload(); }
    void unload()
    {
        if (!m_module.empty())
            run("pactl unload-module " + std::exchange(m_module, {}));
    }
    std::string const& name() const { return m_name; }

private:
    std::string m_name;
    std::string m_module;
};

// Plays a sine tone into a sink with pacat until destroyed.
class Tone {
public:
    Tone(std::string const& sink, double frequency, double amplitude, double seconds, std::filesystem::path const& dir)
    {
        constexpr int RATE = 48'000;
        m_file = dir / ("tone-" + std::to_string(::getpid()) + "-" + std::to_string(static_cast<int>(frequency)) + ".raw");
        std::ofstream out(m_file, std::ios::binary);
        auto frames = static_cast<std::size_t>(seconds * RATE);
        for (std::size_t i = 0; i < frames; ++i) {
            auto v = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / RATE));
            out.write(reinterpret_cast<char const*>(&v), sizeof v);
        }
        out.close();
        std::string device = "--device=" + sink;
        std::vector<std::string> args { "pacat", "--playback", device, "--format=float32le", "--rate=48000", "--channels=1", "--latency-msec=30", m_file.string() };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawnp(&m_pid, "pacat", nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Tone()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
        std::filesystem::remove(m_file);
    }

private:
    pid_t m_pid { -1 };
    std::filesystem::path m_file;
};

// Waits until `done()` holds, checking every few milliseconds; false when `timeout` passed.
template<typename Done>
bool wait_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Records events and wakes waiters; runs posted tasks at once on the posting thread.
class RecordingAppHandle final : public shell::AppHandle {
public:
    struct Event {
        std::string name;
        nlohmann::json payload;
    };

    quorel::Result<void> emit(std::string_view event, nlohmann::json const& payload) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({ std::string(event), payload });
        m_changed.notify_all();
        return {};
    }
    quorel::Result<void> emit_to(std::string_view, std::string_view event, nlohmann::json const& payload) override { return emit(event, payload); }
    bool has_window(std::string_view) override { return false; }
    quorel::Result<void> show_window(std::string_view) override { return quorel::make_error("no windows"); }
    quorel::Result<void> hide_window(std::string_view) override { return quorel::make_error("no windows"); }
    quorel::Result<void> focus_window(std::string_view) override { return quorel::make_error("no windows"); }
    quorel::Result<void> set_ignore_cursor_events(std::string_view, bool) override { return quorel::make_error("no windows"); }
    std::optional<std::string> webview_url(std::string_view) override { return std::nullopt; }
    shell::Context const& context() const override { return m_context; }
    std::vector<std::string> const& launch_args() const override { return m_args; }
    void* native_window(std::string_view) override { return nullptr; }
    quorel::Result<std::filesystem::path> app_data_dir() const override { return quorel::make_error("no folders"); }
    quorel::Result<std::filesystem::path> app_config_dir() const override { return quorel::make_error("no folders"); }
    quorel::Result<std::filesystem::path> app_cache_dir() const override { return quorel::make_error("no folders"); }
    quorel::Result<std::filesystem::path> app_log_dir() const override { return quorel::make_error("no folders"); }
    void post_to_main(std::function<void()> task) override { task(); }
    [[noreturn]] void exit(int code) override { std::_Exit(code); }

    // Waits until an event satisfies `match`; returns it, or nullopt after `timeout`.
    template<typename Match>
    std::optional<Event> wait_for(Match match, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        std::optional<Event> found;
        m_changed.wait_for(lock, timeout, [&] {
            for (auto const& e : m_events)
                if (match(e)) {
                    found = e;
                    return true;
                }
            return false;
        });
        return found;
    }
    std::vector<Event> events_named(std::string const& name)
    {
        std::lock_guard lock(m_mutex);
        std::vector<Event> out;
        for (auto const& e : m_events)
            if (e.name == name)
                out.push_back(e);
        return out;
    }

private:
    shell::Context m_context;
    std::vector<std::string> m_args;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

} // namespace quorel::testing
