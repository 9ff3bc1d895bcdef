#include <src/platform/panel_registry.h>

namespace quorel_lib::platform {

void PanelRegistry::insert(std::shared_ptr<Panel> panel)
{
    std::string label = panel->label();
    std::lock_guard lock(m_mutex);
    m_panels.insert_or_assign(std::move(label), std::move(panel));
}

std::shared_ptr<Panel> PanelRegistry::find(std::string_view label) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_panels.find(label);
    return it == m_panels.end() ? nullptr : it->second;
}

std::shared_ptr<Panel> PanelRegistry::remove(std::string_view label)
{
    std::lock_guard lock(m_mutex);
    auto it = m_panels.find(label);
    if (it == m_panels.end())
        return nullptr;
    auto panel = std::move(it->second);
    m_panels.erase(it);
    return panel;
}

bool PanelRegistry::remove_if_same(std::string_view label, Panel const* panel)
{
    std::lock_guard lock(m_mutex);
    auto it = m_panels.find(label);
    if (it == m_panels.end() || it->second.get() != panel)
        return false;
    m_panels.erase(it);
    return true;
}

PanelRegistry& panel_registry()
{
    // Never destroyed: placement work posted to the main loop may still run while the process ends.
    static auto* registry = new PanelRegistry;
    return *registry;
}

} // namespace quorel_lib::platform
