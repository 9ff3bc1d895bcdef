#pragma once

// Physical keys, named by the code values of W3C UI Events ("KeyA", "ShiftLeft", "F13"). A code
// names a position on the keyboard, not what the current layout prints there.
//
// On X11 a physical key is found through its XKB key name ("AC01" is the key of KeyA on every
// layout); QUOREL_KEY_CODES below is the one table between the two. A code without an XKB name
// (Fn, FnLock, F25…) exists in the model but no X keycode ever stands for it: the Fn key of most
// laptops is handled by the keyboard's firmware and never reaches the X server.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sys::input {

// X(code, xkb key name or "")
#define QUOREL_KEY_CODES(X)                                                                    \
    X(Backquote, "TLDE") X(Backslash, "BKSL") X(BracketLeft, "AD11") X(BracketRight, "AD12")    \
    X(Comma, "AB08") X(Digit0, "AE10") X(Digit1, "AE01") X(Digit2, "AE02") X(Digit3, "AE03")    \
    X(Digit4, "AE04") X(Digit5, "AE05") X(Digit6, "AE06") X(Digit7, "AE07") X(Digit8, "AE08")   \
    X(Digit9, "AE09") X(Equal, "AE12") X(IntlBackslash, "LSGT") X(IntlRo, "AB11")               \
    X(IntlYen, "AE13") X(KeyA, "AC01") X(KeyB, "AB05") X(KeyC, "AB03") X(KeyD, "AC03")          \
    X(KeyE, "AD03") X(KeyF, "AC04") X(KeyG, "AC05") X(KeyH, "AC06") X(KeyI, "AD08")             \
    X(KeyJ, "AC07") X(KeyK, "AC08") X(KeyL, "AC09") X(KeyM, "AB07") X(KeyN, "AB06")             \
    X(KeyO, "AD09") X(KeyP, "AD10") X(KeyQ, "AD01") X(KeyR, "AD04") X(KeyS, "AC02")             \
    X(KeyT, "AD05") X(KeyU, "AD07") X(KeyV, "AB04") X(KeyW, "AD02") X(KeyX, "AB02")             \
    X(KeyY, "AD06") X(KeyZ, "AB01") X(Minus, "AE11") X(Period, "AB09") X(Quote, "AC11")         \
    X(Semicolon, "AC10") X(Slash, "AB10")                                                       \
    X(AltLeft, "LALT") X(AltRight, "RALT") X(Backspace, "BKSP") X(CapsLock, "CAPS")             \
    X(ContextMenu, "COMP") X(ControlLeft, "LCTL") X(ControlRight, "RCTL") X(Enter, "RTRN")      \
    X(MetaLeft, "LWIN") X(MetaRight, "RWIN") X(ShiftLeft, "LFSH") X(ShiftRight, "RTSH")         \
    X(Space, "SPCE") X(Tab, "TAB") X(Convert, "HENK") X(KanaMode, "HKTG") X(Lang1, "HNGL")      \
    X(Lang2, "HJCV") X(Lang3, "KATA") X(Lang4, "HIRA") X(Lang5, "") X(NonConvert, "MUHE")       \
    X(Delete, "DELE") X(End, "END") X(Help, "HELP") X(Home, "HOME") X(Insert, "INS")            \
    X(PageDown, "PGDN") X(PageUp, "PGUP")                                                       \
    X(ArrowDown, "DOWN") X(ArrowLeft, "LEFT") X(ArrowRight, "RGHT") X(ArrowUp, "UP")            \
    X(NumLock, "NMLK") X(Numpad0, "KP0") X(Numpad1, "KP1") X(Numpad2, "KP2") X(Numpad3, "KP3")  \
    X(Numpad4, "KP4") X(Numpad5, "KP5") X(Numpad6, "KP6") X(Numpad7, "KP7") X(Numpad8, "KP8")   \
    X(Numpad9, "KP9") X(NumpadAdd, "KPAD") X(NumpadBackspace, "") X(NumpadClear, "")            \
    X(NumpadClearEntry, "") X(NumpadComma, "I129") X(NumpadDecimal, "KPDL")                     \
    X(NumpadDivide, "KPDV") X(NumpadEnter, "KPEN") X(NumpadEqual, "KPEQ") X(NumpadHash, "")     \
    X(NumpadMemoryAdd, "") X(NumpadMemoryClear, "") X(NumpadMemoryRecall, "")                   \
    X(NumpadMemoryStore, "") X(NumpadMemorySubtract, "") X(NumpadMultiply, "KPMU")              \
    X(NumpadParenLeft, "I187") X(NumpadParenRight, "I188") X(NumpadStar, "")                    \
    X(NumpadSubtract, "KPSU")                                                                   \
    X(Escape, "ESC") X(F1, "FK01") X(F2, "FK02") X(F3, "FK03") X(F4, "FK04") X(F5, "FK05")      \
    X(F6, "FK06") X(F7, "FK07") X(F8, "FK08") X(F9, "FK09") X(F10, "FK10") X(F11, "FK11")       \
    X(F12, "FK12") X(F13, "FK13") X(F14, "FK14") X(F15, "FK15") X(F16, "FK16") X(F17, "FK17")   \
    X(F18, "FK18") X(F19, "FK19") X(F20, "FK20") X(F21, "FK21") X(F22, "FK22") X(F23, "FK23")   \
    X(F24, "FK24") X(F25, "") X(F26, "") X(F27, "") X(F28, "") X(F29, "") X(F30, "") X(F31, "") \
    X(F32, "") X(F33, "") X(F34, "") X(F35, "") X(Fn, "") X(FnLock, "") X(PrintScreen, "PRSC")  \
    X(ScrollLock, "SCLK") X(Pause, "PAUS")                                                      \
    X(BrowserBack, "I166") X(BrowserFavorites, "I164") X(BrowserForward, "I167")                \
    X(BrowserHome, "I180") X(BrowserRefresh, "I181") X(BrowserSearch, "I225")                   \
    X(BrowserStop, "STOP") X(Eject, "I169") X(LaunchApp1, "I165") X(LaunchApp2, "I148")         \
    X(LaunchMail, "I163") X(MediaPlayPause, "I172") X(MediaSelect, "I234") X(MediaStop, "I174") \
    X(MediaTrackNext, "I171") X(MediaTrackPrevious, "I173") X(Power, "POWR") X(Sleep, "I150")   \
    X(AudioVolumeDown, "VOL-") X(AudioVolumeMute, "MUTE") X(AudioVolumeUp, "VOL+")              \
    X(WakeUp, "I151")                                                                           \
    X(Hyper, "HYPR") X(Super, "SUPR") X(Turbo, "") X(Abort, "") X(Resume, "") X(Suspend, "I213") \
    X(Again, "AGAI") X(Copy, "COPY") X(Cut, "CUT") X(Find, "FIND") X(Open, "OPEN")              \
    X(Paste, "PAST") X(Props, "PROP") X(Select, "") X(Undo, "UNDO") X(Hiragana, "")             \
    X(Katakana, "")

enum class Code : std::uint16_t {
    // A key the table does not name; such keys are told apart by their X keycode only.
    Unidentified = 0,
#define QUOREL_KEY_CODE_ENUM(name, xkb) name,
    QUOREL_KEY_CODES(QUOREL_KEY_CODE_ENUM)
#undef QUOREL_KEY_CODE_ENUM
};

// Exact, case-sensitive W3C spelling ("KeyA", not "keya"); "Unidentified" is not a key.
std::optional<Code> parse_code(std::string_view name);
std::string_view code_name(Code);
// The XKB key name of the key ("AC01"), or empty when no X keycode stands for it.
std::string_view code_xkb_name(Code);
// The code whose XKB key name this is, or Unidentified.
Code code_from_xkb_name(std::string_view xkb_name);

} // namespace sys::input
