#include <shell/facilities/base64.h>
#include <shell/facilities/updater.h>
#include <tests/cpp/facilities/plugin_harness.h>
#include <tests/support/loopback_server.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sodium.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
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

    enum class Algorithm { Prehashed, Legacy };

    std::string sign(std::string const& data, std::string const& trusted_comment, Algorithm algorithm = Algorithm::Prehashed) const
    {
        unsigned char sig[crypto_sign_BYTES];
        if (algorithm == Algorithm::Prehashed) {
            unsigned char digest[crypto_generichash_BYTES_MAX];
            crypto_generichash(digest, sizeof digest, reinterpret_cast<unsigned char const*>(data.data()), data.size(), nullptr, 0);
            crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
        } else {
            crypto_sign_detached(sig, nullptr, reinterpret_cast<unsigned char const*>(data.data()), data.size(), sk);
        }
        return signature_text(bytes_of(sig, 64), trusted_comment, algorithm);
    }

    // The signature file for a given Ed25519 signature: the global signature made over it.
    std::string signature_text(std::string const& sig, std::string const& trusted_comment, Algorithm algorithm = Algorithm::Prehashed) const
    {
        std::string global_input = sig + trusted_comment;
        unsigned char global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<unsigned char const*>(global_input.data()), global_input.size(), sk);
        return "untrusted comment: signature from test key\n" + base64_encode((algorithm == Algorithm::Prehashed ? "ED" : "Ed") + bytes_of(id, 8) + sig)
            + "\ntrusted comment: " + trusted_comment + "\n" + base64_encode(bytes_of(global, 64)) + "\n";
    }
};

std::string arch()
{
    struct utsname u {};
    return ::uname(&u) == 0 ? u.machine : "x86_64";
}

// The signed description of a build of this program for this system.
std::string described(std::string const& version) { return "quorel " + version + " linux-" + arch(); }

// The most memory this process has held at once, in bytes.
std::uint64_t peak_memory()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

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
            if (!m_served_file.empty()) {
                // Read from disk as it is sent: the server holds none of the file.
                auto file = std::make_shared<std::ifstream>(m_served_file, std::ios::binary);
                response.set_content_provider(fs::file_size(m_served_file), "application/octet-stream",
                    [file](size_t offset, size_t length, httplib::DataSink& sink) {
                        std::vector<char> chunk(std::min<size_t>(length, 256 * 1024));
                        file->seekg(static_cast<std::streamoff>(offset));
                        file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                        return sink.write(chunk.data(), static_cast<size_t>(file->gcount()));
                    });
                return;
            }
            response.set_content(m_served, "application/octet-stream");
        });
    }

    void configure(std::string const& pubkey_text)
    {
        auto& context = m_harness.app.context_value;
        context.identity.version = "1.6.0";
        context.identity.package_name = "quorel";
        context.identity.product_name = "Quorel";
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
        m_served_file.clear();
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
    fs::path m_served_file; // served instead of m_served when set
    LoopbackServer m_server;
};

TEST_F(UpdaterTest, InstallsANewerSignedBuild)
{
    TestKey key;
    configure(key.public_text());
    std::string const next(200'000, 'n');
    publish("1.7.0", next, key.sign(next, described("1.7.0")));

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
    auto signature = key.sign(next, described("1.7.0"));
    auto legacy = key.sign(next, described("1.7.0"), TestKey::Algorithm::Legacy);
    auto edited_comment = signature;
    edited_comment.replace(edited_comment.find("1.7.0"), 5, "1.7.1");

    // Refused when checked (nothing is offered, nothing downloaded) or, for the file's own
    // signature, once downloaded.
    enum class When { Check, Download };
    struct Case {
        char const* name;
        std::string pubkey;
        std::string served;
        std::string signature;
        When when;
        std::string error;
    } const cases[] = {
        { "tampered file", key.public_text(), next + "!", signature, When::Download, "the update's signature does not verify" },
        { "tampered file, legacy signature", key.public_text(), next + "!", legacy, When::Download, "the update's signature does not verify" },
        { "another key", key.public_text(), next, stranger.sign(next, described("1.7.0")), When::Check, "the update was signed with another key" },
        { "edited trusted comment", key.public_text(), next, edited_comment, When::Check, "the update's trusted comment does not verify" },
        { "a key that is not one", "untrusted comment: x\nnot base64\n", next, signature, When::Check, "the update signing key is missing or invalid" },
    };
    std::uint64_t channel = 10;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.pubkey);
        publish("1.7.0", c.served, c.signature);
        if (c.when == When::Check) {
            auto refused = m_harness.call(*m_updater, "check", nlohmann::json::object());
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.value, c.error);
        } else {
            auto refused = update(channel++);
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.value, c.error);
        }
        EXPECT_EQ(read_file(m_target), "the running version");
        EXPECT_TRUE(only_target_left());
    }
}

