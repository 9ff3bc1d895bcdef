#include <shell/store/store.h>
#include <support/fake_app_handle.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace store = shell::store;
using store::Json;

namespace {

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void write_text(std::filesystem::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(std::filesystem::path const& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

std::vector<std::string> folder_names(std::filesystem::path const& dir)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(StoreFile, SavesInInsertionOrderWithTwoSpaceIndentAndLoadsItBack)
{
    auto dir = quorel::testing::make_test_dir("store");
    auto s = store::Store::load(dir / "settings.json");
    s->set("zeta", Json::parse(R"({"b": 1, "a": [true, null, {}], "c": []})"));
    s->set("alpha", "ü \"q\"\n");
    s->set("mid", 1.5);
    s->set("zeta", 2); // replaced in place
    s->set("gone", 0);
    EXPECT_TRUE(s->remove("gone"));
    EXPECT_FALSE(s->remove("gone"));
    ASSERT_TRUE(s->save());

    std::string const expected = "{\n  \"zeta\": 2,\n  \"alpha\": \"ü \\\"q\\\"\\n\",\n  \"mid\": 1.5\n}";
    EXPECT_EQ(read_text(dir / "settings.json"), expected);

    s->set("zeta", Json::parse(R"({"b": 1, "a": [true, {}]})"));
    ASSERT_TRUE(s->save());
    EXPECT_EQ(read_text(dir / "settings.json"),
        "{\n  \"zeta\": {\n    \"b\": 1,\n    \"a\": [\n      true,\n      {}\n    ]\n  },\n  \"alpha\": \"ü \\\"q\\\"\\n\",\n  \"mid\": 1.5\n}");

    auto again = store::Store::load(dir / "settings.json");
    EXPECT_EQ(again->keys(), (std::vector<std::string> { "zeta", "alpha", "mid" }));
    EXPECT_EQ(again->serialize(), read_text(dir / "settings.json"));
    EXPECT_EQ(again->get("zeta")->begin().key(), "b");

    s->clear();
    ASSERT_TRUE(s->save());
    EXPECT_EQ(read_text(dir / "settings.json"), "{}");
}

TEST(StoreFile, AnythingButAJsonObjectOpensEmpty)
{
    auto dir = quorel::testing::make_test_dir("store-open");
    struct Case {
        char const* name;
        std::optional<std::string> content;
        std::vector<std::string> keys;
    };
    Case const cases[] = {
        { "missing", std::nullopt, {} },
        { "empty", "", {} },
        { "garbage", "{\"a\": 1,", {} },
        { "array", "[{\"a\": 1}]", {} },
        { "trailing text", "{\"a\": 1} x", {} },
        { "string", "\"a\"", {} },
        { "duplicate keys", "{\"b\": 1, \"a\": {\"x\": [1]}, \"b\": 3}", { "b", "a" } },
    };
    for (auto const& c : cases) {
        auto path = dir / (std::string(c.name) + ".json");
        if (c.content)
            write_text(path, *c.content);
        auto s = store::Store::load(path);
        EXPECT_EQ(s->keys(), c.keys) << c.name;
    }
    auto dup = store::Store::load(dir / "duplicate keys.json");
    EXPECT_EQ(*dup->get("b"), 3);
    EXPECT_EQ(*dup->get("a"), Json::parse(R"({"x": [1]})"));
    // A file in a folder's place reads as empty too.
    std::filesystem::create_directories(dir / "folder.json");
    EXPECT_EQ(store::Store::load(dir / "folder.json")->length(), 0u);
}

TEST(StoreFile, AnUnparseableFileIsKeptAsideBeforeItIsReplaced)
{
    auto dir = quorel::testing::make_test_dir("store-aside");
    write_text(dir / "h.json", "{\"2025-01-01 00:00:00 UTC\": {\"text\": \"cut off");
    auto s = store::Store::load(dir / "h.json");
    EXPECT_EQ(s->length(), 0u);
    s->set("new", 1);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(read_text(dir / "h.json.corrupt"), "{\"2025-01-01 00:00:00 UTC\": {\"text\": \"cut off");
    EXPECT_EQ(read_text(dir / "h.json"), "{\n  \"new\": 1\n}");
    // Only once: later saves replace the (now good) file as usual.
    s->set("newer", 2);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(folder_names(dir), (std::vector<std::string> { "h.json", "h.json.corrupt" }));
}

// A value nested this deeply once crashed every start; it now opens empty, kept aside like any
// other unusable file.
TEST(StoreFile, ADeeplyNestedFileIsKeptAsideLikeAMalformedOne)
{
    auto dir = quorel::testing::make_test_dir("store-deep");
    std::string deep = "{\"a\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    write_text(dir / "styles.json", deep);
    auto s = store::Store::load(dir / "styles.json");
    EXPECT_EQ(s->length(), 0u);
    s->set("b", 1);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(read_text(dir / "styles.json.corrupt"), deep);
    EXPECT_EQ(read_text(dir / "styles.json"), "{\n  \"b\": 1\n}");
}

TEST(StoreFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    auto dir = quorel::testing::make_test_dir("store-fail");
    std::filesystem::create_directories(dir / "blocked.json");
    auto s = store::Store::load(dir / "blocked.json");
    s->set("a", 1);
    auto saved = s->save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("blocked.json"), std::string::npos) << saved.error().message;
    EXPECT_EQ(folder_names(dir), std::vector<std::string> { "blocked.json" });
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked.json"));
}

TEST(StoreFile, SecretFilesAreOwnerOnlyInOwnerOnlyFolders)
{
    auto dir = quorel::testing::make_test_dir("store-mode");
    auto s = store::Store::load(dir / "new" / "deeper" / "auth.json", store::FileAccess::OwnerOnly);
    s->set("k", "v");
    ASSERT_TRUE(s->save());
    EXPECT_EQ(mode_of(dir / "new" / "deeper" / "auth.json"), 0600u);
    EXPECT_EQ(mode_of(dir / "new" / "deeper"), 0700u);
    EXPECT_EQ(mode_of(dir / "new"), 0700u);
}

TEST(StoreRegistry, ReusesTheOpenInstanceUntilReleased)
{
    auto dir = quorel::testing::make_test_dir("registry");
    store::Registry registry;
    auto first = registry.open(dir, "a.json");
    ASSERT_TRUE(first);
    (*first)->set("k", 1);
    auto second = registry.open(dir, "a.json");
    ASSERT_TRUE(second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(registry.find(dir, "a.json"), *first);

    write_text(dir / "a.json", R"({"k": 2})");
    EXPECT_TRUE(registry.release(*first));
    EXPECT_FALSE(registry.release(*first));
    auto third = registry.open(dir, "a.json");
    ASSERT_TRUE(third);
    EXPECT_NE(third->get(), first->get());
    EXPECT_EQ(*(*third)->get("k"), 2);
    // The old holder still works on its own copy.
    EXPECT_EQ(*(*first)->get("k"), 1);
}

TEST(StoreRegistry, AReleasedStoreIsReusedOnlyWhileItMatchesTheFile)
{
    auto dir = quorel::testing::make_test_dir("registry-reuse");
    struct Case {
        char const* name;
        // Runs on the store opened (and saved) first, before it is released.
        std::function<void(store::Store&)> before_release;
        // Runs after the release.
        std::function<void(std::filesystem::path const&)> after_release;
        bool reused;
        Json k;
    };
    auto replace_file = [](std::filesystem::path const& p) {
        write_text(p.string() + ".new", R"({"k": "B"})");
        std::filesystem::rename(p.string() + ".new", p);
    };
    // Same size, same inode: only the modification time can tell.
    auto rewrite_in_place = [](std::filesystem::path const& p) {
        auto text = read_text(p);
        text[text.find('A')] = 'C';
        std::ofstream(p, std::ios::in | std::ios::out | std::ios::binary) << text;
    };
    // As if the rewrite fell in the same tick of the file clock as the save.
    auto rewrite_keeping_time = [&](std::filesystem::path const& p) {
        auto time = std::filesystem::last_write_time(p);
        rewrite_in_place(p);
        std::filesystem::last_write_time(p, time);
    };
    Case const cases[] = {
        { "untouched", {}, {}, true, "A" },
        { "rewritten in place, same size and time", {}, rewrite_keeping_time, false, "C" },
        { "replaced by another file", {}, replace_file, false, "B" },
        { "rewritten in place, same size", {}, rewrite_in_place, false, "C" },
        { "unsaved change", [](store::Store& s) { s.set("k", "dropped"); }, {}, false, "A" },
        { "removed", {}, [](auto const& p) { std::filesystem::remove(p); }, false, nullptr },
    };
    for (auto const& c : cases) {
        store::Registry registry;
        auto path = dir / (std::string(c.name) + ".json");
        auto first = registry.open(dir, path.filename().string()).release_value();
        first->set("k", "A");
        ASSERT_TRUE(first->save());
        if (c.before_release)
            c.before_release(*first);
        ASSERT_TRUE(registry.release(first));
        if (c.after_release)
            c.after_release(path);
        auto second = registry.open(dir, path.filename().string()).release_value();
        EXPECT_EQ(second == first, c.reused) << c.name;
        EXPECT_EQ(second->get("k").value_or(nullptr), c.k) << c.name;
    }

    // A file loaded right after someone else wrote it is read again after a release when it was
    // rewritten in place, even if size and (coarse) modification time stayed the same.
    store::Registry registry;
    write_text(dir / "fresh.json", R"({"k": "A"})");
    auto loaded = registry.open(dir, "fresh.json").release_value();
    registry.release(loaded);
    rewrite_in_place(dir / "fresh.json");
    EXPECT_EQ(*registry.open(dir, "fresh.json").release_value()->get("k"), "C");
}

TEST(StoreRegistry, FileNamesAreSinglePathComponents)
{
    auto dir = quorel::testing::make_test_dir("registry-names");
    store::Registry registry;
    for (std::string bad : std::vector<std::string> { "", ".", "..", "a/b.json", "../x.json", "/etc/passwd", std::string("a\0b", 3) }) {
        auto opened = registry.open(dir, bad);
        ASSERT_FALSE(opened) << bad;
        EXPECT_NE(opened.error().message.find("invalid store file name"), std::string::npos);
    }
    for (std::string good : { "..json", "a b.json", ".hidden", "transcriptions-.json" })
        EXPECT_TRUE(registry.open(dir, good)) << good;

    quorel::testing::FakeAppHandle app(dir);
    app.missing_data_dir = true;
    auto no_dir = store::open(app, "styles.json");
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().message, "unknown path");
}

TEST(StoreListeners, HearEveryChangedKeyAndMayCallBack)
{
    auto dir = quorel::testing::make_test_dir("listeners");
    auto s = store::Store::load(dir / "l.json");
    std::vector<std::pair<std::string, std::optional<Json>>> heard;
    auto id = s->on_change([&](std::string const& key, std::optional<Json> const& value) {
        heard.emplace_back(key, value);
        (void)s->length(); // re-entrant use must not deadlock
    });
    s->set("a", 1);
    s->set("b", 2);
    s->remove("missing");
    s->remove("a");
    ASSERT_TRUE(s->save());
    write_text(dir / "l.json", R"({"b": 2, "c": 3})");
    s->reload();
    s->clear();
    s->remove_listener(id);
    s->set("after", 1);

    using H = std::pair<std::string, std::optional<Json>>;
    std::vector<H> const expected = { { "a", 1 }, { "b", 2 }, { "a", std::nullopt }, { "c", 3 }, { "b", std::nullopt },
        { "c", std::nullopt } };
    EXPECT_EQ(heard, expected);
}

TEST(StoreConcurrency, ParallelWritersAndSavesLoseNothing)
{
    auto dir = quorel::testing::make_test_dir("store-threads");
    auto s = store::Store::load(dir / "t.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                s->set(std::to_string(t) + "-" + std::to_string(i), i);
                if (i % 50 == 0) {
                    EXPECT_TRUE(s->save());
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(s->save());
    EXPECT_EQ(store::Store::load(dir / "t.json")->length(), 800u);
    EXPECT_EQ(folder_names(dir), std::vector<std::string> { "t.json" });
}
