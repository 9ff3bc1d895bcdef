#include <shell/window_host.h>

#include <shell/bridge_protocol.h>
#include <shell/input_order.h>
#include <shell/rendering.h>
#include <shell/reply_store.h>
#include <shell/scheme_host.h>
#include <sys/base/log.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

namespace shell {

namespace {

constexpr quorel::log::Logger LOG { "shell::windows" };

// Scheme and host of an address, for log lines: paths and queries may carry codes.
std::string address_for_log(std::string_view uri)
{
    auto scheme_end = uri.find(':');
    if (scheme_end == std::string_view::npos)
        return "an address without scheme";
    auto rest = uri.substr(scheme_end + 1);
    if (!rest.starts_with("//"))
        return std::string(uri.substr(0, scheme_end)) + ":…";
    auto host_end = rest.find_first_of("/?#", 2);
    return std::string(uri.substr(0, scheme_end + 1)) + std::string(rest.substr(0, host_end)) + "/…";
}

HostedWindow& window_of(gpointer data) { return *static_cast<HostedWindow*>(data); }

void deliver(HostedWindow& window, WindowEventKind kind)
{
    WindowEvent event { kind };
    window.host->delegate().window_event(window, event);
}

void close_request(HostedWindow& window)
{
    WindowEvent event { WindowEventKind::CloseRequested };
    window.host->delegate().window_event(window, event);
    if (!event.close_prevented)
        window.host->destroy(window);
}

// An undecorated, transparent floating window without a compositor would paint its transparent
// parts black over the whole screen. Then its bounding shape is what the page reports it draws
// (the pill and its text while a dictation runs; that part is opaque anyway) and empty
// otherwise: the window stays mapped (its page keeps running and the window reports as shown)
// but covers only what it shows. With a compositor the shape is the whole window again. The
// input shape is separate: a click-through window stays click-through either way.
void update_floating_shape(HostedWindow& window)
{
    if (!window.floating || !window.config.transparent)
        return;
    GdkScreen* screen = gtk_widget_get_screen(window.window);
    bool see_through = gdk_screen_is_composited(screen) && gtk_widget_get_visual(window.window) == gdk_screen_get_rgba_visual(screen);
    if (see_through) {
        gtk_widget_shape_combine_region(window.window, nullptr);
        return;
    }
    cairo_region_t* shape = cairo_region_create();
    if (window.drawn_area) {
        cairo_rectangle_int_t const area { window.drawn_area->x, window.drawn_area->y, window.drawn_area->width, window.drawn_area->height };
        cairo_region_union_rectangle(shape, &area);
    }
    gtk_widget_shape_combine_region(window.window, shape);
    cairo_region_destroy(shape);
}

// The hosted window a GTK window belongs to, for calls that only have the widget.
constexpr char const* HOSTED_WINDOW_KEY = "quorel-hosted-window";

void cover_primary_monitor(GtkWindow* window)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return;
    GdkRectangle area {};
    gdk_monitor_get_geometry(monitor, &area);
    gtk_window_move(window, area.x, area.y);
    gtk_window_set_default_size(window, area.width, area.height);
    gtk_window_resize(window, area.width, area.height);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto& window = window_of(data);
    window.host->delegate().message(window, value, reply);
    return TRUE;
}

void open_externally(char const* uri)
{
    g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                LOG.warn("the system could not open a link: {}", error ? error->message : "unknown error");
                g_clear_error(&error);
            }
        },
        nullptr);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri)
        uri = "";
    auto gesture = webkit_navigation_action_is_user_gesture(action) ? UserGesture::Yes : UserGesture::No;
    switch (classify_navigation(uri, gesture)) {
    case NavigationVerdict::Allow:
        // Our pages never open windows of their own.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            webkit_policy_decision_ignore(decision);
        else
            webkit_policy_decision_use(decision);
        return TRUE;
    case NavigationVerdict::OpenExternally:
        LOG.info("window {} hands {} to the system", window_of(data).label, address_for_log(uri));
        open_externally(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case NavigationVerdict::Refuse:
        LOG.warn("window {} refused to load {}", window_of(data).label, address_for_log(uri));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_view_close(WebKitWebView*, gpointer data)
{
    auto& window = window_of(data);
    if (webkit_web_view_is_controlled_by_automation(window.view))
        window.host->destroy(window);
    else
        close_request(window);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    LOG.error("the page of window {} ended ({}); loading it again", window_of(data).label,
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
    webkit_web_view_reload(view);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    close_request(window_of(data));
    return TRUE;
}

// The nearest Linux form of the default application menu: Ctrl+W asks to close the window,
// Ctrl+Q quits. Other keys (the Edit shortcuts) go to the page.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK)
        return FALSE;
    auto key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_w) {
        close_request(window_of(data));
        return TRUE;
    }
    if (key == GDK_KEY_q) {
        window_of(data).host->delegate().quit_requested();
        return TRUE;
    }
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    deliver(window_of(data), WindowEventKind::Focused);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data)
{
    deliver(window_of(data), WindowEventKind::Unfocused);
    return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto& window = window_of(data);
    bool moved = event->x != window.x || event->y != window.y;
    bool resized = event->width != window.width || event->height != window.height;
    window.x = event->x;
    window.y = event->y;
    window.width = event->width;
    window.height = event->height;
    if (resized)
        deliver(window, WindowEventKind::Resized);
    if (moved)
        deliver(window, WindowEventKind::Moved);
    return FALSE;
}

void on_composited_changed(GdkScreen*, gpointer data) { update_floating_shape(window_of(data)); }

// The navigation rule lets frames load about:blank and about:srcdoc, and WebKit's policy request
// does not say which frame navigates; the window itself (its main frame) only ever shows our
// origin, so a page that sends its own window elsewhere is taken back to the app's start page.
void keep_main_frame_on_our_origin(WebKitWebView* view, HostedWindow& window)
{
    char const* uri = webkit_web_view_get_uri(view);
    if (!uri || !*uri || is_app_origin(uri))
        return;
    LOG.warn("window {} refused to load {}", window.label, address_for_log(uri));
    auto path = window.config.url.starts_with("/") ? window.config.url : "/" + window.config.url;
    webkit_web_view_load_uri(view, (std::string(APP_ORIGIN) + path).c_str());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document starts with no listeners; its bridge script tells which it adds.
        window_of(data).listening.clear();
        // Nor does it fetch the answers kept for the document it replaces.
        reply_store().drop_owner(view);
        keep_main_frame_on_our_origin(view, window_of(data));
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data)
{
    window_of(data).host->first_load_done(window_of(data).serial);
    return FALSE;
}

// True for a page of our origin in one of our windows.
bool shows_our_origin(WebKitWebView* view)
{
    char const* uri = webkit_web_view_get_uri(view);
    return uri && is_app_origin(uri);
}

// Our pages may use the microphone (dictation, meetings): an audio-only capture request from our
// origin is allowed. Everything else is refused: cameras, the screen, location, notifications,
// any other origin.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data)
{
    bool allow = false;
    char const* what = "a permission";
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        allow = webkit_user_media_permission_is_for_audio_device(media) && !webkit_user_media_permission_is_for_video_device(media)
            && !webkit_user_media_permission_is_for_display_device(media) && shows_our_origin(view);
        what = "media capture";
    } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        // The names of the capture devices, which the microphone choice shows.
        allow = shows_our_origin(view);
        what = "device names";
    }
    if (allow) {
        webkit_permission_request_allow(request);
    } else {
        LOG.warn("window {} refused {} to its page", window_of(data).label, what);
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

// Answered at once, so a check never waits (a hidden window cannot show a prompt): the
// microphone is granted to our origin, everything else denied.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer)
{
    std::string_view name = webkit_permission_state_query_get_name(query);
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    char const* protocol = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
    char const* host = origin ? webkit_security_origin_get_host(origin) : nullptr;
    bool const ours = protocol && host && APP_ORIGIN == std::string(protocol) + "://" + host && webkit_security_origin_get_port(origin) == 0;
    webkit_permission_state_query_finish(query, ours && name == "microphone" ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

// The next window's page starts once this one has painted its first screen (its bridge script
// says so), or after this long at most: a page that never says so (it failed, or it waits for
// something that does not come) holds up the next one no longer. Long enough for a start on a
// busy machine, where the first screen of the first window can take some seconds.
constexpr guint LOAD_STAGGER_LIMIT_MS = 5000;

// WebDriver sessions ask for a browsing context of their own: a plain window outside the
// application's set, never shown so it cannot cover the application's windows. Its close
// signal destroys it, which ends the session cleanly.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data)
{
    auto* host = static_cast<WindowHost*>(data);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Automation");
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host->web_context(), "is-controlled-by-automation", TRUE, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    gtk_widget_show(GTK_WIDGET(view));
    return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto* host = static_cast<WindowHost*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_get_prgname());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), host);
}

} // namespace

