#pragma once

// Push-to-talk dictation: the shortcut (get_shortcut, update_shortcut), its listeners
// (set_up_shortcut_listener) and the dictation audio stream. Everything of the module
// quorel_lib::commands::shortcut::logic; its parts live in logic/.

#include <src/commands/shortcut/logic/dictation_stream.h>
#include <src/commands/shortcut/logic/listeners.h>
#include <src/commands/shortcut/logic/registration.h>
#include <src/commands/shortcut/logic/shortcut_model.h>
#include <src/commands/shortcut/logic/state.h>
