#pragma once

// Small application commands: the first-install marker, writing a file the user chose, and a
// window's current address.

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorel_lib::commands::app::commands {

// The marker's name inside the application data directory; only its existence matters.
inline constexpr char const* INSTALL_MARKER = ".install-id";

// A random version-4 UUID, 36 lower-case hexadecimal characters with hyphens.
std::string new_uuid_v4();

// Main thread. True when this call created the marker (holding a fresh UUID), false when a marker
// was already there. The data directory itself is not created: a missing one fails the write.
quorel::Result<bool> check_first_install(shell::AppHandle& app);

// Asynchronous command; runs on a worker thread. Replaces `path` (through a symbolic link, the
// file it points to) with exactly `contents`: they are written to a new file in the same folder
// that is then renamed into place, so a failed write leaves the old file whole. Only a regular
// file or a new one is written ("not a regular file" otherwise; a FIFO never holds the worker);
// parent folders are not created.
quorel::Result<void> write_file(std::string path, std::vector<std::uint8_t> contents);

// Main thread. The address the window with this label shows, or nullopt.
std::optional<std::string> get_webview_url(shell::AppHandle& app, std::string label);

} // namespace quorel_lib::commands::app::commands