WindowHost::WindowHost(Delegate& delegate, Context const& context, AppPaths const& paths, bool automation, std::string_view bridge_source)
    : m_delegate(delegate)
    , m_context(context)
    , m_automation(automation)
    , m_bridge_source(bridge_source)
{
    // Without a GPU nothing is composited (see rendering.h), and WebKit is told so before it
    // starts: it then sets up no OpenGL contexts in this process for handing frames over, which
    // Mesa's software rasteriser made cost about a tenth of a second of every start (threads and
    // shaders compiled for each) before the first page could load. A value the user set stays.
    m_rendering = detect_rendering("/dev/dri", [](char const* name) { return g_getenv(name); });
    if (m_rendering == Rendering::Software)
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);

    // Local storage, IndexedDB and caches of our origin persist across runs.
    auto data_dir = paths.data / "webview";
    auto cache_dir = paths.cache / "webview";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    m_web_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    m_bridge_key = new_bridge_key();
    LOG.info("pages are drawn {}", m_rendering == Rendering::Gpu ? "with GPU compositing" : "without compositing (no GPU)");

    if (m_automation) {
        webkit_web_context_set_automation_allowed(m_web_context, TRUE);
        g_signal_connect(m_web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }

    if (context.window_icon_rgba.size() == 32 * 32 * 4) {
        GBytes* bytes = g_bytes_new_static(context.window_icon_rgba.data(), context.window_icon_rgba.size());
        GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
        g_bytes_unref(bytes);
    }
}

