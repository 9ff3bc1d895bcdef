#include <src/commands/audio/devices.h>

#include <sys/base/log.h>

namespace quorel_lib::commands::audio::logic {

namespace {
constexpr quorel::log::Logger LOG { "quorel_lib::commands::audio::logic" };
}

Guarded<std::vector<AudioDevice>>& AUDIO_DEVICES()
{
    static auto* devices = new Guarded<std::vector<AudioDevice>>;
    return *devices;
}

Guarded<std::string>& SELECTED_AUDIO_DEVICE()
{
    static auto* selection = new Guarded<std::string> { {}, DEFAULT_SELECTION };
    return *selection;
}

std::vector<AudioDevice> audio_devices()
{
    auto& devices = AUDIO_DEVICES();
    std::lock_guard lock(devices.mutex);
    return devices.value;
}

std::string selected_audio_device()
{
    auto& selection = SELECTED_AUDIO_DEVICE();
    std::lock_guard lock(selection.mutex);
    return selection.value;
}

void set_selected_audio_device(std::string device_id)
{
    auto& selection = SELECTED_AUDIO_DEVICE();
    std::lock_guard lock(selection.mutex);
    selection.value = std::move(device_id);
}

std::string device_identifier(sys::audio::AudioHost const& host, sys::audio::InputDevice const& device)
{
    return host.name() + ":" + device.id;
}

quorel::Result<sys::audio::InputDevice> get_selected_input_device()
{
    return resolve_selected_input_device(*sys::audio::default_host());
}

quorel::Result<sys::audio::InputDevice> resolve_selected_input_device(sys::audio::AudioHost& host)
{
    auto selection = selected_audio_device();
    if (selection != DEFAULT_SELECTION) {
        if (auto devices = host.input_devices(); devices.ok()) {
            for (auto const& device : *devices) {
                if (device_identifier(host, device) == selection) {
                    LOG.info("Using selected audio input device: {}", selection);
                    return device;
                }
            }
        }
        LOG.warn("Selected audio input device '{}' not found, using the default device instead", selection);
    }
    if (auto device = host.default_input_device())
        return *device;
    return quorel::make_error("No default input device available");
}

} // namespace quorel_lib::commands::audio::logic

namespace quorel_lib::commands::audio::commands {

std::vector<logic::AudioDevice> get_audio_devices()
{
    return logic::audio_devices();
}

} // namespace quorel_lib::commands::audio::commands
