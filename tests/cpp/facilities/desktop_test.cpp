// Facilities over GTK and X, on the headless desktop (scripts/with-desktop).

#include <shell/facilities/clipboard.h>
#include <shell/facilities/dialog.h>
#include <shell/facilities/global_shortcut.h>
#include <shell/facilities/window.h>
#include <tests/cpp/facilities/plugin_harness.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using namespace quorel::testing;

// Runs the main loop until `done` holds, at most PATIENCE.
bool pump_until(std::function<bool()> const& done)
{
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    // Wakes the loop regularly so the deadline is seen even when nothing else happens.
    guint tick = g_timeout_add(20, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

bool answered(std::shared_ptr<PluginHarness::Pending> const& pending)
{
    std::lock_guard lock(pending->mutex);
    return pending->answer.has_value();
}

GtkDialog* shown_dialog()
{
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_DIALOG(w->data);
    g_list_free(windows);
    return found;
}

class GtkFacilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUOREL_DESKTOP"))
            GTEST_SKIP() << "needs the headless desktop (scripts/with-desktop)";
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
    }
};

TEST_F(GtkFacilities, DialogsAnswerWhenClosedWithoutHoldingTheLoop)
{
    PluginHarness harness(make_test_dir("dialogs"));
    auto dialog = shell::facilities::dialog_facility();
    struct Case {
        char const* command;
        nlohmann::ordered_json args;
        int response;
        nlohmann::json expected;
        int labelled; // the response whose button…
        char const* button; // …shows this label
    } const cases[] = {
        { "ask", { { "title", "Update Now!" }, { "message", "Update to 1.7.0 is available!" }, { "kind", "info" }, { "yesLabel", "Update" }, { "noLabel", "Cancel" } },
            GTK_RESPONSE_YES, true, GTK_RESPONSE_YES, "Update" },
        { "ask", { { "title", "Update Now!" }, { "message", "m" }, { "kind", "info" }, { "yesLabel", "Update" }, { "noLabel", "Cancel" } }, GTK_RESPONSE_NO, false,
            GTK_RESPONSE_NO, "Cancel" },
        { "ask", { { "title", "Closed" }, { "message", "m" } }, GTK_RESPONSE_DELETE_EVENT, false, GTK_RESPONSE_YES, "Yes" },
        { "confirm", { { "title", "Sure?" }, { "message", "m" }, { "kind", "warning" }, { "okLabel", "Delete" }, { "cancelLabel", "Keep" } }, GTK_RESPONSE_OK, true,
            GTK_RESPONSE_CANCEL, "Keep" },
        { "message", { { "title", "Update Failed" }, { "message", "Failed to install update: %s %n" }, { "kind", "error" }, { "okLabel", nullptr } }, GTK_RESPONSE_OK,
            nullptr, GTK_RESPONSE_OK, "OK" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto pending = harness.start(*dialog, c.command, c.args);
        ASSERT_TRUE(pump_until([] { return shown_dialog() != nullptr; })) << "no dialog appeared";
        auto* shown = shown_dialog();
        EXPECT_FALSE(answered(pending)); // the call waits for the user, the loop runs on
        auto* button = gtk_dialog_get_widget_for_response(shown, c.labelled);
        ASSERT_TRUE(button && GTK_IS_BUTTON(button));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), c.button);
        gtk_dialog_response(shown, c.response);
        ASSERT_TRUE(pump_until([&] { return answered(pending); }));
        EXPECT_TRUE(pending->answer->ok);
        EXPECT_EQ(pending->answer->value, c.expected);
        ASSERT_TRUE(pump_until([] { return shown_dialog() == nullptr; })) << "the dialog stayed";
    }
}

GtkFileChooser* shown_file_chooser()
{
    GtkFileChooser* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_FILE_CHOOSER(w->data);
    g_list_free(windows);
    return found;
}

