#include <src/platform/linux/tray_icon.h>
#include <src/tray/images.h>
#include <src/tray/logic.h>
#include <src/tray/menu_model.h>

#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace quorel_lib;
using commands::audio::logic::AudioDevice;
using platform::TrayMenu;
using platform::TrayMenuItem;
using platform::TrayMenuItemKind;
using tray::menu_model::Action;
using tray::menu_model::Choice;
using tray::menu_model::TrayIconState;

TrayMenuItem check(std::string id, std::string text, bool checked)
{
    return { TrayMenuItemKind::Check, std::move(id), std::move(text), true, checked, {} };
}

TrayMenu menu(std::vector<TrayMenuItem> inputs, std::string settings_text)
{
    return {
        { TrayMenuItemKind::Submenu, "audio_input", "Audio Input", true, false, std::move(inputs) },
        { TrayMenuItemKind::Plain, "settings", std::move(settings_text), true, false, {} },
        { TrayMenuItemKind::Plain, "check_updates", "Check for Updates...", true, false, {} },
        { TrayMenuItemKind::Plain, "quit", "Quit Quorel", true, false, {} },
    };
}

AudioDevice const MIC { "pulseaudio:mic", "Built-in Mic", true };
AudioDevice const USB { "pulseaudio:usb", "USB_Headset", false };

TEST(TrayMenuModel, MenusFollowTheDeviceListAndTheSelection)
{
    struct Case {
        char const* name;
        std::vector<AudioDevice> devices;
        std::string selection;
        TrayMenu expected;
    };
    Case const cases[] {
        { "devices in list order, selection checked", { USB, MIC }, "pulseaudio:mic",
            menu({ check("audio_pulseaudio:usb", "USB_Headset", false), check("audio_pulseaudio:mic", "Built-in Mic", true) }, "Home") },
        { "selection default checks no device", { MIC, USB }, "default",
            menu({ check("audio_pulseaudio:mic", "Built-in Mic", false), check("audio_pulseaudio:usb", "USB_Headset", false) }, "Home") },
        { "selection of a gone device checks nothing", { MIC }, "pulseaudio:gone",
            menu({ check("audio_pulseaudio:mic", "Built-in Mic", false) }, "Home") },
        { "empty and default identifiers are skipped", { { "", "Nameless", false }, MIC, { "default", "Default", true } }, "default",
            menu({ check("audio_pulseaudio:mic", "Built-in Mic", false) }, "Home") },
        { "only skipped devices leave System Default", { { "", "Nameless", false }, { "default", "Default", true } }, "default",
            menu({ check("audio_default", "System Default", true) }, "Home") },
        { "no devices, empty selection", {}, "", menu({ check("audio_default", "System Default", true) }, "Home") },
        { "no devices, a device selected", {}, "pulseaudio:usb", menu({ check("audio_default", "System Default", false) }, "Home") },
    };
    for (auto const& c : cases)
        EXPECT_EQ(tray::menu_model::device_menu(c.devices, c.selection), c.expected) << c.name;

    EXPECT_EQ(tray::menu_model::startup_menu(), menu({ check("audio_default", "System Default", true) }, "Settings..."));
}

