#pragma once

// Merging a session's segments into one WAV file when the recording stops.

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <filesystem>
#include <string_view>

namespace quorel_lib::commands::audio::logic {

// Merges the segments of `id` in the recordings folder into "<id>.wav" and deletes them; returns
// the merged path. A "<id>.wav" already there (an earlier merge of the same session whose save
// did not finish) is kept: its audio comes first, then the segments in order; a segment last
// written before that file (one it already holds, left by a process that ended before deleting
// it) is not merged again, only deleted. Empty (header only)
// and unreadable segments are passed over; when no segment adds audio, an existing "<id>.wav" is
// returned unchanged (the passed-over segments are deleted), otherwise the merge fails with
// "No segments to merge" or "No readable segments found". An earlier file that cannot be read
// fails the merge ("The recording's earlier file cannot be read: {}") rather than be replaced.
// Segments are read one after another and written through as they are read, so memory does not
// grow with the recording's length. The merged file is written under a hidden temporary name,
// synced, and renamed into place only when complete; the segments are deleted only after that,
// and on any failure they (and the earlier file) stay on disk as they were.
quorel::Result<std::filesystem::path> merge_segments(shell::AppHandle&, std::string_view id);

// The same in a given folder.
quorel::Result<std::filesystem::path> merge_segments_in(std::filesystem::path const& dir, std::string_view id);

} // namespace quorel_lib::commands::audio::logic
