#pragma once

// The "dialog" facility: native message, question and file dialogs, modal to the calling window.
// Each dialog answers its call when it is closed; the main loop keeps running meanwhile (no
// nested loop waits for the user).
//
//   message {title, message, kind: "info"|"warning"|"error", okLabel} → null
//   ask {title, message, kind, yesLabel, noLabel} → bool (true only for yes)
//   confirm {title, message, kind, okLabel, cancelLabel} → bool (true only for OK)
//   open {title, multiple, directory, defaultPath, filters: [{name, extensions}]} → [paths] or null
//   save {title, defaultPath, filters} → path or null
//
// Main thread only.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> dialog_facility();

} // namespace shell::facilities
