#include <shell/facilities/store.h>
#include <shell/store/store.h>
#include <tests/cpp/facilities/plugin_harness.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quorel::testing;
namespace fs = std::filesystem;

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

class StoreFacilityTest : public ::testing::Test {
protected:
    StoreFacilityTest()
        : m_harness(make_test_dir("store"))
        , m_store(shell::facilities::store_facility())
        , m_resources(shell::facilities::resources_facility())
    {
    }

    ~StoreFacilityTest() override
    {
        for (auto rid : m_rids)
            m_harness.call(*m_resources, "close", { { "rid", rid } });
    }

    std::uint64_t load(std::string const& path)
    {
        auto rid = m_harness.call(*m_store, "load", { { "path", path }, { "autoSave", false } });
        EXPECT_TRUE(rid.ok) << rid.value;
        if (!rid.ok)
            return 0;
        m_rids.push_back(rid.value.get<std::uint64_t>());
        return m_rids.back();
    }

    Answer call(char const* command, nlohmann::ordered_json args) { return m_harness.call(*m_store, command, std::move(args)); }

    fs::path data_dir() { return m_harness.app.app_data_dir().value(); }

    PluginHarness m_harness;
    std::unique_ptr<shell::Plugin> m_store;
    std::unique_ptr<shell::Plugin> m_resources;
    std::vector<std::uint64_t> m_rids;
};

TEST_F(StoreFacilityTest, KeepsOrderSavesPrettyAndTellsEveryWindow)
{
    auto rid = load("org-settings.json");
    ASSERT_TRUE(call("set", { { "rid", rid }, { "key", "zeta" }, { "value", { { "b", 1 }, { "a", 2 } } } }).ok);
    ASSERT_TRUE(call("set", { { "rid", rid }, { "key", "alpha" }, { "value", nullptr } }).ok);
    ASSERT_TRUE(call("set", { { "rid", rid }, { "key", "zeta" }, { "value", "replaced" } }).ok);

    EXPECT_EQ(call("get", { { "rid", rid }, { "key", "alpha" } }).value, nlohmann::json({ nullptr, true })); // a stored null
    EXPECT_EQ(call("get", { { "rid", rid }, { "key", "missing" } }).value, nlohmann::json({ nullptr, false }));
    EXPECT_EQ(call("keys", { { "rid", rid } }).value, nlohmann::json({ "zeta", "alpha" }));
    EXPECT_EQ(call("length", { { "rid", rid } }).value, 2);
    EXPECT_EQ(call("entries", { { "rid", rid } }).value, nlohmann::json::parse(R"([["zeta","replaced"],["alpha",null]])"));
    EXPECT_EQ(call("delete", { { "rid", rid }, { "key", "alpha" } }).value, true);
    EXPECT_EQ(call("delete", { { "rid", rid }, { "key", "alpha" } }).value, false);
    ASSERT_TRUE(call("save", { { "rid", rid } }).ok);
    EXPECT_EQ(read_file(data_dir() / "org-settings.json"), "{\n  \"zeta\": \"replaced\"\n}");

    auto events = m_harness.app.events_named(shell::facilities::STORE_CHANGE_EVENT);
    ASSERT_EQ(events.size(), 4u); // three sets and one delete that removed something
    EXPECT_EQ(events[0].target, ""); // to every window
    EXPECT_EQ(events[0].payload, nlohmann::json({ { "path", "org-settings.json" }, { "resourceId", rid }, { "key", "zeta" }, { "value", { { "b", 1 }, { "a", 2 } } }, { "exists", true } }));
    EXPECT_EQ(events[3].payload, nlohmann::json({ { "path", "org-settings.json" }, { "resourceId", rid }, { "key", "alpha" }, { "value", nullptr }, { "exists", false } }));

    m_harness.app.clear_events();
    ASSERT_TRUE(call("set", { { "rid", rid }, { "key", "second" }, { "value", 2 } }).ok);
    m_harness.app.clear_events();
    ASSERT_TRUE(call("clear", { { "rid", rid } }).ok);
    EXPECT_EQ(m_harness.app.events_named(shell::facilities::STORE_CHANGE_EVENT).size(), 2u); // one per removed key
}

