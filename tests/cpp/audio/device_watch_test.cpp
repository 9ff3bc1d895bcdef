#include "audio_fixture.h"

#include <condition_variable>

namespace {

using quorel::testing::AudioFixture;
using quorel_lib::commands::audio::logic::AudioDevice;
using sys::audio::InputDevice;
using nlohmann::json;

// What the fake host shows at one poll.
struct Snapshot {
    std::vector<InputDevice> devices;
    std::optional<std::string> default_id; // the source's name, without the host prefix
    std::optional<std::string> listing_error {};
};

struct Event {
    std::string name;
    json payload;
};

struct WatchCase {
    char const* name;
    Snapshot initial;
    std::vector<Snapshot> polls;
    // Every event of all polls, in emission order.
    std::vector<Event> events;
    // Menu rebuilds after the first pass.
    int rebuilds;
};

InputDevice const BUILTIN { "builtin", "Built-in Microphone" };
InputDevice const USB { "usb", "USB Microphone" };
InputDevice const HEADSET { "headset", "Headset" };

json added(std::string id, std::string name, bool is_default)
{
    return { { "device_id", "pulseaudio:" + id }, { "device_name", name }, { "is_default", is_default } };
}
json removed(std::string id, std::string name)
{
    return { { "device_id", "pulseaudio:" + id }, { "device_name", name } };
}
json default_changed(std::string old_id, std::string new_id, std::string old_name, std::string new_name)
{
    return { { "old_device_id", old_id }, { "new_device_id", new_id }, { "old_device_name", old_name }, { "new_device_name", new_name } };
}

WatchCase const WATCH_CASES[] = {
    { "device added, not default",
        { { BUILTIN }, "builtin" },
        { { { BUILTIN, USB }, "builtin" } },
        { { "audio_device_added", added("usb", "USB Microphone", false) } },
        1 },
    { "device added that becomes the default: added, then default changed",
        { { BUILTIN }, "builtin" },
        { { { BUILTIN, USB }, "usb" } },
        { { "audio_device_added", added("usb", "USB Microphone", true) },
            { "audio_default_device_changed", default_changed("pulseaudio:builtin", "pulseaudio:usb", "Built-in Microphone", "USB Microphone") } },
        1 },
    { "default removed: removed with its old name, then default changed",
        { { BUILTIN, USB }, "usb" },
        { { { BUILTIN }, "builtin" } },
        { { "audio_device_removed", removed("usb", "USB Microphone") },
            { "audio_default_device_changed", default_changed("pulseaudio:usb", "pulseaudio:builtin", "USB Microphone", "Built-in Microphone") } },
        1 },
    { "no default any more: \"default\" stands in for the new id and name",
        { { BUILTIN }, "builtin" },
        { { {}, std::nullopt } },
        { { "audio_device_removed", removed("builtin", "Built-in Microphone") },
            { "audio_default_device_changed", default_changed("pulseaudio:builtin", "default", "Built-in Microphone", "default") } },
        1 },
    { "rename only: no event, no rebuild",
        { { BUILTIN }, "builtin" },
        { { { { "builtin", "Renamed Microphone" } }, "builtin" } },
        {},
        0 },
    { "nothing changes over several polls",
        { { BUILTIN, USB }, "builtin" },
        { { { BUILTIN, USB }, "builtin" }, { { USB, BUILTIN }, "builtin" } },
        {},
        0 },
    { "two added at once",
        { { BUILTIN }, "builtin" },
        { { { BUILTIN, USB, HEADSET }, "builtin" } },
        { { "audio_device_added", added("usb", "USB Microphone", false) }, { "audio_device_added", added("headset", "Headset", false) } },
        1 },
    { "default switches between present devices: only the default event",
        { { BUILTIN, USB }, "builtin" },
        { { { BUILTIN, USB }, "usb" } },
        { { "audio_default_device_changed", default_changed("pulseaudio:builtin", "pulseaudio:usb", "Built-in Microphone", "USB Microphone") } },
        1 },
    { "enumeration fails, then recovers: everything removed, then added again",
        { { BUILTIN, USB }, "builtin" },
        { { { BUILTIN, USB }, std::nullopt, "Connection refused" }, { { BUILTIN, USB }, "builtin" } },
        { { "audio_device_removed", removed("builtin", "Built-in Microphone") },
            { "audio_device_removed", removed("usb", "USB Microphone") },
            { "audio_default_device_changed", default_changed("pulseaudio:builtin", "default", "Built-in Microphone", "default") },
            { "audio_device_added", added("builtin", "Built-in Microphone", true) },
            { "audio_device_added", added("usb", "USB Microphone", false) },
            { "audio_default_device_changed", default_changed("default", "pulseaudio:builtin", "default", "Built-in Microphone") } },
        2 },
    { "start-up without any device, then one arrives as default",
        { {}, std::nullopt },
        { { { USB }, "usb" } },
        { { "audio_device_added", added("usb", "USB Microphone", true) },
            { "audio_default_device_changed", default_changed("default", "pulseaudio:usb", "default", "USB Microphone") } },
        1 },
};

class DeviceWatchTest : public AudioFixture {
protected:
    void show(Snapshot const& s)
    {
        host->set_devices(s.devices);
        host->set_default(s.default_id);
        host->fail_listing(s.listing_error);
    }
    void count_rebuilds()
    {
        quorel_lib::device_monitor::set_menu_rebuild_hook([this](shell::AppHandle&, std::vector<AudioDevice> const& devices, std::string const& selection) -> quorel::Result<void> {
            std::lock_guard lock(m_mutex);
            rebuilt_with.push_back(devices);
            rebuilt_selection.push_back(selection);
            return {};
        });
    }

