#pragma once

// The "autostart" facility: start at login through an XDG autostart entry named after the
// product ("Quorel.desktop" in $XDG_CONFIG_HOME/autostart). Nothing is enabled at start; the
// front end decides.
//
//   enable {} → null (writes the entry), disable {} → null (removes it), is_enabled {} → bool.

#include <shell/plugin.h>

#include <filesystem>
#include <memory>

namespace shell::facilities {

struct AutostartOptions {
    // Empty: $XDG_CONFIG_HOME/autostart.
    std::filesystem::path folder;
    // Empty: this program's executable.
    std::filesystem::path program;
};

std::unique_ptr<Plugin> autostart_facility(AutostartOptions = {});

} // namespace shell::facilities
