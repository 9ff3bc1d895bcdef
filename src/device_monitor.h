#pragma once

// The device watch: a thread that lists the audio inputs every 2 seconds, keeps AUDIO_DEVICES
// up to date, has the menu rebuilt, and tells the front end about added and removed devices and
// a changed default input ("audio_device_added", "audio_device_removed",
// "audio_default_device_changed").

#include <src/commands/audio/devices.h>

#include <shell/app_handle.h>
#include <sys/audio/audio_host.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace quorel_lib::device_monitor {

using commands::audio::logic::AudioDevice;

// One enumerated input device. `name` is the host's description.
struct InputDeviceEntry {
    std::string id; // "pulseaudio:<source name>"
    std::string name;

    bool operator==(InputDeviceEntry const&) const = default;
};

struct Enumeration {
    std::vector<InputDeviceEntry> entries;
    // Absent when there is no default input.
    std::optional<std::string> default_id;
};

// Lists the host's inputs in its order, and its default input. A listing that fails reads as
// no devices. Any thread (the watch thread in the program).
Enumeration enumerate_input_devices(sys::audio::AudioHost&);

struct DeviceAddedPayload {
    std::string device_id;
    std::string device_name;
    bool is_default { false };
    bool operator==(DeviceAddedPayload const&) const = default;
};
struct DeviceRemovedPayload {
    std::string device_id;
    std::string device_name;
    bool operator==(DeviceRemovedPayload const&) const = default;
};
struct DefaultDeviceChangedPayload {
    std::string old_device_id;
    std::string new_device_id;
    std::string old_device_name;
    std::string new_device_name;
    bool operator==(DefaultDeviceChangedPayload const&) const = default;
};
void to_json(nlohmann::json&, DeviceAddedPayload const&);
void to_json(nlohmann::json&, DeviceRemovedPayload const&);
void to_json(nlohmann::json&, DefaultDeviceChangedPayload const&);

// Rebuilds the menu-bar audio-input menu from a device list and the selection. Called from the
// watch thread, so the implementation must accept calls from any thread. Start-up installs the
// tray's rebuild; until then (and in a process without a tray) nothing is rebuilt.
using MenuRebuildHook = std::function<quorel::Result<void>(shell::AppHandle&, std::vector<AudioDevice> const& devices, std::string const& selection)>;
void set_menu_rebuild_hook(MenuRebuildHook);

// Replaces AUDIO_DEVICES with `entries` (isDefault from `default_id`) and rebuilds the menu from
// that list and the current selection. Watch thread.
void sync_audio_devices_and_rebuild_tray(shell::AppHandle&, std::vector<InputDeviceEntry> const& entries, std::optional<std::string> const& default_id);

// What one poll found compared with the last kept enumeration.
struct Changes {
    bool devices_changed { false };
    bool default_changed { false };
    // In enumeration order.
    std::vector<DeviceAddedPayload> added;
    // In the previous enumeration's order.
    std::vector<DeviceRemovedPayload> removed;
    std::optional<DefaultDeviceChangedPayload> default_change;

    bool any() const { return devices_changed || default_changed; }
};

// Compares identifier sets and default identifiers; names alone never count as a change.
Changes compare_enumerations(Enumeration const& kept, Enumeration const& now);

// The watch's state and its steps, without the thread: tests drive it poll by poll.
// Used by one thread at a time.
class DeviceWatch {
public:
    DeviceWatch(shell::AppHandle&, std::shared_ptr<sys::audio::AudioHost>);

    // The first enumeration: kept and synchronised, no events.
    void first_pass();
    // One later poll: on a change logs it, synchronises, then emits the added, the removed and
    // the default-changed events in that order.
    void poll();

private:
    shell::AppHandle& m_app;
    std::shared_ptr<sys::audio::AudioHost> m_host;
    Enumeration m_kept;
};

inline constexpr std::chrono::milliseconds POLL_INTERVAL { 2000 };

// The watch thread: first pass, then a poll every `interval`. Destroying it stops and joins the
// thread (the program never does: its watch runs until the process ends).
class DeviceMonitor {
public:
    DeviceMonitor(shell::AppHandle&, std::shared_ptr<sys::audio::AudioHost>, std::chrono::milliseconds interval = POLL_INTERVAL);
    ~DeviceMonitor();
    DeviceMonitor(DeviceMonitor const&) = delete;
    DeviceMonitor& operator=(DeviceMonitor const&) = delete;

    // Polls completed after the first pass (0 while the first pass runs).
    std::uint64_t polls() const { return m_polls.load(); }
    bool first_pass_done() const { return m_first_pass_done.load(); }

private:
    std::atomic<std::uint64_t> m_polls { 0 };
    std::atomic<bool> m_first_pass_done { false };
    std::jthread m_thread;
};

// Starts the process's device watch on the default host, once; later calls do nothing. The
// handle must live as long as the process.
void start_device_monitor(shell::AppHandle&);

} // namespace quorel_lib::device_monitor
