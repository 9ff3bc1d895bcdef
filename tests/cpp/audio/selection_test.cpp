#include "audio_fixture.h"

namespace {

using quorel::testing::AudioFixture;
using quorel_lib::commands::audio::logic::get_selected_input_device;
using quorel_lib::commands::audio::logic::resolve_selected_input_device;
using quorel_lib::commands::audio::logic::selected_audio_device;
using quorel_lib::commands::audio::logic::set_selected_audio_device;
using sys::audio::InputDevice;

InputDevice const BUILTIN { "builtin", "Built-in Microphone" };
InputDevice const USB { "usb", "USB Microphone" };

struct SelectionCase {
    char const* name;
    std::string selection;
    std::vector<InputDevice> devices;
    std::optional<std::string> default_id;
    std::optional<std::string> listing_error;
    // The device resolved, or the error text.
    std::optional<InputDevice> device;
    std::string error;
    // A fragment of the one warning expected, or "" for none.
    std::string warning;
    bool lists_devices;
};

SelectionCase const SELECTION_CASES[] = {
    { "\"default\" takes the default input without listing", "default", { BUILTIN, USB }, "usb", {}, USB, "", "", false },
    { "a present device is used", "pulseaudio:builtin", { BUILTIN, USB }, "usb", {}, BUILTIN, "", "", true },
    { "the match is exact, byte for byte", "pulseaudio:Builtin", { BUILTIN, USB }, "usb", {}, USB, "", "'pulseaudio:Builtin'", true },
    { "a source name without the host prefix is not an identifier", "builtin", { BUILTIN, USB }, "usb", {}, USB, "", "'builtin'", true },
    { "an unknown device falls back to the default with a warning", "pulseaudio:gone", { BUILTIN, USB }, "builtin", {}, BUILTIN, "", "'pulseaudio:gone'", true },
    { "an empty selection falls back too", "", { BUILTIN }, "builtin", {}, BUILTIN, "", "''", true },
    { "a failed listing falls back to the default", "pulseaudio:usb", { BUILTIN, USB }, "builtin", "Connection refused", BUILTIN, "", "'pulseaudio:usb'", true },
    { "no default input", "default", {}, std::nullopt, {}, std::nullopt, "No default input device available", "", false },
    { "unknown device and no default input", "pulseaudio:gone", { USB }, std::nullopt, {}, std::nullopt, "No default input device available", "'pulseaudio:gone'", true },
};

class SelectionTest : public AudioFixture { };

TEST_F(SelectionTest, ResolvesTheSelection)
{
    for (auto const& c : SELECTION_CASES) {
        SCOPED_TRACE(c.name);
        host = std::make_shared<sys::audio::testing::FakeAudioHost>();
        host->set_devices(c.devices);
        host->set_default(c.default_id);
        host->fail_listing(c.listing_error);
        set_selected_audio_device(c.selection);
        clear_log();

        auto resolved = resolve_selected_input_device(*host);
        if (c.device) {
            ASSERT_TRUE(resolved.ok()) << resolved.error().message;
            EXPECT_EQ(*resolved, *c.device);
        } else {
            ASSERT_FALSE(resolved.ok());
            EXPECT_EQ(resolved.error().message, c.error);
        }
        auto warnings = log_lines_with("[quorel_lib::commands::audio::logic][WARN]");
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find("default device"), std::string::npos) << warnings[0];
        }
        EXPECT_EQ(host->listing_calls() > 0, c.lists_devices);
        EXPECT_EQ(selected_audio_device(), c.selection) << "resolution never changes the selection";
    }
}

TEST_F(SelectionTest, UnpluggedDeviceIsUsedAgainWhenItReturns)
{
    host->set_devices({ BUILTIN, USB });
    host->set_default("builtin");
    set_selected_audio_device("pulseaudio:usb");
    EXPECT_EQ(*get_selected_input_device(), USB);
    EXPECT_EQ(log_lines_with("Using selected audio input device: pulseaudio:usb").size(), 1u);

    host->set_devices({ BUILTIN });
    EXPECT_EQ(*get_selected_input_device(), BUILTIN);

    host->set_devices({ BUILTIN, USB });
    EXPECT_EQ(*get_selected_input_device(), USB);
}

} // namespace
