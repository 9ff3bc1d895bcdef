#pragma once

// Glob matching for window labels and scope patterns: "*" matches any run of characters except
// `separator` (when given), "**" any run including it, "?" one character. Everything else matches
// itself exactly.

#include <optional>
#include <string_view>

namespace shell::acl {

bool glob_match(std::string_view pattern, std::string_view text, std::optional<char> separator = std::nullopt);

} // namespace shell::acl
