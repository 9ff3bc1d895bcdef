// The overlay panel and the menu-bar icon on a real X server (scripts/with-desktop: Xvfb with
// openbox, a D-Bus session without a StatusNotifier host, PulseAudio with a monitor source).

#include <src/platform/overlay_panel.h>
#include <src/platform/panel_registry.h>
#include <src/platform/permissions.h>
#include <src/platform/tray_icon.h>
#include <src/tray/logic.h>

#include <sys/base/log.h>
#include <tests/support/fake_app_handle.h>

// GoogleTest before the X headers: Xlib defines a macro None, a name GoogleTest uses.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace quorel_lib;

bool desktop_available()
{
    static bool const ready = std::getenv("QUOREL_DESKTOP") && gtk_init_check(nullptr, nullptr);
    return ready;
}

#define REQUIRE_DESKTOP()                                                                                  \
    do {                                                                                                   \
        if (!desktop_available())                                                                          \
            GTEST_SKIP() << "needs the headless desktop: run inside scripts/with-desktop (QUOREL_DESKTOP)"; \
    } while (0)

// Runs the main loop until `done` holds; false when it still does not after `limit`.
bool pump_until(std::function<bool()> const& done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    // Wakes the loop regularly so `done` is re-checked even when no event arrives.
    guint const tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    auto const deadline = std::chrono::steady_clock::now() + limit;
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = done();
    }
    g_source_remove(tick);
    return ok;
}

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

::Window xid(GtkWidget* widget) { return GDK_WINDOW_XID(gtk_widget_get_window(widget)); }

bool viewable(GtkWidget* widget)
{
    if (!gtk_widget_get_realized(widget))
        return false;
    XWindowAttributes attributes {};
    return XGetWindowAttributes(xdisplay(), xid(widget), &attributes) && attributes.map_state == IsViewable;
}

// The window's area in root coordinates, as the X server has it.
GdkRectangle root_area(GtkWidget* widget)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(xdisplay(), xid(widget), &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(xdisplay(), xid(widget), DefaultRootWindow(xdisplay()), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

bool same_area(GdkRectangle const& a, GdkRectangle const& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

gboolean note_press(GtkWidget*, GdkEventButton*, gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return TRUE;
}

GtkWidget* clickable_window(GtkWindowType type, bool* pressed)
{
    GtkWidget* window = gtk_window_new(type);
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "button-press-event", G_CALLBACK(note_press), pressed);
    return window;
}

class OverlayDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_DESKTOP();
        app.windows = { { "settings", false }, { "overlay", true } };
    }
    void TearDown() override { destroy_windows(); }

    GtkWidget* keep(GtkWidget* window)
    {
        created.push_back(window);
        return window;
    }
    void destroy_windows()
    {
        if (auto panel = platform::panel_registry().find("overlay"))
            (void)panel->to_window();
        for (GtkWidget* window : created)
            gtk_widget_destroy(window);
        created.clear();
        app.native_windows.clear();
    }
    // A press flag that outlives every window noting into it.
    bool* new_flag() { return &flags.emplace_back(false); }

    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("overlay-desktop") };
    std::vector<GtkWidget*> created;
    std::deque<bool> flags;
};

