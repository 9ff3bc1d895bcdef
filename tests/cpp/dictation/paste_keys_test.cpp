#include <src/commands/transcription/paste_keys.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

using quorel_lib::commands::transcription::PasteKey;
using quorel_lib::commands::transcription::paste_key_for;
using quorel_lib::commands::transcription::terminal_paste_keys;

TEST(PasteKeys, ByWmClass)
{
    struct Case {
        char const* instance;
        char const* wm_class;
        PasteKey key;
    };
    // WM_CLASS as each program sets it by default.
    Case const cases[] = {
        { "xterm", "XTerm", PasteKey::ShiftInsert },
        { "xterm", "UXTerm", PasteKey::ShiftInsert },
        { "urxvt", "URxvt", PasteKey::ShiftInsert },
        { "xfce4-terminal", "Xfce4-terminal", PasteKey::ControlShiftV },
        { "gnome-terminal-server", "Gnome-terminal", PasteKey::ControlShiftV },
        { "tilix", "Tilix", PasteKey::ControlShiftV },
        { "terminator", "Terminator", PasteKey::ControlShiftV },
        { "konsole", "konsole", PasteKey::ControlShiftV },
        { "qterminal", "qterminal", PasteKey::ControlShiftV },
        { "kitty", "kitty", PasteKey::ControlShiftV },
        { "Alacritty", "Alacritty", PasteKey::ControlShiftV },
        { "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", PasteKey::ControlShiftV },
        { "st-256color", "st-256color", PasteKey::ControlShiftV },
        // One part is enough: a terminal started with another instance name is still itself.
        { "dev-shell", "Xfce4-terminal", PasteKey::ControlShiftV },
        { "kitty", "", PasteKey::ControlShiftV },
        // Everything else keeps Control+V, names that only start like a terminal's too.
        { "mousepad", "Mousepad", PasteKey::ControlV },
        { "Navigator", "firefox-esr", PasteKey::ControlV },
        { "featherpad", "FeatherPad", PasteKey::ControlV },
        { "steam", "Steam", PasteKey::ControlV },
        { "xterm-settings", "XTermSettings", PasteKey::ControlV },
        { "", "", PasteKey::ControlV },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + "/" + c.wm_class);
        EXPECT_EQ(paste_key_for(c.instance, c.wm_class), c.key);
    }
}

TEST(PasteKeys, TheTableHoldsEachNameOnceInLowerCase)
{
    std::set<std::string> seen;
    for (auto const& terminal : terminal_paste_keys()) {
        std::string name(terminal.name);
        EXPECT_FALSE(name.empty());
        for (char ch : name)
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(ch))) << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
}

} // namespace
