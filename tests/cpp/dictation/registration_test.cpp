#include "dictation_fixture.h"

#include <sys/input/fake_input.h>

namespace dictation_test {
namespace {

using sys::input::Code;
using sys::input::HotKey;
using sys::input::Modifier;
using sys::input::testing::FakeHotKeyManager;

sys::input::Modifiers mods(std::initializer_list<Modifier> list)
{
    sys::input::Modifiers m;
    for (auto x : list)
        m.add(x);
    return m;
}

class Registration : public DictationTest {
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        manager = std::make_shared<FakeHotKeyManager>();
        std::lock_guard lock(logic::GLOBAL_SHORTCUT_MANAGER.mutex);
        logic::GLOBAL_SHORTCUT_MANAGER.value = manager;
    }

    std::optional<HotKey> registered()
    {
        std::lock_guard lock(logic::REGISTERED_SHORTCUT.mutex);
        return logic::REGISTERED_SHORTCUT.value;
    }

    std::shared_ptr<FakeHotKeyManager> manager;
};

TEST_F(Registration, ShortcutsBecomeHotKeysOrGoToTheListener)
{
    struct Case {
        logic::Shortcut shortcut;
        std::optional<HotKey> hot_key;
        char const* log_line;
    };
    Case const cases[] = {
        { { {}, "fn" }, std::nullopt, "handled by the raw keyboard listener" },
        { { { "alt" }, "" }, std::nullopt, "handled by the raw keyboard listener" },
        { { { "cmd", "shift" }, "space" }, HotKey { mods({ Modifier::Super, Modifier::Shift }), Code::Space }, "Global shortcut registered successfully" },
        { { { "CTRL" }, "A" }, HotKey { mods({ Modifier::Control }), Code::KeyA }, "Global shortcut registered successfully" },
        { { { "controlleft" }, "a" }, HotKey { mods({ Modifier::Control }), Code::KeyA }, "is treated as unsided" },
        { { { "mystery" }, "a" }, HotKey { {}, Code::KeyA }, "Global shortcut registered successfully" },
        { { { "option" }, "F13" }, HotKey { mods({ Modifier::Alt }), Code::F13 }, "Registering global shortcut" },
        { { { "ctrl" }, "bracketleft" }, std::nullopt, "Invalid key for global shortcut: bracketleft" },
        { { { "ctrl" }, "-" }, std::nullopt, "Invalid key for global shortcut: -" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(logic::debug_form(c.shortcut));
        logic::register_shortcut(c.shortcut);
        EXPECT_EQ(registered(), c.hot_key);
        if (c.hot_key)
            EXPECT_EQ(manager->registered_keys(), std::vector<HotKey> { *c.hot_key });
        else
            EXPECT_TRUE(manager->registered_keys().empty()); // the earlier hot key is gone
        EXPECT_TRUE(logged_containing(c.log_line));
    }
}

TEST_F(Registration, FailuresLeaveNoHotKey)
{
    logic::register_shortcut({ { "ctrl" }, "a" });
    manager->refuse_register = true;
    logic::register_shortcut({ { "ctrl" }, "b" });
    EXPECT_EQ(registered(), std::nullopt);
    EXPECT_TRUE(manager->registered_keys().empty());
    EXPECT_TRUE(logged_containing("Failed to register global shortcut"));

    // A refused unregistration is logged and the new registration goes on.
    manager->refuse_register = false;
    logic::register_shortcut({ { "ctrl" }, "c" });
    manager->refuse_unregister = true;
    logic::register_shortcut({ { "ctrl" }, "d" });
    EXPECT_TRUE(logged_containing("Failed to unregister shortcut"));
    EXPECT_EQ(registered(), (HotKey { mods({ Modifier::Control }), Code::KeyD }));

    {
        std::lock_guard lock(logic::GLOBAL_SHORTCUT_MANAGER.mutex);
        logic::GLOBAL_SHORTCUT_MANAGER.value.reset();
    }
    logic::register_shortcut({ { "ctrl" }, "e" });
    EXPECT_EQ(registered(), std::nullopt);
    EXPECT_TRUE(logged_containing("manager is not initialized"));
}

TEST_F(Registration, UpdateStoresRegistersAndAnnounces)
{
    EXPECT_EQ(logic::get_shortcut(), (logic::Shortcut { {}, "fn" }));
    logic::update_shortcut(app, { "Cmd", "Shift" }, "K");
    EXPECT_EQ(logic::get_shortcut(), (logic::Shortcut { { "Cmd", "Shift" }, "K" }));
    EXPECT_EQ(registered(), (HotKey { mods({ Modifier::Super, Modifier::Shift }), Code::KeyK }));
    EXPECT_EQ(event_names(), std::vector<std::string> { "shortcut_updated" });
    EXPECT_TRUE(app.events().back().payload.is_null());

    // Back to fn: the hot key is unregistered and the old combination no longer fires.
    logic::update_shortcut(app, {}, "fn");
    EXPECT_EQ(registered(), std::nullopt);
    EXPECT_TRUE(manager->registered_keys().empty());
    logic::handle_hot_key_event({ HotKey { mods({ Modifier::Super, Modifier::Shift }), Code::KeyK }.id(), sys::input::HotKeyState::Pressed });
    EXPECT_EQ(count("shortcut_pressed"), 0u);

    // An unregistrable shortcut still becomes current.
    logic::update_shortcut(app, {}, "bracketleft");
    EXPECT_EQ(logic::get_shortcut().key, "bracketleft");
    EXPECT_EQ(count("shortcut_updated"), 3u);
}

TEST_F(Registration, UpdateDuringADictationHaltsItAndClearsThePressedState)
{
    logic::update_shortcut(app, { "ctrl", "alt" }, "");
    app.clear_events();
    logic::handle_raw_event(app, *logic::PRESSED_MODIFIERS, { sys::input::RawEventKind::KeyDown, { Code::ControlLeft, 37 } });
    logic::handle_raw_event(app, *logic::PRESSED_MODIFIERS, { sys::input::RawEventKind::KeyDown, { Code::AltLeft, 64 } });
    ASSERT_TRUE(logic::IS_RECORDING.load());
    auto stream = host->last_stream();
    ASSERT_TRUE(stream && stream->playing());
    // A full chunk is on its way to the main loop when the shortcut changes.
    ASSERT_TRUE(stream->deliver(std::vector<std::int16_t>(1600, 1000)));

    logic::update_shortcut(app, { "ctrl", "alt" }, "");
    EXPECT_FALSE(logic::IS_RECORDING.load());
    EXPECT_FALSE(logic::KEY_PRESSED.load());
    EXPECT_TRUE(logic::PRESSED_MODIFIERS->value.empty());
    EXPECT_FALSE(stream->playing());
    app.drain_main();
    EXPECT_EQ(event_names(), (std::vector<std::string> { "shortcut_pressed", "recording_started", "recording_stopped", "shortcut_updated" }));
}

} // namespace
} // namespace dictation_test
