#pragma once

// Keeps secrets out of error reports: bearer tokens in any text, the values of secret-looking
// query parameters in URLs ("code", "token", "access_token", …) and the values of
// secret-looking object keys ("authorization", "password", …) become "[Filtered]".

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sys::crash {

std::string redact_text(std::string_view);
void redact(nlohmann::json&);

} // namespace sys::crash
