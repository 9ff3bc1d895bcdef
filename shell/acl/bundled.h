#pragma once

// The permission table and the two capabilities as compiled into the program from config/.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace shell::acl {

nlohmann::json permission_table();

// The capabilities, with every scope entry {"url": "${HTTP_SCOPE}"} replaced by one entry per
// pattern of `http_scope` (the allowed HTTP addresses are a build setting, not data).
nlohmann::json bundled_capabilities(std::vector<std::string> const& http_scope);

// Splits a ";"-separated build setting into its non-empty entries.
std::vector<std::string> split_list(std::string_view text);

namespace data {
extern char const PERMISSIONS[];
extern char const CAPABILITY_DEFAULT[];
extern char const CAPABILITY_MAIN[];
}

} // namespace shell::acl
