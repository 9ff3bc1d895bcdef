#include <src/platform/overlay_panel.h>
#include <src/platform/panel_registry.h>

#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

namespace {

using namespace quorel_lib;

TEST(OverlayPanel, ConversionFailsWithoutAnOverlayWindow)
{
    struct Case {
        char const* name;
        bool has_overlay;
        std::string expected;
    };
    Case const cases[] {
        { "no overlay window", false, "Overlay window not found!" },
        { "overlay without a native window", true, "Failed to get GtkWindow: no native window for \"overlay\"" },
    };
    for (auto const& c : cases) {
        quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("panel") };
        if (!c.has_overlay)
            app.windows.erase("overlay");
        auto converted = platform::convert_overlay_to_panel(app);
        ASSERT_FALSE(converted.ok()) << c.name;
        EXPECT_EQ(converted.error().message, c.expected) << c.name;
        EXPECT_EQ(platform::panel_registry().find("overlay"), nullptr) << c.name;
    }
}

} // namespace
