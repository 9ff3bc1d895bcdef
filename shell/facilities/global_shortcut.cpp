#include <shell/facilities/global_shortcut.h>

#include <shell/facilities/call_args.h>
#include <sys/base/log.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace shell::facilities {

namespace {

constexpr quorel::log::Logger LOG { "shell::facilities::global_shortcut" };
constexpr std::uint16_t SHIFT = XCB_MOD_MASK_SHIFT, CONTROL = XCB_MOD_MASK_CONTROL, ALT = XCB_MOD_MASK_1, SUPER = XCB_MOD_MASK_4;
constexpr std::uint16_t RELEVANT = SHIFT | CONTROL | ALT | SUPER;
// Caps Lock and Num Lock must not stop a shortcut: each is grabbed with every lock state.
constexpr std::uint16_t LOCK_VARIANTS[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };

std::string lower(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::uint32_t keysym_of(std::string_view key)
{
    auto name = lower(key);
    // The page's key codes ("KeyA", "Digit1") and plain characters.
    if (name.size() == 4 && name.starts_with("key") && std::isalpha(static_cast<unsigned char>(name[3])))
        name = name.substr(3);
    if (name.size() == 6 && name.starts_with("digit") && std::isdigit(static_cast<unsigned char>(name[5])))
        name = name.substr(5);
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<std::uint32_t>(name[0]); // Latin-1 keysyms equal their characters
    static std::map<std::string, std::uint32_t> const NAMED {
        { "space", XK_space }, { "enter", XK_Return }, { "return", XK_Return }, { "tab", XK_Tab }, { "escape", XK_Escape }, { "esc", XK_Escape },
        { "backspace", XK_BackSpace }, { "delete", XK_Delete }, { "insert", XK_Insert }, { "home", XK_Home }, { "end", XK_End },
        { "pageup", XK_Prior }, { "pagedown", XK_Next }, { "up", XK_Up }, { "down", XK_Down }, { "left", XK_Left }, { "right", XK_Right },
        { "arrowup", XK_Up }, { "arrowdown", XK_Down }, { "arrowleft", XK_Left }, { "arrowright", XK_Right }, { "plus", XK_plus },
        { "minus", XK_minus }, { "comma", XK_comma }, { "period", XK_period }, { "slash", XK_slash }, { "backquote", XK_grave },
    };
    if (auto it = NAMED.find(name); it != NAMED.end())
        return it->second;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 24 && name == fmt::format("f{}", n))
            return XK_F1 + static_cast<std::uint32_t>(n - 1);
    }
    return 0;
}

struct Grab {
    std::uint64_t id { 0 };
    std::string text;
    std::uint16_t modifiers { 0 };
    std::uint32_t keysym { 0 };
    xcb_keycode_t keycode { 0 };
    Channel handler;
    // Reader thread, under the facility's lock.
    bool pressed { false };
};

class GlobalShortcutFacility final : public Plugin {
public:
    ~GlobalShortcutFacility() override
    {
        if (m_wake >= 0) {
            std::uint64_t one = 1;
            (void)!::write(m_wake, &one, sizeof one);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_wake >= 0)
            ::close(m_wake);
    }

    std::string_view name() const override { return "global-shortcut"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto const& c = call.command;
        if (c == "register" || c == "register_all")
            answer(call.responder, register_shortcuts(args.value()));
        else if (c == "unregister")
            answer(call.responder, unregister(args.value()));
        else if (c == "unregister_all")
            answer(call.responder, unregister_all());
        else if (c == "is_registered") {
            auto text = args->text("shortcut");
            if (!text) {
                call.responder.reject(text.error());
                return;
            }
            std::lock_guard lock(m_mutex);
            call.responder.resolve(m_grabs.contains(text.value()));
        } else
            reject_unsupported(call);
    }

private:
    static quorel::Result<std::vector<std::string>> shortcut_list(CallArgs const& args)
    {
        if (args.has("shortcut")) {
            QUOREL_TRY(auto one, args.text("shortcut"));
            return std::vector<std::string> { std::move(one) };
        }
        return args.texts("shortcuts");
    }

