#include "dictation_fixture.h"

#include <sys/input/fake_input.h>

#include <thread>

namespace dictation_test {
namespace {

using sys::input::Code;
using sys::input::HotKey;
using sys::input::HotKeyState;
using sys::input::RawEvent;
using sys::input::RawEventKind;
using sys::input::RawKey;

RawKey const FN { Code::Fn, 0 };
RawKey const CTRL_L { Code::ControlLeft, 37 };
RawKey const CTRL_R { Code::ControlRight, 105 };
RawKey const ALT_L { Code::AltLeft, 64 };
RawKey const SHIFT_L { Code::ShiftLeft, 50 };
RawKey const KEY_Q { Code::KeyQ, 24 };

class PressRelease : public DictationTest {
protected:
    void use(logic::Shortcut shortcut)
    {
        std::unique_lock lock(logic::CURRENT_SHORTCUT.mutex);
        logic::CURRENT_SHORTCUT.value = std::move(shortcut);
    }
    void raw(RawEventKind kind, RawKey key) { logic::handle_raw_event(app, *logic::PRESSED_MODIFIERS, RawEvent { kind, key }); }
    void down(RawKey key) { raw(RawEventKind::KeyDown, key); }
    void up(RawKey key) { raw(RawEventKind::KeyUp, key); }
};

TEST_F(PressRelease, FnHeldAndReleased)
{
    down(FN);
    down(FN); // auto-repeat while held
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_TRUE(logic::IS_RECORDING.load());
    EXPECT_EQ(host->streams().size(), 1u);

    up(FN);
    EXPECT_EQ(count("shortcut_released"), 1u);
    EXPECT_FALSE(logic::IS_RECORDING.load());
    EXPECT_TRUE(logic::SHORTCUT_BLOCKED.load());
    EXPECT_EQ(logic::RELEASE_TIME_MS.load(), now.load());
    EXPECT_EQ(printed_lines(), (std::vector<std::string> { "Fn key pressed", "Fn key released" }));
    // The release stops the dictation before the front end hears of the release.
    auto names = event_names();
    auto stopped = std::find(names.begin(), names.end(), "recording_stopped");
    auto released = std::find(names.begin(), names.end(), "shortcut_released");
    EXPECT_LT(stopped, released);
}

TEST_F(PressRelease, PressBlockAfterARelease)
{
    struct Case {
        char const* name;
        std::int64_t after_ms; // from the release; negative: the clock went back
        bool accepted;
    };
    Case const cases[] = {
        { "500 ms", 500, false },
        { "1999 ms", 1999, false },
        { "exactly 2000 ms", 2000, true },
        { "2500 ms", 2500, true },
        { "clock set back", -10, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        down(FN);
        up(FN);
        auto release = now.load();
        now = static_cast<std::uint64_t>(static_cast<std::int64_t>(release) + c.after_ms);
        down(FN);
        EXPECT_EQ(count("shortcut_pressed"), c.accepted ? 2u : 1u);
        EXPECT_EQ(logic::SHORTCUT_BLOCKED.load(), !c.accepted);
    }
}

TEST_F(PressRelease, AnyKeyLiftsTheBlockOnTheRawListenerButFinishingLiftsItAtOnce)
{
    down(FN);
    up(FN);
    now += 2500;
    down(KEY_Q); // not a shortcut key: lifts the block, starts nothing
    EXPECT_FALSE(logic::SHORTCUT_BLOCKED.load());
    EXPECT_EQ(count("shortcut_pressed"), 1u);

    up(KEY_Q);
    down(FN);
    up(FN);
    now += 10;
    logic::SHORTCUT_BLOCKED.exchange(false); // what finishing the dictation does
    down(FN);
    EXPECT_EQ(count("shortcut_pressed"), 3u);
}

TEST_F(PressRelease, ModifierOnlyShortcuts)
{
    use({ { "ctrl", "alt" }, "" });
    down(CTRL_L);
    EXPECT_EQ(count("shortcut_pressed"), 0u);
    down(ALT_L);
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    down(SHIFT_L); // an extra modifier while held changes nothing
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_EQ(count("shortcut_released"), 0u);
    up(SHIFT_L); // the release of any modifier ends it, also of one the shortcut does not name
    EXPECT_EQ(count("shortcut_released"), 1u);
    EXPECT_EQ(printed_lines().front(), R"(Modifier shortcut activated: Shortcut { modifiers: ["ctrl", "alt"], key: "" })");
    EXPECT_EQ(printed_lines().back(), "Modifier shortcut deactivated");
}

TEST_F(PressRelease, ModifierOnlyShortcutsRefuseExtraOrWrongSides)
{
    struct Case {
        char const* name;
        logic::Shortcut shortcut;
        std::vector<RawKey> held;
        bool starts;
    };
    Case const cases[] = {
        { "shift held first", { { "ctrl", "alt" }, "" }, { SHIFT_L, CTRL_L, ALT_L }, false },
        { "fn held", { { "ctrl", "alt" }, "" }, { FN, CTRL_L, ALT_L }, false },
        { "right control for controlleft", { { "controlleft" }, "" }, { CTRL_R }, false },
        { "left control for controlleft", { { "controlleft" }, "" }, { CTRL_L }, true },
        { "key that is a modifier", { { "cmd" }, "shift" }, { SHIFT_L, RawKey { Code::MetaRight, 134 } }, true },
        { "nothing required", { {}, "" }, { CTRL_L }, false },
        { "unknown modifier never fires", { { "hyper" }, "" }, { CTRL_L, ALT_L, SHIFT_L }, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        use(c.shortcut);
        for (auto const& key : c.held)
            down(key);
        EXPECT_EQ(count("shortcut_pressed"), c.starts ? 1u : 0u);
    }
}

TEST_F(PressRelease, SyntheticKeystrokesAreIgnored)
{
    logic::SENDING_SYNTHETIC_EVENT.exchange(true);
    down(FN);
    EXPECT_EQ(count("shortcut_pressed"), 0u);
    logic::SENDING_SYNTHETIC_EVENT.exchange(false);

    // Modifier-only: a press while the flag is set is not recorded as held.
    use({ { "ctrl", "alt" }, "" });
    logic::SENDING_SYNTHETIC_EVENT.exchange(true);
    down(CTRL_L);
    logic::SENDING_SYNTHETIC_EVENT.exchange(false);
    down(ALT_L);
    EXPECT_EQ(count("shortcut_pressed"), 0u);
}

TEST_F(PressRelease, HotKeyReleaseDuringSyntheticInputIsIgnored)
{
    auto hot = HotKey { {}, Code::F9 };
    use({ {}, "f9" });
    {
        std::lock_guard lock(logic::APP_HANDLE.mutex);
        logic::APP_HANDLE.value = &app;
    }
    {
        std::lock_guard lock(logic::REGISTERED_SHORTCUT.mutex);
        logic::REGISTERED_SHORTCUT.value = hot;
    }
    logic::handle_hot_key_event({ hot.id(), HotKeyState::Pressed });
    logic::handle_hot_key_event({ hot.id() + 1, HotKeyState::Released }); // not ours
    EXPECT_TRUE(logic::IS_RECORDING.load());

    logic::SENDING_SYNTHETIC_EVENT.exchange(true);
    logic::handle_hot_key_event({ hot.id(), HotKeyState::Released });
    EXPECT_TRUE(logic::IS_RECORDING.load()); // the dictation goes on
    logic::SENDING_SYNTHETIC_EVENT.exchange(false);
    logic::handle_hot_key_event({ hot.id(), HotKeyState::Pressed }); // still held: ignored
    logic::handle_hot_key_event({ hot.id(), HotKeyState::Released });
    EXPECT_FALSE(logic::IS_RECORDING.load());
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_EQ(count("shortcut_released"), 1u);
    EXPECT_EQ(printed_lines(), (std::vector<std::string> { "Global shortcut pressed", "Global shortcut released" }));

    // The raw listener leaves hot-key shortcuts alone.
    now += 5000;
    down(RawKey { Code::F9, 75 });
    EXPECT_EQ(count("shortcut_pressed"), 1u);
}

TEST_F(PressRelease, APressSeenByBothPathsStartsOneDictation)
{
    std::atomic<bool> go { false };
    auto press_raw = [&] {
        while (!go.load()) { }
        down(FN);
    };
    auto press_hot = [&] {
        while (!go.load()) { }
        logic::handle_global_shortcut_press(app);
    };
    std::thread a(press_raw), b(press_hot);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_EQ(count("recording_started"), 1u);
    EXPECT_EQ(host->streams().size(), 1u);
}

TEST_F(PressRelease, PointerMovesPlaceTheOverlay)
{
    down(FN);
    up(FN);
    logic::handle_raw_event(app, *logic::PRESSED_MODIFIERS, RawEvent { RawEventKind::PointerMove, {}, 1440.0, 20.0 });
    logic::handle_raw_event(app, *logic::PRESSED_MODIFIERS, RawEvent { RawEventKind::ButtonDown });
    now += 3000;
    down(FN);
    std::lock_guard lock(mutex);
    // Before any pointer move the overlay goes to (0, 0).
    EXPECT_EQ(placements, (std::vector<std::pair<double, double>> { { 0.0, 0.0 }, { 1440.0, 20.0 } }));
}

} // namespace
} // namespace dictation_test
