#include <shell/reply_store.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::ReplyStore;

int VIEW = 1;
int OTHER_VIEW = 2;

TEST(ReplyStore, GivesAnAnswerOnceAndOnlyToTheWebviewItWasMadeFor)
{
    ReplyStore store;
    auto token = store.put(&VIEW, "{\"ok\":[1,2,3]}");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(store.take(&OTHER_VIEW, token), std::nullopt);
    auto guessed = token;
    guessed[0] = guessed[0] == '0' ? '1' : '0'; // one character off, whatever the token starts with
    EXPECT_EQ(store.take(&VIEW, guessed), std::nullopt);
    EXPECT_EQ(store.take(&VIEW, token), "{\"ok\":[1,2,3]}");
    EXPECT_EQ(store.take(&VIEW, token), std::nullopt);
    EXPECT_NE(store.put(&VIEW, "a"), store.put(&VIEW, "a"));
}

TEST(ReplyStore, DropsAnswersNobodyFetched)
{
    ReplyStore store;
    auto start = ReplyStore::Clock::now();
    auto stale = store.put(&VIEW, "old", start);
    auto fresh = store.put(&VIEW, "new", start + ReplyStore::LIFETIME);
    store.put(&VIEW, "later", start + ReplyStore::LIFETIME + std::chrono::seconds(1));
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.take(&VIEW, stale, start + ReplyStore::LIFETIME + std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(store.take(&VIEW, fresh, start + ReplyStore::LIFETIME + std::chrono::seconds(1)), "new");
}

TEST(ReplyStore, KeepsUnfetchedAnswersWithinItsBoundsDroppingTheOldestFirst)
{
    // 1 KiB answers: at most 4 per webview and 6 in all.
    ReplyStore store(4 * 1024, 6 * 1024);
    std::string const answer(1024, 'a');
    std::vector<std::string> first;
    for (int i = 0; i < 300; ++i)
        first.push_back(store.put(&VIEW, answer));
    EXPECT_EQ(store.size(), 4u);
    EXPECT_EQ(store.bytes(), 4u * 1024);
    for (int i = 0; i < 296; ++i)
        ASSERT_EQ(store.take(&VIEW, first[i]), std::nullopt) << i;
    auto kept = first[297];
    EXPECT_EQ(store.take(&VIEW, kept), answer);

    // The other webview's answers push out the oldest of all once the total is reached.
    auto other_first = store.put(&OTHER_VIEW, answer);
    for (int i = 0; i < 3; ++i)
        store.put(&OTHER_VIEW, answer);
    EXPECT_EQ(store.bytes(), 6u * 1024);
    EXPECT_EQ(store.take(&VIEW, first[296]), std::nullopt);
    EXPECT_EQ(store.take(&OTHER_VIEW, other_first), answer);

    // One answer larger than every bound still reaches its page; it replaces what was waiting.
    std::string const huge(10 * 1024, 'h');
    auto token = store.put(&VIEW, huge);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.take(&VIEW, token), huge);
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(ReplyStore, DropsAWebviewsAnswersWhenItsPageGoes)
{
    ReplyStore store;
    auto mine = store.put(&VIEW, "mine");
    auto theirs = store.put(&OTHER_VIEW, "theirs");
    store.drop_owner(&VIEW);
    EXPECT_EQ(store.take(&VIEW, mine), std::nullopt);
    EXPECT_EQ(store.take(&OTHER_VIEW, theirs), "theirs");
    EXPECT_EQ(store.bytes(), 0u);
}

} // namespace
