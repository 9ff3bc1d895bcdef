#include <src/platform/linux/panel.h>

#include <src/platform/monitor_choice.h>
#include <src/platform/overlay_panel.h>
#include <src/platform/panel_registry.h>

#include <shell/app_handle.h>
#include <sys/base/log.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

// How the panel settings map onto X11 and GTK:
// - The panel itself is an override-redirect window: the window manager does not frame, focus,
//   stack or list it, and it is shown on every workspace by nature.
// - Ignoring mouse events is an empty input shape: pointer events reach the window below.
// - A level above 0 keeps the window raised: it is raised when set, when shown and on every
//   placement (stacking of override-redirect windows is ours, not the window manager's), and it
//   carries the keep-above hint for the case it is ever managed again.
// - The non-activating style bit clears the window's focus hints (accept-focus, focus-on-map);
//   the other style bits describe title bars and borders, which the panel does not have.
// - Joining all workspaces is the sticky state; ignoring the window cycle is the skip-taskbar and
//   skip-pager hints; the full-screen auxiliary bit needs nothing more, since a raised
//   override-redirect window already sits above full-screen windows.
// - Transparency is an RGBA visual with the window's background left unpainted.

namespace quorel_lib::platform::linux {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::platform::linux::panel" };

bool is_x11(GdkWindow* window)
{
    return window && GDK_IS_X11_DISPLAY(gdk_window_get_display(window));
}

// Whether the native window is override-redirect; an unrealized window will be one when it is a
// popup.
bool is_override_redirect(GtkWindow* window)
{
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk || !is_x11(gdk))
        return gtk_window_get_window_type(window) == GTK_WINDOW_POPUP;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &attributes))
        return false;
    return attributes.override_redirect;
}

GdkVisual* rgba_visual(GtkWindow* window)
{
    return gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)));
}

// What the conversion changes, as the window had it before.
struct FormerSettings {
    bool override_redirect { false };
    bool accept_focus { true };
    bool focus_on_map { true };
    bool skip_taskbar { false };
    bool skip_pager { false };
    bool app_paintable { false };
};

FormerSettings read_settings(GtkWindow* window)
{
    return {
        .override_redirect = is_override_redirect(window),
        .accept_focus = gtk_window_get_accept_focus(window) != FALSE,
        .focus_on_map = gtk_window_get_focus_on_map(window) != FALSE,
        .skip_taskbar = gtk_window_get_skip_taskbar_hint(window) != FALSE,
        .skip_pager = gtk_window_get_skip_pager_hint(window) != FALSE,
        .app_paintable = gtk_widget_get_app_paintable(GTK_WIDGET(window)) != FALSE,
    };
}

// Gives `window` the wanted override-redirect flag and visual. Both only take effect on a native
// window created with them, so a realized window that lacks either is hidden, unrealized and
// realized again (its page and widgets survive; GTK re-applies the stored input shape), then
// shown again when it was shown.
void recreate_native_window(GtkWindow* window, bool override_redirect, GdkVisual* visual)
{
    GtkWidget* widget = GTK_WIDGET(window);
    bool const realized = gtk_widget_get_realized(widget);
    bool const wrong_redirect = is_override_redirect(window) != override_redirect;
    bool const wrong_visual = visual && gtk_widget_get_visual(widget) != visual;
    if (realized && !wrong_redirect && !wrong_visual)
        return;

    bool const was_visible = gtk_widget_get_visible(widget);
    if (realized) {
        if (was_visible)
            gtk_widget_hide(widget);
        gtk_widget_unrealize(widget);
    }
    if (visual)
        gtk_widget_set_visual(widget, visual);
    gtk_widget_realize(widget);
    if (GdkWindow* gdk = gtk_widget_get_window(widget))
        gdk_window_set_override_redirect(gdk, override_redirect);
    if (was_visible)
        gtk_widget_show(widget);
}

class GtkPanel final : public Panel {
public:
    GtkPanel(shell::AppHandle& app, GtkWindow* window, std::string label, FormerSettings former)
        : m_app(app)
        , m_window(GTK_WINDOW(g_object_ref(window)))
        , m_label(std::move(label))
        , m_former(former)
    {
    }
    ~GtkPanel() override { g_object_unref(m_window); }

