#pragma once

// A recording session over the fake audio host and the fake system-audio source, in a temporary
// data folder. The session record is process-wide: the fixture ends any session a test left.

#include "wav_bytes.h"

#include <src/commands/audio/devices.h>
#include <src/commands/audio/recording_session.h>
#include <src/commands/audio/sample_conversion.h>
#include <sys/audio/fake_audio_host.h>
#include <sys/audio/fake_system_audio_source.h>
#include <sys/base/log.h>
#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace recordings_test {

namespace logic = quorel_lib::commands::audio::logic;
using sys::audio::SampleFormat;
using sys::audio::testing::FakeAudioHost;
using sys::audio::testing::FakeInputStream;
using sys::audio::testing::FakeSystemAudioSource;

struct SessionFixture : ::testing::Test {
    SessionFixture()
        : app(quorel::testing::make_test_dir("session"))
        , dir(app.app_data_dir().value() / "recordings")
    {
        std::filesystem::create_directories(dir);
        host->set_devices({ { "mic", "Microphone" }, { "usb", "USB headset" } });
        host->set_default("mic");
        // 16 kHz mono devices: samples reach the file one for one.
        host->set_config("mic", { 16000, 1, SampleFormat::I16 });
        host->set_config("usb", { 16000, 1, SampleFormat::I16 });
        sys::audio::set_default_host(host);
        sys::audio::set_default_system_audio_source(system_audio);
        logic::set_selected_audio_device(logic::DEFAULT_SELECTION);
        logic::set_recording_hooks({
            [this](shell::AppHandle&, logic::RecordingTrayState s) {
                std::lock_guard lock(mutex);
                tray.push_back(s);
            },
            [this](shell::AppHandle&, std::vector<logic::AudioDevice> const&, std::string const& selection) {
                std::lock_guard lock(mutex);
                menu_selections.push_back(selection);
            },
        });
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) {
            std::lock_guard lock(mutex);
            log_lines.emplace_back(line);
        });
    }
    ~SessionFixture() override
    {
        if (logic::RECORDING_STATE().state.is_recording->load())
            (void)logic::stop_recording(app, true);
        quorel::log::set_stdout_sink_for_testing(nullptr);
        logic::set_recording_hooks({});
        sys::audio::set_default_host(nullptr);
        sys::audio::set_default_system_audio_source(nullptr);
    }

    bool logged(std::string const& text)
    {
        std::lock_guard lock(mutex);
        for (auto const& line : log_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<logic::RecordingTrayState> tray_states()
    {
        std::lock_guard lock(mutex);
        return tray;
    }
    // Samples of the merged file (or any 16-bit file with a 44-byte header).
    std::vector<std::int16_t> samples_of(std::filesystem::path const& path) { return samples_after_header(read_file(path)); }

    quorel::testing::FakeAppHandle app;
    std::filesystem::path dir;
    std::shared_ptr<FakeAudioHost> host = std::make_shared<FakeAudioHost>();
    std::shared_ptr<FakeSystemAudioSource> system_audio = std::make_shared<FakeSystemAudioSource>();
    std::mutex mutex;
    std::vector<logic::RecordingTrayState> tray;
    std::vector<std::string> menu_selections;
    std::vector<std::string> log_lines;
};

} // namespace recordings_test
