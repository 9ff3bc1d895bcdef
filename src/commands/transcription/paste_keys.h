#pragma once

// The keys that paste into a window, told by the window's WM_CLASS. Most applications paste the
// clipboard with Control+V; a terminal passes Control+V to the program inside (the byte 0x16,
// "literal next" in a shell) and pastes with keys of its own, and xterm and rxvt paste only the
// PRIMARY selection (the text last highlighted). Terminals paste as a paste: a program that asked
// for bracketed paste receives the text as text, so a line break in it runs nothing.

#include <span>
#include <string_view>

namespace quorel_lib::commands::transcription {

enum class PasteKey {
    // Control+V, the clipboard: every window that is not a known terminal.
    ControlV,
    // Control+Shift+V, the clipboard.
    ControlShiftV,
    // Shift+Insert, the PRIMARY selection.
    ShiftInsert,
};

struct TerminalPasteKey {
    // Lower case; compared with both parts of WM_CLASS, without regard to case.
    std::string_view name;
    PasteKey key;
};

// Every terminal we know, in one table.
std::span<TerminalPasteKey const> terminal_paste_keys();

// The terminal's key when either part of WM_CLASS names one in the table, else Control+V.
PasteKey paste_key_for(std::string_view wm_instance, std::string_view wm_class);

// Whether the key pastes the PRIMARY selection rather than the clipboard.
constexpr bool pastes_primary(PasteKey key) { return key == PasteKey::ShiftInsert; }

} // namespace quorel_lib::commands::transcription
