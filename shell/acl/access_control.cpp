#include <shell/acl/access_control.h>
#include <shell/acl/glob.h>

#include <algorithm>
#include <fmt/format.h>
#include <set>

namespace shell::acl {

namespace {

using nlohmann::json;
using quorel::make_error;
using quorel::Result;

// One permission after resolving default sets: what it allows and denies, and its own scope.
struct Permission {
    std::string key; // facility key of the table ("core:window", "http")
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    Scope scope;
};

std::string permission_suffix(std::string const& command)
{
    std::string out = command;
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

std::vector<json> entries_of(json const& object, char const* member)
{
    std::vector<json> out;
    if (object.is_object() && object.contains(member) && object[member].is_array())
        for (auto const& entry : object[member])
            out.push_back(entry);
    return out;
}

std::vector<std::string> strings_of(json const& object, char const* member)
{
    std::vector<std::string> out;
    if (object.is_object() && object.contains(member) && object[member].is_array())
        for (auto const& entry : object[member])
            if (entry.is_string())
                out.push_back(entry.get<std::string>());
    return out;
}

class Resolver {
public:
    explicit Resolver(json const& table)
        : m_table(table)
    {
    }

    // A permission reference "KEY:ID" (the key itself may hold colons: "core:window:allow-show").
    Result<std::vector<Permission>> resolve(std::string_view reference, int depth = 0)
    {
        auto colon = reference.rfind(':');
        if (colon == std::string_view::npos)
            return make_error(fmt::format("permission {} names no facility", reference));
        return resolve(std::string(reference.substr(0, colon)), std::string(reference.substr(colon + 1)), depth);
    }

    Result<std::vector<Permission>> resolve(std::string const& key, std::string const& id, int depth)
    {
        if (depth > 8)
            return make_error(fmt::format("permission set {}:{} nests too deeply", key, id));
        if (!m_table.is_object() || !m_table.contains(key) || !m_table[key].is_object())
            return make_error(fmt::format("unknown facility {} in permission {}:{}", key, key, id));
        json const& manifest = m_table[key];

        if (id == "default") {
            std::vector<Permission> out;
            for (auto const& member : strings_of(manifest, "default")) {
                // Entries of a set are local permission ids or references to other sets.
                auto resolved = member.find(':') == std::string::npos ? resolve(key, member, depth + 1) : resolve(member, depth + 1);
                if (!resolved)
                    return resolved.release_error();
                for (auto& p : resolved.value())
                    out.push_back(std::move(p));
            }
            return out;
        }

        for (auto const& command : strings_of(manifest, "commands")) {
            auto suffix = permission_suffix(command);
            if (id == "allow-" + suffix)
                return std::vector<Permission> { Permission { key, { command }, {}, {} } };
            if (id == "deny-" + suffix)
                return std::vector<Permission> { Permission { key, {}, { command }, {} } };
        }

        if (manifest.contains("permissions") && manifest["permissions"].contains(id)) {
            json const& p = manifest["permissions"][id];
            Permission permission { key, {}, {}, {} };
            if (p.contains("commands")) {
                permission.allow = strings_of(p["commands"], "allow");
                permission.deny = strings_of(p["commands"], "deny");
            }
            if (p.contains("scope")) {
                permission.scope.allow = entries_of(p["scope"], "allow");
                permission.scope.deny = entries_of(p["scope"], "deny");
            }
            return std::vector<Permission> { std::move(permission) };
        }
        return make_error(fmt::format("unknown permission {}:{}", key, id));
    }

private:
    json const& m_table;
};

std::string command_prefix(std::string const& key)
{
    constexpr std::string_view core = "core:";
    if (key.starts_with(core))
        return key.substr(core.size());
    return key;
}

void add_grant(std::map<std::string, std::vector<Grant>>& map, std::string const& name, Grant grant)
{
    auto& grants = map[name];
    if (std::find(grants.begin(), grants.end(), grant) == grants.end())
        grants.push_back(std::move(grant));
}

bool any_window_matches(std::vector<Grant> const& grants, std::string_view label)
{
    for (auto const& grant : grants)
        for (auto const& pattern : grant.windows)
            if (glob_match(pattern, label))
                return true;
    return false;
}

} // namespace

std::string AccessControl::command_name(std::string_view plugin, std::string_view command)
{
    return fmt::format("plugin:{}|{}", plugin, command);
}

Result<std::shared_ptr<AccessControl const>> AccessControl::resolve(json const& permission_table, json const& capabilities)
{
    if (!permission_table.is_object())
        return make_error("the permission table is not an object");
    if (!capabilities.is_array())
        return make_error("the capabilities are not a list");

    std::shared_ptr<AccessControl> acl(new AccessControl);
    Resolver resolver(permission_table);
    std::uint64_t next_scope_key = 1;

    for (auto const& capability : capabilities) {
        if (!capability.is_object() || !capability.contains("permissions") || !capability["permissions"].is_array())
            return make_error("a capability without a permission list");
        auto windows = strings_of(capability, "windows");

        for (auto const& entry : capability["permissions"]) {
            std::string reference;
            Scope granted;
            bool has_scope = false;
            if (entry.is_string()) {
                reference = entry.get<std::string>();
            } else if (entry.is_object() && entry.contains("identifier") && entry["identifier"].is_string()) {
                reference = entry["identifier"].get<std::string>();
                granted.allow = entries_of(entry, "allow");
                granted.deny = entries_of(entry, "deny");
                has_scope = entry.contains("allow") || entry.contains("deny");
            } else {
                return make_error("a capability permission is neither a name nor an object with an identifier");
            }

            auto resolved = resolver.resolve(reference);
            if (!resolved)
                return resolved.release_error();

            for (auto const& permission : resolved.value()) {
                auto prefix = command_prefix(permission.key);
                if (permission.allow.empty() && permission.deny.empty()) {
                    // A permission that names no command only widens its facility's scope.
                    auto& global = acl->m_global_scopes[prefix];
                    global.allow.insert(global.allow.end(), permission.scope.allow.begin(), permission.scope.allow.end());
                    global.deny.insert(global.deny.end(), permission.scope.deny.begin(), permission.scope.deny.end());
                    continue;
                }
                for (auto const& command : permission.allow) {
                    Grant grant { windows, std::nullopt };
                    bool const scoped = has_scope || !permission.scope.allow.empty() || !permission.scope.deny.empty();
                    if (scoped) {
                        Scope scope = granted;
                        scope.allow.insert(scope.allow.end(), permission.scope.allow.begin(), permission.scope.allow.end());
                        scope.deny.insert(scope.deny.end(), permission.scope.deny.begin(), permission.scope.deny.end());
                        grant.scope_key = next_scope_key++;
                        acl->m_command_scopes.emplace(*grant.scope_key, std::move(scope));
                    }
                    add_grant(acl->m_allowed, command_name(prefix, command), std::move(grant));
                }
                for (auto const& command : permission.deny)
                    add_grant(acl->m_denied, command_name(prefix, command), Grant { windows, std::nullopt });
            }
        }
    }
    return std::shared_ptr<AccessControl const>(std::move(acl));
}

Result<void> AccessControl::check(std::string_view window_label, std::string_view plugin, std::string_view command) const
{
    return check(window_label, command_name(plugin, command));
}

Result<void> AccessControl::check(std::string_view window_label, std::string_view full_command) const
{
    std::string name(full_command);
    auto refused = [&] { return make_error(fmt::format("Command {} not allowed by ACL", name)); };
    if (auto denied = m_denied.find(name); denied != m_denied.end() && any_window_matches(denied->second, window_label))
        return refused();
    auto allowed = m_allowed.find(name);
    if (allowed == m_allowed.end() || !any_window_matches(allowed->second, window_label))
        return refused();
    return {};
}

Scope AccessControl::scope(std::string_view window_label, std::string_view plugin, std::string_view command) const
{
    Scope out;
    auto allowed = m_allowed.find(command_name(plugin, command));
    if (allowed == m_allowed.end())
        return out;
    std::set<std::uint64_t> seen;
    for (auto const& grant : allowed->second) {
        if (!grant.scope_key || seen.contains(*grant.scope_key))
            continue;
        bool matches = std::any_of(grant.windows.begin(), grant.windows.end(), [&](auto const& p) { return glob_match(p, window_label); });
        if (!matches)
            continue;
        seen.insert(*grant.scope_key);
        auto const& scope = m_command_scopes.at(*grant.scope_key);
        out.allow.insert(out.allow.end(), scope.allow.begin(), scope.allow.end());
        out.deny.insert(out.deny.end(), scope.deny.begin(), scope.deny.end());
    }
    return out;
}

Scope AccessControl::global_scope(std::string_view plugin) const
{
    auto it = m_global_scopes.find(std::string(plugin));
    return it == m_global_scopes.end() ? Scope {} : it->second;
}

} // namespace shell::acl
