#include <sys/crash/dsn.h>

#include <fmt/format.h>
#include <regex>

namespace sys::crash {

quorel::Result<Dsn> Dsn::parse(std::string_view text)
{
    static std::regex const FORM(R"(^(https?)://([^@/]+)@([^/]+)/(\d+)$)");
    std::string owned(text);
    std::smatch match;
    if (!std::regex_match(owned, match, FORM))
        return quorel::make_error("Invalid DSN");
    return Dsn { match[1], match[2], match[3], match[4], owned };
}

std::string Dsn::envelope_url() const
{
    return fmt::format("{}/?sentry_key={}&sentry_version=7", envelope_url_for_log(), public_key);
}

std::string Dsn::envelope_url_for_log() const { return fmt::format("{}://{}/api/{}/envelope", scheme, host, project); }

} // namespace sys::crash