WindowHost::~WindowHost() = default;

void WindowHost::register_app_scheme(AssetTable const* assets) { shell::register_app_scheme(m_web_context, assets, m_context.content_security_policy); }

void WindowHost::register_scheme(std::string const& scheme, SchemeHandler handler)
{
    register_custom_scheme(m_web_context, scheme, std::move(handler), [this](WebKitWebView* view) {
        for (auto& window : m_windows)
            if (window->view == view)
                return window->label;
        return std::string();
    });
}

HostedWindow& WindowHost::create_window(WindowConfig const& config)
{
    auto owned = std::make_unique<HostedWindow>();
    auto& hw = *owned;
    hw.label = config.label;
    hw.config = config;
    hw.serial = m_next_serial++;
    hw.host = this;
    hw.floating = !config.decorations && config.always_on_top && config.visible_on_all_workspaces && config.skip_taskbar && !config.focus;

    GtkWidget* window = gtk_window_new(hw.floating ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    hw.window = window;
    g_object_set_data(G_OBJECT(window), HOSTED_WINDOW_KEY, &hw);
    auto* gtk_window = GTK_WINDOW(window);
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_decorated(gtk_window, config.decorations);
    gtk_window_set_resizable(gtk_window, config.resizable);
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    if (config.min_width || config.min_height) {
        GdkGeometry geometry {};
        geometry.min_width = config.min_width.value_or(0);
        geometry.min_height = config.min_height.value_or(0);
        gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    if (config.visible_on_all_workspaces)
        gtk_window_stick(gtk_window);
    gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_skip_pager_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_focus_on_map(gtk_window, config.focus);
    gtk_window_set_accept_focus(gtk_window, !hw.floating);

    // Transparency needs a visual with alpha, chosen before the window is realised. A normal
    // window is made transparent only when a compositor runs now (else it would show black);
    // a floating one always gets the visual and is hidden by its shape while nothing composites.
    GdkScreen* screen = gtk_widget_get_screen(window);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    bool transparent = config.transparent && rgba && (hw.floating || gdk_screen_is_composited(screen));
    if (transparent) {
        gtk_widget_set_visual(window, rgba);
        gtk_widget_set_app_paintable(window, TRUE);
    }

    if (hw.floating)
        cover_primary_monitor(gtk_window);
    else if (config.maximized)
        gtk_window_maximize(gtk_window);
    else if (config.center)
        gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    hw.content = content;
    auto script_text = bridge_script_for(m_bridge_source, config.label, m_bridge_key);
    WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-with-reply-received::quorel", G_CALLBACK(on_script_message), &hw);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorel", nullptr);

    // Media streams: the page records the microphone (answered by on_permission_request).
    WebKitSettings* settings = webkit_settings_new_with_settings("enable-developer-extras", config.devtools ? TRUE : FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-media-stream", TRUE, nullptr);
    // Without a GPU, compositing is emulated on the CPU at the cost of the whole window per
    // frame (see rendering.h). The policy must be in the settings the view is built with: set
    // on a view that already has a page, WebKit 2.50's web process crashes.
    if (m_rendering == Rendering::Software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Every window's page runs in the first window's web process: one process instead of one per
    // window. Each view keeps its own content manager (its bridge script names its window).
    WebKitWebView* related = m_windows.empty() ? nullptr : m_windows.front()->view;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context, "related-view", related,
        "user-content-manager", content, "settings", settings, "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    hw.view = view;
    if (transparent) {
        GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(view, &clear);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &hw);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &hw);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), &hw);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &hw);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &hw);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), &hw);
    keep_input_in_order(view, content);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &hw);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), &hw);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &hw);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), &hw);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &hw);
    if (hw.floating)
        g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), &hw);
    update_floating_shape(hw);

    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &hw);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &hw);
    gtk_widget_show(GTK_WIDGET(view));
    m_windows.push_back(std::move(owned));
    queue_first_load(hw);
    if (config.visible)
        show(hw);
    return hw;
}