    GtkWindow* window() const { return m_window; }

    std::string const& label() const override { return m_label; }

    void show() override
    {
        gtk_widget_show(widget());
        raise();
    }
    void order_front_regardless() override { show(); }
    void hide() override { gtk_widget_hide(widget()); }
    bool is_visible() const override { return gtk_widget_get_visible(widget()); }
    bool is_floating_panel() const override { return true; }

    void set_ignores_mouse_events(bool ignore) override
    {
        if (ignore) {
            cairo_region_t* empty = cairo_region_create();
            gtk_widget_input_shape_combine_region(widget(), empty);
            cairo_region_destroy(empty);
        } else {
            gtk_widget_input_shape_combine_region(widget(), nullptr);
        }
    }

    void set_level(std::int64_t level) override
    {
        m_level = level;
        gtk_window_set_keep_above(m_window, level > NORMAL_WINDOW_LEVEL);
        if (level > NORMAL_WINDOW_LEVEL)
            raise();
    }

    void set_style_mask(std::uint64_t style) override
    {
        bool const non_activating = (style & STYLE_NON_ACTIVATING_PANEL) != 0;
        gtk_window_set_accept_focus(m_window, !non_activating);
        gtk_window_set_focus_on_map(m_window, !non_activating);
    }

    void set_collection_behavior(std::uint64_t behavior) override
    {
        if (behavior & COLLECTION_JOIN_ALL_WORKSPACES)
            gtk_window_stick(m_window);
        else
            gtk_window_unstick(m_window);
        bool const skip = (behavior & COLLECTION_IGNORES_WINDOW_CYCLE) != 0;
        gtk_window_set_skip_taskbar_hint(m_window, skip);
        gtk_window_set_skip_pager_hint(m_window, skip);
    }

    void set_transparent(bool transparent) override
    {
        GdkVisual* visual = transparent ? rgba_visual(m_window) : gdk_screen_get_system_visual(gtk_widget_get_screen(widget()));
        recreate_native_window(m_window, is_override_redirect(m_window), visual);
        gtk_widget_set_app_paintable(widget(), transparent);
        gtk_widget_queue_draw(widget());
    }

    void set_alpha_value(double alpha) override { gtk_widget_set_opacity(widget(), std::clamp(alpha, 0.0, 1.0)); }

    void set_content_size(double width, double height) override
    {
        gtk_window_resize(m_window, std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height))));
    }

    void place(PanelFrame const& frame) override
    {
        int const width = std::max(1, frame.width);
        int const height = std::max(1, frame.height);
        gtk_window_move(m_window, frame.x, frame.y);
        gtk_window_resize(m_window, width, height);
        // An override-redirect window is configured directly; do it now rather than at GTK's next
        // size negotiation, so the frame is right before the next paint.
        if (GdkWindow* gdk = gtk_widget_get_window(widget()))
            gdk_window_move_resize(gdk, frame.x, frame.y, width, height);
        raise();
    }

    std::optional<std::string> to_window() override
    {
        if (!panel_registry().remove_if_same(m_label, this))
            return std::nullopt;
        set_ignores_mouse_events(false);
        m_level = NORMAL_WINDOW_LEVEL;
        gtk_window_set_keep_above(m_window, FALSE);
        gtk_window_unstick(m_window);
        gtk_window_set_accept_focus(m_window, m_former.accept_focus);
        gtk_window_set_focus_on_map(m_window, m_former.focus_on_map);
        gtk_window_set_skip_taskbar_hint(m_window, m_former.skip_taskbar);
        gtk_window_set_skip_pager_hint(m_window, m_former.skip_pager);
        gtk_widget_set_app_paintable(widget(), m_former.app_paintable);
        // The RGBA visual stays: an ordinary window draws its background over it all the same.
        recreate_native_window(m_window, m_former.override_redirect, nullptr);
        if (!m_app.has_window(m_label))
            return std::nullopt;
        return m_label;
    }

