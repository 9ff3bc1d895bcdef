#include <shell/facilities/base64.h>
#include <shell/facilities/updater.h>
#include <tests/cpp/facilities/plugin_harness.h>
#include <tests/support/loopback_server.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace quorel::testing;
using shell::facilities::base64_encode;
namespace fs = std::filesystem;

std::string bytes_of(unsigned char const* data, size_t size) { return std::string(reinterpret_cast<char const*>(data), size); }

// A minisign key pair made with libsodium, signing the way the minisign tool does.
struct TestKey {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char id[8];

    TestKey()
    {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        randombytes_buf(id, sizeof id);
    }

    std::string public_text() const
    {
        return "untrusted comment: test public key\n" + base64_encode("Ed" + bytes_of(id, 8) + bytes_of(pk, 32)) + "\n";
    }

    std::string sign(std::string const& data, std::string const& trusted_comment) const
    {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, reinterpret_cast<unsigned char const*>(data.data()), data.size(), nullptr, 0);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
        std::string global_input = bytes_of(sig, 64) + trusted_comment;
        unsigned char global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<unsigned char const*>(global_input.data()), global_input.size(), sk);
        return "untrusted comment: signature from test key\n" + base64_encode("ED" + bytes_of(id, 8) + bytes_of(sig, 64)) + "\ntrusted comment: "
            + trusted_comment + "\n" + base64_encode(bytes_of(global, 64)) + "\n";
    }
};

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(fs::path const& path, std::string const& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Runs a program to its end; true when it exited with 0.
bool run(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest()
        : m_dir(make_test_dir("updater"))
        , m_harness(m_dir)
    {
        m_target = m_dir / "quorel";
        write_file(m_target, "the running version");
        m_server.server().Get(R"(/update/quorel/quorel-desktop/linux-([a-z0-9_]+)/1\.6\.0)", [this](httplib::Request const&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            if (m_feed.is_null()) {
                response.status = 204;
                return;
            }
            response.set_content(m_feed.dump(), "application/json");
        });
        m_server.server().Get("/files/quorel-next", [this](httplib::Request const&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.set_content(m_served, "application/octet-stream");
        });
    }

    void configure(std::string const& pubkey_text)
    {
        auto& context = m_harness.app.context_value;
        context.identity.version = "1.6.0";
        context.plugin_settings["updater"] = {
            { "active", true },
            { "endpoints", { m_server.origin() + "/update/quorel/quorel-desktop/{{target}}-{{arch}}/{{current_version}}" } },
            { "pubkey", pubkey_text.empty() ? std::string() : base64_encode(pubkey_text) },
        };
        m_updater = shell::facilities::updater_facility({ m_target });
        ASSERT_TRUE(m_updater->initialize(m_harness.app).ok());
    }

    void publish(std::string const& version, std::string const& served, std::string const& signature_text)
    {
        std::lock_guard lock(m_mutex);
        m_served = served;
        m_feed = {
            { "version", version },
            { "notes", "Faster start" },
            { "pub_date", "2026-12-01T10:00:00Z" },
            { "url", m_server.origin() + "/files/quorel-next" },
            { "signature", base64_encode(signature_text) },
        };
    }

    // check, then download_and_install; the install answer.
    Answer update(std::uint64_t channel)
    {
        auto check = m_harness.call(*m_updater, "check", nlohmann::json::object());
        EXPECT_TRUE(check.ok) << check.value;
        if (!check.ok || check.value.is_null())
            return check;
        EXPECT_EQ(check.value["currentVersion"], "1.6.0");
        EXPECT_EQ(check.value["body"], "Faster start");
        return m_harness.call(*m_updater, "download_and_install", { { "rid", check.value["rid"] }, { "onEvent", PluginHarness::channel_arg(channel) } });
    }

    bool only_target_left() const
    {
        for (auto const& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().find(".update-") != std::string::npos)
                return false;
        return true;
    }

    fs::path m_dir;
    PluginHarness m_harness;
    fs::path m_target;
    std::unique_ptr<shell::Plugin> m_updater;
    std::mutex m_mutex;
    nlohmann::json m_feed;
    std::string m_served;
    LoopbackServer m_server;
};

TEST_F(UpdaterTest, InstallsANewerSignedBuild)
{
    TestKey key;
    configure(key.public_text());
    std::string const next(200'000, 'n');
    publish("1.7.0", next, key.sign(next, "timestamp:1 file:quorel-next"));

    auto installed = update(1);
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_TRUE(read_file(m_target) == next);
    struct stat st {};
    ASSERT_EQ(::stat(m_target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_TRUE(only_target_left());

    auto events = m_harness.wait_messages(1, [](auto const& m) { return !m.empty() && m.back().value("event", "") == "Finished"; });
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.front()["data"]["contentLength"], next.size());
    std::uint64_t progressed = 0;
    for (auto const& e : events)
        if (e["event"] == "Progress")
            progressed += e["data"]["chunkLength"].get<std::uint64_t>();
    EXPECT_EQ(progressed, next.size());
}

TEST_F(UpdaterTest, RefusesWhatDoesNotVerify)
{
    TestKey key;
    TestKey stranger;
    std::string const next = "the next version";
    auto signature = key.sign(next, "timestamp:1 file:quorel-next");
    auto edited_comment = signature;
    edited_comment.replace(edited_comment.find("timestamp:1"), 11, "timestamp:2");

    struct Case {
        char const* name;
        std::string pubkey;
        std::string served;
        std::string signature;
        std::string error;
    } const cases[] = {
        { "tampered file", key.public_text(), next + "!", signature, "the update's signature does not verify" },
        { "another key", key.public_text(), next, stranger.sign(next, "timestamp:1"), "the update was signed with another key" },
        { "edited trusted comment", key.public_text(), next, edited_comment, "the update's trusted comment does not verify" },
        { "a key that is not one", "untrusted comment: x\nnot base64\n", next, signature, "the update signing key is missing or invalid" },
    };
    std::uint64_t channel = 10;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.pubkey);
        publish("1.7.0", c.served, c.signature);
        auto refused = update(channel++);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value, c.error);
        EXPECT_EQ(read_file(m_target), "the running version");
        EXPECT_TRUE(only_target_left());
    }
}

