#pragma once

// The process-wide state of push-to-talk dictation. Every static is created before first use
// and never destroyed (listener threads run until the process ends with _exit). Flags are read
// and written with sequentially consistent atomic operations; flags are set and cleared with
// exchanges. Lock order: GLOBAL_SHORTCUT_MANAGER before REGISTERED_SHORTCUT; APP_HANDLE before
// REGISTERED_SHORTCUT; CURRENT_SHORTCUT is never held while another of these is taken.

#include <src/commands/shortcut/logic/shortcut_model.h>

#include <shell/app_handle.h>
#include <sys/input/hot_key.h>
#include <sys/input/raw_listener.h>
#include <sys/input/window_query.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>

namespace quorel_lib::commands::shortcut::logic {

template<typename T, typename Mutex = std::mutex>
struct Guarded {
    Mutex mutex;
    T value;
};

// The current dictation shortcut: the default (fn alone) until the first update_shortcut.
// Written by update_shortcut (main thread); read by the raw listener for every event.
inline auto& CURRENT_SHORTCUT = *new Guarded<Shortcut, std::shared_mutex> { {}, Shortcut { {}, "fn" } };
// The hot key registered with the X server, if any.
inline auto& REGISTERED_SHORTCUT = *new Guarded<std::optional<sys::input::HotKey>> {};
// The hot-key facility, created by the first successful set_up_shortcut_listener. Shared with
// the hot-key thread, which receives its events.
inline auto& GLOBAL_SHORTCUT_MANAGER = *new Guarded<std::shared_ptr<sys::input::HotKeyManager>> {};
// The handle the hot-key thread emits events and starts dictations with. It lives as long as
// the process.
inline auto& APP_HANDLE = *new Guarded<shell::AppHandle*> {};
// Set once each listener thread runs; kept, never joined.
inline auto& GLOBAL_SHORTCUT_THREAD = *new Guarded<std::optional<std::thread>> {};
inline auto& KEY_LISTENER_HANDLE = *new Guarded<std::optional<std::thread>> {};
// The sided names of the modifier keys held while the shortcut is modifiers only. Shared with
// the raw listener thread.
using PressedModifiers = Guarded<std::set<std::string>>;
inline auto& PRESSED_MODIFIERS = *new std::shared_ptr<PressedModifiers>(std::make_shared<PressedModifiers>());
// The last pointer position the raw listener saw: X root coordinates, device pixels.
inline auto& LAST_MOUSE_POSITION = *new Guarded<std::pair<double, double>> { {}, { 0.0, 0.0 } };
// Whether the "overlay" window exists, as set_up_shortcut_listener found it on the main thread
// (the listener threads that start dictations may not ask the shell about windows).
inline std::atomic<bool> OVERLAY_WINDOW_FOUND { false };

// A dictation stream is running.
inline std::atomic<bool> IS_RECORDING { false };
// An accepted press has not been matched by an accepted release yet.
inline std::atomic<bool> KEY_PRESSED { false };
// Presses are ignored until 2000 ms after the last accepted release or until the dictation
// is finished.
inline std::atomic<bool> SHORTCUT_BLOCKED { false };
// The last accepted release, milliseconds since the UNIX epoch (0 before the epoch).
inline std::atomic<std::uint64_t> RELEASE_TIME_MS { 0 };
// Synthetic paste or typing is in progress: shortcut presses (and hot-key releases) are ignored.
inline std::atomic<bool> SENDING_SYNTHETIC_EVENT { false };

// What the dictation needs of the system, replaceable by tests. The defaults talk to the X
// server, the system clock, standard output and the overlay panel. Set on the main thread
// before set_up_shortcut_listener; read by every thread afterwards.
struct Platform {
    std::function<quorel::Result<std::unique_ptr<sys::input::HotKeyManager>>()> create_hot_key_manager;
    std::function<quorel::Result<std::unique_ptr<sys::input::RawListener>>()> create_raw_listener;
    std::function<quorel::Result<sys::input::ActiveWindow>()> active_window;
    // Milliseconds since the UNIX epoch, 0 when the clock is before it.
    std::function<std::uint64_t()> now_ms;
    // A diagnostic line for standard output (without its line break).
    std::function<void(std::string_view)> print_line;
    // Queues on the main thread the placement of the overlay panel over the monitor that holds
    // (x, y), X root coordinates; returns at once.
    std::function<void(shell::AppHandle&, double x, double y)> move_overlay;
};

// The platform in use; starts as default_platform().
Platform& platform();
Platform default_platform();

// Tests only: every static back to its initial value. Stops and joins the listener threads
// when their fakes let them end (the hot-key manager is closed, the raw listener stopped).
void reset_for_testing();

} // namespace quorel_lib::commands::shortcut::logic
