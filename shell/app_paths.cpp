#include <shell/app_paths.h>

#include <cstdlib>

namespace shell {

namespace {

// An XDG variable counts only when it holds an absolute path; otherwise HOME/<fallback>.
quorel::Result<std::filesystem::path> base_dir(EnvLookup const& env, char const* variable, char const* fallback)
{
    if (char const* value = env(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    char const* home = env("HOME");
    if (!home || home[0] != '/')
        return quorel::make_error(std::string("cannot find the folder for ") + variable + ": HOME is not set");
    return std::filesystem::path(home) / fallback;
}

} // namespace

quorel::Result<AppPaths> app_paths(std::string_view identifier, EnvLookup const& env)
{
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." || identifier == "..")
        return quorel::make_error("invalid application identifier");
    std::string id(identifier);
    QUOREL_TRY(auto data, base_dir(env, "XDG_DATA_HOME", ".local/share"));
    QUOREL_TRY(auto config, base_dir(env, "XDG_CONFIG_HOME", ".config"));
    QUOREL_TRY(auto cache, base_dir(env, "XDG_CACHE_HOME", ".cache"));
    QUOREL_TRY(auto state, base_dir(env, "XDG_STATE_HOME", ".local/state"));
    return AppPaths { data / id, config / id, cache / id, state / id / "logs" };
}

quorel::Result<AppPaths> app_paths(std::string_view identifier)
{
    return app_paths(identifier, [](char const* name) { return static_cast<char const*>(std::getenv(name)); });
}

} // namespace shell