TEST_F(OverlayDesktop, ConvertedOverlayIsOverrideRedirectAndClicksPassThroughWhenIgnored)
{
    struct Case {
        char const* name;
        // The shell makes the overlay a popup with an RGBA visual; a plain top-level window must
        // come out the same.
        GtkWindowType type;
        bool ignore_pointer;
    };
    Case const cases[] {
        { "popup overlay, click-through", GTK_WINDOW_POPUP, true },
        { "top-level overlay, click-through", GTK_WINDOW_TOPLEVEL, true },
        { "popup overlay taking the pointer", GTK_WINDOW_POPUP, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        bool& below_pressed = *new_flag();
        bool& overlay_pressed = *new_flag();

        GtkWidget* below = keep(clickable_window(GTK_WINDOW_TOPLEVEL, &below_pressed));
        gtk_window_set_default_size(GTK_WINDOW(below), 400, 300);
        gtk_widget_show_all(below);
        ASSERT_TRUE(pump_until([&] { return viewable(below); }));

        GtkWidget* overlay = keep(clickable_window(c.type, &overlay_pressed));
        if (c.type == GTK_WINDOW_POPUP) {
            gtk_widget_set_visual(overlay, gdk_screen_get_rgba_visual(gtk_widget_get_screen(overlay)));
            gtk_widget_set_app_paintable(overlay, TRUE);
        }
        gtk_window_set_default_size(GTK_WINDOW(overlay), 50, 50);
        gtk_widget_show(overlay);
        app.native_windows["overlay"] = overlay;

        ASSERT_TRUE(platform::convert_overlay_to_panel(app).ok());
        auto panel = platform::panel_registry().find("overlay");
        ASSERT_TRUE(panel);
        // Converting again keeps the registered panel.
        ASSERT_TRUE(platform::convert_overlay_to_panel(app).ok());
        EXPECT_EQ(platform::panel_registry().find("overlay"), panel);
        if (!c.ignore_pointer)
            panel->set_ignores_mouse_events(false);
        GdkRectangle const target = root_area(below);
        panel->place({ target.x, target.y, target.width, target.height });
        ASSERT_TRUE(pump_until([&] { return viewable(overlay) && same_area(root_area(overlay), target); }));

        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(xdisplay(), xid(overlay), &attributes));
        EXPECT_TRUE(attributes.override_redirect);
        EXPECT_EQ(attributes.visual, gdk_x11_visual_get_xvisual(gdk_screen_get_rgba_visual(gtk_widget_get_screen(overlay))));
        int rectangles = -1;
        int ordering = 0;
        XRectangle* shape = XShapeGetRectangles(xdisplay(), xid(overlay), ShapeInput, &rectangles, &ordering);
        if (shape)
            XFree(shape);
        if (c.ignore_pointer)
            EXPECT_EQ(rectangles, 0) << "an empty input shape";
        else
            EXPECT_GT(rectangles, 0);

        XTestFakeMotionEvent(xdisplay(), -1, target.x + target.width / 2, target.y + target.height / 2, CurrentTime);
        XTestFakeButtonEvent(xdisplay(), 1, True, CurrentTime);
        XTestFakeButtonEvent(xdisplay(), 1, False, CurrentTime);
        XFlush(xdisplay());
        ASSERT_TRUE(pump_until([&] { return below_pressed || overlay_pressed; })) << "the click reached neither window";
        EXPECT_EQ(below_pressed, c.ignore_pointer);
        EXPECT_EQ(overlay_pressed, !c.ignore_pointer);

        EXPECT_EQ(panel->to_window(), std::optional<std::string>("overlay"));
        EXPECT_EQ(panel->to_window(), std::nullopt) << "a panel no longer registered is left alone";
        destroy_windows();
    }
}

TEST_F(OverlayDesktop, MoveCoversTheMonitorUnderThePointer)
{
    GtkWidget* overlay = keep(gtk_window_new(GTK_WINDOW_POPUP));
    gtk_window_set_default_size(GTK_WINDOW(overlay), 50, 50);
    gtk_widget_show(overlay);
    app.native_windows["overlay"] = overlay;
    ASSERT_TRUE(platform::convert_overlay_to_panel(app).ok());
    platform::panel_registry().find("overlay")->place({ 10, 10, 50, 50 });
    ASSERT_TRUE(pump_until([&] { return viewable(overlay) && same_area(root_area(overlay), { 10, 10, 50, 50 }); }));

    GdkRectangle monitor {};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &monitor);

    // From a worker thread, as the pointer listener does; the work runs on the main loop.
    std::thread([this] { platform::move_ns_panel(app, "overlay", 640, 400); }).join();
    EXPECT_TRUE(same_area(root_area(overlay), { 10, 10, 50, 50 })) << "nothing moves before the main loop runs";
    app.drain_main();
    EXPECT_TRUE(pump_until([&] { return same_area(root_area(overlay), monitor); }));

    // A point on no monitor keeps the monitor the panel is on.
    platform::panel_registry().find("overlay")->place({ 10, 10, 50, 50 });
    ASSERT_TRUE(pump_until([&] { return same_area(root_area(overlay), { 10, 10, 50, 50 }); }));
    platform::move_ns_panel(app, "overlay", 100000, 100000);
    app.drain_main();
    EXPECT_TRUE(pump_until([&] { return same_area(root_area(overlay), monitor); }));
}

bool has_tray_plug()
{
    GList* toplevels = gtk_window_list_toplevels();
    bool found = false;
    for (GList* item = toplevels; item; item = item->next)
        found = found || g_str_equal(G_OBJECT_TYPE_NAME(item->data), "GtkTrayIcon");
    g_list_free(toplevels);
    return found;
}

GtkMenuItem* find_in_menu(GtkWidget* menu, char const* label)
{
    GtkMenuItem* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child && !found; child = child->next) {
        if (!GTK_IS_MENU_ITEM(child->data))
            continue;
        auto* item = GTK_MENU_ITEM(child->data);
        if (g_strcmp0(gtk_menu_item_get_label(item), label) == 0)
            found = item;
        else if (GtkWidget* submenu = gtk_menu_item_get_submenu(item))
            found = find_in_menu(submenu, label);
    }
    g_list_free(children);
    return found;
}

