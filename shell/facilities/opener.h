#pragma once

// The "opener" facility: addresses and files handed to the system's default handlers.
//
//   open_url {url} → null; only URLs the opener's scope allows (mailto:, tel:, http:, https:);
//       others: "not allowed to open url URL". The handler is started by the desktop's
//       application database with the URL as one argument; no shell is involved.
//   reveal_item_in_dir {path} → null; shows the file in the file manager (its folder when the
//       file manager cannot select it).

#include <shell/acl/access_control.h>
#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> opener_facility(std::shared_ptr<acl::AccessControl const>);

// The check open_url makes: the URL's scheme lower-cased, no blanks or control characters, and
// the text matching an allowed {"url": glob} entry of the scope and no denied one.
quorel::Result<void> check_openable(std::string_view url, acl::Scope const&);

} // namespace shell::facilities