    std::mutex m_mutex;
    std::vector<std::vector<AudioDevice>> rebuilt_with;
    std::vector<std::string> rebuilt_selection;
};

TEST_F(DeviceWatchTest, PollsAnnounceChangesInOrder)
{
    for (auto const& c : WATCH_CASES) {
        SCOPED_TRACE(c.name);
        reset_process_state();
        app.clear_events();
        rebuilt_with.clear();
        count_rebuilds();

        show(c.initial);
        quorel_lib::device_monitor::DeviceWatch watch(app, host);
        watch.first_pass();
        EXPECT_TRUE(app.events().empty()) << "the first pass announces nothing";
        ASSERT_EQ(rebuilt_with.size(), 1u);

        for (auto const& snapshot : c.polls) {
            show(snapshot);
            watch.poll();
        }

        std::vector<Event> got;
        for (auto const& e : app.events())
            got.push_back({ e.event, e.payload });
        ASSERT_EQ(got.size(), c.events.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.events[i].name) << "event " << i;
            EXPECT_EQ(got[i].payload, c.events[i].payload) << "event " << i;
        }
        EXPECT_EQ(static_cast<int>(rebuilt_with.size()) - 1, c.rebuilds);

        // The stored list is the one of the last detected change (or of the first pass).
        EXPECT_EQ(quorel_lib::commands::audio::commands::get_audio_devices(), rebuilt_with.back());
    }
}

TEST_F(DeviceWatchTest, StoredListMarksAtMostTheDefaultAndKeepsNamesUntilAChange)
{
    EXPECT_TRUE(quorel_lib::commands::audio::commands::get_audio_devices().empty()) << "empty before the first pass";

    show({ { BUILTIN, USB }, "usb" });
    quorel_lib::device_monitor::DeviceWatch watch(app, host);
    watch.first_pass();
    std::vector<AudioDevice> expected {
        { "pulseaudio:builtin", "Built-in Microphone", false },
        { "pulseaudio:usb", "USB Microphone", true },
    };
    EXPECT_EQ(quorel_lib::commands::audio::commands::get_audio_devices(), expected);
    EXPECT_EQ(json(expected).dump(), R"([{"deviceId":"pulseaudio:builtin","isDefault":false,"label":"Built-in Microphone"},{"deviceId":"pulseaudio:usb","isDefault":true,"label":"USB Microphone"}])");
    nlohmann::ordered_json ordered = expected[0];
    EXPECT_EQ(ordered.dump(), R"({"deviceId":"pulseaudio:builtin","label":"Built-in Microphone","isDefault":false})");

    // A rename alone keeps the old list.
    show({ { { "builtin", "Renamed" }, USB }, "usb" });
    watch.poll();
    EXPECT_EQ(quorel_lib::commands::audio::commands::get_audio_devices(), expected);

    // No default input: nobody is marked.
    show({ { BUILTIN, USB }, std::nullopt });
    watch.poll();
    for (auto const& device : quorel_lib::commands::audio::commands::get_audio_devices())
        EXPECT_FALSE(device.is_default) << device.device_id;
}