    quorel::Result<void> connect()
    {
        if (m_connection)
            return {};
        int screen_number = 0;
        auto* connection = xcb_connect(nullptr, &screen_number);
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection)
                xcb_disconnect(connection);
            return quorel::make_error("global shortcuts need an X display");
        }
        auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen_number && iterator.rem; ++i)
            xcb_screen_next(&iterator);
        m_root = iterator.data->root;
        m_connection = connection;
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        m_reader = std::thread([this] { read_events(); });
        return {};
    }

    std::optional<xcb_keycode_t> keycode_of(std::uint32_t keysym)
    {
        auto const* setup = xcb_get_setup(m_connection);
        auto first = setup->min_keycode;
        auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        if (!reply)
            return std::nullopt;
        std::optional<xcb_keycode_t> found;
        auto const* syms = xcb_get_keyboard_mapping_keysyms(reply);
        int per = reply->keysyms_per_keycode;
        for (int code = 0; code < count && !found; ++code)
            for (int i = 0; i < per && i < 2; ++i)
                if (syms[code * per + i] == keysym) {
                    found = static_cast<xcb_keycode_t>(first + code);
                    break;
                }
        std::free(reply);
        return found;
    }

    quorel::Result<void> register_shortcuts(CallArgs const& args)
    {
        QUOREL_TRY(auto texts, shortcut_list(args));
        QUOREL_TRY(auto handler, args.channel("handler"));
        std::vector<Grab> parsed;
        for (auto const& text : texts) {
            QUOREL_TRY(auto shortcut, parse_shortcut(text));
            std::lock_guard lock(m_mutex);
            if (m_grabs.contains(text))
                return quorel::make_error(fmt::format("shortcut {} is already registered", text));
            parsed.push_back({ 0, text, shortcut.modifiers, shortcut.keysym, 0, handler, false });
        }
        QUOREL_TRY_VOID(connect());
        for (auto& grab : parsed) {
            auto code = keycode_of(grab.keysym);
            if (!code)
                return quorel::make_error(fmt::format("invalid shortcut {}: the keyboard has no such key", grab.text));
            grab.keycode = *code;
            std::vector<xcb_void_cookie_t> cookies;
            for (auto locks : LOCK_VARIANTS)
                cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | locks, grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            bool taken = false;
            for (auto cookie : cookies)
                if (auto* error = xcb_request_check(m_connection, cookie)) {
                    taken = true;
                    std::free(error);
                }
            if (taken) {
                ungrab(grab);
                return quorel::make_error(fmt::format("shortcut {} is taken by another program", grab.text));
            }
            std::lock_guard lock(m_mutex);
            grab.id = m_next_id++;
            m_grabs.emplace(grab.text, grab);
        }
        xcb_flush(m_connection);
        return {};
    }

    void ungrab(Grab const& grab)
    {
        for (auto locks : LOCK_VARIANTS)
            xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | locks);
        xcb_flush(m_connection);
    }

    quorel::Result<void> unregister(CallArgs const& args)
    {
        QUOREL_TRY(auto texts, shortcut_list(args));
        for (auto const& text : texts) {
            std::optional<Grab> removed;
            {
                std::lock_guard lock(m_mutex);
                if (auto it = m_grabs.find(text); it != m_grabs.end()) {
                    removed = it->second;
                    m_grabs.erase(it);
                }
            }
            if (removed)
                ungrab(*removed);
        }
        return {};
    }

    quorel::Result<void> unregister_all()
    {
        std::map<std::string, Grab> all;
        {
            std::lock_guard lock(m_mutex);
            all.swap(m_grabs);
        }
        for (auto const& [text, grab] : all)
            ungrab(grab);
        return {};
    }

    void read_events()
    {
        pollfd fds[2] = { { xcb_get_file_descriptor(m_connection), POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        for (;;) {
            while (auto* event = xcb_poll_for_event(m_connection)) {
                auto type = event->response_type & 0x7f;
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                    deliver(key->detail, key->state & RELEVANT, type == XCB_KEY_PRESS);
                }
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection)) {
                LOG.warn("The X connection of the global shortcuts ended");
                return;
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    void deliver(xcb_keycode_t keycode, std::uint16_t modifiers, bool pressed)
    {
        std::lock_guard lock(m_mutex);
        for (auto& [text, grab] : m_grabs) {
            // A release belongs to the shortcut whose press started it, whatever modifiers are
            // still held by then (they may be let go first).
            bool const ours = grab.keycode == keycode && (pressed ? grab.modifiers == modifiers : grab.pressed);
            if (!ours || grab.pressed == pressed)
                continue;
            grab.pressed = pressed;
            grab.handler.send({ { "shortcut", text }, { "id", grab.id }, { "state", pressed ? "Pressed" : "Released" } });
        }
    }

    std::mutex m_mutex;
    std::map<std::string, Grab> m_grabs;
    std::uint64_t m_next_id { 1 };
    xcb_connection_t* m_connection { nullptr };
    xcb_window_t m_root { 0 };
    int m_wake { -1 };
    std::thread m_reader;
};

} // namespace

quorel::Result<ParsedShortcut> parse_shortcut(std::string_view text)
{
    auto invalid = [&] { return quorel::make_error(fmt::format("invalid shortcut {}", text)); };
    ParsedShortcut out;
    std::vector<std::string> parts;
    std::string_view rest = text;
    while (true) {
        auto plus = rest.find('+', 1); // a lone "+" key stays a key
        parts.emplace_back(rest.substr(0, plus));
        if (plus == std::string_view::npos)
            break;
        rest.remove_prefix(plus + 1);
    }
    if (parts.empty() || parts.back().empty())
        return invalid();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto m = lower(parts[i]);
        if (m == "commandorcontrol" || m == "cmdorctrl" || m == "control" || m == "ctrl")
            out.modifiers |= CONTROL;
        else if (m == "shift")
            out.modifiers |= SHIFT;
        else if (m == "alt" || m == "option")
            out.modifiers |= ALT;
        else if (m == "super" || m == "meta" || m == "command" || m == "cmd")
            out.modifiers |= SUPER;
        else
            return invalid();
    }
    out.keysym = keysym_of(parts.back() == "+" ? "plus" : parts.back());
    if (out.keysym == 0)
        return invalid();
    return out;
}

std::unique_ptr<Plugin> global_shortcut_facility() { return std::make_unique<GlobalShortcutFacility>(); }

} // namespace shell::facilities
