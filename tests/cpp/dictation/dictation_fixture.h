#pragma once

// A fixture for the dictation logic: every process-wide static reset, an injected clock,
// captured standard-output lines and log lines, a scripted active window and overlay placement,
// and a fake audio host with one 16 kHz mono microphone.

#include <src/commands/shortcut/logic.h>

#include <support/fake_app_handle.h>
#include <sys/audio/fake_audio_host.h>
#include <sys/base/log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace dictation_test {

namespace logic = quorel_lib::commands::shortcut::logic;
using quorel::testing::FakeAppHandle;
using sys::audio::testing::FakeAudioHost;

class DictationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logic::reset_for_testing();
        auto& p = logic::platform();
        p.now_ms = [this] { return now.load(); };
        p.print_line = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            printed.emplace_back(line);
        };
        p.active_window = [this]() -> quorel::Result<sys::input::ActiveWindow> {
            std::lock_guard lock(mutex);
            if (active_app.empty())
                return quorel::make_error("No window is active");
            return sys::input::ActiveWindow { 42, active_app, active_app, active_app };
        };
        p.move_overlay = [this](shell::AppHandle&, double x, double y) {
            std::lock_guard lock(mutex);
            placements.emplace_back(x, y);
        };
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) {
            std::lock_guard lock(mutex);
            logged.emplace_back(line);
        });
        logic::OVERLAY_WINDOW_FOUND.store(true);
        host = std::make_shared<FakeAudioHost>();
        host->set_devices({ { "mic", "Microphone" } });
        host->set_default("mic");
        host->set_config("mic", { 16'000, 1, sys::audio::SampleFormat::I16 });
        sys::audio::set_default_host(host);
    }

    void TearDown() override
    {
        logic::reset_for_testing();
        sys::audio::set_default_host(nullptr);
        quorel::log::set_stdout_sink_for_testing(nullptr);
    }

    // Starts over inside one test (for tables of cases).
    void fresh()
    {
        TearDown();
        app.clear_events();
        {
            std::lock_guard lock(mutex);
            printed.clear();
            logged.clear();
            placements.clear();
        }
        SetUp();
    }

    std::size_t count(std::string_view event) const { return app.events_named(event).size(); }

    std::vector<std::string> event_names() const
    {
        std::vector<std::string> names;
        for (auto const& e : app.events())
            names.push_back(e.event);
        return names;
    }

    bool logged_containing(std::string_view needle)
    {
        std::lock_guard lock(mutex);
        return std::any_of(logged.begin(), logged.end(), [&](auto const& l) { return l.find(needle) != std::string::npos; });
    }

    std::vector<std::string> printed_lines()
    {
        std::lock_guard lock(mutex);
        return printed;
    }

    FakeAppHandle app { quorel::testing::make_test_dir("dictation") };
    std::atomic<std::uint64_t> now { 1'700'000'000'000 };
    std::shared_ptr<FakeAudioHost> host;
    std::mutex mutex;
    std::vector<std::string> printed;
    std::vector<std::string> logged;
    std::vector<std::pair<double, double>> placements;
    std::string active_app { "Gedit" };
};

} // namespace dictation_test
