#pragma once

// The "app" facility: the application's identity as the context gives it.
//
//   version → "1.6.0"; name → "Quorel"; identifier → "com.quorel.quoreldesktop";
//   shell_version → the shell's version (the program's own: the shell ships with it);
//   bundle_type → null (no package format is known to the program).

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> app_facility();

} // namespace shell::facilities
