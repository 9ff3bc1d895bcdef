#include <shell/acl/bundled.h>

namespace shell::acl {

namespace {

constexpr char const* HTTP_SCOPE_VARIABLE = "${HTTP_SCOPE}";

void expand_scope_variables(nlohmann::json& node, std::vector<std::string> const& http_scope)
{
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if ((key == "allow" || key == "deny") && value.is_array()) {
                nlohmann::json expanded = nlohmann::json::array();
                for (auto const& entry : value) {
                    if (entry.is_object() && entry.value("url", "") == HTTP_SCOPE_VARIABLE) {
                        for (auto const& pattern : http_scope)
                            expanded.push_back({ { "url", pattern } });
                    } else {
                        expanded.push_back(entry);
                    }
                }
                value = std::move(expanded);
            } else {
                expand_scope_variables(value, http_scope);
            }
        }
    } else if (node.is_array()) {
        for (auto& element : node)
            expand_scope_variables(element, http_scope);
    }
}

} // namespace

nlohmann::json permission_table() { return nlohmann::json::parse(data::PERMISSIONS); }

nlohmann::json bundled_capabilities(std::vector<std::string> const& http_scope)
{
    auto capabilities = nlohmann::json::array({ nlohmann::json::parse(data::CAPABILITY_DEFAULT), nlohmann::json::parse(data::CAPABILITY_MAIN) });
    expand_scope_variables(capabilities, http_scope);
    return capabilities;
}

std::vector<std::string> split_list(std::string_view text)
{
    std::vector<std::string> out;
    while (!text.empty()) {
        auto end = text.find(';');
        auto item = text.substr(0, end);
        if (!item.empty())
            out.emplace_back(item);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

} // namespace shell::acl
