#include <sys/input/x11/modifier_masks.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace sys::input::x11 {

ModifierMasks read_modifier_masks(Display* display)
{
    ModifierMasks masks;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return masks;
    bool alt = false, super = false, num = false;
    // Mod1…Mod5 are modifier indices 3…7.
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            KeyCode kc = map->modifiermap[mod * map->max_keypermod + i];
            if (!kc)
                continue;
            KeySym sym = XkbKeycodeToKeysym(display, kc, 0, 0);
            unsigned bit = 1u << mod;
            if (!alt && (sym == XK_Alt_L || sym == XK_Alt_R)) {
                masks.alt = bit;
                alt = true;
            } else if (!super && (sym == XK_Super_L || sym == XK_Super_R)) {
                masks.super = bit;
                super = true;
            } else if (!num && sym == XK_Num_Lock) {
                masks.num_lock = bit;
                num = true;
            }
        }
    }
    XFreeModifiermap(map);
    return masks;
}

} // namespace sys::input::x11
