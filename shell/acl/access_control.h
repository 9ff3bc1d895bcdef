#pragma once

// Access control for facility commands. The permission table (every permission the facilities
// publish, one manifest per facility key) and the capabilities (which windows get which
// permissions) are resolved once into a map from full command name ("plugin:window|show") to
// the grants that allow it. The bridge asks `check` before a "plugin:NAME|CMD" call reaches its
// facility; a facility with a URL scope asks `scope` for the entries that apply to the caller.
//
// Immutable after `resolve`; any thread may read it.

#include <sys/base/result.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::acl {

// One grant of an allowed command: the capability's window patterns and, when the grant carried
// scope entries, the key of that command scope.
struct Grant {
    std::vector<std::string> windows;
    std::optional<std::uint64_t> scope_key;

    bool operator==(Grant const&) const = default;
};

struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

class AccessControl {
public:
    // `permission_table`: facility key → {commands: [...], default: [...], permissions: {...}}
    // (the "allow-"/"deny-" permission of each command follows from its name).
    // `capabilities`: a list of {identifier, windows: [...], permissions: [id or {identifier, allow, deny}]}.
    // Fails on an unknown facility key, permission or malformed entry.
    static quorel::Result<std::shared_ptr<AccessControl const>> resolve(nlohmann::json const& permission_table, nlohmann::json const& capabilities);

    // The full command name of a facility call: "plugin:" NAME "|" CMD.
    static std::string command_name(std::string_view plugin, std::string_view command);

    // Allowed when some grant of the command names a window pattern matching `window_label` and
    // no deny of a matching capability names it. Refused: "Command plugin:NAME|CMD not allowed by ACL".
    quorel::Result<void> check(std::string_view window_label, std::string_view plugin, std::string_view command) const;
    // As above for a full name as sent by the page ("plugin:NAME|CMD"); a name of any other form
    // is refused the same way.
    quorel::Result<void> check(std::string_view window_label, std::string_view full_command) const;

    // The scope entries of the grants of this command that apply to the window (empty when none).
    Scope scope(std::string_view window_label, std::string_view plugin, std::string_view command) const;
    // The facility-wide scope (entries of permissions that name no command, e.g. the opener's
    // allowed URL forms).
    Scope global_scope(std::string_view plugin) const;

    std::map<std::string, std::vector<Grant>> const& allowed() const { return m_allowed; }
    std::map<std::string, std::vector<Grant>> const& denied() const { return m_denied; }
    std::map<std::uint64_t, Scope> const& command_scopes() const { return m_command_scopes; }

private:
    AccessControl() = default;

    std::map<std::string, std::vector<Grant>> m_allowed;
    std::map<std::string, std::vector<Grant>> m_denied;
    std::map<std::uint64_t, Scope> m_command_scopes;
    std::map<std::string, Scope> m_global_scopes;
};

} // namespace shell::acl
