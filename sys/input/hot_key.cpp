#include <sys/input/hot_key.h>

#include <fmt/format.h>

namespace sys::input {

std::string HotKey::debug() const
{
    std::string mods;
    auto add = [&](Modifier m, char const* name) {
        if (!modifiers.has(m))
            return;
        if (!mods.empty())
            mods += " | ";
        mods += name;
    };
    add(Modifier::Control, "Control");
    add(Modifier::Shift, "Shift");
    add(Modifier::Alt, "Alt");
    add(Modifier::Super, "Super");
    if (mods.empty())
        mods = "(empty)";
    return fmt::format("HotKey {{ modifiers: {}, key: {}, id: {} }}", mods, code_name(code), id());
}

} // namespace sys::input
