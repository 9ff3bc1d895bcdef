#include <shell/facilities/window.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>
#include <shell/window_shape.h>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace shell::facilities {

namespace {

class WindowFacility final : public Plugin {
public:
    ~WindowFacility() override
    {
        if (m_hook != 0)
            g_signal_remove_emission_hook(m_signal, m_hook);
    }

    std::string_view name() const override { return "window"; }

    quorel::Result<void> initialize(AppHandle& app) override
    {
        m_app = &app;
        // Every toplevel's size changes pass through here; the windows themselves are created
        // later, so a hook on the signal catches them all without knowing them now.
        m_signal = g_signal_lookup("configure-event", GTK_TYPE_WIDGET);
        if (m_signal != 0)
            m_hook = g_signal_add_emission_hook(m_signal, 0, &on_configure, this, nullptr);
        return {};
    }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto label = args->optional_text("label");
        if (!label) {
            call.responder.reject(label.error());
            return;
        }
        std::string target = label->value_or(call.window_label);
        auto& app = *call.app;
        auto const& c = call.command;

        if (c == "show") {
            answer(call.responder, app.show_window(target));
            return;
        }
        if (c == "hide") {
            answer(call.responder, app.hide_window(target));
            return;
        }
        if (c == "set_focus") {
            answer(call.responder, app.focus_window(target));
            return;
        }

        auto* window = GTK_WINDOW(app.native_window(target));
        if (!window) {
            call.responder.reject(fmt::format("window not found: {}", target));
            return;
        }
        auto* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        auto state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);

