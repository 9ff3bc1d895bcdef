#include <src/commands/shortcut/logic/state.h>
#include <src/commands/transcription/logic.h>
#include <src/transcriptions/logic.h>

#include <support/fake_app_handle.h>
#include <sys/base/log.h>
#include <sys/input/fake_input.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace finish = quorel_lib::commands::transcription::logic;
namespace shortcut = quorel_lib::commands::shortcut::logic;
using quorel::testing::FakeAppHandle;
using sys::input::testing::FakeClipboard;
using sys::input::testing::FakeKeySynthesizer;
using namespace std::chrono_literals;

struct Args {
    std::string text { "Hello there" };
    std::string organization_id { "org-1" };
    bool restore_clipboard { true };
    std::string method { "clipboard" };
    bool restyled { false };
};

class Finish : public ::testing::Test {
protected:
    void SetUp() override
    {
        finish::reset_for_testing();
        shortcut::SENDING_SYNTHETIC_EVENT.store(false);
        shortcut::SHORTCUT_BLOCKED.store(true);
        clipboard.text = "what the user copied";
        primary.text = "what the user highlighted";
        auto& p = finish::insertion_platform();
        p.clipboard = [this]() -> sys::input::Clipboard& { return clipboard; };
        p.primary = [this]() -> sys::input::Clipboard& { return primary; };
        p.active_window = [this]() -> quorel::Result<sys::input::ActiveWindow> {
            if (!window)
                return quorel::make_error("No window is active");
            return *window;
        };
        p.synthesizer = [this]() -> quorel::Result<sys::input::KeySynthesizer*> {
            if (synthesizer_error)
                return quorel::make_error(*synthesizer_error);
            sequence.push_back("keys");
            return keys.get();
        };
        p.activate_frontmost_app = [this] { sequence.push_back("activate"); };
        p.now = [this] { return clock; };
        p.sleep = [this](std::chrono::milliseconds d) {
            ++sleeps;
            clock += d;
        };
        p.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) { scheduled.push_back({ delay, std::move(task) }); };
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) { logged += line; });
    }

    void TearDown() override
    {
        finish::reset_for_testing();
        shortcut::SENDING_SYNTHETIC_EVENT.store(false);
        shortcut::SHORTCUT_BLOCKED.store(false);
        quorel::log::set_stdout_sink_for_testing(nullptr);
        // Neither dictated text nor clipboard contents reach the log.
        EXPECT_EQ(logged.find("Hello there"), std::string::npos);
        EXPECT_EQ(logged.find("what the user copied"), std::string::npos);
    }

    void run(Args const& a)
    {
        finish::finish_transcription(app, a.text, "hello there", "formal", "#ff0000", 1500, a.organization_id, a.restore_clipboard,
            a.method, "en,de", "Gedit", a.restyled, false);
    }

    // Runs the delayed tasks in the order they were scheduled.
    void run_scheduled()
    {
        auto tasks = std::move(scheduled);
        scheduled.clear();
        for (auto& t : tasks)
            t.task();
    }

    std::filesystem::path history_file(std::string const& org) { return app.app_data_dir().value() / ("transcriptions-" + org + ".json"); }

    struct Scheduled {
        std::chrono::milliseconds delay;
        std::function<void()> task;
    };

    FakeAppHandle app { quorel::testing::make_test_dir("finish") };
    FakeClipboard clipboard;
    FakeClipboard primary;
    std::optional<sys::input::ActiveWindow> window;
    std::unique_ptr<FakeKeySynthesizer> keys = std::make_unique<FakeKeySynthesizer>();
    std::optional<std::string> synthesizer_error;
    std::vector<std::string> sequence;
    std::chrono::steady_clock::time_point clock {};
    int sleeps { 0 };
    std::vector<Scheduled> scheduled;
    std::string logged;
};

