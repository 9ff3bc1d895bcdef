#include <shell/acl/glob.h>
#include <shell/acl/url_scope.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>

namespace shell::acl {

namespace {

using quorel::make_error;
using quorel::Result;

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int default_port(std::string_view scheme)
{
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    return 0;
}

std::string normalize_host(std::string host)
{
    host = lower(host);
    if (host.size() > 1 && host.back() == '.')
        host.pop_back();
    return host;
}

Result<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value)
        return make_error("missing");
    std::string out(value);
    curl_free(value);
    return out;
}

bool host_matches(UrlScope::Pattern const& pattern, std::string const& host)
{
    if (!pattern.any_subdomain)
        return host == pattern.host;
    // "*.example.com": at least one label in front of the domain.
    auto const suffix = "." + pattern.host;
    return host.size() > suffix.size() && host.ends_with(suffix);
}

bool pattern_matches(UrlScope::Pattern const& pattern, ParsedUrl const& url)
{
    return url.scheme == pattern.scheme && host_matches(pattern, url.host) && url.port == pattern.port
        && glob_match(pattern.path, url.path, '/');
}

} // namespace

Result<ParsedUrl> parse_http_url(std::string_view text)
{
    auto refused = [&] { return make_error(fmt::format("invalid URL: {}", text)); };
    CurlUrl url(curl_url(), &curl_url_cleanup);
    if (!url)
        return refused();
    std::string owned(text);
    // No guessing of a missing scheme and no non-standard schemes: what is checked must be a
    // complete http(s) address.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK)
        return refused();

    ParsedUrl out;
    auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    auto host = url_part(url.get(), CURLUPART_HOST);
    if (!scheme || !host)
        return refused();
    out.scheme = lower(scheme.value());
    if (out.scheme != "http" && out.scheme != "https")
        return refused();
    out.host = normalize_host(host.value());
    if (out.host.empty())
        return refused();
    auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port)
        return refused();
    auto [_, ec] = std::from_chars(port->data(), port->data() + port->size(), out.port);
    if (ec != std::errc())
        return refused();
    auto path = url_part(url.get(), CURLUPART_PATH);
    if (path && !path->empty())
        out.path = path.release_value();
    else
        out.path.assign(1, '/');
    auto whole = url_part(url.get(), CURLUPART_URL);
    if (!whole)
        return refused();
    out.normalized = whole.value();
    return out;
}

Result<UrlScope::Pattern> parse_url_pattern(std::string_view text)
{
    auto bad = [&] { return make_error(fmt::format("invalid URL pattern: {}", text)); };
    auto sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0)
        return bad();
    UrlScope::Pattern pattern;
    pattern.scheme = lower(text.substr(0, sep));
    auto rest = text.substr(sep + 3);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    pattern.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return bad();

    auto colon = authority.rfind(':');
    bool const bracketed = authority.front() == '[';
    if (colon != std::string_view::npos && (!bracketed || authority.find(']') < colon)) {
        auto digits = authority.substr(colon + 1);
        auto [_, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pattern.port);
        if (ec != std::errc() || pattern.port <= 0 || pattern.port > 65535)
            return bad();
        authority = authority.substr(0, colon);
    } else {
        pattern.port = default_port(pattern.scheme);
    }
    if (authority.starts_with("*.")) {
        pattern.any_subdomain = true;
        authority.remove_prefix(2);
    }
    pattern.host = normalize_host(std::string(authority));
    if (pattern.host.empty() || pattern.host.find('*') != std::string::npos || pattern.port == 0)
        return bad();
    return pattern;
}

Result<UrlScope> UrlScope::from(Scope const& scope)
{
    UrlScope out;
    auto collect = [](std::vector<nlohmann::json> const& entries, std::vector<Pattern>& into) -> Result<void> {
        for (auto const& entry : entries) {
            if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string())
                continue;
            QUOREL_TRY(auto pattern, parse_url_pattern(entry["url"].get<std::string>()));
            into.push_back(std::move(pattern));
        }
        return {};
    };
    QUOREL_TRY_VOID(collect(scope.allow, out.m_allow));
    QUOREL_TRY_VOID(collect(scope.deny, out.m_deny));
    return out;
}

bool UrlScope::allows(ParsedUrl const& url) const
{
    auto matches = [&](Pattern const& p) { return pattern_matches(p, url); };
    if (std::any_of(m_deny.begin(), m_deny.end(), matches))
        return false;
    return std::any_of(m_allow.begin(), m_allow.end(), matches);
}

} // namespace shell::acl
