#pragma once

// A bound on how deeply JSON may nest. Copying, printing and comparing a JSON value recurse once
// per level, so a value nested a hundred thousand levels deep overflows the stack; every JSON text
// from outside (the page, a store file, another process, a server) is checked against the bound
// in one linear pass before it is parsed.
//
//   auto value = quorel::json::parse<nlohmann::json>(text);   // the value, or "invalid JSON: …"

#include <sys/base/result.h>

#include <cstddef>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorel::json {

// Far beyond any value this program writes or reads (the deepest real ones nest under ten levels).
inline constexpr std::size_t MAX_DEPTH = 512;

inline std::string too_deep_error(std::size_t max_depth = MAX_DEPTH)
{
    return fmt::format("nested deeper than {} levels", max_depth);
}

// True when no array or object in `text` lies deeper than `max_depth` levels (the outermost one is
// level 1). Brackets inside strings do not count. Says nothing about whether the text is valid.
inline bool text_within_depth(std::string_view text, std::size_t max_depth = MAX_DEPTH)
{
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// The same bound on a value already built, without recursing.
template<typename Json>
bool within_depth(Json const& value, std::size_t max_depth = MAX_DEPTH)
{
    std::vector<std::pair<Json const*, std::size_t>> pending { { &value, 0 } };
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured())
            continue;
        if (depth + 1 > max_depth)
            return false;
        for (auto const& child : *node)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

// Parses `text` after checking its depth; never throws.
template<typename Json>
Result<Json> parse(std::string_view text, std::size_t max_depth = MAX_DEPTH)
{
    if (!text_within_depth(text, max_depth))
        return make_error("invalid JSON: " + too_deep_error(max_depth));
    auto value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return make_error("invalid JSON");
    return value;
}

// For callers written against `Json::parse(text, nullptr, false)`: the parsed value, or a
// discarded one when the text is invalid or nests too deeply.
template<typename Json>
Json parse_or_discarded(std::string_view text, std::size_t max_depth = MAX_DEPTH)
{
    if (!text_within_depth(text, max_depth))
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

} // namespace quorel::json
