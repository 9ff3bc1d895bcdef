#include <src/platform/tray_icon.h>

#include <src/platform/linux/tray_icon.h>

namespace quorel_lib::platform {

namespace {

std::mutex g_factory_mutex;

TrayIconFactory& factory_override()
{
    static auto* factory = new TrayIconFactory;
    return *factory;
}

} // namespace

quorel::Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options)
{
    TrayIconFactory factory;
    {
        std::lock_guard lock(g_factory_mutex);
        factory = factory_override();
    }
    if (factory)
        return factory(std::move(options));
    return linux::create_status_notifier_icon(std::move(options));
}

void set_tray_icon_factory_for_testing(TrayIconFactory factory)
{
    std::lock_guard lock(g_factory_mutex);
    factory_override() = std::move(factory);
}

void TrayIconRegistry::insert(std::shared_ptr<TrayIcon> icon)
{
    std::string id = icon->id();
    std::lock_guard lock(m_mutex);
    m_icons.insert_or_assign(std::move(id), std::move(icon));
}

std::shared_ptr<TrayIcon> TrayIconRegistry::find(std::string_view id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_icons.find(id);
    return it == m_icons.end() ? nullptr : it->second;
}

void TrayIconRegistry::clear_for_testing()
{
    std::lock_guard lock(m_mutex);
    m_icons.clear();
}

TrayIconRegistry& tray_icons()
{
    static auto* registry = new TrayIconRegistry;
    return *registry;
}

} // namespace quorel_lib::platform
