#pragma once

// The bridge's access check over a resolved access table: a facility command runs only when it
// comes from a page of the application's own origin and the calling window is granted it.
// Install with ApplicationBuilder::access_check.

#include <shell/acl/access_control.h>
#include <shell/application.h>

#include <memory>

namespace shell::acl {

AccessCheck make_access_check(std::shared_ptr<AccessControl const>);

} // namespace shell::acl
