#pragma once

// Keeps secrets out of error reports: bearer tokens in any text, the values of secret-looking
// query parameters in URLs ("code", "token", "access_token", …) and the values of
// secret-looking object keys ("authorization", "password", …) become "[Filtered]".
//
// Texts come from the page and the network, so the scan is linear in their length, and a text
// longer than MAX_TEXT_BYTES is cut to that length (marked with "…") before it is scanned.
// `redact` recurses once per level of nesting: give it values within quorel::json::MAX_DEPTH.

#include <nlohmann/json.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace sys::crash {

// As long as the page's own log records may be; no real message, address or stack line is longer.
inline constexpr std::size_t MAX_TEXT_BYTES = 16 * 1024;

std::string redact_text(std::string_view);
void redact(nlohmann::json&);

} // namespace sys::crash
