#include <sys/crash/redact.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace sys::crash {

namespace {

constexpr std::string_view FILTERED = "[Filtered]";
constexpr std::string_view TRUNCATED = "…";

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

// The scanners below look at each character a bounded number of times: the texts come from the
// page and the network, and a backtracking matcher recursed once per character on them.

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool is_token_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

bool is_pair_separator(char c) { return c == '?' || c == '&' || c == ';' || c == '#'; }

bool ends_value(char c) { return c == '&' || c == ';' || c == '#' || c == '"' || c == '\'' || is_space(c); }

bool bearer_at(std::string_view text, size_t at)
{
    constexpr std::string_view WORD = "bearer";
    if (text.size() - at < WORD.size())
        return false;
    for (size_t i = 0; i < WORD.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != WORD[i])
            return false;
    return true;
}

// "Bearer <token>" (any case, any run of white space) keeps the word and loses the token with
// its base64 padding.
std::string filter_bearer_tokens(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (bearer_at(text, i)) {
            size_t spaces = i + 6;
            size_t token = spaces;
            while (token < text.size() && is_space(text[token]))
                ++token;
            size_t end = token;
            while (end < text.size() && is_token_char(text[end]))
                ++end;
            if (token > spaces && end > token) {
                while (end < text.size() && text[end] == '=')
                    ++end;
                out.append(text.substr(i, token - i));
                out += FILTERED;
                i = end;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// A name=value pair at `at` (a separator, or the very start of the text without one): where its
// value begins and ends, or nullopt.
struct Pair {
    size_t name_start;
    size_t value_start;
    size_t value_end;
};

std::optional<Pair> pair_at(std::string_view text, size_t name_start)
{
    size_t name_end = name_start;
    while (name_end < text.size() && is_name_char(text[name_end]))
        ++name_end;
    if (name_end == name_start || name_end == text.size() || text[name_end] != '=')
        return std::nullopt;
    size_t value_end = name_end + 1;
    while (value_end < text.size() && !ends_value(text[value_end]))
        ++value_end;
    return Pair { name_start, name_end + 1, value_end };
}

// name=value pairs in a query or form text, after "?", "&", ";", "#" or at the start: a secret
// name's value runs to the next separator and becomes "[Filtered]".
std::string filter_secret_pairs(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size()) {
        std::optional<Pair> pair;
        if (is_pair_separator(text[i]))
            pair = pair_at(text, i + 1);
        if (!pair && i == 0)
            pair = pair_at(text, 0);
        if (!pair) {
            ++i;
            continue;
        }
        auto name = text.substr(pair->name_start, pair->value_start - 1 - pair->name_start);
        if (pair->value_end > pair->value_start && secret_name(name)) {
            out.append(text.substr(copied, pair->value_start - copied));
            out += FILTERED;
            copied = pair->value_end;
        }
        i = pair->value_end;
    }
    out.append(text.substr(copied));
    return out;
}

// Cuts `text` to at most `max` bytes without splitting a UTF-8 sequence.
std::string_view cut(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string redact_text(std::string_view text)
{
    auto kept = cut(text, MAX_TEXT_BYTES);
    auto out = filter_secret_pairs(filter_bearer_tokens(kept));
    if (kept.size() < text.size())
        out += TRUNCATED;
    return out;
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
