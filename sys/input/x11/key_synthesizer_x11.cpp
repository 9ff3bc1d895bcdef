#include <sys/input/key_synthesizer.h>
#include <sys/input/x11/display.h>
#include <sys/input/x11/keymap.h>
#include <sys/input/x11/utf8.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <fmt/format.h>
#include <list>
#include <unordered_map>
#include <vector>

namespace sys::input {

namespace {

using x11::DisplayPtr;

struct Stroke {
    unsigned keycode { 0 };
    bool shift { false };
};

class X11KeySynthesizer final : public KeySynthesizer {
public:
    static quorel::Result<std::unique_ptr<KeySynthesizer>> create()
    {
        QUOREL_TRY(auto display, x11::open_display());
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor))
            return quorel::make_error("The X server has no XTEST extension");
        // Keystrokes of this connection are not held up by another client's server grab.
        XTestGrabControl(display.get(), True);
        int xkb_event = 0, xkb_error = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion, opcode = 0;
        if (!XkbQueryExtension(display.get(), &opcode, &xkb_event, &xkb_error, &xkb_major, &xkb_minor))
            return quorel::make_error("The X server has no XKEYBOARD extension");
        // Be told of layout switches, lock-key changes and keyboard map changes.
        XkbSelectEvents(display.get(), XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask | XkbStateNotifyMask,
            XkbMapNotifyMask | XkbNewKeyboardNotifyMask | XkbStateNotifyMask);
        XkbSelectEventDetails(display.get(), XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
            XkbGroupStateMask | XkbModifierLockMask);
        std::unique_ptr<X11KeySynthesizer> synth(new X11KeySynthesizer(std::move(display), xkb_event));
        QUOREL_TRY_VOID(synth->refresh());
        return std::unique_ptr<KeySynthesizer>(std::move(synth));
    }

    ~X11KeySynthesizer() override
    {
        restore_spares();
        XSync(m_display.get(), False);
    }

    quorel::Result<void> press(SynthKey key) override
    {
        QUOREL_TRY(auto stroke, prepare(key));
        if (stroke.shift)
            send(m_shift, true);
        send(stroke.keycode, true);
        return flush();
    }

    quorel::Result<void> release(SynthKey key) override
    {
        QUOREL_TRY(auto stroke, prepare(key));
        send(stroke.keycode, false);
        if (stroke.shift)
            send(m_shift, false);
        return flush();
    }

    quorel::Result<void> click(SynthKey key) override
    {
        QUOREL_TRY(auto stroke, prepare(key));
        strike(stroke);
        return flush();
    }

    quorel::Result<void> type_text(std::string_view utf8) override
    {
        QUOREL_TRY_VOID(refresh());
        for (char32_t c : x11::decode_utf8(utf8)) {
            if (c == U'\n') {
                strike({ m_return, false });
                continue;
            }
            if (c == U'\t') {
                strike({ m_tab, false });
                continue;
            }
            // Other control characters type nothing useful in a text field.
            if (c < 0x20 || c == 0x7f)
                continue;
            QUOREL_TRY(auto stroke, stroke_for(c));
            strike(stroke);
        }
        return flush();
    }

private:
    X11KeySynthesizer(DisplayPtr display, int xkb_event)
        : m_display(std::move(display))
        , m_xkb_event(xkb_event)
    {
    }

