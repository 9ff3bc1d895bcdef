#pragma once

// The "clipboard-manager" facility: the system clipboard as text.
//
//   write_text {text} → null; read_text {} → text (empty when the clipboard holds no text);
//   clear {} → null.
//
// Main thread only.

#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> clipboard_facility();

} // namespace shell::facilities
