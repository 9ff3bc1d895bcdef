#include "desktop.h"

#include <sys/input/raw_listener.h>

#include <mutex>
#include <thread>
#include <vector>

namespace dictation_x11 {
namespace {

using sys::input::Code;
using sys::input::RawEvent;
using sys::input::RawEventKind;

TEST(RawListenerX11, KeysAndThePointerOfTheWholeDisplay)
{
    SKIP_WITHOUT_DESKTOP();
    auto created = sys::input::create_raw_listener();
    ASSERT_TRUE(created.ok()) << created.error().message;
    auto& listener = *created.value();
    std::mutex mutex;
    std::vector<RawEvent> events;
    quorel::Result<void> result;
    std::thread thread([&] {
        result = listener.run([&](RawEvent const& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        });
    });
    auto seen = [&](auto predicate) {
        return wait_until([&] {
            std::lock_guard lock(mutex);
            return std::any_of(events.begin(), events.end(), predicate);
        });
    };

    UserInput user;
    ASSERT_TRUE(user.ok());
    // The recording starts asynchronously: repeat a harmless move until the first one arrives.
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return !events.empty();
    }, [&] { user.move(5, 5); }));

    user.key(XK_Shift_R, true);
    user.key(XK_Shift_R, false);
    user.tap(XK_Super_L);
    user.move(321, 123);
    EXPECT_TRUE(seen([](RawEvent const& e) { return e.kind == RawEventKind::KeyDown && e.key.code == Code::ShiftRight; }));
    EXPECT_TRUE(seen([](RawEvent const& e) { return e.kind == RawEventKind::KeyUp && e.key.code == Code::ShiftRight; }));
    EXPECT_TRUE(seen([](RawEvent const& e) { return e.kind == RawEventKind::KeyUp && e.key.code == Code::MetaLeft; }));
    EXPECT_TRUE(seen([](RawEvent const& e) { return e.kind == RawEventKind::PointerMove && e.x == 321 && e.y == 123; }));

    listener.stop();
    thread.join();
    EXPECT_TRUE(result.ok());
}

} // namespace
} // namespace dictation_x11
