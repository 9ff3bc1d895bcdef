#pragma once

// The recording commands as the dispatcher calls them: typed arguments in the command table's
// order, the application handle first. Synchronous: they run on the main thread.

#include <shell/app_handle.h>
#include <sys/base/result.h>

#include <optional>
#include <string>

namespace quorel_lib::commands::audio::commands {

quorel::Result<void> start_recording(shell::AppHandle&, std::string session_id, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input);
quorel::Result<void> pause_recording(shell::AppHandle&);
quorel::Result<void> resume_recording(shell::AppHandle&, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input);
// The merged file's path; "" when discarded.
quorel::Result<std::string> stop_recording(shell::AppHandle&, bool discard);
void set_audio_device(shell::AppHandle&, std::string device_id);

// The path of the recording's file, or null.
quorel::Result<std::optional<std::string>> get_recording(shell::AppHandle&, std::string id);
// Milliseconds.
quorel::Result<double> get_audio_duration(std::string file_path);
// Takes the handle to find the recordings folder: only files in it are renamed.
quorel::Result<void> rename_recording(shell::AppHandle&, std::string path, std::string name);
quorel::Result<void> copy_recording(shell::AppHandle&, std::string id, std::string dest_path);
quorel::Result<void> delete_recording(shell::AppHandle&, std::string id);
quorel::Result<void> upload_recording(shell::AppHandle&, std::string file_path, std::string id);

} // namespace quorel_lib::commands::audio::commands
