#include <src/commands/secure_store/logic.h>
#include <support/fake_app_handle.h>
#include <sys/base/log.h>
#include <sys/keychain/fake_keychain.h>

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace secure = quorel_lib::commands::secure_store::logic;
using sys::keychain::FakeCredentialStore;

namespace {

std::string read_text(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

unsigned mode_of(std::filesystem::path const& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class SecureStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        secure::reset_for_testing(&keychain, fallback);
        quorel::log::set_stdout_sink_for_testing([this](std::string_view line) { log += line; });
    }
    void TearDown() override
    {
        quorel::log::set_stdout_sink_for_testing(nullptr);
        secure::reset_for_testing(nullptr, std::nullopt);
        for (auto const& secret : secrets)
            EXPECT_EQ(log.find(secret), std::string::npos) << "a value reached the log:\n" << log;
    }
    void write_fallback(std::string const& text)
    {
        std::filesystem::create_directories(fallback.parent_path());
        std::ofstream(fallback, std::ios::binary) << text;
    }
    std::optional<std::string> keychain_value(std::string const& key)
    {
        auto it = keychain.items.find({ secure::SERVICE, key });
        return it == keychain.items.end() ? std::nullopt : std::optional(it->second);
    }

    FakeCredentialStore keychain;
    std::filesystem::path dir = quorel::testing::make_test_dir("secure");
    std::filesystem::path fallback = dir / "config" / "com.quorel.quorel" / "secure_fallback.json";
    std::string log;
    std::vector<std::string> secrets { "tok-keychain", "tok-file", "tok-new", "ref-file" };
};

} // namespace

TEST_F(SecureStore, FallbackValueWinsAndSetTakesOnlyItsOwnKeyOut)
{
    write_fallback(R"({"auth_access_token": "tok-file", "auth_refresh_token": "ref-file"})");
    keychain.items[{ secure::SERVICE, "auth_access_token" }] = "tok-keychain";

    EXPECT_EQ(*secure::secure_store_get("auth_access_token"), "tok-file");
    EXPECT_EQ(*secure::secure_store_get("user_id"), std::nullopt);

    ASSERT_TRUE(secure::secure_store_set("auth_access_token", "tok-new"));
    EXPECT_EQ(keychain_value("auth_access_token"), "tok-new");
    EXPECT_EQ(*secure::secure_store_get("auth_access_token"), "tok-new");
    EXPECT_EQ(nlohmann::json::parse(read_text(fallback)), nlohmann::json({ { "auth_refresh_token", "ref-file" } }));
    EXPECT_EQ(mode_of(fallback), 0600u);
    // The file never receives a value: only the credential store got it.
    EXPECT_EQ(read_text(fallback).find("tok-new"), std::string::npos);

    // Setting a key the file does not hold leaves the file alone.
    auto before = read_text(fallback);
    ASSERT_TRUE(secure::secure_store_set("user_id", "u1"));
    EXPECT_EQ(read_text(fallback), before);
}

TEST_F(SecureStore, StoringTheValueTheKeychainHoldsWritesNothingButAFallbackValueMoves)
{
    ASSERT_TRUE(secure::secure_store_set("user_id", "u1"));
    ASSERT_TRUE(secure::secure_store_set("user_id", "u1"));
    EXPECT_EQ(keychain.writes, 1);
    ASSERT_TRUE(secure::secure_store_set("user_id", "u2"));
    EXPECT_EQ(keychain.writes, 2);
    EXPECT_EQ(keychain_value("user_id"), "u2");

    // The same value held by the fallback file is written to the keychain and leaves the file.
    write_fallback(R"({"selected_organization_id": "o1"})");
    keychain.items[{ secure::SERVICE, "selected_organization_id" }] = "o1";
    secure::reset_for_testing(&keychain, fallback);
    ASSERT_TRUE(secure::secure_store_set("selected_organization_id", "o1"));
    EXPECT_EQ(keychain.writes, 3);
    EXPECT_EQ(nlohmann::json::parse(read_text(fallback)), nlohmann::json::object());

    // A keychain that cannot be read is written to.
    keychain.fail_reads = true;
    ASSERT_TRUE(secure::secure_store_set("user_id", "u2"));
    EXPECT_EQ(keychain.writes, 4);
}

TEST_F(SecureStore, DeleteRemovesEverywhereAndAlwaysRewritesTheFile)
{
    write_fallback(R"({"auth_access_token": "tok-file"})");
    keychain.items[{ secure::SERVICE, "auth_access_token" }] = "tok-keychain";
    ASSERT_TRUE(secure::secure_store_delete("auth_access_token"));
    EXPECT_EQ(*secure::secure_store_get("auth_access_token"), std::nullopt);
    EXPECT_EQ(keychain_value("auth_access_token"), std::nullopt);
    EXPECT_EQ(read_text(fallback), "{}");

    // A key stored nowhere: still resolves, and the file is written (its folder created 0700).
    std::filesystem::remove_all(fallback.parent_path());
    ASSERT_TRUE(secure::secure_store_delete("never_set"));
    EXPECT_EQ(read_text(fallback), "{}");
    EXPECT_EQ(mode_of(fallback.parent_path()), 0700u);

    // A removal the credential store refuses is logged; the file still loses the key.
    keychain.fail_removals = true;
    EXPECT_TRUE(secure::secure_store_delete("user_id"));
    EXPECT_NE(log.find("Keychain delete failed for 'user_id': keyring locked"), std::string::npos);
}

TEST_F(SecureStore, FailuresOfTheCredentialStore)
{
    write_fallback(R"({"selected_organization_id": "org-1"})");

    keychain.fail_writes = true;
    auto refused = secure::secure_store_set("selected_organization_id", "org-2");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "keyring locked");
    EXPECT_EQ(*secure::secure_store_get("selected_organization_id"), "org-1");
    keychain.fail_writes = false;

    keychain.fail_reads = true;
    keychain.items[{ secure::SERVICE, "user_id" }] = "u";
    EXPECT_EQ(*secure::secure_store_get("user_id"), std::nullopt);
    keychain.fail_reads = false;

    keychain.refused_accounts.insert("bad");
    for (auto const& result : { secure::secure_store_get("bad").ok(), secure::secure_store_set("bad", "v").ok(),
             secure::secure_store_delete("bad").ok() })
        EXPECT_FALSE(result);
    EXPECT_FALSE(secure::secure_store_get("").ok());
    EXPECT_FALSE(secure::secure_store_set(std::string("a\0b", 3), "v").ok());
    EXPECT_EQ(nlohmann::json::parse(read_text(fallback)), nlohmann::json({ { "selected_organization_id", "org-1" } }));
}

TEST_F(SecureStore, FallbackFileIsReadOnceAndMalformedFilesAreEmpty)
{
    write_fallback("not json");
    keychain.items[{ secure::SERVICE, "user_id" }] = "from-keychain";
    EXPECT_EQ(*secure::secure_store_get("user_id"), "from-keychain");
    // Written after the first load: not seen by this process.
    write_fallback(R"({"user_id": "late"})");
    EXPECT_EQ(*secure::secure_store_get("user_id"), "from-keychain");

    secure::reset_for_testing(&keychain, fallback);
    write_fallback(R"({"user_id": 5})");
    EXPECT_EQ(*secure::secure_store_get("user_id"), "from-keychain");
}
