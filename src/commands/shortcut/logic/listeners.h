#pragma once

// The two listener threads and the press/release rules. A press is accepted at most once (one
// atomic exchange on KEY_PRESSED) and starts a dictation; the release that matches it stops the
// dictation and blocks presses for 2000 ms or until the dictation is finished.

#include <src/commands/shortcut/logic/shortcut_model.h>
#include <src/commands/shortcut/logic/state.h>

#include <shell/app_handle.h>
#include <sys/input/hot_key.h>
#include <sys/input/raw_listener.h>

#include <set>
#include <string>

namespace quorel_lib::commands::shortcut::logic {

// The command set_up_shortcut_listener. Main thread. Creates the hot-key facility once, starts
// the hot-key thread and the raw listener thread once each, and registers the current shortcut.
// Fails with "Failed to set up shortcut listener: {}" when the facility cannot be created.
quorel::Result<void> set_up_shortcut_listener(shell::AppHandle&);

// The hot-key thread's handlers.
void handle_global_shortcut_press(shell::AppHandle&);
void handle_global_shortcut_release(shell::AppHandle&);
// One event received by the hot-key thread: dispatched to the handlers when it belongs to the
// registered hot key.
void handle_hot_key_event(sys::input::HotKeyEvent);

// The raw listener's callback, for one event, on the listener's thread.
void handle_raw_event(shell::AppHandle&, PressedModifiers&, sys::input::RawEvent const&);

// Whether exactly the shortcut's modifiers (and its key, when that is a modifier) are held.
bool are_all_shortcut_keys_pressed(Shortcut const&, std::set<std::string> const& pressed);

// Tests only: ends the listener threads (closing the hot-key manager, stopping the raw listener)
// and joins them.
void stop_listeners_for_testing();

} // namespace quorel_lib::commands::shortcut::logic
