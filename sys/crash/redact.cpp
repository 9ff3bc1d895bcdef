#include <sys/crash/redact.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

namespace sys::crash {

namespace {

constexpr std::string_view FILTERED = "[Filtered]";

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool secret_name(std::string_view name)
{
    static constexpr std::array<std::string_view, 14> exact { "code", "state", "token", "access_token", "refresh_token", "id_token",
        "code_verifier", "key", "sentry_key", "password", "secret", "client_secret", "authorization", "cookie" };
    auto n = lower(name);
    if (std::find(exact.begin(), exact.end(), n) != exact.end())
        return true;
    for (auto part : { "token", "secret", "password", "authorization", "api_key", "apikey" })
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::string redact_text(std::string_view text)
{
    static std::regex const BEARER(R"((Bearer\s+)[A-Za-z0-9\-._~+/]+=*)", std::regex::icase);
    // name=value pairs in a query or form text; the value runs to the next separator.
    static std::regex const PAIR(R"(([?&;#]|^)([A-Za-z0-9_.\-]+)=([^&;#\s"']*))");

    std::string out = std::regex_replace(std::string(text), BEARER, "$1[Filtered]");
    std::string result;
    auto begin = std::sregex_iterator(out.begin(), out.end(), PAIR);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        auto const& m = *it;
        if (!secret_name(m[2].str()) || m[3].length() == 0)
            continue;
        auto value_start = static_cast<size_t>(m.position(3));
        result.append(out, last, value_start - last);
        result += FILTERED;
        last = value_start + static_cast<size_t>(m.length(3));
    }
    result.append(out, last, std::string::npos);
    return result;
}

void redact(nlohmann::json& node)
{
    if (node.is_string()) {
        node = redact_text(node.get_ref<std::string const&>());
    } else if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (secret_name(key) && (value.is_string() || value.is_number()))
                value = FILTERED;
            else
                redact(value);
        }
    } else if (node.is_array()) {
        for (auto& element : node)
            redact(element);
    }
}

} // namespace sys::crash
