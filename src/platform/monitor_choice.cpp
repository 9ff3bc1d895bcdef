#include <src/platform/monitor_choice.h>

namespace quorel_lib::platform {

std::optional<std::size_t> monitor_holding(std::span<MonitorArea const> monitors, double x, double y)
{
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        auto const& m = monitors[i];
        double const scale = m.scale > 0 ? m.scale : 1;
        double const left = m.x * scale;
        double const top = m.y * scale;
        double const right = left + m.width * scale;
        double const bottom = top + m.height * scale;
        if (left <= x && x < right && top < y && y <= bottom)
            return i;
    }
    return std::nullopt;
}

} // namespace quorel_lib::platform