TEST_F(UpdaterTest, RefusesABuildWhoseSignedDescriptionIsNotTheOfferedOne)
{
    TestKey key;
    configure(key.public_text());
    std::string const older = "a correctly signed older build";
    struct Case {
        std::string comment;
        bool accepted;
    } const cases[] = {
        { "quorel 1.5.0 linux-" + arch(), false },       // an older build offered as 1.7.0
        { "quorel 1.7.0 windows-x86_64", false },        // another system's build
        { "quorel 1.7.0 linux-aarch64_not_this", false },
        { "otherapp 1.7.0 linux-" + arch(), false },     // another product signed with the key
        { "quorel 1.7.0", false },
        { "quorel 1.7.0 linux-" + arch() + " extra", false },
        { "quorel  1.7.0 linux-" + arch(), false },
        { "quorel 1.7.0 linux-" + arch() + " ", false },
        { "timestamp:1765000000\tfile:quorel", false },  // the tool's default comment
        { "", false },
        { "quorel 1.7.0 linux-" + arch(), true },
        { "Quorel v1.7.0 linux-" + arch(), true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.comment);
        publish("1.7.0", older, key.sign(older, c.comment));
        auto check = m_harness.call(*m_updater, "check", nlohmann::json::object());
        EXPECT_EQ(check.ok, c.accepted) << check.value;
        if (c.accepted) {
            EXPECT_EQ(check.value["version"], "1.7.0");
            continue;
        }
        EXPECT_EQ(check.value, "the update was refused: the feed offers " + described("1.7.0") + " but its signature is for \"" + c.comment + "\"");
    }
    // Nothing was downloaded, and the running program is as it was.
    EXPECT_EQ(read_file(m_target), "the running version");
    EXPECT_TRUE(only_target_left());
}

TEST_F(UpdaterTest, LegacySignaturesAreVerifiedWithoutHoldingTheDownload)
{
    TestKey key;
    configure(key.public_text());
    std::string const next(300'000, 'l');
    publish("1.7.0", next, key.sign(next, described("1.7.0"), TestKey::Algorithm::Legacy));
    auto installed = update(30);
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_TRUE(read_file(m_target) == next);

    // Signatures that libsodium's own verification refuses are refused too: a changed R or S,
    // an S not reduced below the group order (S + L verifies the same equation), a zero R.
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<unsigned char const*>(next.data()), next.size(), key.sk);
    auto with = [&](auto change) {
        std::string changed = bytes_of(sig, 64);
        change(changed);
        return changed;
    };
    // L, the order of the prime subgroup, little-endian.
    static constexpr unsigned char ORDER[32] = { 0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10 };
    std::string const forged[] = {
        with([](std::string& s) { s[0] ^= 1; }),
        with([](std::string& s) { s[40] ^= 1; }),
        with([](std::string& s) {
            unsigned carry = 0;
            for (int i = 0; i < 32; ++i) {
                unsigned sum = static_cast<unsigned char>(s[32 + i]) + ORDER[i] + carry;
                s[32 + i] = static_cast<char>(sum & 0xff);
                carry = sum >> 8;
            }
        }),
        with([](std::string& s) { std::fill(s.begin(), s.begin() + 32, '\0'); }),
    };
    std::uint64_t channel = 31;
    for (auto const& bad : forged) {
        ASSERT_NE(crypto_sign_verify_detached(reinterpret_cast<unsigned char const*>(bad.data()), reinterpret_cast<unsigned char const*>(next.data()),
                      next.size(), key.pk),
            0);
        write_file(m_target, "the running version");
        publish("1.7.0", next, key.signature_text(bad, described("1.7.0"), TestKey::Algorithm::Legacy));
        auto refused = update(channel++);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value, "the update's signature does not verify");
        EXPECT_EQ(read_file(m_target), "the running version");
        EXPECT_TRUE(only_target_left());
    }
}

