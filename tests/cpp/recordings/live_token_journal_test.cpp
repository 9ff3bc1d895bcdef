#include <src/commands/audio/live_token_journal.h>
#include <tests/support/fake_app_handle.h>

#include <gtest/gtest.h>

#include <fstream>

namespace logic = quorel_lib::commands::audio::logic;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct Journal : ::testing::Test {
    fs::path file = quorel::testing::make_test_dir("live-token-journal") / logic::LIVE_TOKENS_FILE;

    Json read(std::string const& session)
    {
        auto text = logic::read_live_tokens(file, session);
        EXPECT_TRUE(text.ok());
        return Json::parse(text.value().text);
    }
    void append(std::string const& session, Json entries, std::uint64_t ms) { ASSERT_TRUE(logic::append_live_tokens(file, session, entries, ms).ok()); }
};

Json word(std::string text) { return Json { { "text", std::move(text) }, { "is_final", true } }; }

TEST_F(Journal, ReadsOneSessionsEntriesInOrderWithItsLatestDuration)
{
    EXPECT_TRUE(read("S1").is_null()); // no file yet
    append("S1", Json::array({ word("Hello") }), 500);
    append("S0", Json::array({ word("other") }), 9000);
    append("S1", Json::array({ word(" there"), Json { { "pause", true } } }), 1200);
    append("S1", Json::array(), 1700); // the duration alone moved on
    Json const s1 = read("S1");
    EXPECT_EQ(s1["entries"], Json::array({ word("Hello"), word(" there"), Json { { "pause", true } } }));
    EXPECT_EQ(s1["durationMs"], 1700);
    EXPECT_EQ(read("S0")["entries"].size(), 1u);
    EXPECT_TRUE(read("S9").is_null());
}

TEST_F(Journal, ALineCutShortIsSkippedAndTheNextAppendStartsOnItsOwnLine)
{
    append("S1", Json::array({ word("kept") }), 100);
    std::ofstream(file, std::ios::app) << R"({"sessionId":"S1","durationMs":200,"entries":[{"text":" cu)";
    append("S1", Json::array({ word(" after") }), 300);
    Json const s1 = read("S1");
    EXPECT_EQ(s1["entries"], Json::array({ word("kept"), word(" after") }));
    EXPECT_EQ(s1["durationMs"], 300);
}

TEST_F(Journal, RefusesBadInputWithoutWritingAndClearsTheFile)
{
    EXPECT_FALSE(logic::append_live_tokens(file, "", Json::array(), 0).ok());
    EXPECT_FALSE(logic::append_live_tokens(file, "S1", Json::object(), 0).ok());
    EXPECT_FALSE(fs::exists(file));
    append("S1", Json::array({ word("x") }), 1);
    EXPECT_TRUE(logic::clear_live_tokens(file).ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(logic::clear_live_tokens(file).ok()); // nothing to clear
    EXPECT_TRUE(read("S1").is_null());
}

} // namespace
