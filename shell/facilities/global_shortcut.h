#pragma once

// The "global-shortcut" facility: key combinations the front end listens to in every
// application, grabbed on the X server's root window. Nothing is registered at start, and no
// X connection is made until the first registration.
//
//   register {shortcuts: [text], handler: channel} → null; messages {shortcut, id, state:
//       "Pressed" | "Released"} on the handler's channel
//   unregister {shortcuts: [text]} → null; unregister_all {} → null
//   is_registered {shortcut} → bool
//
// A shortcut is modifiers and one key joined by "+": "CommandOrControl+Shift+K", "Alt+F9",
// "Super+Space". Refused: an unknown key or modifier ("invalid shortcut TEXT"), one registered
// already, one another program holds ("shortcut TEXT is taken by another program").
//
// Main thread for the commands; key events are read on a thread of the facility's own.

#include <shell/plugin.h>
#include <sys/base/result.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace shell::facilities {

std::unique_ptr<Plugin> global_shortcut_facility();

struct ParsedShortcut {
    std::uint16_t modifiers { 0 }; // X modifier mask: Shift 1, Control 4, Alt 8, Super 64
    std::uint32_t keysym { 0 };
};

quorel::Result<ParsedShortcut> parse_shortcut(std::string_view text);

} // namespace shell::facilities