TEST_F(UpdaterTest, ALargeLegacySignedDownloadIsNotHeldInMemory)
{
    // 128 MiB signed by the minisign tool in its legacy form, served from disk.
    auto keys = m_dir / "keys";
    fs::create_directories(keys);
    auto const big = keys / "next";
    {
        std::ofstream out(big, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (int i = 0; i < 128; ++i) {
            for (size_t j = 0; j < block.size(); ++j)
                block[j] = static_cast<char>((j * 31 + static_cast<size_t>(i) * 7) & 0xff);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    if (!run({ "minisign", "-G", "-W", "-p", (keys / "pub").string(), "-s", (keys / "sec").string() }))
        GTEST_SKIP() << "the minisign tool is not available";
    ASSERT_TRUE(run({ "minisign", "-S", "-l", "-s", (keys / "sec").string(), "-m", big.string(), "-x", (keys / "next.minisig").string(), "-t",
        described("1.7.0") }));
    configure(read_file(keys / "pub"));
    publish("1.7.0", "", read_file(keys / "next.minisig"));
    {
        std::lock_guard lock(m_mutex);
        m_served_file = big;
    }
    auto const before = peak_memory();
    auto installed = update(40);
    auto const after = peak_memory();
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(fs::file_size(m_target), fs::file_size(big));
    EXPECT_LT(after - before, 48u << 20) << "the process grew from " << (before >> 20) << " MiB to " << (after >> 20) << " MiB";
}

TEST_F(UpdaterTest, RemovesStaleDownloadsOfThisProgramOnlyAtStart)
{
    auto const stale = m_dir / ".quorel.update-Ab3xZ9";
    write_file(stale, "half a download");
    auto const victim = m_dir / "victim";
    write_file(victim, "not ours");
    fs::create_symlink(victim, m_dir / ".quorel.update-LiNk42");
    auto const locked_path = m_dir / ".quorel.update-HeLd77";
    write_file(locked_path, "a download in progress");
    int locked = ::open(locked_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    char const* kept_names[] = { ".quorel.update-Ab3xZ", ".quorel.update-Ab3xZ90", ".quorel.update-Ab3-Z9", ".other.update-Ab3xZ9", "quorel.update-Ab3xZ9",
        ".quorel.update-" };
    for (auto const* name : kept_names)
        write_file(m_dir / name, "someone else's");
    fs::create_directories(m_dir / ".quorel.update-DiR000");

    TestKey key;
    configure(key.public_text());
    // The check runs on the same worker after the clean-up, so its answer means the clean-up is done.
    auto none = m_harness.call(*m_updater, "check", nlohmann::json::object());
    ASSERT_TRUE(none.ok) << none.value;
    ::close(locked);

    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));
    EXPECT_TRUE(fs::is_symlink(m_dir / ".quorel.update-LiNk42"));
    EXPECT_EQ(read_file(victim), "not ours");
    EXPECT_EQ(read_file(locked_path), "a download in progress");
    for (auto const* name : kept_names)
        EXPECT_TRUE(fs::exists(m_dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(m_dir / ".quorel.update-DiR000"));
    EXPECT_EQ(read_file(m_target), "the running version");
}

TEST_F(UpdaterTest, TheCheckSaysWhyNoUpdateCanBeInstalled)
{
    TestKey key;
    std::string const next = "the next version";
    publish("1.7.0", next, key.sign(next, described("1.7.0")));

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

TEST_F(UpdaterTest, AcceptsSignaturesOfTheMinisignTool)
{
    auto keys = m_dir / "keys";
    fs::create_directories(keys);
    std::string const next = "signed by the command-line tool";
    write_file(keys / "next", next);
    if (!run({ "minisign", "-G", "-W", "-p", (keys / "pub").string(), "-s", (keys / "sec").string() }))
        GTEST_SKIP() << "the minisign tool is not available";
    std::uint64_t channel = 20;
    for (bool legacy : { false, true }) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        std::vector<std::string> sign = { "minisign", "-S", "-s", (keys / "sec").string(), "-m", (keys / "next").string(), "-x",
            (keys / "next.minisig").string(), "-t", described("1.7.0") };
        if (legacy)
            sign.insert(sign.begin() + 2, "-l");
        ASSERT_TRUE(run(sign));
        write_file(m_target, "the running version");
        configure(read_file(keys / "pub"));
        publish("1.7.0", next, read_file(keys / "next.minisig"));
        auto installed = update(channel++);
        ASSERT_TRUE(installed.ok) << installed.value;
        EXPECT_EQ(read_file(m_target), next);
    }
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
