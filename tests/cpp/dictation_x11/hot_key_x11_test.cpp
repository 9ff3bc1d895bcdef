#include "desktop.h"

#include <sys/input/hot_key.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace dictation_x11 {
namespace {

using sys::input::Code;
using sys::input::HotKey;
using sys::input::HotKeyEvent;
using sys::input::HotKeyState;
using sys::input::Modifier;

// Receives a manager's events on a thread of its own, as the hot-key thread does.
class Receiver {
public:
    explicit Receiver(sys::input::HotKeyManager& manager)
        : m_manager(manager)
        , m_thread([this] {
            while (auto event = m_manager.receive()) {
                std::lock_guard lock(m_mutex);
                m_events.push_back(*event);
                m_cv.notify_all();
            }
        })
    {
    }
    ~Receiver()
    {
        m_manager.close();
        m_thread.join();
    }

    std::optional<HotKeyEvent> next()
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !m_events.empty(); }))
            return std::nullopt;
        auto event = m_events.front();
        m_events.pop_front();
        return event;
    }

private:
    sys::input::HotKeyManager& m_manager;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<HotKeyEvent> m_events;
    std::thread m_thread;
};

HotKey control_shift(Code code)
{
    sys::input::Modifiers mods;
    mods.add(Modifier::Control);
    mods.add(Modifier::Shift);
    return { mods, code };
}

void press_combination(UserInput& user, KeySym key)
{
    user.key(XK_Control_L, true);
    user.key(XK_Shift_L, true);
    user.tap(key);
    user.key(XK_Shift_L, false);
    user.key(XK_Control_L, false);
}

TEST(HotKeyX11, AGrabbedCombinationIsSeenInEveryLockState)
{
    SKIP_WITHOUT_DESKTOP();
    auto created = sys::input::create_hot_key_manager();
    ASSERT_TRUE(created.ok()) << created.error().message;
    auto& manager = *created.value();
    auto f9 = control_shift(Code::F9);
    auto f10 = control_shift(Code::F10);
    ASSERT_TRUE(manager.register_hot_key(f9).ok());
    ASSERT_TRUE(manager.register_hot_key(f10).ok());
    Receiver receiver(manager);
    UserInput user;
    ASSERT_TRUE(user.ok());

    press_combination(user, XK_F9);
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f9.id(), HotKeyState::Pressed }));
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f9.id(), HotKeyState::Released }));

    // Caps Lock and Num Lock on: still seen.
    user.tap(XK_Caps_Lock);
    user.tap(XK_Num_Lock);
    press_combination(user, XK_F9);
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f9.id(), HotKeyState::Pressed }));
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f9.id(), HotKeyState::Released }));
    user.tap(XK_Caps_Lock);
    user.tap(XK_Num_Lock);

    // The release comes even when the modifiers are let go of first.
    user.key(XK_Control_L, true);
    user.key(XK_Shift_L, true);
    user.key(XK_F10, true);
    user.key(XK_Shift_L, false);
    user.key(XK_Control_L, false);
    user.key(XK_F10, false);
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f10.id(), HotKeyState::Pressed }));
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f10.id(), HotKeyState::Released }));

    // Unregistered: the next event seen is the other hot key's.
    ASSERT_TRUE(manager.unregister_hot_key(f9).ok());
    press_combination(user, XK_F9);
    press_combination(user, XK_F10);
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f10.id(), HotKeyState::Pressed }));
    EXPECT_EQ(receiver.next(), (HotKeyEvent { f10.id(), HotKeyState::Released }));
}

TEST(HotKeyX11, ACombinationHeldByAnotherClientIsRefused)
{
    SKIP_WITHOUT_DESKTOP();
    auto first = sys::input::create_hot_key_manager();
    auto second = sys::input::create_hot_key_manager();
    ASSERT_TRUE(first.ok() && second.ok());
    auto f11 = control_shift(Code::F11);
    ASSERT_TRUE(first.value()->register_hot_key(f11).ok());
    auto refused = second.value()->register_hot_key(f11);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("already grabbed by another application"), std::string::npos);
    // Nothing of the refused grab stays behind: the first holder can give it up and take it again.
    ASSERT_TRUE(first.value()->unregister_hot_key(f11).ok());
    EXPECT_TRUE(second.value()->register_hot_key(f11).ok());

    auto fn = sys::input::HotKey { {}, Code::Fn };
    auto no_key = first.value()->register_hot_key(fn);
    ASSERT_FALSE(no_key.ok());
    EXPECT_EQ(no_key.error().message, "The key Fn has no keycode on this keyboard");
}

} // namespace
} // namespace dictation_x11