TEST(TrayMenuModel, ItemIdsMapToActions)
{
    struct Case {
        char const* id;
        Choice expected;
    };
    Case const cases[] {
        { "quit", { Action::Quit, {} } },
        { "settings", { Action::ShowSettings, {} } },
        { "check_updates", { Action::CheckForUpdates, {} } },
        { "audio_default", { Action::SelectDevice, "default" } },
        { "audio_pulseaudio:usb", { Action::SelectDevice, "pulseaudio:usb" } },
        { "audio_input", { Action::None, {} } },
        { "audio", { Action::None, {} } },
        { "Quit", { Action::None, {} } },
        { "", { Action::None, {} } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(tray::menu_model::choice_for_item(c.id), c.expected) << c.id;
}

TEST(TrayMenuModel, StatesPickImageAndTemplate)
{
    struct Case {
        std::uint8_t state;
        platform::TrayImage const* image;
        bool is_template;
    };
    Case const cases[] {
        { 0, &tray::images::idle_image(), true },
        { 1, &tray::images::recording_image(), false },
        { 2, &tray::images::paused_image(), false },
        { 7, &tray::images::paused_image(), false },
    };
    for (auto const& c : cases) {
        auto look = tray::menu_model::look_for_state(static_cast<TrayIconState>(c.state));
        EXPECT_EQ(look.image, c.image) << int(c.state);
        EXPECT_EQ(look.is_template, c.is_template) << int(c.state);
    }
}

TEST(TrayImages, SizeGlyphAndMarks)
{
    auto pixel = [](platform::TrayImage const& image, int x, int y) {
        auto const* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return std::array<int, 4> { p[0], p[1], p[2], p[3] };
    };
    using tray::images::MARK_CENTER_X;
    using tray::images::MARK_CENTER_Y;
    int const glyph_x = 155;
    int const glyph_y = 140; // the middle of the tallest bar

    struct Case {
        char const* name;
        platform::TrayImage const& image;
        std::array<int, 4> glyph;
        std::array<int, 4> mark;
    };
    Case const cases[] {
        { "idle", tray::images::idle_image(), { 0, 0, 0, 255 }, { 0, 0, 0, 0 } },
        { "recording", tray::images::recording_image(), { 255, 255, 255, 255 }, { 0xE5, 0x2B, 0x2B, 255 } },
        { "paused", tray::images::paused_image(), { 255, 255, 255, 255 }, { 0xF5, 0x8A, 0x07, 255 } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.image.width, 310) << c.name;
        EXPECT_EQ(c.image.height, 310) << c.name;
        EXPECT_EQ(c.image.rgba.size(), 384'400u) << c.name;
        EXPECT_EQ(pixel(c.image, glyph_x, glyph_y), c.glyph) << c.name;
        EXPECT_EQ(pixel(c.image, MARK_CENTER_X, MARK_CENTER_Y), c.mark) << c.name;
        EXPECT_EQ(pixel(c.image, 2, 2)[3], 0) << c.name << ": corners stay transparent";
    }
}

TEST(TrayMenuText, ShownLiterally)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    Case const cases[] {
        { "USB_Headset_2", "USB__Headset__2" },
        { "<b>Mic</b> &amp;", "<b>Mic</b> &amp;" },
        { "Line\nIn\t1", "Line In 1" },
        { std::string("a\0b", 3), "a b" },
        { "Caf\xC3\xA9", "Caf\xC3\xA9" },
        { "bad\xFF", "bad\xEF\xBF\xBD" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(platform::linux::escape_menu_text(c.text), c.expected) << c.text;
}

// A tray icon that records what it is asked to show.
class FakeTrayIcon final : public platform::TrayIcon {
public:
    explicit FakeTrayIcon(platform::TrayIconOptions options)
        : options(std::move(options))
    {
        menus.push_back(this->options.menu);
        image_name = this->options.image.name;
        is_template = this->options.image_is_template;
    }
    std::string const& id() const override { return options.id; }
    quorel::Result<void> set_image(platform::TrayImage const& image) override
    {
        if (fail_images)
            return quorel::make_error("image refused");
        image_name = image.name;
        return {};
    }
    quorel::Result<void> set_template(bool value) override
    {
        is_template = value;
        return {};
    }
    quorel::Result<void> set_menu(TrayMenu const& menu) override
    {
        menus.push_back(menu);
        return {};
    }

    platform::TrayIconOptions options;
    std::string image_name;
    bool is_template { false };
    bool fail_images { false };
    std::vector<TrayMenu> menus;
};

// Records posts and emits in one journal, to see the order of a menu choice's steps.
class JournalHandle final : public shell::AppHandle {
public:
    explicit JournalHandle(quorel::testing::FakeAppHandle& inner)
        : m_inner(inner)
    {
    }
    quorel::Result<void> emit(std::string_view event, nlohmann::json const& payload) override
    {
        note("emit " + std::string(event));
        return m_inner.emit(event, payload);
    }
    quorel::Result<void> emit_to(std::string_view label, std::string_view event, nlohmann::json const& payload) override
    {
        return m_inner.emit_to(label, event, payload);
    }
    bool has_window(std::string_view label) override { return m_inner.has_window(label); }
    quorel::Result<void> show_window(std::string_view label) override { return m_inner.show_window(label); }
    quorel::Result<void> hide_window(std::string_view label) override { return m_inner.hide_window(label); }
    quorel::Result<void> focus_window(std::string_view label) override { return m_inner.focus_window(label); }
    quorel::Result<void> set_ignore_cursor_events(std::string_view label, bool ignore) override
    {
        return m_inner.set_ignore_cursor_events(label, ignore);
    }
    std::optional<std::string> webview_url(std::string_view label) override { return m_inner.webview_url(label); }
    void* native_window(std::string_view label) override { return m_inner.native_window(label); }
    quorel::Result<std::filesystem::path> app_data_dir() const override { return m_inner.app_data_dir(); }
    quorel::Result<std::filesystem::path> app_config_dir() const override { return m_inner.app_config_dir(); }
    quorel::Result<std::filesystem::path> app_cache_dir() const override { return m_inner.app_cache_dir(); }
    quorel::Result<std::filesystem::path> app_log_dir() const override { return m_inner.app_log_dir(); }
    shell::Context const& context() const override { return m_inner.context(); }
    std::vector<std::string> const& launch_args() const override { return m_inner.launch_args(); }
    void post_to_main(std::function<void()> task) override
    {
        note("post");
        m_inner.post_to_main(std::move(task));
    }
    [[noreturn]] void exit(int code) override { m_inner.exit(code); }

    std::vector<std::string> journal() const
    {
        std::lock_guard lock(m_mutex);
        return m_journal;
    }

private:
    void note(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_journal.push_back(std::move(entry));
    }
    quorel::testing::FakeAppHandle& m_inner;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_journal;
};

class TrayLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::tray_icons().clear_for_testing();
        platform::set_tray_icon_factory_for_testing([this](platform::TrayIconOptions options) -> quorel::Result<std::shared_ptr<platform::TrayIcon>> {
            if (fail_creation)
                return quorel::make_error("no tray");
            icon = std::make_shared<FakeTrayIcon>(std::move(options));
            return std::shared_ptr<platform::TrayIcon>(icon);
        });
        set_devices({});
        set_selection("default");
    }
    void TearDown() override
    {
        platform::set_tray_icon_factory_for_testing(nullptr);
        platform::tray_icons().clear_for_testing();
    }

    static void set_devices(std::vector<AudioDevice> devices)
    {
        auto& guarded = commands::audio::logic::AUDIO_DEVICES();
        std::lock_guard lock(guarded.mutex);
        guarded.value = std::move(devices);
    }
    static void set_selection(std::string selection) { commands::audio::logic::set_selected_audio_device(std::move(selection)); }

    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("tray") };
    std::shared_ptr<FakeTrayIcon> icon;
    bool fail_creation { false };
};

TEST_F(TrayLogic, SetupCreatesTheMainIconWithTheStartupMenu)
{
    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    ASSERT_TRUE(icon);
    EXPECT_EQ(platform::tray_icons().find("main"), icon);
    EXPECT_EQ(icon->options.tooltip, "Quorel - Left Shift+Left Super to record");
    EXPECT_EQ(icon->options.image.name, tray::images::idle_image().name);
    EXPECT_TRUE(icon->options.image_is_template);
    EXPECT_EQ(icon->options.menu, tray::menu_model::startup_menu());
    EXPECT_EQ(icon->options.secondary_item_id, "settings");
}

TEST_F(TrayLogic, WithoutAnIconRebuildChangesNothingAndStateFails)
{
    fail_creation = true;
    EXPECT_EQ(tray::logic::setup_tray(app).error().message, "no tray");
    EXPECT_TRUE(tray::logic::rebuild_tray_menu(app, { MIC }, "default").ok());
    auto state = tray::logic::set_tray_icon_state(app, TrayIconState::Recording);
    ASSERT_FALSE(state.ok());
    EXPECT_EQ(state.error().message, "Tray icon not found");
}

TEST_F(TrayLogic, IconStateSetsImageThenTemplate)
{
    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    ASSERT_TRUE(tray::logic::set_tray_icon_state(app, static_cast<TrayIconState>(7)).ok());
    EXPECT_EQ(icon->image_name, tray::images::paused_image().name);
    EXPECT_FALSE(icon->is_template);

    ASSERT_TRUE(tray::logic::set_tray_icon_state(app, TrayIconState::Idle).ok());
    EXPECT_EQ(icon->image_name, tray::images::idle_image().name);
    EXPECT_TRUE(icon->is_template);

    icon->fail_images = true;
    EXPECT_FALSE(tray::logic::set_tray_icon_state(app, TrayIconState::Recording).ok());
    EXPECT_TRUE(icon->is_template) << "a refused image leaves the template flag as it was";
}

TEST_F(TrayLogic, ChoosingADeviceStoresRebuildsThenEmits)
{
    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    set_devices({ MIC, USB });
    JournalHandle journal(app);

    tray::logic::on_menu_item(journal, "audio_pulseaudio:usb");

    EXPECT_EQ(commands::audio::logic::selected_audio_device(), "pulseaudio:usb");
    EXPECT_EQ(journal.journal(), (std::vector<std::string> { "post", "emit audio_device_changed" }));
    auto changed = app.events_named("audio_device_changed");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].payload, "pulseaudio:usb");

    app.drain_main();
    ASSERT_EQ(icon->menus.size(), 2u);
    EXPECT_EQ(icon->menus.back(), tray::menu_model::device_menu({ MIC, USB }, "pulseaudio:usb"));
    EXPECT_EQ(icon->image_name, tray::images::idle_image().name) << "the image does not change";
}

