#pragma once

// Replacing a file so that a crash or a concurrent reader sees either the old content or the new,
// never a truncated mix: the bytes go to a temporary file in the same folder, are flushed to disk,
// and the temporary file is renamed over the target.

#include <sys/base/result.h>

#include <filesystem>
#include <string_view>

namespace shell::store {

enum class FileAccess {
    // 0666 less the process umask, like any new file.
    Shared,
    // 0600, and missing folders are created 0700: for files that hold secrets.
    OwnerOnly,
};

// Any thread. Creates missing parent folders. On failure the target is left as it was and no
// temporary file remains; the error names the path and the system's reason.
quorel::Result<void> write_file_atomically(std::filesystem::path const& path, std::string_view bytes, FileAccess);

} // namespace shell::store
