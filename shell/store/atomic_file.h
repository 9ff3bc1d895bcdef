#pragma once

// Replacing a file so that a crash or a concurrent reader sees either the old content or the new,
// never a truncated mix: the bytes go to a temporary file in the same folder, are flushed to disk,
// and the temporary file is renamed over the target.

#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace shell::store {

enum class FileAccess {
    // 0666 less the process umask, like any new file.
    Shared,
    // 0600, and missing folders are created 0700: for files that hold secrets.
    OwnerOnly,
};

// Which file a path named at one moment: equal identities mean the content is the same, since
// every change either writes in place (a new modification time or size) or replaces the file
// (a new inode). A missing file has an identity too (exists = false).
struct FileIdentity {
    bool exists { false };
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    std::uint64_t size { 0 };
    std::int64_t modified_ns { 0 };
    bool operator==(FileIdentity const&) const = default;
};

// nullopt when the path cannot be examined (other than not existing).
std::optional<FileIdentity> identity_of(std::filesystem::path const& path);
// Of an open file descriptor.
std::optional<FileIdentity> identity_of_fd(int fd);

// Any thread. Creates missing parent folders. On failure the target is left as it was and no
// temporary file remains; the error names the path and the system's reason. On success, gives the
// identity of the file now at `path`.
quorel::Result<FileIdentity> write_file_atomically(std::filesystem::path const& path, std::string_view bytes, FileAccess);

} // namespace shell::store