using Keys = std::vector<std::string>;
Keys const PASTE { "press Control", "click v", "release Control" };
Keys const TERMINAL_PASTE { "press Control", "press Shift", "click v", "release Shift", "release Control" };
Keys const PRIMARY_PASTE { "press Shift", "click Insert", "release Shift" };

sys::input::ActiveWindow const XTERM { 7, "XTerm", "xterm", "XTerm" };
sys::input::ActiveWindow const VTE_TERMINAL { 8, "Xfce4-terminal", "xfce4-terminal", "Xfce4-terminal" };
sys::input::ActiveWindow const EDITOR { 9, "Mousepad", "mousepad", "Mousepad" };

TEST_F(Finish, InsertionByMethod)
{
    struct Case {
        char const* name;
        Args args;
        Keys keys;
        int clipboard_reads; // the previous text, then the wait's polls
        bool saved;
    };
    Case const cases[] = {
        { "paste", {}, PASTE, 2, true },
        { "typing", { .method = "by_character" }, { "type Hello there " }, 1, true },
        { "unknown method pastes without waiting", { .method = "" }, PASTE, 1, true },
        { "no organization: inserted, not stored", { .organization_id = "" }, PASTE, 2, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        keys = std::make_unique<FakeKeySynthesizer>();
        clipboard.reads = 0;
        app.clear_events();
        std::filesystem::remove(history_file("org-1"));
        SetUp();

        run(c.args);
        EXPECT_EQ(keys->actions(), c.keys);
        EXPECT_EQ(clipboard.text, "Hello there ");
        EXPECT_EQ(clipboard.reads, c.clipboard_reads);
        EXPECT_EQ(sleeps, 0);
        EXPECT_EQ(std::filesystem::exists(history_file("org-1")), c.saved);
        EXPECT_EQ(app.events_named("transcriptions_updated").size(), c.saved ? 1u : 0u);
        ASSERT_EQ(app.events_named("transcription_finished").size(), 1u);
        EXPECT_EQ(app.events_named("transcription_finished").front().payload, "Hello there");
        EXPECT_FALSE(shortcut::SHORTCUT_BLOCKED.load());
        EXPECT_TRUE(shortcut::SENDING_SYNTHETIC_EVENT.load());

        // 300 ms later the user's text is back and shortcuts count again.
        ASSERT_EQ(scheduled.size(), 1u);
        EXPECT_EQ(scheduled.front().delay, 300ms);
        run_scheduled();
        EXPECT_EQ(clipboard.text, "what the user copied");
        EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
    }
}

TEST_F(Finish, TheRecordHoldsEveryArgument)
{
    run({});
    std::ifstream in(history_file("org-1"));
    auto stored = nlohmann::json::parse(in);
    ASSERT_EQ(stored.size(), 1u);
    auto it = stored.begin();
    std::string key = it.key();
    nlohmann::json record = it.value();
    EXPECT_EQ(record["timestamp"], key);
    EXPECT_TRUE(key.ends_with(" UTC"));
    record.erase("timestamp");
    EXPECT_EQ(record, (nlohmann::json { { "text", "Hello there" }, { "originalText", "hello there" }, { "textStyle", "formal" },
                          { "color", "#ff0000" }, { "durationMs", 1500 }, { "languages", "en,de" }, { "targetApp", "Gedit" },
                          { "restyled", false }, { "translated", false } }));
}

TEST_F(Finish, NothingToInsert)
{
    struct Case {
        char const* name;
        Args args;
        bool saved;
    };
    Case const cases[] = {
        { "empty text", { .text = "" }, false },
        { "restyle of a kept record", { .restyled = true }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        app.clear_events();
        shortcut::SHORTCUT_BLOCKED.store(true);
        run(c.args);
        EXPECT_TRUE(keys->actions().empty());
        EXPECT_EQ(clipboard.reads + clipboard.writes, 0);
        EXPECT_TRUE(scheduled.empty());
        EXPECT_FALSE(shortcut::SHORTCUT_BLOCKED.load());
        EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
        EXPECT_EQ(app.events_named("transcriptions_updated").size(), c.saved ? 1u : 0u);
        EXPECT_EQ(app.events().back().event, "transcription_finished");
        EXPECT_EQ(app.events().back().payload, c.args.text);
    }
}

TEST_F(Finish, WithoutRestoreTheTextStaysAndTheFlagClearsAfterTheKeystrokesSettle)
{
    run({ .restore_clipboard = false });
    EXPECT_EQ(clipboard.text, "Hello there ");
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled.front().delay, finish::SYNTHETIC_SETTLE);
    EXPECT_TRUE(shortcut::SENDING_SYNTHETIC_EVENT.load());
    run_scheduled();
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
    EXPECT_EQ(clipboard.text, "Hello there ");
}

TEST_F(Finish, AClipboardWithoutTextKeepsTheDictation)
{
    clipboard.text.reset(); // an image, say
    run({});
    run_scheduled();
    EXPECT_EQ(clipboard.text, "Hello there ");
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
}

TEST_F(Finish, AFailedClipboardWriteIsTypedAfterTheFullWait)
{
    clipboard.refuse_writes = true;
    run({});
    EXPECT_EQ(sleeps, 20); // 100 ms in 5 ms steps
    EXPECT_EQ(clipboard.reads, 1 + 20);
    EXPECT_EQ(keys->actions(), Keys { "type Hello there " });

    sleeps = 0;
    keys = std::make_unique<FakeKeySynthesizer>();
    run({ .method = "by_character" });
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(keys->actions(), Keys { "type Hello there " });
}

TEST_F(Finish, KeystrokesComeBeforeTheBlockIsLiftedAndTheEvent)
{
    run({});
    EXPECT_EQ(sequence, (std::vector<std::string> { "activate", "keys" }));
    // The fake synthesizer ran inside the command; the block was lifted and the event sent
    // only afterwards, so at that time the event list was still empty of it.
    finish::insertion_platform().synthesizer = [this]() -> quorel::Result<sys::input::KeySynthesizer*> {
        sequence.push_back(shortcut::SHORTCUT_BLOCKED.load() ? "keys while blocked" : "keys after unblock");
        sequence.push_back(app.events_named("transcription_finished").size() == 1 ? "keys before event" : "keys after event");
        return keys.get();
    };
    shortcut::SHORTCUT_BLOCKED.store(true);
    sequence.clear();
    run({});
    EXPECT_EQ(sequence, (std::vector<std::string> { "activate", "keys while blocked", "keys before event" }));
}

TEST_F(Finish, NoSynthesizerNoInsertionNoRestore)
{
    synthesizer_error = "no XTEST";
    run({});
    EXPECT_TRUE(keys->actions().empty());
    EXPECT_TRUE(scheduled.empty());
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
    EXPECT_EQ(clipboard.text, "Hello there ");
    EXPECT_NE(logged.find("Failed to create the keystroke synthesizer instance: \"no XTEST\""), std::string::npos);
}

TEST_F(Finish, ASecondFinishBeforeTheRestoreTakesItOver)
{
    run({ .text = "Hello there" });
    run({ .text = "Second one" });
    ASSERT_EQ(scheduled.size(), 2u);
    run_scheduled(); // the first restore is void, the second puts the user's text back
    EXPECT_EQ(clipboard.text, "what the user copied");
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
}

TEST_F(Finish, TheRestoreLeavesSomethingCopiedMeanwhile)
{
    run({});
    clipboard.text = "copied during the paste";
    run_scheduled();
    EXPECT_EQ(clipboard.text, "copied during the paste");
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());

    // And a copy between two finishes is the second one's previous text.
    run({});
    clipboard.text = "a new copy";
    run({ .text = "Second one" });
    run_scheduled();
    EXPECT_EQ(clipboard.text, "a new copy");
}

