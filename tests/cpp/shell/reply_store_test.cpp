#include <shell/reply_store.h>

#include <gtest/gtest.h>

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

} // namespace
