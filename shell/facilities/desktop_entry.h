#pragma once

// Desktop entry files (freedesktop.org): quoting a program path for "Exec" and writing an
// entry atomically.

#include <sys/base/result.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace shell::facilities {

// A value as a desktop entry's string: backslash, line feed, tab and carriage return written as
// the escapes "\\", "\n", "\t", "\r" (and a leading blank as "\s"), so that a value is always
// one line and never adds a key of its own. Refused: any other control character (the format
// has no escape for them) and text that is not UTF-8 (the desktop would not load the entry).
quorel::Result<std::string> desktop_string_value(std::string_view value);

// The path as one quoted "Exec" argument: characters special inside quotes escaped, "%" doubled,
// then written as a string value (above). Refused as that is.
quorel::Result<std::string> desktop_exec_argument(std::string_view path);

// Writes `content` to `path` through a temporary file and a rename; creates the folder (0700
// when new). A crash leaves the old file or the new one.
quorel::Result<void> write_file_atomically(std::filesystem::path const& path, std::string_view content);

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share.
std::filesystem::path user_config_dir();
std::filesystem::path user_data_dir();

} // namespace shell::facilities
