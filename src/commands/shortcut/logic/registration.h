#pragma once

// The shortcut commands and the choice between the global hot key and the raw listener.

#include <src/commands/shortcut/logic/shortcut_model.h>

#include <shell/app_handle.h>

#include <string>
#include <vector>

namespace quorel_lib::commands::shortcut::logic {

// The command get_shortcut: a copy of the current shortcut. Main thread.
Shortcut get_shortcut();

// The command update_shortcut. Main thread. Halts a running dictation ("recording_stopped"),
// clears the pressed state, makes the shortcut current, registers it and emits
// "shortcut_updated". Registration problems are only logged.
void update_shortcut(shell::AppHandle&, std::vector<std::string> modifiers, std::string key);

// Unregisters the hot key in use, then registers the shortcut as a global hot key unless the raw
// listener serves it (fn or modifiers only). Failures are logged; afterwards at most the new hot
// key is registered. Main thread.
void register_shortcut(Shortcut const&);

} // namespace quorel_lib::commands::shortcut::logic