void WindowHost::queue_first_load(HostedWindow& window)
{
    if (m_loading == 0)
        start_first_load(window);
    else
        m_waiting_loads.push_back(window.serial);
}

void WindowHost::start_first_load(HostedWindow& window)
{
    m_loading = window.serial;
    auto path = window.config.url.starts_with("/") ? window.config.url : "/" + window.config.url;
    webkit_web_view_load_uri(window.view, (std::string(APP_ORIGIN) + path).c_str());
    m_load_timeout = g_timeout_add(LOAD_STAGGER_LIMIT_MS, [](gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        host->m_load_timeout = 0;
        host->first_load_done(host->m_loading);
        return G_SOURCE_REMOVE;
    }, this);
}

void WindowHost::first_load_done(std::uint64_t serial)
{
    if (serial == 0 || serial != m_loading)
        return;
    m_loading = 0;
    if (m_load_timeout != 0) {
        g_source_remove(m_load_timeout);
        m_load_timeout = 0;
    }
    while (!m_waiting_loads.empty()) {
        auto next = m_waiting_loads.front();
        m_waiting_loads.erase(m_waiting_loads.begin());
        if (auto* window = find_serial(next)) {
            start_first_load(*window);
            return;
        }
    }
}

HostedWindow* WindowHost::find(std::string_view label)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [&](auto const& w) { return w->label == label; });
    return it == m_windows.end() ? nullptr : it->get();
}

HostedWindow* WindowHost::find_serial(std::uint64_t serial)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [&](auto const& w) { return w->serial == serial; });
    return it == m_windows.end() ? nullptr : it->get();
}

void WindowHost::show(HostedWindow& window)
{
    gtk_widget_show(window.window);
    if (window.floating)
        gdk_window_raise(gtk_widget_get_window(window.window));
}

void WindowHost::hide(HostedWindow& window) { gtk_widget_hide(window.window); }

void WindowHost::focus(HostedWindow& window)
{
    // A floating window never takes focus.
    if (window.floating)
        return;
    // A fresh server time passes the window manager's focus-stealing prevention, which would
    // refuse a request without one (it comes from a second launch, not from an input event).
    guint32 time = GDK_CURRENT_TIME;
    if (GdkWindow* gdk_window = gtk_widget_get_window(window.window); gdk_window && GDK_IS_X11_WINDOW(gdk_window))
        time = gdk_x11_get_server_time(gdk_window);
    gtk_window_present_with_time(GTK_WINDOW(window.window), time);
}

