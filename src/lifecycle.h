#pragma once

// The application's life-cycle rules, handed to the shell at start-up: the setup step, what a
// window close, a reopen and a second launch do, and the creation of the application context
// on a thread of its own.

#include <shell/app_handle.h>
#include <shell/application.h>
#include <shell/context.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel_lib {

// The context-creation thread's stack (8 MiB, not the platform default).
inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8'388'608;

// The native steps of the setup step, replaceable in tests.
struct SetupSteps {
    // Turns "overlay" into the floating click-through panel. A failure is a broken invariant.
    std::function<quorel::Result<void>(shell::AppHandle&)> convert_overlay;
    std::function<quorel::Result<void>(shell::AppHandle&)> setup_tray;
    std::function<void(shell::AppHandle&)> start_device_monitor;
};

// The real steps: the panel, the menu-bar icon, the device watch (with its menu rebuild).
SetupSteps native_setup_steps();

// Main thread, once, when the loop becomes ready: the overlay ignores the pointer, is shown and
// becomes the floating panel; the menu-bar icon is built; the device watch starts; "settings" is
// shown. A missing overlay is logged ("Overlay window not found!") and a failing menu-bar icon
// ("Failed to setup tray: …"); the rest goes on.
void setup(shell::AppHandle&, SetupSteps const&);
inline void setup(shell::AppHandle& app) { setup(app, native_setup_steps()); }

// Main thread. A close request hides the window and prevents the close; nothing else happens.
void on_window_event(shell::AppHandle&, std::string_view label, shell::WindowEvent&);

// Main thread. Reopen shows and focuses "settings"; everything else (exit included) passes.
void on_run_event(shell::AppHandle&, shell::RunEventKind);

// The single-instance facility's worker thread: logs the later launch's arguments (deep-link
// queries masked) and asks the main thread to show and focus "settings".
void on_second_instance(shell::AppHandle&, std::vector<std::string> args, std::string cwd);

// The arguments as a debug list (["a", "b"]) with the query and fragment of every "quorel:"
// address replaced by "…": the sign-in code travels there.
std::string launch_arguments_for_log(std::vector<std::string> const& args);

// Runs `make` on a new thread with an 8 MiB stack and waits for it. Does not return when the
// thread cannot be created or `make` fails: one line on standard error, exit code 101.
shell::Context create_context(std::function<shell::Context()> const& make);

} // namespace quorel_lib
