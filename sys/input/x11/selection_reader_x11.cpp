#include <sys/input/selection_reader.h>
#include <sys/input/x11/display.h>
#include <sys/input/x11/utf8.h>
#include <sys/input/x11/wake_fd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <climits>

namespace sys::input {

namespace {

using x11::DisplayPtr;
using Clock = std::chrono::steady_clock;

class X11SelectionReader final : public SelectionReader {
public:
    static quorel::Result<std::unique_ptr<SelectionReader>> create(Selection selection)
    {
        QUOREL_TRY(auto display, x11::open_display());
        Display* d = display.get();
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        // An unmapped input-only window: the requestor the owner answers to.
        Window window = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
        if (!window)
            return quorel::make_error("Failed to create the clipboard window");
        return std::unique_ptr<SelectionReader>(new X11SelectionReader(std::move(display), window, selection));
    }

    ~X11SelectionReader() override { XDestroyWindow(m_display.get(), m_window); }

    quorel::Result<std::string> read_clipboard_text(std::chrono::milliseconds timeout) override
    {
        Display* d = m_display.get();
        discard_events();
        if (XGetSelectionOwner(d, m_selection) == None)
            return quorel::make_error(std::string("The ") + m_name + " is empty");
        auto deadline = Clock::now() + timeout;
        auto text = convert(m_utf8_string, deadline);
        if (text.ok())
            return text;
        if (text.error().code != "refused")
            return text;
        QUOREL_TRY(auto latin1, convert(XA_STRING, deadline));
        return x11::latin1_to_utf8(latin1);
    }

private:
    X11SelectionReader(DisplayPtr display, Window window, Selection selection)
        : m_display(std::move(display))
        , m_window(window)
        , m_name(selection == Selection::Primary ? "primary selection" : "clipboard")
    {
        Display* d = m_display.get();
        m_selection = selection == Selection::Primary ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
        m_utf8_string = XInternAtom(d, "UTF8_STRING", False);
        m_incr = XInternAtom(d, "INCR", False);
        m_property = XInternAtom(d, "QUOREL_CLIPBOARD", False);
    }

    void discard_events()
    {
        Display* d = m_display.get();
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
        }
        XDeleteProperty(d, m_window, m_property);
    }

    // Waits for the next event of our window that `match` accepts.
    template<typename Match>
    bool wait_for(Clock::time_point deadline, XEvent& event, Match match)
    {
        Display* d = m_display.get();
        for (;;) {
            while (XPending(d) > 0) {
                XNextEvent(d, &event);
                if (event.xany.window == m_window && match(event))
                    return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            if (x11::wait_readable(ConnectionNumber(d), nullptr, static_cast<int>(left)) == x11::Ready::Failed)
                return false;
        }
    }

    // Reads and deletes the property; `type` receives its type.
    bool take_property(std::string& out, Atom& type)
    {
        Display* d = m_display.get();
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(d, m_window, m_property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after, &data) == Success;
        if (ok && data && format == 8)
            out.append(reinterpret_cast<char const*>(data), count);
        if (data)
            XFree(data);
        return ok;
    }

    quorel::Result<std::string> convert(Atom target, Clock::time_point deadline)
    {
        Display* d = m_display.get();
        XConvertSelection(d, m_selection, target, m_property, m_window, CurrentTime);
        XFlush(d);
        XEvent event;
        if (!wait_for(deadline, event, [](XEvent const& e) { return e.type == SelectionNotify; }))
            return quorel::make_error(std::string("The ") + m_name + "'s owner did not answer");
        if (event.xselection.property == None)
            return quorel::Error { "refused", std::string("The ") + m_name + " holds no text" };
        std::string text;
        Atom type = None;
        if (!take_property(text, type))
            return quorel::make_error(std::string("Failed to read the ") + m_name + "'s text");
        if (type != m_incr)
            return text;
        // A large text comes in pieces: each piece is a new value of the property, which we
        // delete to ask for the next; an empty piece ends the text.
        text.clear();
        for (;;) {
            if (!wait_for(deadline, event, [this](XEvent const& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == m_property && e.xproperty.state == PropertyNewValue;
                }))
                return quorel::make_error(std::string("The ") + m_name + "'s owner did not send the whole text");
            auto before = text.size();
            if (!take_property(text, type))
                return quorel::make_error(std::string("Failed to read the ") + m_name + "'s text");
            if (text.size() == before)
                return text;
        }
    }

    DisplayPtr m_display;
    Window m_window;
    char const* m_name; // for messages
    Atom m_selection { None };
    Atom m_utf8_string { None };
    Atom m_incr { None };
    Atom m_property { None };
};

} // namespace

quorel::Result<std::unique_ptr<SelectionReader>> create_selection_reader(Selection selection) { return X11SelectionReader::create(selection); }

} // namespace sys::input
