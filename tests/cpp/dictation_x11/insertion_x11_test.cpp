#include "desktop.h"
#include "text_target.h"

#include <src/commands/shortcut/logic/state.h>
#include <src/commands/transcription/logic.h>
#include <src/platform/linux/clipboard.h>
#include <src/platform/linux/frontmost_app.h>

#include <support/fake_app_handle.h>

#include <gtk/gtk.h>

#include <memory>

namespace dictation_x11 {
namespace {

namespace finish = quorel_lib::commands::transcription::logic;
namespace shortcut = quorel_lib::commands::shortcut::logic;
namespace platform = quorel_lib::platform::linux;

class InsertionX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("QUOREL_DESKTOP"))
            return;
        // The child first: it must not inherit an initialised GTK.
        target = TextTarget::start();
        gtk_init(nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete target;
        target = nullptr;
    }

    // Runs our main loop (which serves our clipboard) and reads the child's reports.
    void pump()
    {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        target->poll();
    }
    bool wait(std::function<bool()> condition) { return wait_until(condition, [this] { pump(); }); }

    void finish_with(std::string const& text, std::string const& method, bool restore)
    {
        finish::finish_transcription(app, text, text, "plain", "", 1200, "", restore, method, "en", "Quorel-target", false, false);
    }

    std::optional<std::string> clipboard_seen_by_the_child()
    {
        target->request_clipboard();
        if (!wait([] { return target->clipboard().has_value(); }))
            return std::nullopt;
        return target->clipboard();
    }

    static TextTarget* target;
    quorel::testing::FakeAppHandle app { quorel::testing::make_test_dir("insertion-x11") };
};

TextTarget* InsertionX11::target = nullptr;

TEST_F(InsertionX11, PasteAndTypeIntoAnotherApplicationWithTheClipboardRestored)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(wait([] { return target->focused() && platform::get_frontmost_app() == TextTarget::CLASS; }))
        << "the test window never became active: " << platform::get_frontmost_app().value_or("(none)");

    // Another application owns the clipboard with the user's text.
    target->copy("earlier text");
    ASSERT_TRUE(wait([] { return target->copies_acknowledged() == 1; }));
    ASSERT_EQ(platform::gtk_clipboard().read_text().value(), "earlier text");

    finish_with("Hello wörld", "clipboard", true);
    ASSERT_TRUE(wait([] { return target->field() == "Hello wörld "; })) << "field: " << target->field();
    EXPECT_EQ(app.events_named("transcription_finished").front().payload, "Hello wörld");
    // The restore runs on our main loop 300 ms after the keystrokes.
    ASSERT_TRUE(wait([] { return !shortcut::SENDING_SYNTHETIC_EVENT.load(); }));
    EXPECT_EQ(clipboard_seen_by_the_child(), "earlier text");

    target->clear_field();
    ASSERT_TRUE(wait([] { return target->field().empty(); }));
    // Typed: shifted characters, and characters no key of the layout types.
    finish_with("Typed: Ünïcødé 語 ok!", "by_character", false);
    ASSERT_TRUE(wait([] { return target->field() == "Typed: Ünïcødé 語 ok! "; })) << "field: " << target->field();
    ASSERT_TRUE(wait([] { return !shortcut::SENDING_SYNTHETIC_EVENT.load(); }));
    // Without a restore the clipboard keeps the dictation.
    EXPECT_EQ(clipboard_seen_by_the_child(), "Typed: Ünïcødé 語 ok! ");
}

} // namespace
} // namespace dictation_x11
