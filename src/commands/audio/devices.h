#pragma once

// Input devices as the front end and the menu see them, the process-wide device list and
// selection, and the resolution of the selection to a device that a stream can open.

#include <sys/audio/audio_host.h>
#include <sys/base/result.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// The selection that names the system's default input, whichever it is when a stream opens.
inline constexpr char const* DEFAULT_SELECTION = "default";

struct AudioDevice {
    // The host's name, ":" and the source's stable name: "pulseaudio:alsa_input.pci-…".
    std::string device_id;
    std::string label;
    // True for the system's default input at the enumeration that built the list.
    bool is_default { false };

    bool operator==(AudioDevice const&) const = default;
};

// {"deviceId", "label", "isDefault"}, in that order when the JSON type keeps insertion order.
template<typename BasicJson>
void to_json(BasicJson& json, AudioDevice const& device)
{
    json = BasicJson::object();
    json["deviceId"] = device.device_id;
    json["label"] = device.label;
    json["isDefault"] = device.is_default;
}

// A value behind its own mutex. Holders keep the lock only to copy or replace the value and
// never hold two of these at once.
template<typename T>
struct Guarded {
    std::mutex mutex;
    T value;
};

// The device list of the last detected change (empty until the device watch's first pass).
// Written only by the device watch; read by get_audio_devices, the menu and set_audio_device.
// Created on first use, never destroyed.
Guarded<std::vector<AudioDevice>>& AUDIO_DEVICES();
// The user's choice: "default" or a device identifier, stored unchecked. Created on first use
// with "default", never destroyed; not kept between runs.
Guarded<std::string>& SELECTED_AUDIO_DEVICE();

// Copies under the statics' locks. Any thread.
std::vector<AudioDevice> audio_devices();
std::string selected_audio_device();
void set_selected_audio_device(std::string device_id);

// The identifier of a host's device: "pulseaudio:alsa_input.pci-…".
std::string device_identifier(sys::audio::AudioHost const&, sys::audio::InputDevice const&);

// The device a recording or dictation stream opens now: the selected one when it is present,
// else the default input (with a warning naming the selection); fails with "No default input
// device available" when there is none. Never changes the selection. Any thread.
quorel::Result<sys::audio::InputDevice> get_selected_input_device();
// As above on a given host.
quorel::Result<sys::audio::InputDevice> resolve_selected_input_device(sys::audio::AudioHost&);

} // namespace quorel_lib::commands::audio::logic

namespace quorel_lib::commands::audio::commands {

// The command get_audio_devices: a copy of AUDIO_DEVICES. Never fails.
std::vector<logic::AudioDevice> get_audio_devices();

} // namespace quorel_lib::commands::audio::commands
