#pragma once

// The per-application folders, following the XDG base-directory rules, each named after the
// bundle identifier:
//   data   $XDG_DATA_HOME/<id>        (~/.local/share/<id>)
//   config $XDG_CONFIG_HOME/<id>      (~/.config/<id>)
//   cache  $XDG_CACHE_HOME/<id>       (~/.cache/<id>)
//   log    $XDG_STATE_HOME/<id>/logs  (~/.local/state/<id>/logs)
// Nothing is created here.

#include <sys/base/result.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace shell {

struct AppPaths {
    std::filesystem::path data;
    std::filesystem::path config;
    std::filesystem::path cache;
    std::filesystem::path log;
};

// Reads an environment variable; nullptr when unset. Tests pass their own.
using EnvLookup = std::function<char const*(char const* name)>;

// Fails when neither the XDG variable nor HOME gives an absolute folder.
quorel::Result<AppPaths> app_paths(std::string_view identifier, EnvLookup const& env);
quorel::Result<AppPaths> app_paths(std::string_view identifier);

} // namespace shell
