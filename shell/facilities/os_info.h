#pragma once

// The "os" facility: what the front end may know of the operating system.
//
//   platform → "linux"; os_type → "linux"; family → "unix"; arch → "x86_64" (uname);
//   version → the distribution's version (os-release VERSION_ID, else the kernel release);
//   locale → a BCP 47 tag from the environment ("en-US") or null; exe_extension → "";
//   hostname → the host name (no window is granted it).

#include <shell/plugin.h>

#include <memory>
#include <optional>
#include <string>

namespace shell::facilities {

std::unique_ptr<Plugin> os_facility();

// "en_US.UTF-8" → "en-US"; "C", "POSIX" and empty → nullopt.
std::optional<std::string> locale_tag(std::string_view posix_locale);

} // namespace shell::facilities
