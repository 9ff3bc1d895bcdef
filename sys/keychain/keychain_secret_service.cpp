// The Secret Service backend of the credential store, through libsecret's synchronous calls
// (each runs its own main context, so it may be called from the GTK main thread or any other).

#include <sys/keychain/keychain.h>

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace sys::keychain {

namespace {

SecretSchema const* schema()
{
    static SecretSchema const SCHEMA = {
        "com.quorel.Credential",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &SCHEMA;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

quorel::Error to_error(ErrorPtr const& error)
{
    return quorel::make_error(error && error->message ? error->message : "the secret service failed");
}

class SecretServiceStore final : public CredentialStore {
public:
    quorel::Result<std::optional<std::string>> read(std::string_view service, std::string_view account) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::string s(service), a(account);
        GError* raw = nullptr;
        ValuePtr value(secret_password_lookup_binary_sync(schema(), nullptr, &raw, "service", s.c_str(), "account", a.c_str(), nullptr));
        ErrorPtr error(raw);
        if (error)
            return to_error(error);
        if (!value)
            return std::optional<std::string> {};
        gsize length = 0;
        auto const* bytes = secret_value_get(value.get(), &length);
        return std::optional<std::string>(std::string(bytes, length));
    }

    quorel::Result<void> write(std::string_view service, std::string_view account, std::string_view secret) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::string s(service), a(account);
        auto label = s + " (" + a + ")";
        ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
        GError* raw = nullptr;
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw,
            "service", s.c_str(), "account", a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (error)
            return to_error(error);
        return {};
    }

    quorel::Result<Removal> remove(std::string_view service, std::string_view account) override
    {
        QUOREL_TRY_VOID(check_address(service, account));
        std::string s(service), a(account);
        GError* raw = nullptr;
        gboolean removed = secret_password_clear_sync(schema(), nullptr, &raw, "service", s.c_str(), "account", a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (error)
            return to_error(error);
        return removed ? Removal::Removed : Removal::NotFound;
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() { return std::make_unique<SecretServiceStore>(); }

} // namespace sys::keychain
