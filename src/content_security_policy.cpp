// The pages' policy lives apart from the context so that it can be built without the embedded
// front end.

#include <src/context.h>

#include <cctype>
#include <optional>

namespace quorel_lib::context {

namespace {

// "scheme://host[:port]" of an absolute URL; nullopt for anything else.
std::optional<std::string> origin_of(std::string const& url)
{
    auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0)
        return std::nullopt;
    auto authority_start = scheme_end + 3;
    auto authority_end = url.find_first_of("/?#", authority_start);
    auto authority = url.substr(authority_start, authority_end == std::string::npos ? std::string::npos : authority_end - authority_start);
    // Credentials (the error-report address carries its key there) are no part of an origin.
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (authority.empty())
        return std::nullopt;
    for (char c : url.substr(0, scheme_end))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    return url.substr(0, scheme_end) + "://" + authority;
}

} // namespace

std::string content_security_policy(std::vector<std::string> const& service_urls)
{
    std::string connect = "'self' stream:";
    for (auto const& url : service_urls)
        if (auto origin = origin_of(url); origin && connect.find(" " + *origin) == std::string::npos)
            connect += " " + *origin;
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
           "font-src 'self' data:; media-src 'self' stream: blob:; connect-src "
        + connect + "; object-src 'none'; base-uri 'self'; form-action 'none'";
}

} // namespace quorel_lib::context