TEST_F(GtkFacilities, SaveWithOnlyANameStartsInDownloadsOrHomeNotTheWorkingFolder)
{
    PluginHarness harness(make_test_dir("save-dialog"));
    auto dialog = shell::facilities::dialog_facility();
    std::string const downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) ? g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) : "";
    std::error_code ec;
    std::string const expected = !downloads.empty() && std::filesystem::is_directory(downloads, ec) ? downloads : g_get_home_dir();
    auto const before = std::filesystem::current_path();
    // A working folder that is neither: the checkout, as when started from a terminal.
    std::filesystem::current_path(make_test_dir("working-folder"));
    auto pending = harness.start(*dialog, "save", { { "title", nullptr }, { "defaultPath", "Notes.txt" }, { "filters", nlohmann::json::array() } });
    ASSERT_TRUE(pump_until([] { return shown_file_chooser() != nullptr; })) << "no file chooser appeared";
    auto* chooser = shown_file_chooser();
    // The chooser takes its folder once it has read it, on a later turn of the loop.
    gchar* folder = nullptr;
    pump_until([&] { return (folder = gtk_file_chooser_get_current_folder(chooser)) != nullptr; });
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(folder, expected.c_str());
    EXPECT_STREQ(name, "Notes.txt");
    g_free(folder);
    g_free(name);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(pump_until([&] { return answered(pending); }));
    EXPECT_EQ(pending->answer->value, nullptr);
    std::filesystem::current_path(before);
}

TEST_F(GtkFacilities, ClipboardRoundTripsText)
{
    PluginHarness harness(make_test_dir("clipboard"));
    auto clipboard = shell::facilities::clipboard_facility();
    for (auto const* text : { "plain", "Grüße, 世界 👋", "" }) {
        auto written = harness.start(*clipboard, "write_text", { { "text", text } });
        ASSERT_TRUE(answered(written) && written->answer->ok);
        auto read = harness.start(*clipboard, "read_text", nlohmann::json::object());
        ASSERT_TRUE(pump_until([&] { return answered(read); }));
        EXPECT_EQ(read->answer->value, text);
    }
}

TEST_F(GtkFacilities, WindowOperationsAndResizeEvents)
{
    PluginHarness harness(make_test_dir("window"));
    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    bool close_requested = false;
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return gboolean(TRUE); // the program's handler hides instead of closing
    }),
        &close_requested);
    harness.app.native_windows["settings"] = window;
    shell::WindowConfig config;
    config.label = "settings";
    harness.app.context_value.windows = { config };
    auto facility = shell::facilities::window_facility();
    ASSERT_TRUE(facility->initialize(harness.app).ok());

    gtk_widget_show_all(window);
    ASSERT_TRUE(pump_until([&] { return !harness.app.events_named(shell::facilities::RESIZED_EVENT).empty(); })) << "no resize event";
    auto first = harness.app.events_named(shell::facilities::RESIZED_EVENT).back();
    EXPECT_EQ(first.target, "settings");
    EXPECT_EQ(first.payload["width"], 400);

    auto call = [&](char const* command, nlohmann::ordered_json args = nlohmann::json::object()) {
        args["label"] = "settings";
        auto pending = harness.start(*facility, command, args);
        EXPECT_TRUE(answered(pending)) << command;
        return pending->answer.value_or(Answer {});
    };
    EXPECT_EQ(call("is_maximized").value, false);
    ASSERT_TRUE(call("toggle_maximize").ok);
    ASSERT_TRUE(pump_until([&] { return call("is_maximized").value == true; })) << "not maximised";
    ASSERT_TRUE(pump_until([&] { return harness.app.events_named(shell::facilities::RESIZED_EVENT).back().payload["width"].get<int>() > 400; }));
    auto size = call("inner_size").value;
    EXPECT_EQ(harness.app.events_named(shell::facilities::RESIZED_EVENT).back().payload, size);

    ASSERT_TRUE(call("set_fullscreen", { { "value", true } }).ok);
    ASSERT_TRUE(pump_until([&] { return call("is_fullscreen").value == true; })) << "not full screen";
    ASSERT_TRUE(call("set_fullscreen", { { "value", false } }).ok);
    ASSERT_TRUE(pump_until([&] { return call("is_fullscreen").value == false; }));

    ASSERT_TRUE(call("close").ok);
    EXPECT_TRUE(pump_until([&] { return close_requested; })) << "no close request reached the window";
    EXPECT_FALSE(call("set_fullscreen", { { "value", "yes" } }).ok);
    // A drawn area is {x, y, width, height} of numbers, or null for nothing.
    for (auto const& bad : { nlohmann::ordered_json("everything"), nlohmann::ordered_json { { "x", 1 }, { "y", 2 }, { "width", 3 } },
             nlohmann::ordered_json { { "x", 1 }, { "y", 2 }, { "width", "3" }, { "height", 4 } } })
        EXPECT_FALSE(call("set_drawn_area", { { "area", bad } }).ok) << bad.dump();
    EXPECT_TRUE(call("set_drawn_area", { { "area", { { "x", 0.5 }, { "y", 2 }, { "width", 30 }, { "height", 4 } } } }).ok);
    EXPECT_TRUE(call("set_drawn_area", { { "area", nullptr } }).ok);
    auto missing = harness.start(*facility, "minimize", { { "label", "nowhere" } });
    EXPECT_EQ(missing->answer->value, "window not found: nowhere");
    gtk_widget_destroy(window);
}

} // namespace