void WindowHost::set_click_through(HostedWindow& window, bool click_through)
{
    window.click_through = click_through;
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(window.window, click_through ? empty : nullptr);
    cairo_region_destroy(empty);
}

std::string WindowHost::current_uri(HostedWindow& window)
{
    char const* uri = webkit_web_view_get_uri(window.view);
    return uri ? uri : "";
}

void WindowHost::evaluate(HostedWindow& window, std::string const& script)
{
    webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        nullptr, nullptr, nullptr);
}

void WindowHost::evaluate_in(std::string_view label, std::string const& script)
{
    if (auto* window = find(label))
        evaluate(*window, script);
}

void WindowHost::evaluate_everywhere(std::string const& script)
{
    for (auto& window : m_windows)
        evaluate(*window, script);
}

namespace {

// Owned, so that one value can go to several windows.
GVariant* call_arguments(std::string const& event, std::string const& payload)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "e", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&builder, "{sv}", "p", g_variant_new_string(payload.c_str()));
    return g_variant_ref_sink(g_variant_builder_end(&builder));
}

void call_in(WebKitWebView* view, std::string_view body, GVariant* arguments)
{
    webkit_web_view_call_async_javascript_function(view, body.data(), static_cast<gssize>(body.size()), arguments, nullptr, nullptr,
        nullptr, nullptr, nullptr);
}

} // namespace

void WindowHost::deliver_events(std::vector<QueuedEvent> const& events)
{
    // A lone event's arguments, made once for every window that gets it alone.
    std::vector<GVariant*> alone(events.size(), nullptr);
    std::vector<EventCall const*> mine;
    for (auto& window : m_windows) {
        mine.clear();
        std::size_t index = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].for_window(window->label) && window->listening.contains(events[i].call.event)) {
                mine.push_back(&events[i].call);
                index = i;
            }
        }
        if (mine.size() == 1) {
            auto const& call = events[index].call;
            if (!alone[index])
                alone[index] = call_arguments(call.event, call.payload);
            call_in(window->view, call.bytes ? BYTES_EVENT_CALL_BODY : EVENT_CALL_BODY, alone[index]);
        } else if (mine.size() > 1) {
            GVariant* arguments = call_arguments("", event_batch_text(mine));
            call_in(window->view, BATCH_EVENT_CALL_BODY, arguments);
            g_variant_unref(arguments);
        }
    }
    for (auto* arguments : alone)
        if (arguments)
            g_variant_unref(arguments);
}

void WindowHost::destroy(HostedWindow& window)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [&](auto const& w) { return w.get() == &window; });
    if (it == m_windows.end())
        return;
    auto owned = std::move(*it);
    m_windows.erase(it);
    first_load_done(owned->serial);
    g_signal_handlers_disconnect_by_data(owned->content, owned.get());
    g_signal_handlers_disconnect_by_data(owned->view, owned.get());
    g_signal_handlers_disconnect_by_data(owned->window, owned.get());
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(owned->window), owned.get());
    g_object_set_data(G_OBJECT(owned->window), HOSTED_WINDOW_KEY, nullptr);
    // Its answers can no longer be fetched, and a later webview may get the same address.
    reply_store().drop_owner(owned->view);
    gtk_widget_destroy(owned->window);
    g_object_unref(owned->content);
    WindowEvent event { WindowEventKind::Destroyed };
    m_delegate.window_event(*owned, event);
}

bool set_drawn_area(GtkWidget* window, std::optional<WindowArea> area)
{
    auto* hosted = window ? static_cast<HostedWindow*>(g_object_get_data(G_OBJECT(window), HOSTED_WINDOW_KEY)) : nullptr;
    if (!hosted)
        return false;
    if (area && (area->width <= 0 || area->height <= 0))
        area.reset();
    hosted->drawn_area = area;
    update_floating_shape(*hosted);
    return true;
}

} // namespace shell
