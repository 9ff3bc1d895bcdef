#pragma once

// The recordings folder and the names in it. A recording identifier x (chosen by the front end,
// or a back-end record id) names its segments x_seg<N>.wav (N from 0) and its merged file x.wav.
// A file matches x when the part of its name before the first "." equals x; a segment never
// matches its own session's identifier.
//
// Any thread; the file system is the only state.

#include <shell/app_handle.h>
#include <sys/base/fd.h>
#include <sys/base/result.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib::commands::audio::logic {

// "recordings" in the application data folder, created with its parents and kept private to the
// user (mode 0700): recordings are the user's meetings.
quorel::Result<std::filesystem::path> get_recordings_dir(shell::AppHandle&);

// True when `text` can stand as one entry of a folder: not empty, not "." or "..", and without
// "/" or NUL. Identifiers and names that reach file paths must pass it.
bool is_single_path_component(std::string_view text);

// A recording opened for reading by identifier: the descriptor that was checked, which every later
// read must use (the name may be replaced in the meantime).
struct OpenRecording {
    quorel::Fd fd;
    std::filesystem::path path;
    std::uint64_t size;
};

// Finds `id` in `dir` and opens it relative to the folder's descriptor without following a
// symbolic link and without blocking (a FIFO does not hold the caller). nullopt when nothing
// matches; an error when what matches is a link, a FIFO, a folder or anything but a regular file.
quorel::Result<std::optional<OpenRecording>> open_recording(std::filesystem::path const& dir, std::string_view id);

// The segment number of `file_name` for identifier `id`: the name is id, "_seg", an optional "+"
// and one or more ASCII digits whose value fits 32 unsigned bits, then ".wav".
std::optional<std::uint32_t> segment_number(std::string_view file_name, std::string_view id);

// "x_seg2.wav" for x and 2.
std::string segment_file_name(std::string_view id, std::uint32_t number);

// The lookup rule: the part of `file_name` before its first "." (the whole name without one)
// equals `id`. An empty identifier matches nothing.
bool matches_recording(std::string_view file_name, std::string_view id);

// The first entry of `dir`, in listing order, that matches `id`; nullopt when none matches or the
// folder cannot be listed. Used by the file commands and the "stream" scheme.
std::optional<std::filesystem::path> find_recording(std::filesystem::path const& dir, std::string_view id);

// The next segment number of `id` in `dir`: one past the highest segment number on disk, 0 when
// there is none (also when the folder cannot be listed).
std::uint32_t next_segment_number(std::filesystem::path const& dir, std::string_view id);
// `dir` joined with the segment file name of that number.
std::filesystem::path next_segment_path(std::filesystem::path const& dir, std::string_view id);

// get_segment_path: next_segment_path in the recordings folder.
quorel::Result<std::filesystem::path> get_segment_path(shell::AppHandle&, std::string_view id);

// The segments of `id` in `dir`, sorted by number (stable: equal numbers keep listing order).
std::vector<std::filesystem::path> get_segment_files(std::filesystem::path const& dir, std::string_view id);

// The recording's file as text (bytes that are not UTF-8 replaced), nullopt when none matches.
quorel::Result<std::optional<std::string>> get_recording(shell::AppHandle&, std::string_view id);

// A path's text for the front end: invalid UTF-8 sequences become U+FFFD.
std::string path_to_utf8_lossy(std::filesystem::path const&);

} // namespace quorel_lib::commands::audio::logic
