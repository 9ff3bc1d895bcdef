#include <shell/acl/url_scope.h>

#include <gtest/gtest.h>

namespace {

using namespace shell::acl;

UrlScope make_scope(std::vector<std::string> const& patterns)
{
    Scope scope;
    for (auto const& p : patterns)
        scope.allow.push_back({ { "url", p } });
    auto result = UrlScope::from(scope);
    EXPECT_TRUE(result.ok());
    return result.release_value();
}

TEST(UrlScope, MatchesOnTheParsedUrl)
{
    auto scope = make_scope({ "https://api.quorel.example/**", "https://*.quorel-cdn.example/**", "http://localhost:1420/**",
        "https://reports.example:8443/api/*/envelope/" });
    struct Case {
        char const* url;
        bool allowed;
    } const cases[] = {
        { "https://api.quorel.example/v1/users?x=1", true },
        { "https://api.quorel.example", true },
        { "https://API.Quorel.EXAMPLE/v1", true },
        { "https://api.quorel.example./v1", true }, // the same host, written fully qualified
        { "https://api.quorel.example:443/v1", true },
        { "https://api.quorel.example:8443/v1", false },          // other port
        { "http://api.quorel.example/v1", false },                // other scheme
        { "https://api.quorel.example.evil.example/", false },    // allowed host as a prefix of another
        { "https://evilapi.quorel.example/", false },             // suffix without the dot
        { "https://api.quorel.example@evil.example/", false },    // user-info trick: the host is evil.example
        { "https://evil.example@api.quorel.example/", true },     // credentials, but to the allowed host
        { "https://evil.example#@api.quorel.example/", false },
        // The sending parser reads "evil.example\\" as credentials: it connects to the allowed host.
        { "https://evil.example\\@api.quorel.example/", true },
        { "https://eu.quorel-cdn.example/file", true },           // any subdomain
        { "https://a.b.quorel-cdn.example/file", true },
        { "https://quorel-cdn.example/file", false },             // the apex is not a subdomain
        { "https://xquorel-cdn.example/file", false },
        { "https://localhost:1420/", false },                     // development server over https
        { "http://localhost:1420/src/main.tsx", true },
        { "http://localhost/", false },
        { "https://reports.example:8443/api/12/envelope/", true },
        { "https://reports.example:8443/api/12/x/envelope/", false }, // "*" stays inside one segment
        { "https://reports.example:8443/api/12/../99/envelope/", true },
        { "ftp://api.quorel.example/", false },
        { "api.quorel.example/v1", false },
        { "", false },
    };
    for (auto const& c : cases) {
        auto parsed = parse_http_url(c.url);
        bool const allowed = parsed.ok() && scope.allows(parsed.value());
        EXPECT_EQ(allowed, c.allowed) << c.url;
    }
}

// A release build's five patterns: a regional API host under the maker's domain is reached,
// hosts that only look like the maker's or the error service's are not.
TEST(UrlScope, TheReleaseScopeReachesEverySubdomainAndNoLookAlike)
{
    auto scope = make_scope({ "https://api.maker.example/**", "https://staging-api.maker.example/**", "https://*.maker.example/**",
        "https://*.reports.example/**" });
    struct Case {
        char const* url;
        bool allowed;
    } const cases[] = {
        { "https://api.maker.example/v1/token", true },
        { "https://staging-api.maker.example/v1", true },
        { "https://eu-api.maker.example/v1/dictation", true },
        { "https://o123.ingest.reports.example/api/1/envelope/", true },
        { "https://maker.example/", false },
        { "https://evilmaker.example/", false },
        { "https://maker.example.evil.example/", false },
        { "https://eu-api.maker.example.evil.example/", false },
        { "https://api.maker-example.com/", false },
        { "https://reports.example.evil/", false },
        { "http://eu-api.maker.example/", false },
        { "https://eu-api.maker.example:8443/", false },
        { "https://eu-api.maker.example@evil.example/", false },
    };
    for (auto const& c : cases) {
        auto parsed = parse_http_url(c.url);
        EXPECT_EQ(parsed.ok() && scope.allows(parsed.value()), c.allowed) << c.url;
    }
}

TEST(UrlScope, DenyEntriesWin)
{
    Scope scope;
    scope.allow.push_back({ { "url", "https://*.quorel.example/**" } });
    scope.deny.push_back({ { "url", "https://admin.quorel.example/**" } });
    auto s = UrlScope::from(scope);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(s->allows(parse_http_url("https://api.quorel.example/").value()));
    EXPECT_FALSE(s->allows(parse_http_url("https://admin.quorel.example/x").value()));
}

TEST(UrlScope, RejectsMalformedPatterns)
{
    for (auto const* pattern : { "quorel.example/**", "https://", "https://a@b.example/", "https://*/**", "https://x.example:99999/", "gopher://x.example/" })
        EXPECT_FALSE(parse_url_pattern(pattern).ok()) << pattern;
}

} // namespace
