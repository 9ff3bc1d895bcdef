#include <src/commands/transcription/paste_keys.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace quorel_lib::commands::transcription {

namespace {

using enum PasteKey;

// The names are the instance or class parts of WM_CLASS the terminals set by default. Their paste
// keys were checked by pasting into xterm 379, rxvt-unicode 9.30, st 0.9, xfce4-terminal 1.0.4
// (VTE) and qterminal 1.2 (Qt); the others are the keys they document.
constexpr std::array TERMINALS {
    // Bind nothing to the clipboard by default: Shift+Insert pastes PRIMARY.
    TerminalPasteKey { "xterm", ShiftInsert },
    TerminalPasteKey { "uxterm", ShiftInsert },
    TerminalPasteKey { "urxvt", ShiftInsert },
    TerminalPasteKey { "rxvt", ShiftInsert },
    TerminalPasteKey { "eterm", ShiftInsert },
    // VTE-based.
    TerminalPasteKey { "xfce4-terminal", ControlShiftV },
    TerminalPasteKey { "gnome-terminal", ControlShiftV },
    TerminalPasteKey { "gnome-terminal-server", ControlShiftV },
    TerminalPasteKey { "mate-terminal", ControlShiftV },
    TerminalPasteKey { "lxterminal", ControlShiftV },
    TerminalPasteKey { "tilix", ControlShiftV },
    TerminalPasteKey { "terminator", ControlShiftV },
    TerminalPasteKey { "guake", ControlShiftV },
    TerminalPasteKey { "tilda", ControlShiftV },
    TerminalPasteKey { "sakura", ControlShiftV },
    TerminalPasteKey { "roxterm", ControlShiftV },
    TerminalPasteKey { "kgx", ControlShiftV },
    TerminalPasteKey { "org.gnome.console", ControlShiftV },
    TerminalPasteKey { "ptyxis", ControlShiftV },
    TerminalPasteKey { "org.gnome.ptyxis", ControlShiftV },
    // Qt-based.
    TerminalPasteKey { "konsole", ControlShiftV },
    TerminalPasteKey { "yakuake", ControlShiftV },
    TerminalPasteKey { "qterminal", ControlShiftV },
    TerminalPasteKey { "cool-retro-term", ControlShiftV },
    TerminalPasteKey { "deepin-terminal", ControlShiftV },
    // Drawn with the GPU, or by toolkits of their own.
    TerminalPasteKey { "kitty", ControlShiftV },
    TerminalPasteKey { "alacritty", ControlShiftV },
    TerminalPasteKey { "org.wezfurlong.wezterm", ControlShiftV },
    TerminalPasteKey { "wezterm", ControlShiftV },
    TerminalPasteKey { "terminology", ControlShiftV },
    TerminalPasteKey { "st", ControlShiftV },
    TerminalPasteKey { "st-256color", ControlShiftV },
};

bool same_name(std::string_view table_name, std::string_view wm_part)
{
    return std::ranges::equal(table_name, wm_part, [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

std::span<TerminalPasteKey const> terminal_paste_keys() { return TERMINALS; }

PasteKey paste_key_for(std::string_view wm_instance, std::string_view wm_class)
{
    for (auto const& terminal : TERMINALS) {
        if (same_name(terminal.name, wm_class) || same_name(terminal.name, wm_instance))
            return terminal.key;
    }
    return ControlV;
}

} // namespace quorel_lib::commands::transcription
