#pragma once

// Desktop entry files (freedesktop.org): quoting a program path for "Exec" and writing an
// entry atomically.

#include <sys/base/result.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace shell::facilities {

// The path as one quoted "Exec" argument: characters special inside quotes escaped, "%" doubled,
// then backslashes escaped once more for the string value.
std::string desktop_exec_argument(std::string_view path);

// Writes `content` to `path` through a temporary file and a rename; creates the folder (0700
// when new). A crash leaves the old file or the new one.
quorel::Result<void> write_file_atomically(std::filesystem::path const& path, std::string_view content);

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share.
std::filesystem::path user_config_dir();
std::filesystem::path user_data_dir();

} // namespace shell::facilities
