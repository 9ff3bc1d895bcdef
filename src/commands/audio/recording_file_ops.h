#pragma once

// The recording file commands' work: find, export, delete, rename and import recordings, and
// measure an audio file. Main thread (synchronous commands); no lock: each touches only the file
// it is given or finds.

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <string>

namespace quorel_lib::commands::audio::logic {

// Copies the recording of `id` to `dest_path`, replacing a file there. "Recording not found"
// when no file matches.
quorel::Result<void> copy_recording(shell::AppHandle&, std::string const& id, std::string const& dest_path);

// Deletes the first file that matches `id`. Succeeds whether or not a file was found or deleted
// (both are logged); fails only when the recordings folder is unavailable.
quorel::Result<void> delete_recording(shell::AppHandle&, std::string const& id);

// Renames the recording at `path` to "<name>.wav" in the same folder, replacing a file of that
// name. Only files directly inside the recordings folder are renamed, and `name` must be a single
// file name.
quorel::Result<void> rename_recording(shell::AppHandle&, std::string const& path, std::string const& name);

// Imports the audio file at `file_path` into the recordings folder as "<id>.<its extension>"
// ("<id>.wav" without one), replacing a file of that name. The copy is made under a hidden name
// and renamed into place once complete.
quorel::Result<void> upload_recording(shell::AppHandle&, std::string const& file_path, std::string const& id);

// get_audio_duration's refusals the page shows: a file without a single sample (empty, or a
// header alone), and one that is not audio this program can decode.
inline constexpr char const* DURATION_NO_AUDIO = "The file holds no audio";
inline constexpr char const* DURATION_NOT_AUDIO = "The file is not audio that can be read";

// The duration of an audio file in whole milliseconds: the decoder's frame count over its rate.
// Reads what libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis/Opus, MP3 and more) and, through
// GStreamer, the containers of media_duration.h (unreadable ones fail with "Unsupported audio
// format: <extension>"). Fails with DURATION_NO_AUDIO, DURATION_NOT_AUDIO, "The file does not
// exist", "The file cannot be opened: <reason>" or "Not a regular file"; never answers 0.
quorel::Result<double> get_audio_duration(std::string const& file_path);

} // namespace quorel_lib::commands::audio::logic