namespace {

using namespace quorel::testing;

bool run_program(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GlobalShortcuts, ParsesShortcutTexts)
{
    struct Case {
        char const* text;
        std::uint16_t modifiers;
        std::uint32_t keysym; // 0: refused
    } const cases[] = {
        { "CommandOrControl+Shift+K", 4 | 1, 'k' },
        { "Alt+F9", 8, 0xffc6 },
        { "Super+Space", 64, ' ' },
        { "Ctrl+KeyA", 4, 'a' },
        { "Ctrl++", 4, '+' },
        { "Shift+", 0, 0 },
        { "Hyper+K", 0, 0 },
        { "Ctrl+NoSuchKey", 0, 0 },
        { "", 0, 0 },
    };
    for (auto const& c : cases) {
        auto parsed = shell::facilities::parse_shortcut(c.text);
        EXPECT_EQ(parsed.ok(), c.keysym != 0) << c.text;
        if (parsed && c.keysym) {
            EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
            EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
        }
    }
}

TEST(GlobalShortcuts, PressesReachTheChannelAndTakenKeysAreRefused)
{
    if (!std::getenv("QUOREL_DESKTOP"))
        GTEST_SKIP() << "needs the headless desktop (scripts/with-desktop)";
    PluginHarness harness(make_test_dir("shortcuts"));
    auto facility = shell::facilities::global_shortcut_facility();

    auto registered = harness.call(*facility, "register", { { "shortcuts", { "Control+Shift+F9" } }, { "handler", PluginHarness::channel_arg(7) } });
    ASSERT_TRUE(registered.ok) << registered.value;
    EXPECT_EQ(harness.call(*facility, "is_registered", { { "shortcut", "Control+Shift+F9" } }).value, true);
    ASSERT_TRUE(run_program({ "xdotool", "key", "ctrl+shift+F9" }));
    auto messages = harness.wait_messages(7, [](auto const& m) { return m.size() >= 2; });
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0]["shortcut"], "Control+Shift+F9");
    EXPECT_EQ(messages[0]["state"], "Pressed");
    EXPECT_EQ(messages[1]["state"], "Released");

    auto again = harness.call(*facility, "register", { { "shortcuts", { "Control+Shift+F9" } }, { "handler", PluginHarness::channel_arg(8) } });
    EXPECT_EQ(again.value, "shortcut Control+Shift+F9 is already registered");
    ASSERT_TRUE(harness.call(*facility, "unregister", { { "shortcuts", { "Control+Shift+F9" } } }).ok);
    EXPECT_EQ(harness.call(*facility, "is_registered", { { "shortcut", "Control+Shift+F9" } }).value, false);

    // Another program holds Alt+F8.
    auto* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    auto const* setup = xcb_get_setup(other);
    auto* mapping = xcb_get_keyboard_mapping_reply(other, xcb_get_keyboard_mapping(other, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
    ASSERT_NE(mapping, nullptr);
    xcb_keycode_t f8 = 0;
    for (int i = 0; i <= setup->max_keycode - setup->min_keycode && !f8; ++i)
        if (xcb_get_keyboard_mapping_keysyms(mapping)[i * mapping->keysyms_per_keycode] == 0xffc5)
            f8 = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    std::free(mapping);
    ASSERT_NE(f8, 0);
    ASSERT_EQ(xcb_request_check(other, xcb_grab_key_checked(other, 1, screen->root, XCB_MOD_MASK_1, f8, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)), nullptr);
    auto taken = harness.call(*facility, "register", { { "shortcuts", { "Alt+F8" } }, { "handler", PluginHarness::channel_arg(9) } });
    EXPECT_EQ(taken.value, "shortcut Alt+F8 is taken by another program");
    EXPECT_EQ(harness.call(*facility, "is_registered", { { "shortcut", "Alt+F8" } }).value, false);
    xcb_disconnect(other);
}

} // namespace