TEST_F(UpdaterTest, TheCheckSaysWhyNoUpdateCanBeInstalled)
{
    TestKey key;
    std::string const next = "the next version";
    publish("1.7.0", next, key.sign(next, "timestamp:1"));

    // A build without a signing key has updates off.
    configure("");
    auto off = m_harness.call(*m_updater, "check", nlohmann::json::object());
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.value, "updates are turned off in this build (it was built without an update signing key)");

    // A program in a folder its user cannot write: the package manager's job.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    auto system = m_dir / "system";
    fs::create_directories(system);
    write_file(system / "quorel", "the running version");
    m_target = system / "quorel";
    ::chmod(system.c_str(), 0555);
    configure(key.public_text());
    auto readonly = m_harness.call(*m_updater, "check", nlohmann::json::object());
    ::chmod(system.c_str(), 0755);
    EXPECT_FALSE(readonly.ok);
    EXPECT_NE(readonly.value.get<std::string>().find("update it with the system's package manager"), std::string::npos) << readonly.value;
    EXPECT_EQ(read_file(system / "quorel"), "the running version");
}

TEST_F(UpdaterTest, NoUpdateWhenTheFeedHasNothingNewer)
{
    TestKey key;
    configure(key.public_text());
    auto none = m_harness.call(*m_updater, "check", nlohmann::json::object());
    ASSERT_TRUE(none.ok) << none.value; // 204
    EXPECT_TRUE(none.value.is_null());
    for (auto const* version : { "1.6.0", "1.5.9", "1.6.0-rc.1" }) {
        publish(version, "x", key.sign("x", "c"));
        auto same = m_harness.call(*m_updater, "check", nlohmann::json::object());
        ASSERT_TRUE(same.ok) << same.value;
        EXPECT_TRUE(same.value.is_null()) << version;
    }
}

TEST_F(UpdaterTest, AcceptsASignatureOfTheMinisignTool)
{
    auto keys = m_dir / "keys";
    fs::create_directories(keys);
    std::string const next = "signed by the command-line tool";
    write_file(keys / "next", next);
    if (!run({ "minisign", "-G", "-W", "-p", (keys / "pub").string(), "-s", (keys / "sec").string() }))
        GTEST_SKIP() << "the minisign tool is not available";
    ASSERT_TRUE(run({ "minisign", "-S", "-s", (keys / "sec").string(), "-m", (keys / "next").string(), "-x", (keys / "next.minisig").string(), "-t",
        "quorel 1.7.0" }));
    configure(read_file(keys / "pub"));
    publish("1.7.0", next, read_file(keys / "next.minisig"));
    auto installed = update(20);
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(read_file(m_target), next);
}

TEST(UpdaterVersions, CompareAsSemanticVersions)
{
    struct Case {
        char const* a;
        char const* b;
        int order;
    } const cases[] = {
        { "1.7.0", "1.6.0", 1 }, { "1.6.0", "1.6.0", 0 }, { "1.10.0", "1.9.9", 1 }, { "1.6.0-beta.1", "1.6.0", -1 },
        { "1.6.0-beta.2", "1.6.0-beta.10", -1 }, { "1.6.0-alpha", "1.6.0-beta", -1 }, { "v2.0.0", "1.99.99", 1 }, { "1.6.0+build.5", "1.6.0", 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(shell::facilities::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    for (auto const* bad : { "1.6", "1.6.x", "", "1..0", "1.6.0-" })
        EXPECT_FALSE(shell::facilities::compare_versions(bad, "1.0.0").has_value()) << bad;
}

} // namespace
