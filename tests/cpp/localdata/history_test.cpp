#include <src/transcriptions/logic.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>

namespace history = quorel_lib::transcriptions::logic;
using quorel::testing::FakeAppHandle;

namespace {

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

history::LocalDictationRecord record(std::string timestamp, std::string text = "hello")
{
    return { std::move(timestamp), std::move(text), "helo", "style-1", "#ff0000", 1500, "en,de", "Text Editor", false, true };
}

class History : public ::testing::Test {
protected:
    std::filesystem::path root = quorel::testing::make_test_dir("history");
    FakeAppHandle app { root };
    std::filesystem::path file(std::string const& org) { return root / "data" / ("transcriptions-" + org + ".json"); }
};

} // namespace

TEST(Timestamp, ShortestExactFraction)
{
    using namespace std::chrono;
    auto base = sys_days(year(2025) / 3 / 7) + 14h + 5min + 9s;
    std::pair<std::int64_t, char const*> const cases[] = {
        { 0, "2025-03-07 14:05:09 UTC" },
        { 482'000'000, "2025-03-07 14:05:09.482 UTC" },
        { 482'113'000, "2025-03-07 14:05:09.482113 UTC" },
        { 482'113'001, "2025-03-07 14:05:09.482113001 UTC" },
        { 1'000, "2025-03-07 14:05:09.000001 UTC" },
    };
    for (auto [ns, text] : cases)
        EXPECT_EQ(history::format_timestamp(time_point_cast<system_clock::duration>(base + nanoseconds(ns))), text) << ns;
    EXPECT_EQ(history::format_timestamp(sys_days(year(1999) / 12 / 31) + 23h + 59min + 59s), "1999-12-31 23:59:59 UTC");
}

TEST_F(History, SaveWritesTheRecordUnderItsTimestampAndAnnounces)
{
    ASSERT_TRUE(history::save_transcription(app, "org1", "2025-03-07 14:05:09.482 UTC", record("2025-03-07 14:05:09.482 UTC")));
    EXPECT_EQ(read_text(file("org1")),
        "{\n"
        "  \"2025-03-07 14:05:09.482 UTC\": {\n"
        "    \"color\": \"#ff0000\",\n"
        "    \"durationMs\": 1500,\n"
        "    \"languages\": \"en,de\",\n"
        "    \"originalText\": \"helo\",\n"
        "    \"restyled\": false,\n"
        "    \"targetApp\": \"Text Editor\",\n"
        "    \"text\": \"hello\",\n"
        "    \"textStyle\": \"style-1\",\n"
        "    \"timestamp\": \"2025-03-07 14:05:09.482 UTC\",\n"
        "    \"translated\": true\n"
        "  }\n"
        "}");
    auto events = app.events_named("transcriptions_updated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "org1");

    // Same key again replaces; another organization stays apart; empty texts keep all members.
    ASSERT_TRUE(history::save_transcription(app, "org1", "2025-03-07 14:05:09.482 UTC", record("2025-03-07 14:05:09.482 UTC", "bye")));
    ASSERT_TRUE(history::save_transcription(app, "org2", "t2", history::LocalDictationRecord { "t2", "", "", "", "", 0, "", "", false, false }));
    auto org1 = history::get_transcriptions(app, "org1");
    ASSERT_TRUE(org1);
    ASSERT_EQ(org1->size(), 1u);
    EXPECT_EQ((*org1)[0]["text"], "bye");
    auto org2 = history::get_transcriptions(app, "org2");
    ASSERT_TRUE(org2);
    ASSERT_EQ(org2->size(), 1u);
    EXPECT_EQ((*org2)[0].size(), 10u);
    EXPECT_EQ(app.events_named("transcriptions_updated").back().payload, "org2");
}

TEST_F(History, ReadingAnUnknownOrganizationCreatesNothing)
{
    auto list = history::get_transcriptions(app, "never");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_FALSE(std::filesystem::exists(file("never")));
}

TEST_F(History, DeletesSaveAndAnnounceEvenWhenNothingWasStored)
{
    ASSERT_TRUE(history::save_transcription(app, "o", "k1", record("k1")));
    ASSERT_TRUE(history::save_transcription(app, "o", "k2", record("k2")));
    app.clear_events();

    ASSERT_TRUE(history::delete_transcription(app, "o", "not stored"));
    ASSERT_TRUE(history::delete_transcription(app, "o", "k1"));
    auto left = history::get_transcriptions(app, "o");
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ((*left)[0]["timestamp"], "k2");

    auto all = history::delete_all_transcriptions(app, "fresh");
    ASSERT_TRUE(all);
    EXPECT_TRUE(*all);
    EXPECT_EQ(read_text(file("fresh")), "{}");
    EXPECT_EQ(app.events_named("transcriptions_updated").size(), 3u);

    app.fail_emit = true;
    auto unannounced = history::delete_all_transcriptions(app, "o");
    ASSERT_TRUE(unannounced);
    EXPECT_FALSE(*unannounced);
    EXPECT_EQ(read_text(file("o")), "{}");
    EXPECT_TRUE(history::save_transcription(app, "o", "k3", record("k3")));
}

TEST_F(History, AFailedSaveIsReportedAndNotAnnounced)
{
    std::filesystem::create_directories(file("blocked"));
    auto saved = history::save_transcription(app, "blocked", "k", record("k"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.starts_with("Failed to save transcription: ")) << saved.error().message;
    auto deleted = history::delete_transcription(app, "blocked", "k");
    ASSERT_FALSE(deleted);
    EXPECT_TRUE(deleted.error().message.starts_with("Failed to delete transcription: ")) << deleted.error().message;
    auto all = history::delete_all_transcriptions(app, "blocked");
    ASSERT_TRUE(all);
    EXPECT_FALSE(*all);
    EXPECT_TRUE(app.events().empty());
    // The unsaved record was dropped with the released store.
    std::filesystem::remove(file("blocked"));
    auto list = history::get_transcriptions(app, "blocked");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

TEST_F(History, OrganizationIdsThatLeaveTheFolderAreRefused)
{
    for (std::string id : std::vector<std::string> { "../outside", "a/b", std::string("x\0y", 3) }) {
        EXPECT_FALSE(history::save_transcription(app, id, "k", record("k"))) << id;
        EXPECT_FALSE(history::get_transcriptions(app, id)) << id;
        EXPECT_FALSE(history::delete_all_transcriptions(app, id)) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "outside.json"));
    EXPECT_TRUE(app.events().empty());
    // The empty id is a file name of its own.
    EXPECT_TRUE(history::save_transcription(app, "", "k", record("k")));
    EXPECT_TRUE(std::filesystem::exists(root / "data" / "transcriptions-.json"));
}

// The listing's text is kept between calls; every change, in the program or in the file, shows.
TEST_F(History, ListingTextFollowsEveryChange)
{
    auto timestamps = [&](std::string const& org) {
        auto text = history::get_transcriptions_text(app, org);
        EXPECT_TRUE(text) << text.error().message;
        std::vector<std::string> out;
        for (auto const& r : nlohmann::json::parse(*text))
            out.push_back(r["timestamp"]);
        return out;
    };
    using List = std::vector<std::string>;

    ASSERT_TRUE(history::save_transcription(app, "o", "k1", record("k1")));
    EXPECT_EQ(timestamps("o"), List { "k1" });
    EXPECT_EQ(timestamps("o"), List { "k1" });
    ASSERT_TRUE(history::save_transcription(app, "o", "k2", record("k2")));
    EXPECT_EQ(timestamps("o"), (List { "k1", "k2" }));
    ASSERT_TRUE(history::delete_transcription(app, "o", "k1"));
    EXPECT_EQ(timestamps("o"), List { "k2" });

    // Another organization is listed on its own.
    ASSERT_TRUE(history::save_transcription(app, "p", "p1", record("p1")));
    EXPECT_EQ(timestamps("p"), List { "p1" });
    EXPECT_EQ(timestamps("o"), List { "k2" });

    // Another writer replaces the file.
    {
        std::ofstream out(file("o"), std::ios::binary | std::ios::trunc);
        out << R"({"k3": {"timestamp": "k3", "text": "from elsewhere"}})";
    }
    EXPECT_EQ(timestamps("o"), List { "k3" });

    ASSERT_TRUE(history::delete_all_transcriptions(app, "o"));
    EXPECT_EQ(timestamps("o"), List {});

    // The same organization in another data folder is another store.
    auto other_root = quorel::testing::make_test_dir("history-other");
    FakeAppHandle other { other_root };
    ASSERT_TRUE(history::save_transcription(other, "o", "x1", record("x1")));
    auto text = history::get_transcriptions_text(other, "o");
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text).size(), 1u);
    EXPECT_EQ(timestamps("o"), List {});
}
