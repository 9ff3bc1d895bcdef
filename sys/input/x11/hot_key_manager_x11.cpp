#include <sys/input/hot_key.h>
#include <sys/input/x11/display.h>
#include <sys/input/x11/keymap.h>
#include <sys/input/x11/modifier_masks.h>
#include <sys/input/x11/wake_fd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <vector>

namespace sys::input {

namespace {

using x11::DisplayPtr;

class X11HotKeyManager final : public HotKeyManager {
public:
    static quorel::Result<std::unique_ptr<HotKeyManager>> create()
    {
        QUOREL_TRY(auto display, x11::open_display());
        QUOREL_TRY(auto wake, x11::WakeFd::create());
        QUOREL_TRY(auto keymap, x11::Keymap::load(display.get()));
        auto masks = x11::read_modifier_masks(display.get());
        // Held keys repeat as presses only; without this a held hot key would report a release
        // before every repeated press and end the dictation.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display.get(), True, &supported);
        return std::unique_ptr<HotKeyManager>(
            new X11HotKeyManager(std::move(display), std::move(wake), std::move(keymap), masks));
    }

    ~X11HotKeyManager() override
    {
        std::lock_guard lock(m_mutex);
        for (auto const& grab : m_grabs)
            ungrab(grab);
        XSync(m_display.get(), False);
    }

    quorel::Result<void> register_hot_key(HotKey const& key) override
    {
        std::lock_guard lock(m_mutex);
        for (auto const& grab : m_grabs)
            if (grab.key == key)
                return quorel::make_error(fmt::format("{} is already registered", key.debug()));
        auto keycode = m_keymap->keycode_for(key.code);
        if (!keycode)
            return quorel::make_error(fmt::format("The key {} has no keycode on this keyboard", code_name(key.code)));
        Grab grab { key, *keycode, modifier_mask(key.modifiers) };
        {
            x11::ErrorTrap trap(m_display.get());
            for (unsigned locks : lock_variants())
                XGrabKey(m_display.get(), static_cast<int>(grab.keycode), grab.mask | locks, root(), False, GrabModeAsync, GrabModeAsync);
            if (int error = trap.sync_and_check()) {
                ungrab(grab);
                XSync(m_display.get(), False);
                if (error == BadAccess)
                    return quorel::make_error(fmt::format("{} is already grabbed by another application", key.debug()));
                return quorel::make_error(fmt::format("Grabbing {} failed with X error {}", key.debug(), error));
            }
        }
        m_grabs.push_back(grab);
        // XSync may have queued events that the receiver has not seen yet.
        m_wake.wake();
        return {};
    }

    quorel::Result<void> unregister_hot_key(HotKey const& key) override
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
            if (it->key != key)
                continue;
            {
                x11::ErrorTrap trap(m_display.get());
                ungrab(*it);
                (void)trap.sync_and_check();
            }
            m_pressed.erase(it->keycode);
            m_grabs.erase(it);
            m_wake.wake();
            return {};
        }
        return quorel::make_error(fmt::format("{} is not registered", key.debug()));
    }

    std::optional<HotKeyEvent> receive() override
    {
        for (;;) {
            if (m_closed.load())
                return std::nullopt;
            {
                std::lock_guard lock(m_mutex);
                while (XPending(m_display.get()) > 0) {
                    XEvent event;
                    XNextEvent(m_display.get(), &event);
                    if (auto hot = translate(event))
                        return hot;
                }
            }
            auto ready = x11::wait_readable(ConnectionNumber(m_display.get()), &m_wake, -1);
            if (ready == x11::Ready::Wake)
                m_wake.drain();
            if (ready == x11::Ready::Failed)
                m_closed.store(true);
        }
    }

    void close() override
    {
        m_closed.store(true);
        m_wake.wake();
    }

private:
    struct Grab {
        HotKey key;
        unsigned keycode;
        unsigned mask;
    };

    X11HotKeyManager(DisplayPtr display, x11::WakeFd wake, std::unique_ptr<x11::Keymap> keymap, x11::ModifierMasks masks)
        : m_display(std::move(display))
        , m_wake(std::move(wake))
        , m_keymap(std::move(keymap))
        , m_masks(masks)
    {
    }

    Window root() const { return DefaultRootWindow(m_display.get()); }

    unsigned modifier_mask(Modifiers mods) const
    {
        unsigned mask = 0;
        if (mods.has(Modifier::Control))
            mask |= ControlMask;
        if (mods.has(Modifier::Shift))
            mask |= ShiftMask;
        if (mods.has(Modifier::Alt))
            mask |= m_masks.alt;
        if (mods.has(Modifier::Super))
            mask |= m_masks.super;
        return mask;
    }

    // A grab matches the exact modifier state, so Caps Lock and Num Lock get a grab each.
    std::vector<unsigned> lock_variants() const
    {
        return { 0u, LockMask, m_masks.num_lock, LockMask | m_masks.num_lock };
    }

    void ungrab(Grab const& grab)
    {
        for (unsigned locks : lock_variants())
            XUngrabKey(m_display.get(), static_cast<int>(grab.keycode), grab.mask | locks, root());
    }

    // Called with m_mutex held.
    std::optional<HotKeyEvent> translate(XEvent const& event)
    {
        if (event.type == KeyPress) {
            unsigned relevant = ControlMask | ShiftMask | m_masks.alt | m_masks.super;
            for (auto const& grab : m_grabs) {
                if (grab.keycode == event.xkey.keycode && (event.xkey.state & relevant) == grab.mask) {
                    m_pressed[grab.keycode] = grab.key.id();
                    return HotKeyEvent { grab.key.id(), HotKeyState::Pressed };
                }
            }
            return std::nullopt;
        }
        if (event.type == KeyRelease) {
            // The release belongs to the hot key whose press came last on this key, whatever
            // modifiers were let go of first.
            auto it = m_pressed.find(event.xkey.keycode);
            if (it == m_pressed.end())
                return std::nullopt;
            auto id = it->second;
            m_pressed.erase(it);
            return HotKeyEvent { id, HotKeyState::Released };
        }
        return std::nullopt;
    }

    std::mutex m_mutex; // guards the display, the grabs and the pressed keys
    DisplayPtr m_display;
    x11::WakeFd m_wake;
    std::unique_ptr<x11::Keymap> m_keymap;
    x11::ModifierMasks m_masks;
    std::vector<Grab> m_grabs;
    std::map<unsigned, std::uint32_t> m_pressed; // keycode → id of the hot key held on it
    std::atomic<bool> m_closed { false };
};

} // namespace

quorel::Result<std::unique_ptr<HotKeyManager>> create_hot_key_manager() { return X11HotKeyManager::create(); }

} // namespace sys::input
