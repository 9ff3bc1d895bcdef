#pragma once

// Shared by the audio unit tests: a fake host and system-audio source installed as the
// process's defaults, a fake application handle, captured log lines, and the process-wide
// audio state put back to its start-up values around every test.

#include <src/commands/audio/devices.h>
#include <src/device_monitor.h>
#include <src/device_monitor/level_meter.h>
#include <src/platform/linux/system_audio.h>

#include <sys/audio/fake_audio_host.h>
#include <sys/audio/fake_system_audio_source.h>
#include <sys/base/log.h>
#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace quorel::testing {

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) {
            std::lock_guard lock(m_log_mutex);
            m_log.emplace_back(line);
        });
        sys::audio::set_default_host(host);
        sys::audio::set_default_system_audio_source(system_audio);
        reset_process_state();
    }
    void TearDown() override
    {
        reset_process_state();
        sys::audio::set_default_host(nullptr);
        sys::audio::set_default_system_audio_source(nullptr);
        quorel::log::set_stdout_sink_for_testing(nullptr);
    }

    static void reset_process_state()
    {
        quorel_lib::device_monitor::stop_audio_level_monitor();
        quorel_lib::platform::linux::stop_system_audio_capture();
        quorel_lib::device_monitor::set_menu_rebuild_hook(nullptr);
        quorel_lib::commands::audio::logic::set_selected_audio_device("default");
        auto& devices = quorel_lib::commands::audio::logic::AUDIO_DEVICES();
        std::lock_guard lock(devices.mutex);
        devices.value.clear();
    }

    std::vector<std::string> log_lines() const
    {
        std::lock_guard lock(m_log_mutex);
        return m_log;
    }
    void clear_log()
    {
        std::lock_guard lock(m_log_mutex);
        m_log.clear();
    }
    // Lines containing `text`.
    std::vector<std::string> log_lines_with(std::string_view text) const
    {
        std::vector<std::string> found;
        for (auto const& line : log_lines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    std::shared_ptr<sys::audio::testing::FakeAudioHost> host = std::make_shared<sys::audio::testing::FakeAudioHost>();
    std::shared_ptr<sys::audio::testing::FakeSystemAudioSource> system_audio = std::make_shared<sys::audio::testing::FakeSystemAudioSource>();
    FakeAppHandle app { make_test_dir("audio") };

private:
    mutable std::mutex m_log_mutex;
    std::vector<std::string> m_log;
};

} // namespace quorel::testing
