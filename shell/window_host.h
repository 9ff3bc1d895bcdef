#pragma once

// The GTK and WebKit side of the application: the web context, one window with one webview per
// configured window, the bridge's script message handler, navigation rules and URL schemes.
// Main thread only. GTK types are only declared here so that users need no GTK headers.

#include <shell/app_paths.h>
#include <shell/application.h>
#include <shell/bridge_protocol.h>
#include <shell/context.h>
#include <shell/event_queue.h>
#include <shell/rendering.h>
#include <shell/uri_scheme.h>
#include <shell/window_shape.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCValue JSCValue;

namespace shell {

class WindowHost;

struct HostedWindow {
    std::string label;
    WindowConfig config;
    GtkWidget* window { nullptr };
    WebKitWebView* view { nullptr };
    WebKitUserContentManager* content { nullptr };
    // Unique for the run: posted work finds its window by serial, never by pointer.
    std::uint64_t serial { 0 };
    // An override-redirect floating window (undecorated, on top, on all workspaces, no task-bar
    // entry, never focused): the Linux form of a non-activating panel.
    bool floating { false };
    bool click_through { false };
    // What the page reported it draws (see window_shape.h).
    std::optional<WindowArea> drawn_area;
    WindowHost* host { nullptr };
    // The event names the page listens for, as its bridge script last told; emptied when a new
    // document replaces the page. Events go only to windows that listen for them.
    std::set<std::string, std::less<>> listening;
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
};

class WindowHost {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void window_event(HostedWindow&, WindowEvent&) = 0;
        virtual void quit_requested() = 0;
        // A bridge message; `reply` must be answered (the delegate takes a reference).
        virtual void message(HostedWindow&, JSCValue* value, WebKitScriptMessageReply* reply) = 0;
    };

    WindowHost(Delegate&, Context const&, AppPaths const&, bool automation, std::string_view bridge_source);
    ~WindowHost();

    // The app's own origin, app://localhost, serving the embedded files.
    void register_app_scheme(AssetTable const*);
    void register_scheme(std::string const& scheme, SchemeHandler);

    HostedWindow& create_window(WindowConfig const&);
    HostedWindow* find(std::string_view label);
    HostedWindow* find_serial(std::uint64_t serial);

    void show(HostedWindow&);
    void hide(HostedWindow&);
    void focus(HostedWindow&);
    void set_click_through(HostedWindow&, bool);
    std::string current_uri(HostedWindow&);

    void evaluate(HostedWindow&, std::string const& script);
    void evaluate_in(std::string_view label, std::string const& script);
    void evaluate_everywhere(std::string const& script);
    // Delivers a run of events (see event_queue.h) to every window they are for that listens for
    // them: a window with one of them gets its function body called (see EventCall), a window
    // with several one call of BATCH_EVENT_CALL_BODY with all of its events, in order.
    void deliver_events(std::vector<QueuedEvent> const&);

    // Destroys the window and forgets it (a close that was not prevented).
    void destroy(HostedWindow&);

    WebKitWebContext* web_context() const { return m_web_context; }
    // The key the bridge script of our pages' top frames sends with every message.
    std::string const& bridge_key() const { return m_bridge_key; }
    Delegate& delegate() { return m_delegate; }

    // The page of the window with this serial has painted after its first load (or failed).
    void first_load_done(std::uint64_t serial);

private:
    // Pages load one window after another, in creation order, so that the first window (the one
    // the user sees) does not share the processor with the others while it starts.
    void queue_first_load(HostedWindow&);
    void start_first_load(HostedWindow&);

    Delegate& m_delegate;
    Context const& m_context;
    bool m_automation;
    std::string m_bridge_source;
    std::string m_bridge_key;
    WebKitWebContext* m_web_context { nullptr };
    Rendering m_rendering { Rendering::Gpu };
    std::vector<std::unique_ptr<HostedWindow>> m_windows;
    std::uint64_t m_next_serial { 1 };
    std::uint64_t m_loading { 0 };
    unsigned m_load_timeout { 0 };
    std::vector<std::uint64_t> m_waiting_loads;
};

} // namespace shell
