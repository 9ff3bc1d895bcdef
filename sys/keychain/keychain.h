#pragma once

// A credential store: secrets kept by the system across runs, each item addressed by a service
// and an account. The Linux backend speaks to the Secret Service over D-Bus (libsecret: the
// GNOME keyring, KWallet and others); unit tests use FakeCredentialStore (fake_keychain.h).
//
// Calls block until the store answered; call them from one thread at a time or from several,
// each backend is thread-safe.

#include <sys/base/result.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sys::keychain {

enum class Removal { Removed, NotFound };

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Whether service and account can name an item: both non-empty, valid UTF-8, without NUL.
    // The other calls check this first and fail with the same text.
    virtual quorel::Result<void> check_address(std::string_view service, std::string_view account);

    // The item's secret, or nullopt when there is no such item.
    virtual quorel::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) = 0;
    // Creates the item or replaces its secret. Any bytes, NUL included, are kept exactly.
    virtual quorel::Result<void> write(std::string_view service, std::string_view account, std::string_view secret) = 0;
    virtual quorel::Result<Removal> remove(std::string_view service, std::string_view account) = 0;
};

// The Secret Service backend (items of the default collection, attributes "service" and
// "account").
std::unique_ptr<CredentialStore> make_secret_service_store();

} // namespace sys::keychain
