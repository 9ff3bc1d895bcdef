#pragma once

// Merging a session's segments into one WAV file when the recording stops.

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <filesystem>
#include <string_view>

namespace quorel_lib::commands::audio::logic {

// Merges the segments of `id` in the recordings folder into "<id>.wav" and deletes them; returns
// the merged path. Segments are read one after another and written through as they are read, so
// memory does not grow with the recording's length. The merged file is written under a hidden
// temporary name, synced, and renamed into place only when complete; on any failure the
// segments stay on disk.
quorel::Result<std::filesystem::path> merge_segments(shell::AppHandle&, std::string_view id);

// The same in a given folder.
quorel::Result<std::filesystem::path> merge_segments_in(std::filesystem::path const& dir, std::string_view id);

} // namespace quorel_lib::commands::audio::logic