TEST_F(TrayLogic, OtherMenuItems)
{
    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    set_selection("pulseaudio:mic");

    tray::logic::on_menu_item(app, "audio_default");
    EXPECT_EQ(commands::audio::logic::selected_audio_device(), "default");
    ASSERT_EQ(app.events_named("audio_device_changed").size(), 1u);
    EXPECT_EQ(app.events_named("audio_device_changed")[0].payload, "default");
    app.clear_events();

    tray::logic::on_menu_item(app, "audio_input");
    EXPECT_EQ(commands::audio::logic::selected_audio_device(), "default");
    EXPECT_TRUE(app.events().empty());

    tray::logic::on_menu_item(app, "check_updates");
    ASSERT_EQ(app.events_named("check_for_updates").size(), 1u);
    EXPECT_TRUE(app.events_named("check_for_updates")[0].payload.is_null());
    EXPECT_FALSE(app.windows["settings"]) << "the update check shows no window";

    tray::logic::on_menu_item(app, "settings");
    EXPECT_TRUE(app.windows["settings"]);
    EXPECT_EQ(app.focused, "settings");
}

TEST_F(TrayLogic, DeviceWatchRebuildsAndMenuChoicesDoNotBlockEachOther)
{
    ASSERT_TRUE(tray::logic::setup_tray(app).ok());
    constexpr int ROUNDS = 200;
    // Each side runs on a detached thread, so a deadlock fails the test instead of hanging it.
    auto run_detached = [](std::function<void()> body) {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        std::thread([body = std::move(body), done] {
            body();
            done->set_value();
        }).detach();
        return finished;
    };
    // The device watch's pattern at its worst: rebuilding while it holds the device list.
    auto watch = run_detached([this] {
        for (int i = 0; i < ROUNDS; ++i) {
            auto& devices = commands::audio::logic::AUDIO_DEVICES();
            std::lock_guard lock(devices.mutex);
            devices.value = (i % 2) ? std::vector { MIC, USB } : std::vector { USB };
            (void)tray::logic::rebuild_tray_menu(app, devices.value, commands::audio::logic::selected_audio_device());
        }
    });
    // The main loop: menu choices, and the queued menu swaps.
    auto main_loop = run_detached([this] {
        for (int i = 0; i < ROUNDS; ++i) {
            tray::logic::on_menu_item(app, (i % 2) ? "audio_pulseaudio:mic" : "audio_default");
            app.drain_main();
        }
    });
    ASSERT_EQ(watch.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the device watch is stuck";
    ASSERT_EQ(main_loop.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the main loop is stuck";
    app.drain_main();
    EXPECT_EQ(app.events_named("audio_device_changed").size(), static_cast<std::size_t>(ROUNDS));
    EXPECT_EQ(icon->menus.size(), static_cast<std::size_t>(1 + 2 * ROUNDS));
}

} // namespace
