#include <src/platform/permissions.h>

#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quorel_lib::platform;

struct StartCall {
    std::string program;
    std::vector<std::string> args;
    bool operator==(StartCall const&) const = default;
};

// Records every start; fails for the programs listed in `missing`.
class FakeStarter final : public ProcessStarter {
public:
    quorel::Result<void> start(std::string_view program, std::vector<std::string> const& args) override
    {
        calls.push_back({ std::string(program), args });
        if (missing.contains(std::string(program)))
            return quorel::make_error("not found");
        return {};
    }
    std::set<std::string> missing;
    std::vector<StartCall> calls;
};

class FakeProbe final : public SessionProbe {
public:
    bool can_control_input() override { return input; }
    bool can_capture_system_audio() override { return audio; }
    bool input { false };
    bool audio { false };
};

using Open = bool (PermissionHelpers::*)();

TEST(Permissions, OpenCommandsTryTheFallbackOnlyWhenThePrimaryCannotStart)
{
    struct Case {
        char const* name;
        Open open;
        std::set<std::string> missing;
        bool expected;
        std::vector<StartCall> calls;
    };
    Case const cases[] {
        { "accessibility, primary starts", &PermissionHelpers::open_accessibility_permissions, {}, true,
            { { "gnome-control-center", { "universal-access" } } } },
        { "accessibility, both fail", &PermissionHelpers::open_accessibility_permissions, { "gnome-control-center" }, false,
            { { "gnome-control-center", { "universal-access" } }, { "gnome-control-center", {} } } },
        { "microphone, fallback starts", &PermissionHelpers::open_microphone_permissions, { "gnome-control-center" }, true,
            { { "gnome-control-center", { "sound" } }, { "pavucontrol", { "--tab=4" } } } },
        { "microphone, both fail", &PermissionHelpers::open_microphone_permissions, { "gnome-control-center", "pavucontrol" }, false,
            { { "gnome-control-center", { "sound" } }, { "pavucontrol", { "--tab=4" } } } },
        { "screen capture, primary starts", &PermissionHelpers::open_screen_capture_permissions, { "pavucontrol" }, true,
            { { "gnome-control-center", { "sound" } } } },
        { "screen capture, fallback starts", &PermissionHelpers::open_screen_capture_permissions, { "gnome-control-center" }, true,
            { { "gnome-control-center", { "sound" } }, { "pavucontrol", { "--tab=2" } } } },
    };
    for (auto const& c : cases) {
        FakeProbe probe;
        FakeStarter starter;
        starter.missing = c.missing;
        PermissionHelpers helpers(probe, starter);
        EXPECT_EQ((helpers.*c.open)(), c.expected) << c.name;
        EXPECT_EQ(starter.calls, c.calls) << c.name;
    }
}

TEST(Permissions, ChecksAndRequestsAnswerTheProbeAndStartNothing)
{
    for (bool available : { false, true }) {
        FakeProbe probe;
        probe.input = available;
        probe.audio = !available;
        FakeStarter starter;
        PermissionHelpers helpers(probe, starter);
        EXPECT_EQ(helpers.check_accessibility_permission(), available);
        EXPECT_EQ(helpers.request_accessibility_permission(), available);
        EXPECT_EQ(helpers.check_screen_capture_permission(), !available);
        EXPECT_EQ(helpers.request_screen_capture_permission(), !available);
        EXPECT_TRUE(starter.calls.empty());
    }
}

TEST(Permissions, InputControlNeedsAnXServerWithEveryExtensionTheListenersUse)
{
    struct Case {
        InputSession session;
        std::string refusal;
    };
    Case const cases[] {
        { { .x_display = true, .xtest = true, .xinput2 = true, .record = true }, "" },
        { { .wayland = true, .x_display = true, .xtest = true, .xinput2 = true, .record = true }, "" },
        { { .wayland = true }, "this is a Wayland session without an X server, and Wayland lets no program read or type keys for others" },
        { {}, "no X display could be opened" },
        { { .x_display = true, .xtest = true, .xinput2 = true }, "the X server lacks RECORD" },
        { { .wayland = true, .x_display = true, .xinput2 = true }, "the X server lacks XTEST, RECORD" },
        { { .x_display = true }, "the X server lacks XTEST, XInput 2, RECORD" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(input_control_refusal(c.session), c.refusal);
}

TEST(ProcessStarter, FindsOnlyExecutableFilesInAbsoluteDirectories)
{
    namespace fs = std::filesystem;
    auto const dir = quorel::testing::make_test_dir("find-on-path");
    auto const make_file = [](fs::path const& path, fs::perms perms) {
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, perms);
    };
    fs::create_directories(dir / "a" / "tool"); // a directory named like the program
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "c");
    make_file(dir / "b" / "tool", fs::perms::owner_read | fs::perms::owner_write); // not executable
    make_file(dir / "c" / "tool", fs::perms::owner_all);

    std::string const path = (dir / "a").string() + "::relative/dir:" + (dir / "b").string() + ":" + (dir / "c").string();
    EXPECT_EQ(find_on_path("tool", path), dir / "c" / "tool");
    EXPECT_EQ(find_on_path("absent", path), std::nullopt);
    EXPECT_EQ(find_on_path("c/tool", dir.string()), std::nullopt);
    EXPECT_EQ(find_on_path("tool", "relative:"), std::nullopt);
    EXPECT_EQ(find_on_path("", path), std::nullopt);
}

TEST(ProcessStarter, StartsAProgramFromPathAndReportsAMissingOne)
{
    auto& starter = system_process_starter();
    EXPECT_TRUE(starter.start("true", { "--ignored", "$(not a shell)" }).ok());
    auto missing = starter.start("quorel-no-such-program", {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "quorel-no-such-program was not found on PATH");
}

} // namespace