TEST_F(DeviceWatchTest, LogsTheChangeAndGoesOnWhenTheMenuFails)
{
    quorel_lib::device_monitor::set_menu_rebuild_hook([](shell::AppHandle&, std::vector<AudioDevice> const&, std::string const&) -> quorel::Result<void> {
        return quorel::make_error("Tray icon gone");
    });
    quorel_lib::commands::audio::logic::set_selected_audio_device("pulseaudio:usb");
    show({ { BUILTIN }, "builtin" });
    quorel_lib::device_monitor::DeviceWatch watch(app, host);
    watch.first_pass();
    clear_log();

    app.fail_emit = true; // a failed emit is ignored
    show({ { BUILTIN, USB }, "usb" });
    watch.poll();
    app.fail_emit = false;
    show({ { BUILTIN }, "builtin" });
    watch.poll();

    auto lines = log_lines();
    auto position = [&](std::string_view text) {
        auto it = std::find_if(lines.begin(), lines.end(), [&](auto const& l) { return l.find(text) != std::string::npos; });
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    };
    int detected = position("[quorel_lib::device_monitor][INFO] Device monitor: change detected (devices_changed=true, default_changed=true)");
    int menu = position("[quorel_lib::device_monitor][ERROR] Device monitor: failed to rebuild tray menu: Tray icon gone");
    int added = position("[INFO] Device monitor: new device detected: pulseaudio:usb (USB Microphone)");
    int changed = position("[INFO] Device monitor: default device changed from 'pulseaudio:builtin' to 'pulseaudio:usb'");
    int gone = position("[INFO] Device monitor: device removed: pulseaudio:usb (USB Microphone)");
    EXPECT_GE(detected, 0);
    EXPECT_GT(menu, detected);
    EXPECT_GT(added, menu);
    EXPECT_GT(changed, added);
    EXPECT_GT(gone, changed);
    EXPECT_TRUE(log_lines_with("using system default device").empty()) << "a device is selected";
    // The selection is never touched by the watch.
    EXPECT_EQ(quorel_lib::commands::audio::logic::selected_audio_device(), "pulseaudio:usb");
    // Only the second poll's events got out.
    ASSERT_EQ(app.events().size(), 2u);
    EXPECT_EQ(app.events()[0].event, "audio_device_removed");
}

TEST_F(DeviceWatchTest, MenuIsRebuiltWithTheNewListAndTheSelection)
{
    count_rebuilds();
    show({ { BUILTIN }, "builtin" });
    quorel_lib::device_monitor::DeviceWatch watch(app, host);
    watch.first_pass();
    EXPECT_EQ(log_lines_with("Device monitor: using system default device").size(), 1u);

    quorel_lib::commands::audio::logic::set_selected_audio_device("pulseaudio:usb");
    show({ { BUILTIN, USB }, "builtin" });
    watch.poll();
    ASSERT_EQ(rebuilt_with.size(), 2u);
    EXPECT_EQ(rebuilt_with[1].size(), 2u);
    EXPECT_EQ(rebuilt_selection, (std::vector<std::string> { "default", "pulseaudio:usb" }));
}

TEST_F(DeviceWatchTest, ThreadAnnouncesADeviceAndStopsWhenDestroyed)
{
    show({ { BUILTIN }, "builtin" });
    std::mutex mutex;
    std::condition_variable changed;
    int rebuilds = 0;
    quorel_lib::device_monitor::set_menu_rebuild_hook([&](shell::AppHandle&, std::vector<AudioDevice> const&, std::string const&) -> quorel::Result<void> {
        std::lock_guard lock(mutex);
        ++rebuilds;
        changed.notify_all();
        return {};
    });
    {
        quorel_lib::device_monitor::DeviceMonitor monitor(app, host, std::chrono::milliseconds(10));
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return rebuilds == 1; })) << "first pass never ran";
        }
        show({ { BUILTIN, USB }, "builtin" });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return rebuilds == 2; })) << "the change was never seen";
        }
        // The events follow the rebuild on the same thread; the destructor joins it.
    }
    auto events = app.events_named("audio_device_added");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, added("usb", "USB Microphone", false));
}

} // namespace
