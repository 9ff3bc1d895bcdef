#include <src/commands/shortcut/logic/shortcut_model.h>

#include <sys/base/log.h>

#include <array>
#include <fmt/format.h>
#include <glib.h>
#include <nlohmann/json.hpp>

namespace quorel_lib::commands::shortcut::logic {

namespace {

using sys::input::Code;
using sys::input::Modifier;
using Sided = std::pair<std::string_view, Code>;

constexpr std::array<std::string_view, 2> CONTROL_ALIASES { "control", "ctrl" };
constexpr std::array<Sided, 2> CONTROL_SIDED { Sided { "controlleft", Code::ControlLeft }, Sided { "controlright", Code::ControlRight } };
constexpr std::array<std::string_view, 5> COMMAND_ALIASES { "meta", "cmd", "command", "win", "super" };
constexpr std::array<Sided, 2> COMMAND_SIDED { Sided { "metaleft", Code::MetaLeft }, Sided { "metaright", Code::MetaRight } };
constexpr std::array<std::string_view, 2> OPTION_ALIASES { "alt", "option" };
constexpr std::array<Sided, 2> OPTION_SIDED { Sided { "altleft", Code::AltLeft }, Sided { "altright", Code::AltRight } };
constexpr std::array<std::string_view, 1> SHIFT_ALIASES { "shift" };
constexpr std::array<Sided, 2> SHIFT_SIDED { Sided { "shiftleft", Code::ShiftLeft }, Sided { "shiftright", Code::ShiftRight } };
constexpr std::array<std::string_view, 2> FN_ALIASES { "fn", "function" };
constexpr std::array<Sided, 1> FN_SIDED { Sided { "fn", Code::Fn } };

constexpr std::array<ModifierInfo, 5> TABLE {
    ModifierInfo { Modifier::Control, CONTROL_ALIASES, CONTROL_SIDED },
    ModifierInfo { Modifier::Super, COMMAND_ALIASES, COMMAND_SIDED },
    ModifierInfo { Modifier::Alt, OPTION_ALIASES, OPTION_SIDED },
    ModifierInfo { Modifier::Shift, SHIFT_ALIASES, SHIFT_SIDED },
    ModifierInfo { std::nullopt, FN_ALIASES, FN_SIDED },
};

bool is_fn_name(std::string_view lowered) { return lowered == "fn" || lowered == "function"; }

bool is_ascii_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The first character of UTF-8 text, upper-cased (which may give several characters).
std::string upper_first(std::string_view text)
{
    if (text.empty())
        return {};
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    char const* next = g_utf8_next_char(text.data());
    auto first_len = static_cast<std::size_t>(next - text.data());
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(first_len));
    std::string out(upper);
    g_free(upper);
    out.append(text.substr(first_len));
    return out;
}

} // namespace

std::span<ModifierInfo const> const MODIFIER_TABLE { TABLE };

void to_json(nlohmann::json& out, Shortcut const& shortcut)
{
    out = nlohmann::json { { "modifiers", shortcut.modifiers }, { "key", shortcut.key } };
}

void to_json(nlohmann::ordered_json& out, Shortcut const& shortcut)
{
    out = nlohmann::ordered_json { { "modifiers", shortcut.modifiers }, { "key", shortcut.key } };
}

std::string debug_form(Shortcut const& shortcut)
{
    std::string mods;
    for (auto const& m : shortcut.modifiers) {
        if (!mods.empty())
            mods += ", ";
        mods += quorel::log::debug_string(m);
    }
    return fmt::format("Shortcut {{ modifiers: [{}], key: {} }}", mods, quorel::log::debug_string(shortcut.key));
}

std::string lower(std::string_view text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string out(text);
        for (auto& c : out)
            c = g_ascii_tolower(c);
        return out;
    }
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lowered);
    g_free(lowered);
    return out;
}

ModifierInfo const* find_modifier(std::string_view name)
{
    auto lowered = lower(name);
    for (auto const& info : MODIFIER_TABLE) {
        for (auto alias : info.aliases)
            if (alias == lowered)
                return &info;
        for (auto const& [sided, code] : info.sided)
            if (sided == lowered)
                return &info;
    }
    return nullptr;
}

bool is_fn_shortcut(Shortcut const& shortcut)
{
    if (is_fn_name(lower(shortcut.key)))
        return true;
    for (auto const& m : shortcut.modifiers)
        if (is_fn_name(lower(m)))
            return true;
    return false;
}

bool is_modifier_key(std::string_view name)
{
    if (is_fn_name(lower(name)))
        return false;
    return find_modifier(name) != nullptr;
}

bool is_listener_path(Shortcut const& shortcut)
{
    return is_fn_shortcut(shortcut) || shortcut.key.empty() || is_modifier_key(shortcut.key);
}

std::set<std::string> acceptable_variants(std::string_view name)
{
    auto lowered = lower(name);
    for (auto const& info : MODIFIER_TABLE) {
        for (auto alias : info.aliases) {
            if (alias != lowered)
                continue;
            std::set<std::string> out;
            for (auto const& [sided, code] : info.sided)
                out.emplace(sided);
            return out;
        }
    }
    return { lowered };
}

std::optional<std::string> normalize_modifier_name(sys::input::RawKey const& key)
{
    for (auto const& info : MODIFIER_TABLE)
        for (auto const& [sided, code] : info.sided)
            if (key == sys::input::RawKey { code, 0 })
                return std::string(sided);
    return std::nullopt;
}

bool key_listener_key_matches(sys::input::RawKey const& key, std::string_view name)
{
    auto const* info = find_modifier(name);
    if (!info)
        return false;
    auto lowered = lower(name);
    for (auto alias : info->aliases) {
        if (alias != lowered)
            continue;
        for (auto const& [sided, code] : info->sided)
            if (key == sys::input::RawKey { code, 0 })
                return true;
        return false;
    }
    for (auto const& [sided, code] : info->sided)
        if (sided == lowered)
            return key == sys::input::RawKey { code, 0 };
    return false;
}

std::string key_code_name(std::string_view key)
{
    auto k = lower(key);
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z')
        return std::string("Key") + static_cast<char>(k[0] - 'a' + 'A');
    if (k.size() == 1 && k[0] >= '0' && k[0] <= '9')
        return std::string("Digit") + k[0];
    if (k == " " || k == "space")
        return "Space";
    if (k == "up" || k == "arrowup")
        return "ArrowUp";
    if (k == "down" || k == "arrowdown")
        return "ArrowDown";
    if (k == "left" || k == "arrowleft")
        return "ArrowLeft";
    if (k == "right" || k == "arrowright")
        return "ArrowRight";
    if (k == "return")
        return "Enter";
    if (k == "esc")
        return "Escape";
    if (k == "del")
        return "Delete";
    if (k == "pageup")
        return "PageUp";
    if (k == "pagedown")
        return "PageDown";
    if (k.size() > 1 && k[0] == 'f' && is_ascii_digits(std::string_view(k).substr(1)))
        return "F" + k.substr(1);
    return upper_first(k);
}

} // namespace quorel_lib::commands::shortcut::logic
