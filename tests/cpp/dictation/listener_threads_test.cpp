#include "dictation_fixture.h"

#include <sys/input/fake_input.h>

#include <chrono>
#include <thread>

namespace dictation_test {
namespace {

using sys::input::Code;
using sys::input::HotKeyState;
using sys::input::RawEvent;
using sys::input::RawEventKind;
using sys::input::testing::FakeHotKeyManager;
using sys::input::testing::FakeRawListener;

template<typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ListenerThreads : public DictationTest {
protected:
    void SetUp() override
    {
        DictationTest::SetUp();
        auto& p = logic::platform();
        p.create_hot_key_manager = [this]() -> quorel::Result<std::unique_ptr<sys::input::HotKeyManager>> {
            ++managers_created;
            if (manager_error)
                return quorel::make_error(*manager_error);
            auto m = std::make_unique<FakeHotKeyManager>();
            manager = m.get();
            return std::unique_ptr<sys::input::HotKeyManager>(std::move(m));
        };
        p.create_raw_listener = [this]() -> quorel::Result<std::unique_ptr<sys::input::RawListener>> {
            ++listeners_created;
            auto l = std::make_unique<FakeRawListener>();
            listener = l.get();
            return std::unique_ptr<sys::input::RawListener>(std::move(l));
        };
    }

    std::atomic<int> managers_created { 0 };
    std::atomic<int> listeners_created { 0 };
    std::optional<std::string> manager_error;
    FakeHotKeyManager* manager { nullptr };
    std::atomic<FakeRawListener*> listener { nullptr };
};

TEST_F(ListenerThreads, SetUpStartsEachThreadOnceAndRegistersTheCurrentShortcut)
{
    logic::update_shortcut(app, { "ctrl", "shift" }, "space");
    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    ASSERT_TRUE(eventually([&] { return listener.load() != nullptr; }));
    ASSERT_EQ(manager->registered_keys().size(), 1u);
    auto id = manager->registered_keys().front().id();

    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    EXPECT_EQ(managers_created.load(), 1);
    EXPECT_EQ(listeners_created.load(), 1);
    EXPECT_TRUE(logged_containing("Global shortcut listener thread already running"));
    EXPECT_TRUE(logged_containing("Raw keyboard listener already running"));
    EXPECT_EQ(manager->registered_keys().size(), 1u); // registered again, not twice

    // The hot-key thread turns the facility's events into a dictation.
    app.clear_events();
    manager->push({ id, HotKeyState::Pressed });
    ASSERT_TRUE(eventually([&] { return count("recording_started") == 1; }));
    manager->push({ id, HotKeyState::Released });
    ASSERT_TRUE(eventually([&] { return count("shortcut_released") == 1; }));
    EXPECT_EQ(event_names(), (std::vector<std::string> { "shortcut_pressed", "recording_started", "recording_stopped", "shortcut_released" }));

    // The raw listener thread records the pointer.
    listener.load()->deliver(RawEvent { RawEventKind::PointerMove, {}, 300.0, 200.0 });
    ASSERT_TRUE(listener.load()->wait_delivered());
    std::lock_guard lock(logic::LAST_MOUSE_POSITION.mutex);
    EXPECT_EQ(logic::LAST_MOUSE_POSITION.value, (std::pair { 300.0, 200.0 }));
}

TEST_F(ListenerThreads, TheRawListenerServesModifierShortcutsOnItsThread)
{
    logic::update_shortcut(app, { "shift", "meta" }, "");
    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    ASSERT_TRUE(eventually([&] { return listener.load() != nullptr; }));
    auto* l = listener.load();
    app.clear_events();
    l->deliver({ RawEventKind::KeyDown, { Code::ShiftLeft, 50 } });
    l->deliver({ RawEventKind::KeyDown, { Code::MetaLeft, 133 } });
    l->deliver({ RawEventKind::KeyUp, { Code::MetaLeft, 133 } });
    l->deliver({ RawEventKind::KeyUp, { Code::ShiftLeft, 50 } });
    ASSERT_TRUE(l->wait_delivered());
    EXPECT_EQ(count("shortcut_pressed"), 1u);
    EXPECT_EQ(count("shortcut_released"), 1u);
}

TEST_F(ListenerThreads, AManagerThatCannotBeCreatedFailsTheCommandUntilALaterCall)
{
    manager_error = "no display";
    auto result = logic::set_up_shortcut_listener(app);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Failed to set up shortcut listener: no display");
    EXPECT_EQ(listeners_created.load(), 0);
    EXPECT_TRUE(logged_containing("Failed to set up shortcut listener: no display"));

    manager_error.reset();
    EXPECT_TRUE(logic::set_up_shortcut_listener(app).ok());
    EXPECT_TRUE(eventually([&] { return listener.load() != nullptr; }));
}

TEST_F(ListenerThreads, AFailingRawListenerIsLoggedAndNotRestarted)
{
    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    ASSERT_TRUE(eventually([&] { return listener.load() != nullptr; }));
    listener.load()->fail("connection lost");
    ASSERT_TRUE(eventually([&] { return logged_containing("Raw keyboard listener failed: \"connection lost\""); }));
    ASSERT_TRUE(logic::set_up_shortcut_listener(app).ok());
    EXPECT_EQ(listeners_created.load(), 1);
}

} // namespace
} // namespace dictation_test
