#include <src/dispatcher/owners.h>

#include <src/commands/audio/devices.h>
#include <src/device_monitor/level_meter.h>

namespace quorel_lib::dispatcher {

// Connects each command to the module that owns it. Record-shaped answers become JSON here.
Owners wired_owners()
{
    Owners o;

    o.get_audio_devices = [] { return nlohmann::json(commands::audio::commands::get_audio_devices()); };
    o.start_audio_level_monitor = &device_monitor::start_audio_level_monitor;
    o.stop_audio_level_monitor = &device_monitor::stop_audio_level_monitor;

    return o;
}

} // namespace quorel_lib::dispatcher
