#include <src/device_monitor.h>

#include <sys/base/log.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace quorel_lib::device_monitor {

namespace {

constexpr quorel::log::Logger LOG { "quorel_lib::device_monitor" };

namespace logic = commands::audio::logic;

logic::Guarded<MenuRebuildHook>& menu_rebuild_hook()
{
    static auto* hook = new logic::Guarded<MenuRebuildHook>;
    return *hook;
}

std::unordered_set<std::string> identifiers(Enumeration const& enumeration)
{
    std::unordered_set<std::string> ids;
    for (auto const& entry : enumeration.entries)
        ids.insert(entry.id);
    return ids;
}

std::optional<std::string> name_of(std::vector<InputDeviceEntry> const& entries, std::string const& id)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.id == id; });
    if (it == entries.end())
        return std::nullopt;
    return it->name;
}

} // namespace

void to_json(nlohmann::json& json, DeviceAddedPayload const& p)
{
    json = { { "device_id", p.device_id }, { "device_name", p.device_name }, { "is_default", p.is_default } };
}

void to_json(nlohmann::json& json, DeviceRemovedPayload const& p)
{
    json = { { "device_id", p.device_id }, { "device_name", p.device_name } };
}

void to_json(nlohmann::json& json, DefaultDeviceChangedPayload const& p)
{
    json = {
        { "old_device_id", p.old_device_id },
        { "new_device_id", p.new_device_id },
        { "old_device_name", p.old_device_name },
        { "new_device_name", p.new_device_name },
    };
}

Enumeration enumerate_input_devices(sys::audio::AudioHost& host)
{
    Enumeration enumeration;
    auto inventory = host.input_inventory();
    if (inventory.devices.ok()) {
        for (auto const& device : inventory.devices.value()) {
            auto id = logic::device_identifier(host, device);
            // A device without a readable name goes by its identifier.
            auto name = device.name.empty() ? id : device.name;
            enumeration.entries.push_back({ std::move(id), std::move(name) });
        }
    }
    if (inventory.default_device)
        enumeration.default_id = logic::device_identifier(host, *inventory.default_device);
    return enumeration;
}

void set_menu_rebuild_hook(MenuRebuildHook hook)
{
    auto& slot = menu_rebuild_hook();
    std::lock_guard lock(slot.mutex);
    slot.value = std::move(hook);
}

void sync_audio_devices_and_rebuild_tray(shell::AppHandle& app, std::vector<InputDeviceEntry> const& entries, std::optional<std::string> const& default_id)
{
    std::vector<AudioDevice> devices;
    devices.reserve(entries.size());
    for (auto const& entry : entries)
        devices.push_back({ entry.id, entry.name, default_id && *default_id == entry.id });

    {
        auto& stored = logic::AUDIO_DEVICES();
        std::lock_guard lock(stored.mutex);
        stored.value = devices;
    }

    auto selection = logic::selected_audio_device();
    if (selection == logic::DEFAULT_SELECTION)
        LOG.info("Device monitor: using system default device");

    MenuRebuildHook rebuild;
    {
        auto& slot = menu_rebuild_hook();
        std::lock_guard lock(slot.mutex);
        rebuild = slot.value;
    }
    if (!rebuild)
        return;
    if (auto rebuilt = rebuild(app, devices, selection); !rebuilt.ok())
        LOG.error("Device monitor: failed to rebuild tray menu: {}", rebuilt.error().message);
}

Changes compare_enumerations(Enumeration const& kept, Enumeration const& now)
{
    auto kept_ids = identifiers(kept);
    auto now_ids = identifiers(now);

    Changes changes;
    changes.devices_changed = kept_ids != now_ids;
    changes.default_changed = kept.default_id != now.default_id;
    if (!changes.any())
        return changes;

    std::unordered_set<std::string> announced;
    for (auto const& entry : now.entries) {
        if (kept_ids.contains(entry.id) || !announced.insert(entry.id).second)
            continue;
        changes.added.push_back({ entry.id, name_of(now.entries, entry.id).value_or(""), now.default_id && *now.default_id == entry.id });
    }
    announced.clear();
    for (auto const& entry : kept.entries) {
        if (now_ids.contains(entry.id) || !announced.insert(entry.id).second)
            continue;
        changes.removed.push_back({ entry.id, name_of(kept.entries, entry.id).value_or("") });
    }
    if (changes.default_changed) {
        auto old_id = kept.default_id.value_or(logic::DEFAULT_SELECTION);
        auto new_id = now.default_id.value_or(logic::DEFAULT_SELECTION);
        changes.default_change = DefaultDeviceChangedPayload {
            old_id,
            new_id,
            name_of(kept.entries, old_id).value_or(logic::DEFAULT_SELECTION),
            name_of(now.entries, new_id).value_or(logic::DEFAULT_SELECTION),
        };
    }
    return changes;
}

DeviceWatch::DeviceWatch(shell::AppHandle& app, std::shared_ptr<sys::audio::AudioHost> host)
    : m_app(app)
    , m_host(std::move(host))
{
}

void DeviceWatch::first_pass()
{
    m_kept = enumerate_input_devices(*m_host);
    sync_audio_devices_and_rebuild_tray(m_app, m_kept.entries, m_kept.default_id);
}

void DeviceWatch::poll()
{
    auto now = enumerate_input_devices(*m_host);
    auto changes = compare_enumerations(m_kept, now);
    if (!changes.any())
        return;

    LOG.info("Device monitor: change detected (devices_changed={}, default_changed={})", changes.devices_changed, changes.default_changed);
    sync_audio_devices_and_rebuild_tray(m_app, now.entries, now.default_id);
    // A failed emit changes nothing here: the next change is announced all the same.
    for (auto const& added : changes.added) {
        LOG.info("Device monitor: new device detected: {} ({})", added.device_id, added.device_name);
        (void)m_app.emit("audio_device_added", added);
    }
    for (auto const& removed : changes.removed) {
        LOG.info("Device monitor: device removed: {} ({})", removed.device_id, removed.device_name);
        (void)m_app.emit("audio_device_removed", removed);
    }
    if (changes.default_change) {
        auto const& change = *changes.default_change;
        LOG.info("Device monitor: default device changed from '{}' to '{}'", change.old_device_id, change.new_device_id);
        (void)m_app.emit("audio_default_device_changed", change);
    }
    m_kept = std::move(now);
}

DeviceMonitor::DeviceMonitor(shell::AppHandle& app, std::shared_ptr<sys::audio::AudioHost> host, std::chrono::milliseconds interval)
    : m_thread([this, &app, host = std::move(host), interval](std::stop_token stop) {
        DeviceWatch watch(app, host);
        watch.first_pass();
        m_first_pass_done = true;
        std::mutex mutex;
        std::condition_variable_any wake;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // Returns early only when asked to stop.
                if (wake.wait_for(lock, stop, interval, [] { return false; }) || stop.stop_requested())
                    return;
            }
            watch.poll();
            ++m_polls;
        }
    })
{
}

DeviceMonitor::~DeviceMonitor()
{
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void start_device_monitor(shell::AppHandle& app)
{
    static std::once_flag once;
    std::call_once(once, [&app] {
        // Never destroyed: the watch runs until the process ends.
        new DeviceMonitor(app, sys::audio::default_host());
    });
}

} // namespace quorel_lib::device_monitor
