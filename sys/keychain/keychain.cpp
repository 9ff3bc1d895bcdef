#include <sys/keychain/keychain.h>

#include <fmt/format.h>
#include <glib.h>

namespace sys::keychain {

namespace {

quorel::Result<void> check_part(std::string_view what, std::string_view value)
{
    if (value.empty())
        return quorel::make_error(fmt::format("invalid credential {}: it is empty", what));
    // Attributes travel as C strings over D-Bus: a NUL would silently address another item.
    if (!g_utf8_validate_len(value.data(), value.size(), nullptr) || value.find('\0') != std::string_view::npos)
        return quorel::make_error(fmt::format("invalid credential {}: it must be UTF-8 text without NUL", what));
    return {};
}

} // namespace

quorel::Result<void> CredentialStore::check_address(std::string_view service, std::string_view account)
{
    QUOREL_TRY_VOID(check_part("service", service));
    return check_part("account", account);
}

} // namespace sys::keychain
