#pragma once

// The operations behind the program's commands, one slot per command, filled in by wiring.cpp
// with the owning modules' functions. A slot left empty makes its command unknown. Tests replace
// slots with spies.
//
// Values the front end receives as objects (devices, records, the shortcut) are handed over as
// JSON here, so this header needs none of the owners' types.

#include <src/dispatcher/arguments.h>

#include <shell/app_handle.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorel_lib::dispatcher {

using quorel::Result;
using shell::AppHandle;
using OptText = std::optional<std::string>;
using OptBool = std::optional<bool>;
// What an operation that answers later is given to answer with, once, from any thread.
template<typename T>
using LaterAnswer = std::function<void(Result<T>)>;

struct Owners {
    // Permission helpers.
    bool (*check_accessibility_permission)() = nullptr;
    bool (*request_accessibility_permission)() = nullptr;
    bool (*open_accessibility_permissions)() = nullptr;
    bool (*check_screen_capture_permission)() = nullptr;
    bool (*request_screen_capture_permission)() = nullptr;
    bool (*open_screen_capture_permissions)() = nullptr;
    bool (*open_microphone_permissions)() = nullptr;

    // Recordings.
    Result<OptText> (*get_recording)(AppHandle&, std::string id) = nullptr;
    Result<void> (*start_recording)(AppHandle&, std::string session_id, OptBool record_system_audio, OptBool disable_mic_input) = nullptr;
    Result<void> (*pause_recording)(AppHandle&) = nullptr;
    Result<void> (*resume_recording)(AppHandle&, OptBool record_system_audio, OptBool disable_mic_input) = nullptr;
    Result<std::string> (*stop_recording)(AppHandle&, bool discard) = nullptr;
    void (*set_audio_device)(AppHandle&, std::string device_id) = nullptr;
    Result<double> (*get_audio_duration)(std::string file_path) = nullptr;
    Result<void> (*rename_recording)(AppHandle&, std::string path, std::string name) = nullptr;
    Result<void> (*copy_recording)(AppHandle&, std::string id, std::string dest_path) = nullptr;
    Result<void> (*delete_recording)(AppHandle&, std::string id) = nullptr;
    Result<void> (*upload_recording)(AppHandle&, std::string file_path, std::string id) = nullptr;

    // The live session's transcript journal.
    Result<void> (*append_live_tokens)(AppHandle&, std::string session_id, Json entries, std::uint64_t duration_ms) = nullptr;
    Result<shell::JsonText> (*read_live_tokens)(AppHandle&, std::string session_id) = nullptr;
    Result<void> (*clear_live_tokens)(AppHandle&) = nullptr;

    // Input devices and the level meter.
    nlohmann::json (*get_audio_devices)() = nullptr;
    Result<void> (*start_audio_level_monitor)(AppHandle&, std::string device_id) = nullptr;
    void (*stop_audio_level_monitor)() = nullptr;

    // Transfer and utilities.
    // Answers later, through its last argument: the upload waits on the network on no worker.
    void (*upload_multipart)(AppHandle&, std::string url, std::string file_path, std::string file_field_name, TextMap headers,
        std::optional<TextMap> form_data, HttpMethodArg method, shell::Channel on_progress, LaterAnswer<std::string> answer)
        = nullptr;
    Result<void> (*write_file)(std::string path, std::vector<std::uint8_t> contents) = nullptr;
    OptText (*get_webview_url)(AppHandle&, std::string label) = nullptr;
    Result<bool> (*check_first_install)(AppHandle&) = nullptr;

    // Dictation history.
    Result<shell::JsonText> (*get_transcriptions)(AppHandle&, std::string organization_id) = nullptr;
    Result<void> (*delete_transcription)(AppHandle&, std::string organization_id, std::string timestamp) = nullptr;
    Result<bool> (*delete_all_transcriptions)(AppHandle&, std::string organization_id) = nullptr;

    // Text styles.
    Result<nlohmann::json> (*get_text_styles)(AppHandle&) = nullptr;
    Result<nlohmann::json> (*get_text_style)(AppHandle&, std::string id) = nullptr;
    Result<bool> (*create_text_style)(AppHandle&, std::string prompt, std::string name, std::string color) = nullptr;
    Result<bool> (*update_text_style)(AppHandle&, std::string id, std::string prompt, std::string name, std::string color) = nullptr;
    Result<bool> (*delete_text_style)(AppHandle&, std::string id) = nullptr;
    Result<bool> (*delete_all_text_styles)(AppHandle&) = nullptr;

    // Secure store.
    Result<OptText> (*secure_store_get)(std::string key) = nullptr;
    Result<void> (*secure_store_set)(std::string key, std::string value) = nullptr;
    Result<void> (*secure_store_delete)(std::string key) = nullptr;

    // Shortcut and dictation.
    nlohmann::json (*get_shortcut)() = nullptr;
    void (*update_shortcut)(AppHandle&, std::vector<std::string> modifiers, std::string key) = nullptr;
    Result<void> (*set_up_shortcut_listener)(AppHandle&) = nullptr;
    void (*finish_transcription)(AppHandle&, std::string text, std::string original_text, std::string text_style,
        std::string color, std::uint64_t duration_ms, std::string organization_id, bool restore_clipboard,
        std::string text_insertion_method, std::string languages, std::string target_app, bool restyled, bool translated)
        = nullptr;
    OptText (*get_frontmost_app)() = nullptr;
    std::vector<std::string> (*get_installed_apps)() = nullptr;
};

// The process's operations; the first call fills them from the owning modules (wiring.cpp).
// Main thread for writes (start-up and tests).
Owners& owners();

// The owning modules' operations, as wired in this build.
Owners wired_owners();

} // namespace quorel_lib::dispatcher