// A terminal takes Control+V as a key for its program: the terminal's own paste key is sent,
// and for xterm, which pastes PRIMARY, the text goes there too and is taken back with the
// clipboard's.
TEST_F(Finish, TerminalsPasteWithTheirOwnKeys)
{
    struct Case {
        char const* name;
        std::optional<sys::input::ActiveWindow> window;
        std::string method;
        Keys keys;
        bool primary_used;
    };
    Case const cases[] = {
        { "xterm", XTERM, "clipboard", PRIMARY_PASTE, true },
        { "a VTE terminal", VTE_TERMINAL, "clipboard", TERMINAL_PASTE, false },
        { "an unknown method still pastes the terminal's way", VTE_TERMINAL, "", TERMINAL_PASTE, false },
        { "typing into xterm", XTERM, "by_character", { "type Hello there " }, false },
        { "an editor keeps Control+V", EDITOR, "clipboard", PASTE, false },
        { "no active window keeps Control+V", std::nullopt, "clipboard", PASTE, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        keys = std::make_unique<FakeKeySynthesizer>();
        primary.reads = primary.writes = primary.clears = 0;
        scheduled.clear();
        SetUp();
        window = c.window;

        run({ .method = c.method });
        EXPECT_EQ(keys->actions(), c.keys);
        EXPECT_EQ(clipboard.text, "Hello there ");
        if (c.primary_used) {
            EXPECT_EQ(primary.text, "Hello there ");
            // The previous text, then the wait, which watches PRIMARY.
            EXPECT_EQ(primary.reads, 2);
        } else {
            EXPECT_EQ(primary.text, "what the user highlighted");
            EXPECT_EQ(primary.reads + primary.writes, 0);
        }
        ASSERT_EQ(scheduled.size(), 1u);
        EXPECT_EQ(scheduled.front().delay, 300ms);
        run_scheduled();
        EXPECT_EQ(clipboard.text, "what the user copied");
        EXPECT_EQ(primary.text, "what the user highlighted");
        EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
    }
}

TEST_F(Finish, PrimaryWithoutTextBeforeIsLeftEmpty)
{
    window = XTERM;
    primary.text.reset();
    run({});
    EXPECT_EQ(primary.text, "Hello there ");
    run_scheduled();
    EXPECT_EQ(primary.text, std::nullopt);
    EXPECT_EQ(primary.clears, 1);
    EXPECT_EQ(clipboard.text, "what the user copied");

    // Without a restore both keep the dictation, ready for a paste by hand.
    run({ .restore_clipboard = false });
    run_scheduled();
    EXPECT_EQ(primary.text, "Hello there ");
    EXPECT_EQ(clipboard.text, "Hello there ");
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());
}

