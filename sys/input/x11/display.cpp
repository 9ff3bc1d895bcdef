#include <sys/input/x11/display.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace sys::input::x11 {

namespace {

struct Slot {
    int traps { 0 };
    int first_error { 0 };
};

struct Registry {
    std::mutex mutex;
    std::map<Display*, Slot> displays;
    XErrorHandler previous { nullptr };
};

Registry& registry()
{
    // Never destroyed: listener threads may still hit an error while the process ends.
    static auto* r = new Registry;
    return *r;
}

int on_x_error(Display* display, XErrorEvent* event)
{
    XErrorHandler previous = nullptr;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.displays.find(display);
        if (it != r.displays.end()) {
            if (it->second.traps > 0 && it->second.first_error == 0)
                it->second.first_error = event->error_code;
            return 0;
        }
        previous = r.previous;
    }
    return previous ? previous(display, event) : 0;
}

void install_once()
{
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

// Puts our handler in place unless it is. GDK installs its own handler when it initialises and
// drops errors of connections it does not know, so a handler set before GDK started would be
// gone: every trap makes sure ours is the one called, passing on what is not ours.
void ensure_handler()
{
    XErrorHandler current = XSetErrorHandler(on_x_error);
    if (current != on_x_error) {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.previous = current;
    }
}

} // namespace

void DisplayCloser::operator()(Display* display) const
{
    if (!display)
        return;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.displays.erase(display);
    }
    XCloseDisplay(display);
}

quorel::Result<DisplayPtr> open_display()
{
    install_once();
    char const* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return quorel::make_error("No X display: DISPLAY is not set");
    ensure_handler();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return quorel::make_error(std::string("Cannot open X display ") + name);
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.displays[display] = Slot {};
    }
    return DisplayPtr(display);
}

ErrorTrap::ErrorTrap(Display* display)
    : m_display(display)
{
    ensure_handler();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.displays[m_display];
    if (slot.traps++ == 0)
        slot.first_error = 0;
}

ErrorTrap::~ErrorTrap()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.displays.find(m_display);
    if (it != r.displays.end() && it->second.traps > 0)
        --it->second.traps;
}

int ErrorTrap::sync_and_check()
{
    XSync(m_display, False);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.displays.find(m_display);
    return it == r.displays.end() ? 0 : it->second.first_error;
}

} // namespace sys::input::x11
