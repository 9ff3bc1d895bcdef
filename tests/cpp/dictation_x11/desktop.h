#pragma once

// Helpers of the tests that need the real desktop of scripts/with-desktop (Xvfb, openbox,
// PulseAudio): they skip, saying so, when QUOREL_DESKTOP is not set.

// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#define SKIP_WITHOUT_DESKTOP()                                                                       \
    do {                                                                                             \
        if (!std::getenv("QUOREL_DESKTOP"))                                                          \
            GTEST_SKIP() << "needs the test desktop: run inside scripts/with-desktop (QUOREL_DESKTOP unset)"; \
    } while (0)

namespace dictation_x11 {

// Waits for a condition, calling `step` between checks (to run a main loop or drain a queue);
// false when the timeout passed first.
template<typename Condition, typename Step>
bool wait_until(Condition condition, Step step, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

template<typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return wait_until(condition, [] { std::this_thread::yield(); }, timeout);
}

// The user's keyboard and pointer, played through XTest on a connection of the test's own, in
// exactly the order given.
class UserInput {
public:
    UserInput()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~UserInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    UserInput(UserInput const&) = delete;
    UserInput& operator=(UserInput const&) = delete;

    bool ok() const { return m_display != nullptr; }

    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void tap(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }
    void move(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

} // namespace dictation_x11
