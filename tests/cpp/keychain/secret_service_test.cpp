// Against the real Secret Service (gnome-keyring in the private D-Bus session of
// scripts/with-desktop). Skips outside it.

#include <src/commands/secure_store/logic.h>
#include <support/fake_app_handle.h>
#include <sys/keychain/keychain.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace secure = quorel_lib::commands::secure_store::logic;
using sys::keychain::Removal;

namespace {

class SecretService : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUOREL_DESKTOP"))
            GTEST_SKIP() << "needs the keyring of the test desktop: run inside scripts/with-desktop";
    }
    // Unique per run, so a keyring kept between runs cannot answer for us.
    std::string const account = "quorel-test-" + std::to_string(::getpid());
};

// What another process sees for the item, through the Secret Service's own command-line client.
std::string lookup_from_another_process(std::string const& service, std::string const& account)
{
    std::string command = "secret-tool lookup service '" + service + "' account '" + account + "' 2>/dev/null";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string out;
    std::array<char, 256> buffer {};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

} // namespace

TEST_F(SecretService, ItemsAreKeptByServiceAndAccount)
{
    auto store = sys::keychain::make_secret_service_store();
    std::string const service = secure::SERVICE;

    auto absent = store->read(service, account);
    ASSERT_TRUE(absent) << absent.error().message;
    EXPECT_FALSE(*absent);

    ASSERT_TRUE(store->write(service, account, "first"));
    ASSERT_TRUE(store->write(service, account, std::string("s\xc3\xa9" "cret\0tail", 11)));
    auto read = store->read(service, account);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(**read, std::string("s\xc3\xa9" "cret\0tail", 11));
    EXPECT_FALSE(*store->read(service, account + "-other"));

    ASSERT_TRUE(store->write(service, account, "seen elsewhere"));
    EXPECT_EQ(lookup_from_another_process(service, account), "seen elsewhere");
    // A fresh connection finds the item again.
    EXPECT_EQ(**sys::keychain::make_secret_service_store()->read(service, account), "seen elsewhere");

    EXPECT_EQ(*store->remove(service, account), Removal::Removed);
    EXPECT_EQ(*store->remove(service, account), Removal::NotFound);
    EXPECT_FALSE(*store->read(service, account));
    EXPECT_FALSE(store->write(service, "", "x"));
}

TEST_F(SecretService, SecureStoreCommandsRoundTrip)
{
    auto dir = quorel::testing::make_test_dir("secure-desktop");
    secure::reset_for_testing(nullptr, dir / "secure_fallback.json");

    ASSERT_TRUE(secure::secure_store_set(account, "token-value"));
    EXPECT_EQ(*secure::secure_store_get(account), "token-value");
    EXPECT_EQ(lookup_from_another_process(secure::SERVICE, account), "token-value");

    ASSERT_TRUE(secure::secure_store_delete(account));
    EXPECT_EQ(*secure::secure_store_get(account), std::nullopt);
    secure::reset_for_testing(nullptr, std::nullopt);
}
