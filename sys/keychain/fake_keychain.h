#pragma once

// An in-memory credential store for unit tests: items by (service, account), plus switches that
// make one account unaddressable or make writes and removals fail.

#include <sys/keychain/keychain.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace sys::keychain {

class FakeCredentialStore final : public CredentialStore {
public:
    quorel::Result<void> check_address(std::string_view service, std::string_view account) override
    {
        std::lock_guard lock(m_mutex);
        if (refused_accounts.contains(std::string(account)))
            return quorel::make_error("refused account");
        return CredentialStore::check_address(service, account);
    }
    quorel::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::lock_guard lock(m_mutex);
        if (fail_reads)
            return quorel::make_error("keyring locked");
        auto it = items.find({ std::string(service), std::string(account) });
        if (it == items.end())
            return std::optional<std::string> {};
        return std::optional<std::string>(it->second);
    }
    quorel::Result<void> write(std::string_view service, std::string_view account, std::string_view secret) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::lock_guard lock(m_mutex);
        if (fail_writes)
            return quorel::make_error("keyring locked");
        ++writes;
        items[{ std::string(service), std::string(account) }] = std::string(secret);
        return {};
    }
    quorel::Result<Removal> remove(std::string_view service, std::string_view account) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::lock_guard lock(m_mutex);
        if (fail_removals)
            return quorel::make_error("keyring locked");
        return items.erase({ std::string(service), std::string(account) }) ? Removal::Removed : Removal::NotFound;
    }

    // Test-visible state; guarded by the calls above, set it before the code under test runs.
    std::map<std::pair<std::string, std::string>, std::string> items;
    std::set<std::string> refused_accounts;
    bool fail_reads { false };
    bool fail_writes { false };
    bool fail_removals { false };
    // Writes that reached the store.
    int writes { 0 };

private:
    std::mutex m_mutex;
};

} // namespace sys::keychain