TEST_F(StoreFacilityTest, OneInstancePerFileSharedWithNativeCode)
{
    auto rid = load("auth-state.json");
    EXPECT_EQ(load("auth-state.json"), rid);
    EXPECT_EQ(call("get_store", { { "path", "auth-state.json" } }).value, rid);
    EXPECT_TRUE(call("get_store", { { "path", "never-loaded.json" } }).value.is_null());

    // Native code opening the same file gets the same store; its changes reach the windows.
    auto native = shell::store::open(m_harness.app, "auth-state.json");
    ASSERT_TRUE(native.ok());
    native.value()->set("fromNative", true);
    EXPECT_EQ(call("get", { { "rid", rid }, { "key", "fromNative" } }).value, nlohmann::json({ true, true }));
    auto events = m_harness.app.events_named(shell::facilities::STORE_CHANGE_EVENT);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload["key"], "fromNative");

    // Closing forgets unsaved changes; the next load reads the file.
    ASSERT_TRUE(m_harness.call(*m_resources, "close", { { "rid", rid } }).ok);
    m_rids.clear();
    EXPECT_EQ(call("get", { { "rid", rid }, { "key", "fromNative" } }).value, "unknown store resource " + std::to_string(rid));
    auto again = load("auth-state.json");
    EXPECT_NE(again, rid);
    EXPECT_EQ(call("get", { { "rid", again }, { "key", "fromNative" } }).value, nlohmann::json({ nullptr, false }));
}

TEST_F(StoreFacilityTest, RefusesPathsOutsideTheDataFolder)
{
    for (auto const* path : { "../escape.json", "/etc/passwd", "sub/inner.json", "", "..", "." }) {
        auto answer = call("load", { { "path", path } });
        EXPECT_FALSE(answer.ok) << path;
        EXPECT_EQ(answer.value, std::string("invalid store path: ") + path);
    }
    EXPECT_FALSE(fs::exists(data_dir().parent_path() / "escape.json"));
}

TEST_F(StoreFacilityTest, AutoSaveWritesAfterTheLastChange)
{
    auto rid = m_harness.call(*m_store, "load", { { "path", "session.json" }, { "autoSave", 10 } });
    ASSERT_TRUE(rid.ok);
    m_rids.push_back(rid.value.get<std::uint64_t>());
    ASSERT_TRUE(call("set", { { "rid", rid.value }, { "key", "state" }, { "value", "recording" } }).ok);
    auto file = data_dir() / "session.json";
    auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    // Polls the file system: the save happens on the store's own timer thread.
    while (read_file(file) != "{\n  \"state\": \"recording\"\n}" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(read_file(file), "{\n  \"state\": \"recording\"\n}");
}

// A process killed while it saves leaves the old file or the new one, never a broken one.
TEST(StoreAtomicity, KillDuringSaveNeverLeavesABrokenFile)
{
    auto dir = make_test_dir("store-kill");
    for (int saves_before_kill : { 1, 2, 5, 9, 14 }) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            auto store = shell::store::Store::load(dir / "big.json");
            for (int version = 1;; ++version) {
                store->set("version", version);
                store->set("payload", std::string(1 << 20, static_cast<char>('a' + version % 26)));
                if (!store->save())
                    ::_exit(3);
                char tick = 's';
                if (::write(pipe_fds[1], &tick, 1) != 1)
                    ::_exit(4);
            }
        }
        ::close(pipe_fds[1]);
        for (int seen = 0; seen < saves_before_kill;) {
            char tick;
            ASSERT_EQ(::read(pipe_fds[0], &tick, 1), 1) << "the saving process ended early";
            ++seen;
        }
        ::kill(child, SIGKILL); // most likely in the middle of the next save
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipe_fds[0]);

        auto parsed = nlohmann::json::parse(read_file(dir / "big.json"), nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "broken file after a kill at save " << saves_before_kill;
        ASSERT_GE(parsed["version"].get<int>(), saves_before_kill);
        auto const& payload = parsed["payload"].get_ref<std::string const&>();
        EXPECT_EQ(payload.size(), 1u << 20);
        EXPECT_EQ(payload.front(), static_cast<char>('a' + parsed["version"].get<int>() % 26));
    }
}

} // namespace
