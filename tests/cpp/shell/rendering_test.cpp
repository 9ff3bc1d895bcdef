#include <shell/rendering.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Rendering, SoftwareWithoutARenderNodeOrWhenSoftwareGlIsAsked)
{
    struct Case {
        std::vector<std::string> nodes; // files in the dri folder; "-" for no folder at all
        char const* libgl_always_software;
        shell::Rendering expected;
    };
    using shell::Rendering;
    Case const cases[] = {
        { { "card0", "renderD128" }, nullptr, Rendering::Gpu },
        { { "renderD129" }, "0", Rendering::Gpu },
        { { "renderD128" }, "", Rendering::Gpu },
        { { "renderD128" }, "no", Rendering::Gpu },
        { { "card0", "renderD128" }, "1", Rendering::Software },
        { { "renderD128" }, "True", Rendering::Software },
        // A display-only card (no render node), an empty folder, no folder: Mesa falls back to
        // llvmpipe.
        { { "card0" }, nullptr, Rendering::Software },
        { {}, nullptr, Rendering::Software },
        { { "-" }, nullptr, Rendering::Software },
    };
    auto root = fs::temp_directory_path() / ("rendering-test-" + std::to_string(getpid()));
    for (auto const& c : cases) {
        fs::remove_all(root);
        auto dri = root / "dri";
        if (c.nodes.empty() || c.nodes.front() != "-") {
            fs::create_directories(dri);
            for (auto const& node : c.nodes)
                std::ofstream(dri / node).put('\0');
        }
        std::map<std::string, char const*> env { { "LIBGL_ALWAYS_SOFTWARE", c.libgl_always_software } };
        auto found = shell::detect_rendering(dri, [&](char const* name) -> char const* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second;
        });
        EXPECT_EQ(found, c.expected) << (c.nodes.empty() ? "(empty)" : c.nodes.back()) << " " << (c.libgl_always_software ? c.libgl_always_software : "(unset)");
    }
    fs::remove_all(root);
}

} // namespace
