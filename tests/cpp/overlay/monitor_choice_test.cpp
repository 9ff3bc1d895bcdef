#include <src/platform/monitor_choice.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using quorel_lib::platform::MonitorArea;
using quorel_lib::platform::monitor_holding;

constexpr std::optional<std::size_t> NONE = std::nullopt;

struct Case {
    char const* name;
    std::vector<MonitorArea> monitors;
    double x;
    double y;
    std::optional<std::size_t> expected;
};

// Two monitors side by side, the right one starting at x = 1440.
std::vector<MonitorArea> const SIDE_BY_SIDE { { 0, 0, 1440, 900, 1 }, { 1440, 0, 1920, 1080, 1 } };
// A monitor directly above the first one (X root coordinates start at the top-left corner of
// the whole desktop, so the upper monitor is the one at y = 0).
std::vector<MonitorArea> const STACKED { { 0, 900, 1440, 900, 1 }, { 0, 0, 1440, 900, 1 } };
// A gap between two monitors.
std::vector<MonitorArea> const WITH_GAP { { 0, 0, 1000, 800, 1 }, { 1200, 0, 1000, 800, 1 } };
// One monitor at scale 2: 1280×800 logical pixels are 2560×1600 device pixels.
std::vector<MonitorArea> const SCALED { { 0, 0, 1280, 800, 2 } };

TEST(MonitorChoice, EdgeRuleGapsAndScale)
{
    Case const cases[] {
        { "right monitor owns its left edge", SIDE_BY_SIDE, 1440, 500, 1 },
        { "just left of the edge", SIDE_BY_SIDE, 1439.5, 500, 0 },
        { "first monitor in list order wins", SIDE_BY_SIDE, 10, 10, 0 },
        { "past the right end of every monitor", SIDE_BY_SIDE, 3360, 500, NONE },
        { "below the shorter monitor", SIDE_BY_SIDE, 100, 950, NONE },
        { "bottom edge belongs to the monitor", SIDE_BY_SIDE, 100, 900, 0 },
        { "top row falls to the monitor above", STACKED, 100, 900, 1 },
        { "just below the top row stays", STACKED, 100, 900.5, 0 },
        { "top row with nothing above", SIDE_BY_SIDE, 100, 0, NONE },
        { "point in the gap", WITH_GAP, 1100, 400, NONE },
        { "point after the gap", WITH_GAP, 1200, 400, 1 },
        { "scaled monitor in device pixels", SCALED, 2000, 1500, 0 },
        { "beyond the scaled monitor", SCALED, 2560, 1500, NONE },
        { "no monitors", {}, 0, 0, NONE },
    };
    for (auto const& c : cases)
        EXPECT_EQ(monitor_holding(c.monitors, c.x, c.y), c.expected) << c.name;
}

} // namespace