    // Reads the keyboard map, the active group and the locked modifiers again when the server
    // reported a change since the last read (the user switched layouts, pressed Caps Lock, or a
    // keycode was mapped). Keycodes we mapped stay mapped (see spare_for).
    quorel::Result<void> refresh()
    {
        while (XPending(m_display.get()) > 0) {
            XEvent event;
            XNextEvent(m_display.get(), &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            if (event.type == MappingNotify || event.type == m_xkb_event)
                m_stale = true;
        }
        if (!m_stale)
            return {};
        QUOREL_TRY(m_keymap, x11::Keymap::load(m_display.get()));
        XkbStateRec state {};
        if (XkbGetState(m_display.get(), XkbUseCoreKbd, &state) != Success)
            return quorel::make_error("Failed to read the keyboard state");
        m_stale = false;
        m_group = state.group;
        m_locked = state.locked_mods;
        auto is_ours = [this](unsigned kc) { return std::find(m_mapped.begin(), m_mapped.end(), kc) != m_mapped.end(); };
        m_spares.clear();
        for (unsigned kc = m_keymap->min_keycode(); kc <= m_keymap->max_keycode(); ++kc)
            if (m_keymap->symbol_count(kc) == 0 && !is_ours(kc))
                m_spares.push_back(kc);
        m_shift = keycode_of(XK_Shift_L);
        m_control = keycode_of(XK_Control_L);
        m_alt = keycode_of(XK_Alt_L);
        m_super = keycode_of(XK_Super_L);
        m_return = keycode_of(XK_Return);
        m_tab = keycode_of(XK_Tab);
        m_backspace = keycode_of(XK_BackSpace);
        m_escape = keycode_of(XK_Escape);
        m_insert = keycode_of(XK_Insert);
        // Characters by the keys of the active group: unshifted before shifted, lower keycodes
        // (the main block) before higher ones (the keypad).
        m_by_char.clear();
        for (bool shift : { false, true }) {
            for (unsigned kc = m_keymap->min_keycode(); kc <= m_keymap->max_keycode(); ++kc) {
                if (is_ours(kc))
                    continue;
                unsigned mods = m_locked | (shift ? ShiftMask : 0);
                auto sym = m_keymap->keysym(kc, m_group, m_keymap->level_for(kc, m_group, mods));
                if (sym == NoSymbol)
                    continue;
                char32_t c = xkb_keysym_to_utf32(sym);
                if (c >= 0x20 && c != 0x7f)
                    m_by_char.try_emplace(c, Stroke { kc, shift });
            }
        }
        return {};
    }

    // The keycode whose first level is this keysym, 0 when none.
    unsigned keycode_of(KeySym sym) const
    {
        for (unsigned kc = m_keymap->min_keycode(); kc <= m_keymap->max_keycode(); ++kc)
            if (m_keymap->keysym(kc, m_group, 0) == sym)
                return kc;
        return XKeysymToKeycode(m_display.get(), sym);
    }

    quorel::Result<Stroke> prepare(SynthKey const& key)
    {
        QUOREL_TRY_VOID(refresh());
        if (auto const* special = std::get_if<SpecialKey>(&key)) {
            unsigned kc = 0;
            switch (*special) {
            case SpecialKey::Control: kc = m_control; break;
            case SpecialKey::Shift: kc = m_shift; break;
            case SpecialKey::Alt: kc = m_alt; break;
            case SpecialKey::Super: kc = m_super; break;
            case SpecialKey::Return: kc = m_return; break;
            case SpecialKey::Tab: kc = m_tab; break;
            case SpecialKey::Backspace: kc = m_backspace; break;
            case SpecialKey::Escape: kc = m_escape; break;
            case SpecialKey::Insert: kc = m_insert; break;
            }
            if (!kc)
                return quorel::make_error("The keyboard map has no key for this special key");
            return Stroke { kc, false };
        }
        return stroke_for(std::get<char32_t>(key));
    }

    quorel::Result<Stroke> stroke_for(char32_t c)
    {
        if (auto it = m_by_char.find(c); it != m_by_char.end())
            return it->second;
        QUOREL_TRY(auto kc, spare_for(c));
        return Stroke { kc, false };
    }

    // Maps a spare keycode (one without symbols) to the character. The mapping stays until the
    // keycode is needed for another character or the synthesizer is destroyed: a client that
    // reads its events late translates them with the map as it is then, so a mapping undone
    // right after the keystroke could lose the character.
    quorel::Result<unsigned> spare_for(char32_t c)
    {
        if (auto it = m_spare_of.find(c); it != m_spare_of.end()) {
            touch(it->second);
            return it->second;
        }
        unsigned kc = 0;
        if (!m_spares.empty()) {
            kc = m_spares.back();
            m_spares.pop_back();
        } else if (!m_mapped.empty()) {
            // All spares hold other characters: reuse the one used longest ago.
            kc = m_mapped.front();
            std::erase_if(m_spare_of, [kc](auto const& entry) { return entry.second == kc; });
        } else {
            return quorel::make_error(fmt::format("No spare key to type U+{:04X}", static_cast<std::uint32_t>(c)));
        }
        KeySym sym = xkb_utf32_to_keysym(c);
        if (sym == NoSymbol)
            sym = 0x01000000 | c;
        KeySym syms[2] = { sym, sym };
        {
            x11::ErrorTrap trap(m_display.get());
            XChangeKeyboardMapping(m_display.get(), static_cast<int>(kc), 2, syms, 1);
            if (trap.sync_and_check())
                return quorel::make_error(fmt::format("Failed to map a spare key to U+{:04X}", static_cast<std::uint32_t>(c)));
        }
        m_spare_of[c] = kc;
        touch(kc);
        return kc;
    }

    void touch(unsigned kc)
    {
        m_mapped.remove(kc);
        m_mapped.push_back(kc);
    }

    void restore_spares()
    {
        for (unsigned kc : m_mapped) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(m_display.get(), static_cast<int>(kc), 1, &none, 1);
        }
        m_mapped.clear();
        m_spare_of.clear();
    }

    void send(unsigned keycode, bool down) { XTestFakeKeyEvent(m_display.get(), keycode, down ? True : False, CurrentTime); }

    void strike(Stroke const& stroke)
    {
        if (stroke.shift)
            send(m_shift, true);
        send(stroke.keycode, true);
        send(stroke.keycode, false);
        if (stroke.shift)
            send(m_shift, false);
    }

    quorel::Result<void> flush()
    {
        x11::ErrorTrap trap(m_display.get());
        if (int error = trap.sync_and_check())
            return quorel::make_error(fmt::format("Sending keystrokes failed with X error {}", error));
        return {};
    }

    DisplayPtr m_display;
    int m_xkb_event { 0 }; // the event type of every XKB event
    bool m_stale { true };
    std::unique_ptr<x11::Keymap> m_keymap;
    unsigned m_group { 0 };
    unsigned m_locked { 0 };
    unsigned m_shift { 0 }, m_control { 0 }, m_alt { 0 }, m_super { 0 };
    unsigned m_return { 0 }, m_tab { 0 }, m_backspace { 0 }, m_escape { 0 }, m_insert { 0 };
    std::unordered_map<char32_t, Stroke> m_by_char;
    std::vector<unsigned> m_spares;                    // keycodes without symbols, the highest last
    std::unordered_map<char32_t, unsigned> m_spare_of; // characters we mapped, and where
    std::list<unsigned> m_mapped;                      // keycodes we mapped, least recently used first
};

} // namespace

quorel::Result<std::unique_ptr<KeySynthesizer>> create_key_synthesizer() { return X11KeySynthesizer::create(); }

} // namespace sys::input
