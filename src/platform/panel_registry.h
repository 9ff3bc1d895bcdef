#pragma once

// The floating-panel manager: the process-wide registry of panels by window label. The overlay's
// conversion puts its panel here; placement and the conversion back find it by label.
// Any thread (the map is behind a mutex); the panels themselves are main-thread objects.

#include <src/platform/panel.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorel_lib::platform {

class PanelRegistry {
public:
    // Adds or replaces the panel under its label.
    void insert(std::shared_ptr<Panel> panel);
    // The panel under `label`, or nullptr.
    std::shared_ptr<Panel> find(std::string_view label) const;
    // Removes and returns the panel under `label`, or nullptr when there is none.
    std::shared_ptr<Panel> remove(std::string_view label);
    // Removes the entry under `label` only when it still holds `panel`; true when it did.
    bool remove_if_same(std::string_view label, Panel const* panel);

private:
    mutable std::mutex m_mutex;
    // Shared: the registry and whoever looked a panel up (placement, the conversion back) keep it
    // alive together; the window it wraps belongs to the shell.
    std::map<std::string, std::shared_ptr<Panel>, std::less<>> m_panels;
};

// The process's registry, created on first use and never destroyed.
PanelRegistry& panel_registry();

} // namespace quorel_lib::platform
