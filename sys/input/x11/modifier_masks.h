#pragma once

// Which X modifier bits (Mod1…Mod5) the Alt, Super and Num Lock keys set on this server.

#include <sys/input/x11/display.h>

namespace sys::input::x11 {

struct ModifierMasks {
    unsigned alt { 1u << 3 };     // Mod1
    unsigned super { 1u << 6 };   // Mod4
    unsigned num_lock { 1u << 4 }; // Mod2
};

// Falls back to the usual assignment above for a key the server's modifier map lacks.
ModifierMasks read_modifier_masks(Display*);

} // namespace sys::input::x11
