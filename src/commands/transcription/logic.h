#pragma once

// Finishing a dictation: the history record, the text put where the cursor is (pasted with
// the keys that paste into the active window, or typed), the clipboard put back 300 ms later,
// the press block lifted and "transcription_finished" emitted. Main thread.

#include <src/commands/transcription/paste_keys.h>

#include <shell/app_handle.h>
#include <sys/input/clipboard.h>
#include <sys/input/key_synthesizer.h>
#include <sys/input/window_query.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorel_lib::commands::transcription::logic {

// The command finish_transcription. Never fails. A non-empty text with an organization is saved
// to the history; a non-empty text that is not a restyle is inserted into the active window;
// every call lifts the press block and ends with "transcription_finished" carrying the text.
void finish_transcription(shell::AppHandle& app, std::string text, std::string original_text, std::string text_style,
    std::string color, std::uint64_t duration_ms, std::string organization_id, bool restore_clipboard,
    std::string text_insertion_method, std::string languages, std::string target_app, bool restyled, bool translated);

// One insertion: what insert_text needs, by value. `inserted` is the finished text and one space.
struct InsertionJob {
    std::string method;
    std::string inserted;
    // The clipboard's text before the insertion; none when it held no text.
    std::optional<std::string> previous;
    // Writing the selection that the paste reads failed: the text is typed instead.
    bool write_failed { false };
    bool restore { false };
    // Identifies the insertion that owns SENDING_SYNTHETIC_EVENT and the pending restore.
    std::uint64_t generation { 0 };
    // The keys that paste into the active window. With Shift+Insert the text was also put on
    // the PRIMARY selection, which held `previous_primary` before.
    PasteKey paste_key { PasteKey::ControlV };
    std::optional<std::string> previous_primary;
};

// Sends the keystrokes of the job and arranges the restore. Main thread.
void insert_text(InsertionJob job);

// What insertion needs of the system, replaceable by tests. Main thread.
struct InsertionPlatform {
    std::function<sys::input::Clipboard&()> clipboard;
    // The PRIMARY selection, which some terminals paste instead of the clipboard.
    std::function<sys::input::Clipboard&()> primary;
    // The window that is to receive the text.
    std::function<quorel::Result<sys::input::ActiveWindow>()> active_window;
    // The keystroke synthesizer; created on first use and kept, a failed creation is tried again.
    std::function<quorel::Result<sys::input::KeySynthesizer*>()> synthesizer;
    std::function<void()> activate_frontmost_app;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Runs the task on the main loop after the delay, without blocking anything meanwhile.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
};

InsertionPlatform& insertion_platform();
// GTK's clipboard and PRIMARY selection, the active window's WM_CLASS, XTest, the window manager,
// the steady clock and a main-loop timer.
InsertionPlatform default_insertion_platform();

// The clipboard (and the PRIMARY selection, when the paste used it) is restored this long after
// the keystrokes.
inline constexpr std::chrono::milliseconds RESTORE_DELAY { 300 };
// Without a restore, shortcut presses stay ignored this long after the keystrokes: the raw
// listener receives our synthetic key events from the X server after they were sent.
inline constexpr std::chrono::milliseconds SYNTHETIC_SETTLE { 100 };

// Tests only: forgets the pending restore and puts the default platform back.
void reset_for_testing();

} // namespace quorel_lib::commands::transcription::logic