        if (c == "minimize") {
            gtk_window_iconify(window);
        } else if (c == "maximize") {
            gtk_window_maximize(window);
        } else if (c == "unmaximize") {
            gtk_window_unmaximize(window);
        } else if (c == "toggle_maximize" || c == "internal_toggle_maximize") {
            if (gtk_window_is_maximized(window))
                gtk_window_unmaximize(window);
            else
                gtk_window_maximize(window);
        } else if (c == "set_fullscreen") {
            auto value = args->boolean("value");
            if (!value) {
                call.responder.reject(value.error());
                return;
            }
            if (value.value())
                gtk_window_fullscreen(window);
            else
                gtk_window_unfullscreen(window);
        } else if (c == "set_drawn_area") {
            auto area = drawn_area(args->value("area"));
            if (!area) {
                call.responder.reject(area.error());
                return;
            }
            set_drawn_area(GTK_WIDGET(window), area.release_value());
        } else if (c == "center") {
            center(window);
        } else if (c == "start_dragging") {
            start_dragging(window);
        } else if (c == "close") {
            // The same request as the title bar's close button: the window-event handler decides.
            gtk_window_close(window);
        } else if (c == "is_maximized") {
            call.responder.resolve(gtk_window_is_maximized(window) != FALSE);
            return;
        } else if (c == "is_minimized") {
            call.responder.resolve((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
            return;
        } else if (c == "is_fullscreen") {
            call.responder.resolve((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
            return;
        } else if (c == "is_visible") {
            call.responder.resolve(gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE);
            return;
        } else if (c == "is_focused") {
            call.responder.resolve(gtk_window_is_active(window) != FALSE);
            return;
        } else if (c == "is_decorated") {
            call.responder.resolve(gtk_window_get_decorated(window) != FALSE);
            return;
        } else if (c == "is_resizable") {
            call.responder.resolve(gtk_window_get_resizable(window) != FALSE);
            return;
        } else if (c == "inner_size" || c == "outer_size") {
            int width = 0, height = 0;
            gtk_window_get_size(window, &width, &height);
            if (c == "outer_size" && gdk) {
                GdkRectangle frame {};
                gdk_window_get_frame_extents(gdk, &frame);
                width = frame.width;
                height = frame.height;
            }
            call.responder.resolve({ { "width", width }, { "height", height } });
            return;
        } else if (c == "inner_position" || c == "outer_position") {
            int x = 0, y = 0;
            gtk_window_get_position(window, &x, &y);
            call.responder.resolve({ { "x", x }, { "y", y } });
            return;
        } else if (c == "scale_factor") {
            call.responder.resolve(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
            return;
        } else if (c == "title") {
            char const* title = gtk_window_get_title(window);
            call.responder.resolve(title ? title : "");
            return;
        } else {
            reject_unsupported(call);
            return;
        }
        call.responder.resolve(nullptr);
    }

private:
    // {x, y, width, height} in logical pixels, or null for nothing drawn. Coordinates are
    // rounded outwards to whole pixels and bounded, so that no value can overflow the region.
    static quorel::Result<std::optional<WindowArea>> drawn_area(nlohmann::json const& value)
    {
        if (value.is_null())
            return std::optional<WindowArea> {};
        if (!value.is_object())
            return quorel::make_error("area must be an object {x, y, width, height} or null");
        constexpr double LIMIT = 1 << 20;
        double numbers[4] {};
        char const* const keys[4] { "x", "y", "width", "height" };
        for (int i = 0; i < 4; ++i) {
            auto it = value.find(keys[i]);
            if (it == value.end() || !it->is_number() || !std::isfinite(it->get<double>()))
                return quorel::make_error(fmt::format("area.{} must be a finite number", keys[i]));
            numbers[i] = std::clamp(it->get<double>(), -LIMIT, LIMIT);
        }
        int const left = static_cast<int>(std::floor(numbers[0]));
        int const top = static_cast<int>(std::floor(numbers[1]));
        int const right = static_cast<int>(std::ceil(numbers[0] + std::max(0.0, numbers[2])));
        int const bottom = static_cast<int>(std::ceil(numbers[1] + std::max(0.0, numbers[3])));
        if (right <= left || bottom <= top)
            return std::optional<WindowArea> {};
        return std::optional<WindowArea> { WindowArea { left, top, right - left, bottom - top } };
    }

    static void center(GtkWindow* window)
    {
        auto* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        auto* display = gtk_widget_get_display(GTK_WIDGET(window));
        GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
        if (!monitor)
            return;
        GdkRectangle area {};
        gdk_monitor_get_workarea(monitor, &area);
        int width = 0, height = 0;
        gtk_window_get_size(window, &width, &height);
        gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    }

    static void start_dragging(GtkWindow* window)
    {
        auto* display = gtk_widget_get_display(GTK_WIDGET(window));
        auto* seat = gdk_display_get_default_seat(display);
        auto* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return;
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // The page calls this from its mouse-down handler: the primary button is held now.
        gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    }

    static gboolean on_configure(GSignalInvocationHint*, guint count, GValue const* values, gpointer data)
    {
        if (count < 2)
            return TRUE;
        auto* self = static_cast<WindowFacility*>(data);
        auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
        auto* event = static_cast<GdkEventConfigure*>(g_value_get_boxed(&values[1]));
        if (!GTK_IS_WINDOW(widget) || !event)
            return TRUE;
        for (auto const& config : self->m_app->context().windows) {
            if (self->m_app->native_window(config.label) != widget)
                continue;
            // The event's size, in the same logical pixels the page uses; the window's own record
            // is updated only after this hook.
            int width = event->width, height = event->height;
            auto& last = self->m_sizes[config.label];
            if (last != std::pair { width, height }) {
                last = { width, height };
                (void)self->m_app->emit_to(config.label, RESIZED_EVENT, { { "width", width }, { "height", height } });
            }
            break;
        }
        return TRUE; // stay installed
    }

    AppHandle* m_app { nullptr };
    guint m_signal { 0 };
    gulong m_hook { 0 };
    std::map<std::string, std::pair<int, int>> m_sizes;
};

} // namespace

std::unique_ptr<Plugin> window_facility() { return std::make_unique<WindowFacility>(); }

} // namespace shell::facilities
