#pragma once

// The URL scope of a facility that sends requests: a list of allowed and denied address patterns
// "SCHEME://HOST[:PORT]/PATH". HOST is a name or "*." and a domain (any subdomain of it, never
// the domain itself); PATH is a glob ("*" within one segment, "**" across segments).
//
// A request URL is parsed first (with the same parser that later sends it) and matched part by
// part: scheme, lower-cased host without a trailing dot, port (the scheme's default when not
// written), path. The raw text is never compared, so "https://allowed.example@other.example/"
// is "other.example" and "https://allowed.example.other.example/" is not "allowed.example".

#include <shell/acl/access_control.h>
#include <sys/base/result.h>

#include <string>
#include <string_view>
#include <vector>

namespace shell::acl {

struct ParsedUrl {
    std::string scheme; // lower case
    std::string host;   // lower case, no trailing dot, IPv6 in brackets
    int port { 0 };     // explicit or the scheme's default
    std::string path;   // starts with "/"
    // The URL re-serialised by the parser; send this, not the text that was checked.
    std::string normalized;
};

// Only http and https URLs with a host; anything else fails with a text naming the URL.
quorel::Result<ParsedUrl> parse_http_url(std::string_view url);

class UrlScope {
public:
    // Scope entries are objects {"url": pattern}; other entries are ignored.
    static quorel::Result<UrlScope> from(Scope const&);

    bool allows(ParsedUrl const&) const;

    struct Pattern {
        std::string scheme;
        std::string host;     // exact host, or the domain after "*."
        bool any_subdomain { false };
        int port { 0 };
        std::string path;
    };

private:
    std::vector<Pattern> m_allow;
    std::vector<Pattern> m_deny;
};

quorel::Result<UrlScope::Pattern> parse_url_pattern(std::string_view pattern);

} // namespace shell::acl
