#include <shell/acl/access_check.h>

#include <shell/bridge_protocol.h>

#include <fmt/format.h>

namespace shell::acl {

AccessCheck make_access_check(std::shared_ptr<AccessControl const> acl)
{
    return [acl = std::move(acl)](std::string_view window_label, std::string_view page_url, std::string_view plugin, std::string_view command)
               -> quorel::Result<void> {
        // Capabilities grant nothing to remote pages.
        if (!is_app_origin(page_url))
            return quorel::make_error(fmt::format("Command {} not allowed by ACL", AccessControl::command_name(plugin, command)));
        return acl->check(window_label, plugin, command);
    };
}

} // namespace shell::acl
