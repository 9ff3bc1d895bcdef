#include <src/commands/shortcut/logic.h>

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

namespace logic = quorel_lib::commands::shortcut::logic;
using logic::Shortcut;
using sys::input::Code;
using sys::input::RawKey;

TEST(ShortcutModel, ListenerPathOrHotKey)
{
    struct Case {
        Shortcut shortcut;
        bool listener;
        bool fn;
    };
    Case const cases[] = {
        { { {}, "fn" }, true, true },
        { { { "fn" }, "a" }, true, true },
        { { { "shift" }, "fn" }, true, true },
        { { {}, "Function" }, true, true },
        { { { "FN" }, "x" }, true, true },
        { { { "cmd" }, "shift" }, true, false },
        { { { "alt" }, "" }, true, false },
        { { {}, "" }, true, false },
        { { {}, "ShiftLeft" }, true, false },
        { { { "cmd", "shift" }, "space" }, false, false },
        { { { "CTRL" }, "A" }, false, false },
        { { { "mystery" }, "a" }, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(logic::debug_form(c.shortcut));
        EXPECT_EQ(logic::is_listener_path(c.shortcut), c.listener);
        EXPECT_EQ(logic::is_fn_shortcut(c.shortcut), c.fn);
    }
}

TEST(ShortcutModel, KeyNamesMapToCodes)
{
    struct Case {
        char const* key;
        std::optional<Code> code;
    };
    Case const cases[] = {
        { "f", Code::KeyF },
        { "A", Code::KeyA },
        { "1", Code::Digit1 },
        { " ", Code::Space },
        { "Space", Code::Space },
        { "up", Code::ArrowUp },
        { "ArrowLeft", Code::ArrowLeft },
        { "Return", Code::Enter },
        { "enter", Code::Enter },
        { "esc", Code::Escape },
        { "del", Code::Delete },
        { "pagedown", Code::PageDown },
        { "F13", Code::F13 },
        { "f12", Code::F12 },
        { "tab", Code::Tab },
        { "backspace", Code::Backspace },
        { "minus", Code::Minus },
        { "home", Code::Home },
        // A capital inside a standard name cannot come out of the mapping.
        { "bracketleft", std::nullopt },
        { "BracketLeft", std::nullopt },
        { "CapsLock", std::nullopt },
        { "-", std::nullopt },
        { "f1x", std::nullopt },
        { "ß", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sys::input::parse_code(logic::key_code_name(c.key)), c.code);
    }
    // Unicode upper-casing of the first character may give several characters.
    EXPECT_EQ(logic::key_code_name("ßx"), "SSx");
}

TEST(ShortcutModel, ModifierLookups)
{
    using Set = std::set<std::string>;
    EXPECT_EQ(logic::acceptable_variants("Cmd"), (Set { "metaleft", "metaright" }));
    EXPECT_EQ(logic::acceptable_variants("fn"), (Set { "fn" }));
    EXPECT_EQ(logic::acceptable_variants("altright"), (Set { "altright" }));
    EXPECT_EQ(logic::acceptable_variants("X"), (Set { "x" }));
    EXPECT_EQ(logic::acceptable_variants("OPTION"), (Set { "altleft", "altright" }));

    EXPECT_TRUE(logic::is_modifier_key("Super"));
    EXPECT_TRUE(logic::is_modifier_key("ShiftRight"));
    EXPECT_FALSE(logic::is_modifier_key("fn"));
    EXPECT_FALSE(logic::is_modifier_key("a"));

    struct Case {
        RawKey key;
        char const* name;
        bool matches;
    };
    Case const cases[] = {
        { { Code::ControlLeft, 37 }, "ctrl", true },
        { { Code::ControlRight, 105 }, "Control", true },
        { { Code::ControlRight, 105 }, "controlleft", false },
        { { Code::MetaLeft, 133 }, "win", true },
        { { Code::Fn, 0 }, "function", true },
        { { Code::KeyA, 38 }, "a", false },
        { { Code::Unidentified, 250 }, "shift", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logic::key_listener_key_matches(c.key, c.name), c.matches);
    }

    EXPECT_EQ(logic::normalize_modifier_name({ Code::AltRight, 108 }), "altright");
    EXPECT_EQ(logic::normalize_modifier_name({ Code::Fn, 0 }), "fn");
    EXPECT_EQ(logic::normalize_modifier_name({ Code::KeyQ, 24 }), std::nullopt);
    EXPECT_EQ(logic::normalize_modifier_name({ Code::Unidentified, 255 }), std::nullopt);
}

TEST(ShortcutModel, EveryNameBelongsToOneEntry)
{
    // ("fn" is both an alias and the sided name of the fn entry.)
    std::map<std::string_view, logic::ModifierInfo const*> owner;
    for (auto const& info : logic::MODIFIER_TABLE) {
        auto claim = [&](std::string_view name) {
            auto [it, fresh] = owner.emplace(name, &info);
            EXPECT_TRUE(fresh || it->second == &info) << name;
            EXPECT_EQ(logic::find_modifier(name), &info) << name;
        };
        for (auto alias : info.aliases)
            claim(alias);
        for (auto const& [sided, code] : info.sided)
            claim(sided);
    }
    EXPECT_EQ(owner.size(), 20u);
}

TEST(ShortcutModel, JsonAndDebugForms)
{
    Shortcut shortcut { { "Cmd", "shift" }, "Space" };
    nlohmann::ordered_json ordered = shortcut;
    EXPECT_EQ(ordered.dump(), R"({"modifiers":["Cmd","shift"],"key":"Space"})");
    nlohmann::json plain = shortcut;
    EXPECT_EQ(plain["modifiers"], nlohmann::json({ "Cmd", "shift" }));
    EXPECT_EQ(logic::debug_form(shortcut), R"(Shortcut { modifiers: ["Cmd", "shift"], key: "Space" })");
    EXPECT_EQ(logic::debug_form({ {}, "" }), R"(Shortcut { modifiers: [], key: "" })");
}

} // namespace