// The entry with this label text in any live menu (menus sit in popup windows of their own).
GtkMenuItem* find_menu_item(char const* label)
{
    GtkMenuItem* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* window = toplevels; window && !found; window = window->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
        if (child && GTK_IS_MENU(child) && !gtk_menu_get_attach_widget(GTK_MENU(child)))
            found = find_in_menu(child, label);
    }
    g_list_free(toplevels);
    return found;
}

TEST(TrayDesktop, WorksWithoutAStatusNotifierHost)
{
    REQUIRE_DESKTOP();
    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("tray-desktop") };
    platform::tray_icons().clear_for_testing();

    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    // Checking System Default while the start-up menu is built must not choose it (that would
    // also make every rebuild choose its checked entry again, without end).
    ASSERT_TRUE(app.events_named("audio_device_changed").empty()) << "building the menu chose its checked entry";
    // No StatusNotifier watcher runs here: the indicator falls back to an XEmbed tray icon.
    EXPECT_TRUE(pump_until(has_tray_plug)) << "no fallback tray icon appeared";

    commands::audio::logic::AudioDevice const mic { "pulseaudio:virtmic", "Virtual_Mic", true };
    commands::audio::logic::AudioDevice const usb { "pulseaudio:usb", "USB Mic", false };
    commands::audio::logic::set_selected_audio_device("pulseaudio:virtmic");
    {
        auto& devices = commands::audio::logic::AUDIO_DEVICES();
        std::lock_guard lock(devices.mutex);
        devices.value = { mic, usb };
    }
    ASSERT_TRUE(tray::logic::rebuild_tray_menu(app, { mic, usb }, "pulseaudio:virtmic").ok());
    app.drain_main();

    // The underscore is shown, not taken as an access key; the selection is checked, and
    // checking it chose nothing.
    GtkMenuItem* virtmic = find_menu_item("Virtual__Mic");
    ASSERT_TRUE(virtmic) << "no menu entry for the device";
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(virtmic)));
    EXPECT_TRUE(app.events_named("audio_device_changed").empty());
    EXPECT_EQ(find_menu_item("System Default"), nullptr) << "the start-up menu is gone";
    ASSERT_TRUE(find_menu_item("Home"));

    // Choosing an entry reaches the menu handler.
    GtkMenuItem* usb_item = find_menu_item("USB Mic");
    ASSERT_TRUE(usb_item);
    gtk_menu_item_activate(usb_item);
    EXPECT_EQ(commands::audio::logic::selected_audio_device(), "pulseaudio:usb");
    ASSERT_EQ(app.events_named("audio_device_changed").size(), 1u);
    app.drain_main();
    ASSERT_TRUE(find_menu_item("USB Mic"));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(find_menu_item("USB Mic"))));
    EXPECT_EQ(app.events_named("audio_device_changed").size(), 1u) << "the rebuilt menu chose nothing again";
    for (auto state : { tray::logic::TrayIconState::Recording, tray::logic::TrayIconState::Paused, tray::logic::TrayIconState::Idle })
        EXPECT_TRUE(tray::logic::set_tray_icon_state(app, state).ok());

    auto const images = *app.app_cache_dir() / "tray";
    for (char const* file : { "quorel-idle-template.png", "quorel-recording.png", "quorel-paused.png" }) {
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file((images / file).c_str(), &error);
        ASSERT_TRUE(pixbuf) << file << ": " << (error ? error->message : "");
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 310);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 310);
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
        g_object_unref(pixbuf);
    }
}

TEST(PermissionsDesktop, SessionOffersInputControlAndSystemAudio)
{
    REQUIRE_DESKTOP();
    EXPECT_TRUE(platform::check_accessibility_permission()) << "Xvfb offers XTEST, XInput 2 and RECORD";
    EXPECT_TRUE(platform::request_accessibility_permission());
    EXPECT_TRUE(platform::check_screen_capture_permission()) << "the test PulseAudio has sysout.monitor";
    EXPECT_TRUE(platform::request_screen_capture_permission());
}

// A Wayland session without an X server: not granted, said once in the log however often asked.
TEST(PermissionsDesktop, AWaylandSessionWithoutXIsNotGrantedAndSaysWhyOnce)
{
    REQUIRE_DESKTOP();
    std::string const display = std::getenv("DISPLAY");
    std::vector<std::string> lines;
    quorel::log::set_stdout_sink_for_testing([&](std::string_view line) { lines.emplace_back(line); });
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    bool const first = platform::check_accessibility_permission();
    bool const second = platform::request_accessibility_permission();
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    bool const again = platform::check_accessibility_permission();
    quorel::log::set_stdout_sink_for_testing(nullptr);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(again);
    auto refusals = std::count_if(lines.begin(), lines.end(), [](auto const& line) { return line.find("Input control is not available: this is a Wayland session") != std::string::npos; });
    EXPECT_EQ(refusals, 1) << ::testing::PrintToString(lines);
}

} // namespace
