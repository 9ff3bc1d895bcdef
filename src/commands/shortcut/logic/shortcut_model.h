#pragma once

// The dictation shortcut and the names of its keys: `Shortcut`, the modifier table and the
// lookups both listeners use, and how a shortcut becomes a global hot key.

#include <sys/base/result.h>
#include <sys/input/hot_key.h>
#include <sys/input/raw_listener.h>

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorel_lib::commands::shortcut::logic {

// Names are kept exactly as the front end sent them; every comparison lower-cases them first.
struct Shortcut {
    std::vector<std::string> modifiers;
    // May be empty (modifiers alone) or itself a modifier name.
    std::string key;

    bool operator==(Shortcut const&) const = default;
};

// {"modifiers": [...], "key": "..."}; the ordered form keeps that order, the plain one sorts keys.
void to_json(nlohmann::json&, Shortcut const&);
void to_json(nlohmann::ordered_json&, Shortcut const&);
// Shortcut { modifiers: ["cmd", "shift"], key: "space" }
std::string debug_form(Shortcut const&);

// One modifier: the hot-key modifier it stands for (none for the fn key), the names that mean
// either side, and the names of each side with the physical key the raw listener reports for it.
struct ModifierInfo {
    std::optional<sys::input::Modifier> hotkey_modifier;
    std::span<std::string_view const> aliases;
    std::span<std::pair<std::string_view, sys::input::Code> const> sided;
};

// Control; Command (the Super key); Option (Alt); Shift; fn. Every name is lower case and
// belongs to exactly one entry.
extern std::span<ModifierInfo const> const MODIFIER_TABLE;

// Full Unicode lower-casing (ẞ → ß, İ → i̇).
std::string lower(std::string_view);

ModifierInfo const* find_modifier(std::string_view name);
bool is_fn_shortcut(Shortcut const&);
bool is_modifier_key(std::string_view name);
// A listener-path shortcut: fn, an empty key, or a key that is a modifier.
bool is_listener_path(Shortcut const&);
std::set<std::string> acceptable_variants(std::string_view name);
// The sided name of the key, or none when it is not one of the nine sided keys.
std::optional<std::string> normalize_modifier_name(sys::input::RawKey const&);
bool key_listener_key_matches(sys::input::RawKey const&, std::string_view name);

// The W3C code name the key maps to ("a" → "KeyA", "return" → "Enter", "tab" → "Tab"); the
// result need not be a valid code.
std::string key_code_name(std::string_view key);

} // namespace quorel_lib::commands::shortcut::logic
