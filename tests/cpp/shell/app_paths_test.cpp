#include <shell/app_paths.h>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(AppPaths, XdgFoldersWithHomeFallbacks)
{
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        shell::AppPaths expected;
    };
    std::string const id = "com.quorel.quoreldesktop";
    Case const cases[] = {
        { { { "HOME", "/home/u" } },
            { "/home/u/.local/share/" + id, "/home/u/.config/" + id, "/home/u/.cache/" + id, "/home/u/.local/state/" + id + "/logs" } },
        { { { "HOME", "/home/u" }, { "XDG_DATA_HOME", "/d" }, { "XDG_CONFIG_HOME", "/c" }, { "XDG_CACHE_HOME", "/k" }, { "XDG_STATE_HOME", "/s" } },
            { "/d/" + id, "/c/" + id, "/k/" + id, "/s/" + id + "/logs" } },
        // Relative values are not valid XDG folders and are ignored.
        { { { "HOME", "/h" }, { "XDG_DATA_HOME", "relative" }, { "XDG_STATE_HOME", "" } },
            { "/h/.local/share/" + id, "/h/.config/" + id, "/h/.cache/" + id, "/h/.local/state/" + id + "/logs" } },
    };
    for (auto const& c : cases) {
        auto paths = shell::app_paths(id, [&](char const* name) -> char const* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        ASSERT_TRUE(paths.ok());
        EXPECT_EQ(paths->data, c.expected.data);
        EXPECT_EQ(paths->config, c.expected.config);
        EXPECT_EQ(paths->cache, c.expected.cache);
        EXPECT_EQ(paths->log, c.expected.log);
    }
}

TEST(AppPaths, NoHomeOrABadIdentifierFails)
{
    auto nothing = [](char const*) -> char const* { return nullptr; };
    EXPECT_FALSE(shell::app_paths("com.quorel.quoreldesktop", nothing).ok());
    auto home = [](char const* name) -> char const* { return std::string_view(name) == "HOME" ? "/h" : nullptr; };
    for (std::string_view id : { "", "..", ".", "a/b" })
        EXPECT_FALSE(shell::app_paths(id, home).ok()) << id;
}

} // namespace