TEST_F(Finish, APrimaryThatRefusesTheTextIsTyped)
{
    window = XTERM;
    primary.refuse_writes = true;
    run({});
    EXPECT_EQ(keys->actions(), Keys { "type Hello there " });
    EXPECT_EQ(sleeps, 20);
    run_scheduled();
    EXPECT_EQ(primary.text, "what the user highlighted");
    EXPECT_EQ(clipboard.text, "what the user copied");
}

TEST_F(Finish, APrimaryRestoreSurvivesADictationIntoAnotherWindow)
{
    window = XTERM;
    run({ .text = "Into xterm" });
    window = EDITOR;
    run({ .text = "Into the editor" });
    // The second insertion's timer makes both restores; the first one's is void.
    ASSERT_EQ(scheduled.size(), 2u);
    run_scheduled();
    EXPECT_EQ(primary.text, "what the user highlighted");
    EXPECT_EQ(clipboard.text, "what the user copied");
    EXPECT_FALSE(shortcut::SENDING_SYNTHETIC_EVENT.load());

    // Two dictations into xterm: the second takes the first one's PRIMARY restore over.
    window = XTERM;
    run({ .text = "One" });
    run({ .text = "Two" });
    run_scheduled();
    EXPECT_EQ(primary.text, "what the user highlighted");
    EXPECT_EQ(clipboard.text, "what the user copied");
}

} // namespace
