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

// Ready: the windows exist and the setup step ran. Reopen: the user asked for the application
// again while it runs; on Linux that is a second launch, which the single-instance facility
// reports to its own handler, so the shell itself never raises it. ExitRequested and Exit: the
// process is about to end on the main thread's request (Quit, AppHandle::exit).
enum class RunEventKind { Ready, Reopen, ExitRequested, Exit };

// Return false when the name is not one of the program's commands: the shell then rejects the
// call with "command {name} not found". Main thread.
using CommandHandler = std::function<bool(Invocation&)>;
using SetupHandler = std::function<void(AppHandle&)>;
using WindowEventHandler = std::function<void(AppHandle&, std::string_view label, WindowEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEventKind)>;

// Decides whether a window may call a facility command ("plugin:NAME|CMD"); a refusal's message
// is the text the call is rejected with. Main thread. Without one every call is allowed.
using AccessCheck = std::function<quorel::Result<void>(
    std::string_view window_label, std::string_view page_url, std::string_view plugin, std::string_view command)>;

struct Options {
    // Allow WebKitWebDriver to drive the webviews (end-to-end tests).
    bool automation { false };
    // The program's command line, program path first (AppHandle::launch_args).
    std::vector<std::string> args;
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
    ApplicationBuilder& access_check(AccessCheck);
    ApplicationBuilder& setup(SetupHandler);
    ApplicationBuilder& on_window_event(WindowEventHandler);

    // Main thread. Initialises GTK, the web context and the facilities (in registration order;
    // a facility may end the process here, as the single-instance one does for a second launch);
    // windows are created from the context and the setup step runs when the loop starts.
    quorel::Result<std::unique_ptr<Application>> build(Context);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace shell
