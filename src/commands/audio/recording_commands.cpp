#include <src/commands/audio/recording_commands.h>

#include <src/commands/audio/recording_file_ops.h>
#include <src/commands/audio/recording_files.h>
#include <src/commands/audio/recording_session.h>

namespace quorel_lib::commands::audio::commands {

quorel::Result<void> start_recording(shell::AppHandle& app, std::string session_id, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input)
{
    return logic::start_recording(app, session_id, record_system_audio, disable_mic_input);
}

quorel::Result<void> pause_recording(shell::AppHandle& app) { return logic::pause_recording(app); }

quorel::Result<void> resume_recording(shell::AppHandle& app, std::optional<bool> record_system_audio, std::optional<bool> disable_mic_input)
{
    return logic::resume_recording(app, record_system_audio, disable_mic_input);
}

quorel::Result<std::string> stop_recording(shell::AppHandle& app, bool discard) { return logic::stop_recording(app, discard); }

void set_audio_device(shell::AppHandle& app, std::string device_id) { logic::set_audio_device(app, device_id); }

quorel::Result<std::optional<std::string>> get_recording(shell::AppHandle& app, std::string id) { return logic::get_recording(app, id); }

quorel::Result<double> get_audio_duration(std::string file_path) { return logic::get_audio_duration(file_path); }

quorel::Result<void> rename_recording(shell::AppHandle& app, std::string path, std::string name) { return logic::rename_recording(app, path, name); }

quorel::Result<void> copy_recording(shell::AppHandle& app, std::string id, std::string dest_path) { return logic::copy_recording(app, id, dest_path); }

quorel::Result<void> delete_recording(shell::AppHandle& app, std::string id) { return logic::delete_recording(app, id); }

quorel::Result<void> upload_recording(shell::AppHandle& app, std::string file_path, std::string id) { return logic::upload_recording(app, file_path, id); }

} // namespace quorel_lib::commands::audio::commands
