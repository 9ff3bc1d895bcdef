#include <sys/input/window_query.h>
#include <sys/input/x11/display.h>
#include <sys/input/x11/utf8.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

namespace sys::input {

namespace {

using x11::DisplayPtr;

class X11WindowQuery final : public WindowQuery {
public:
    static quorel::Result<std::unique_ptr<WindowQuery>> create()
    {
        QUOREL_TRY(auto display, x11::open_display());
        return std::unique_ptr<WindowQuery>(new X11WindowQuery(std::move(display)));
    }

    quorel::Result<ActiveWindow> active_window() override
    {
        std::lock_guard lock(m_mutex);
        Display* d = m_display.get();
        // The window may be gone by the time we ask about it: its errors are trapped.
        x11::ErrorTrap trap(d);
        Window window = active();
        if (window == None)
            return quorel::make_error("No window is active");
        std::string name;
        std::string instance;
        std::string wm_class;
        XClassHint hint {};
        if (XGetClassHint(d, window, &hint)) {
            if (hint.res_name)
                instance = hint.res_name;
            if (hint.res_class)
                wm_class = hint.res_class;
            if (hint.res_class)
                XFree(hint.res_class);
            if (hint.res_name)
                XFree(hint.res_name);
        }
        name = !wm_class.empty() ? wm_class : instance;
        if (name.empty())
            name = text_property(window, m_net_wm_name, m_utf8_string);
        if (name.empty())
            name = text_property(window, XA_WM_NAME, XA_STRING);
        name = x11::text_to_utf8(name);
        if (int error = trap.sync_and_check())
            return quorel::make_error("The active window went away (X error " + std::to_string(error) + ")");
        if (name.empty())
            return quorel::make_error("The active window has no name");
        return ActiveWindow { window, name, x11::text_to_utf8(instance), x11::text_to_utf8(wm_class) };
    }

    quorel::Result<void> activate(std::uint64_t window) override
    {
        std::lock_guard lock(m_mutex);
        Display* d = m_display.get();
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.serial = 0;
        event.xclient.send_event = True;
        event.xclient.display = d;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = m_net_active_window;
        event.xclient.format = 32;
        // Source 2: a pager or tool acting for the user, which window managers obey without
        // focus-stealing prevention.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        x11::ErrorTrap trap(d);
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        if (int error = trap.sync_and_check())
            return quorel::make_error("Activating the window failed (X error " + std::to_string(error) + ")");
        return {};
    }

private:
    explicit X11WindowQuery(DisplayPtr display)
        : m_display(std::move(display))
    {
        Display* d = m_display.get();
        m_net_active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        m_net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
        m_utf8_string = XInternAtom(d, "UTF8_STRING", False);
    }

    Window active()
    {
        Display* d = m_display.get();
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window window = None;
        if (XGetWindowProperty(d, DefaultRootWindow(d), m_net_active_window, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
            && data && type == XA_WINDOW && format == 32 && count == 1)
            window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return window;
    }

    std::string text_property(Window window, Atom property, Atom wanted_type)
    {
        Display* d = m_display.get();
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(d, window, property, 0, 1024, False, wanted_type, &type, &format, &count, &after, &data) == Success
            && data && type == wanted_type && format == 8)
            out.assign(reinterpret_cast<char const*>(data), count);
        if (data)
            XFree(data);
        return out;
    }

    std::mutex m_mutex; // guards the display
    DisplayPtr m_display;
    Atom m_net_active_window { None };
    Atom m_net_wm_name { None };
    Atom m_utf8_string { None };
};

} // namespace

quorel::Result<std::unique_ptr<WindowQuery>> create_window_query() { return X11WindowQuery::create(); }

} // namespace sys::input