private:
    GtkWidget* widget() const { return GTK_WIDGET(m_window); }

    void raise()
    {
        if (m_level <= NORMAL_WINDOW_LEVEL)
            return;
        if (GdkWindow* gdk = gtk_widget_get_window(widget()); gdk && gtk_widget_get_mapped(widget()))
            gdk_window_raise(gdk);
    }

    shell::AppHandle& m_app;
    GtkWindow* m_window;
    std::string m_label;
    FormerSettings m_former;
    std::int64_t m_level { NORMAL_WINDOW_LEVEL };
};

// Main thread: the placement queued by move_ns_panel.
void place_on_pointer_monitor(shell::AppHandle& app, std::string const& label, double x, double y)
{
    auto* window = static_cast<GtkWindow*>(app.native_window(label));
    if (!window) {
        LOG.warn("Overlay placement skipped: no window {}", quorel::log::debug_string(label));
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    int const count = gdk_display_get_n_monitors(display);
    std::vector<MonitorArea> areas;
    std::vector<GdkMonitor*> monitors;
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (!monitor)
            continue;
        GdkRectangle geometry {};
        gdk_monitor_get_geometry(monitor, &geometry);
        areas.push_back({ geometry.x, geometry.y, geometry.width, geometry.height, gdk_monitor_get_scale_factor(monitor) });
        monitors.push_back(monitor);
    }

    GdkMonitor* chosen = nullptr;
    if (auto index = monitor_holding(areas, x, y))
        chosen = monitors[*index];
    else if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
        chosen = gdk_display_get_monitor_at_window(display, gdk);
    if (!chosen)
        return;

    GdkRectangle geometry {};
    gdk_monitor_get_geometry(chosen, &geometry);
    PanelFrame const frame { geometry.x, geometry.y, geometry.width, geometry.height };
    auto panel = panel_registry().find(label);
    if (panel && panel_window(*panel) == window) {
        panel->place(frame);
        return;
    }
    gtk_window_move(window, frame.x, frame.y);
    gtk_window_resize(window, frame.width, frame.height);
}

} // namespace

quorel::Result<std::shared_ptr<Panel>> panel_from_window(shell::AppHandle& app, GtkWindow* window, std::string label)
{
    if (!window)
        return quorel::make_error("Failed to get GtkWindow: no native window for " + quorel::log::debug_string(label));
    if (auto existing = panel_registry().find(label); existing && panel_window(*existing) == window)
        return existing;

    FormerSettings const former = read_settings(window);
    recreate_native_window(window, true, rgba_visual(window));
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);

    auto panel = std::make_shared<GtkPanel>(app, window, std::move(label), former);
    panel_registry().insert(panel);
    return std::shared_ptr<Panel>(std::move(panel));
}

GtkWindow* panel_window(Panel const& panel)
{
    auto const* gtk = dynamic_cast<GtkPanel const*>(&panel);
    return gtk ? gtk->window() : nullptr;
}

} // namespace quorel_lib::platform::linux

namespace quorel_lib::platform {

quorel::Result<std::shared_ptr<Panel>> convert_window_to_panel(shell::AppHandle& app, std::string const& label)
{
    return linux::panel_from_window(app, static_cast<GtkWindow*>(app.native_window(label)), label);
}

quorel::Result<void> convert_overlay_to_panel(shell::AppHandle& app)
{
    if (!app.has_window(OVERLAY_LABEL))
        return quorel::make_error("Overlay window not found!");
    QUOREL_TRY(auto panel, convert_window_to_panel(app, OVERLAY_LABEL));
    panel->set_ignores_mouse_events(true);
    panel->set_level(MAIN_MENU_WINDOW_LEVEL);
    panel->set_style_mask(STYLE_NON_ACTIVATING_PANEL);
    panel->set_collection_behavior(COLLECTION_JOIN_ALL_WORKSPACES | COLLECTION_IGNORES_WINDOW_CYCLE | COLLECTION_FULL_SCREEN_AUXILIARY);
    return {};
}

void move_ns_panel(shell::AppHandle& app, std::string label, double x, double y)
{
    // The handle lives as long as the process, so the queued work may keep a reference to it.
    app.post_to_main([&app, label = std::move(label), x, y] { linux::place_on_pointer_monitor(app, label, x, y); });
}

} // namespace quorel_lib::platform
