#pragma once

// The webview application shell: GTK3 windows with WebKitGTK webviews, the bridge between the
// front end and native code, URL schemes and facilities. Built once, run on the main thread.

#include <shell/app_handle.h>
#include <shell/context.h>
#include <shell/invocation.h>
#include <shell/plugin.h>
#include <shell/uri_scheme.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {

enum class WindowEventKind { CloseRequested, Focused, Unfocused, Resized, Moved, Destroyed };

struct WindowEvent {
    WindowEventKind kind;
    // Only for CloseRequested: keep the window open.
    bool close_prevented { false };
    void prevent_close() { close_prevented = true; }
};

// Reopen: the user launched the desktop entry while the program runs (the nearest Linux
// equivalent of a dock click). ExitRequested: the loop is about to end.
enum class RunEventKind { Ready, Reopen, ExitRequested, Exit };

// Return false when the name is not one of the program's commands: the shell then rejects the
// call with "command {name} not found". Main thread.
using CommandHandler = std::function<bool(Invocation&)>;
using SetupHandler = std::function<void(AppHandle&)>;
using WindowEventHandler = std::function<void(AppHandle&, std::string_view label, WindowEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEventKind)>;

struct Options {
    // Allow WebKitWebDriver to drive the webviews (end-to-end tests).
    bool automation { false };
};

class Application {
public:
    virtual ~Application() = default;
    virtual AppHandle& handle() = 0;
    // Runs the GTK main loop on this thread until exit; never returns.
    [[noreturn]] virtual void run(RunEventHandler) = 0;
};

class ApplicationBuilder {
public:
    ApplicationBuilder();
    ~ApplicationBuilder();

    ApplicationBuilder& options(Options);
    // Facilities initialise in registration order when the application is built.
    ApplicationBuilder& plugin(std::unique_ptr<Plugin>);
    ApplicationBuilder& register_uri_scheme(std::string scheme, SchemeHandler);
    ApplicationBuilder& invoke_handler(CommandHandler);
    ApplicationBuilder& setup(SetupHandler);
    ApplicationBuilder& on_window_event(WindowEventHandler);

    // Main thread. Initialises GTK, the web context and the facilities; windows are created and
    // the setup step runs when the loop starts.
    quorel::Result<std::unique_ptr<Application>> build(Context);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace shell
