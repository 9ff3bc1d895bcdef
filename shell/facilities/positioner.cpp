#include <shell/facilities/positioner.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>

#include <algorithm>
#include <fmt/format.h>
#include <gtk/gtk.h>

namespace shell::facilities {

namespace {

class PositionerFacility final : public Plugin {
public:
    std::string_view name() const override { return "positioner"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        if (call.command == "set_tray_icon_state") {
            auto position = args->value("position");
            auto size = args->value("size");
            if (!position.is_object() || !size.is_object()) {
                call.responder.reject("invalid args for command set_tray_icon_state: expected {position: {x, y}, size: {width, height}}");
                return;
            }
            m_tray = Rect { position.value("x", 0), position.value("y", 0), size.value("width", 0), size.value("height", 0) };
            call.responder.resolve(nullptr);
            return;
        }
        if (call.command != "move_window" && call.command != "move_window_constrained") {
            reject_unsupported(call);
            return;
        }
        auto position = args->text("position");
        if (!position) {
            call.responder.reject(position.error());
            return;
        }
        auto* window = GTK_WINDOW(call.app->native_window(call.window_label));
        if (!window) {
            call.responder.reject(fmt::format("window not found: {}", call.window_label));
            return;
        }
        auto* display = gtk_widget_get_display(GTK_WIDGET(window));
        auto* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor) {
            call.responder.reject("no monitor to place the window on");
            return;
        }
        GdkRectangle area {};
        gdk_monitor_get_workarea(monitor, &area);
        Rect current;
        gtk_window_get_position(window, &current.x, &current.y);
        gtk_window_get_size(window, &current.width, &current.height);
        auto target = place(position.value(), { area.x, area.y, area.width, area.height }, current, m_tray, call.command == "move_window_constrained");
        if (!target) {
            call.responder.reject(fmt::format("cannot place a window at {}", position.value()));
            return;
        }
        gtk_window_move(window, target->x, target->y);
        call.responder.resolve(nullptr);
    }

private:
    std::optional<Rect> m_tray;
};

} // namespace

std::optional<Rect> place(std::string_view position, Rect area, Rect window, std::optional<Rect> tray, bool constrained)
{
    int const w = window.width, h = window.height;
    int const left = area.x, top = area.y, right = area.x + area.width - w, bottom = area.y + area.height - h;
    int const center_x = area.x + (area.width - w) / 2, center_y = area.y + (area.height - h) / 2;
    std::optional<Rect> out;
    if (position == "TopLeft")
        out = Rect { left, top, w, h };
    else if (position == "TopRight")
        out = Rect { right, top, w, h };
    else if (position == "BottomLeft")
        out = Rect { left, bottom, w, h };
    else if (position == "BottomRight")
        out = Rect { right, bottom, w, h };
    else if (position == "TopCenter")
        out = Rect { center_x, top, w, h };
    else if (position == "BottomCenter")
        out = Rect { center_x, bottom, w, h };
    else if (position == "LeftCenter")
        out = Rect { left, center_y, w, h };
    else if (position == "RightCenter")
        out = Rect { right, center_y, w, h };
    else if (position == "Center")
        out = Rect { center_x, center_y, w, h };
    else if (position.starts_with("Tray")) {
        if (!tray)
            return std::nullopt;
        auto const& t = *tray;
        bool const below = position.find("Bottom") == std::string_view::npos;
        // Tray positions without "Bottom" hang the window below the icon (a top panel); with it,
        // above the icon (a bottom panel).
        int const y = below ? t.y + t.height : t.y - h;
        if (position == "TrayLeft" || position == "TrayBottomLeft")
            out = Rect { t.x - w, y, w, h };
        else if (position == "TrayRight" || position == "TrayBottomRight")
            out = Rect { t.x + t.width, y, w, h };
        else if (position == "TrayCenter" || position == "TrayBottomCenter")
            out = Rect { t.x + t.width / 2 - w / 2, y, w, h };
    }
    if (out && constrained) {
        out->x = std::clamp(out->x, area.x, std::max(area.x, area.x + area.width - w));
        out->y = std::clamp(out->y, area.y, std::max(area.y, area.y + area.height - h));
    }
    return out;
}

std::unique_ptr<Plugin> positioner_facility() { return std::make_unique<PositionerFacility>(); }

} // namespace shell::facilities
