#pragma once

// The "http" facility: the front end's HTTP requests, sent natively within the allowed HTTP
// scope (the access table's scope of the calling window).
//
//   fetch {method, url, headers: [[name, value]], body: base64 or null, connectTimeout}
//       → rid; checks the URL, sends nothing. Refused: "url not allowed on the configured scope: URL".
//   fetch_send {rid} → {status, statusText, url, headers} once the response head has arrived.
//   fetch_read_body {rid, onChunk: channel} → messages {"data": base64} per chunk, then
//       {"end": true} or {"error": text}; resolves null after the last one.
//   fetch_cancel {rid} → null; aborts at any stage ("request cancelled").

#include <shell/acl/access_control.h>
#include <shell/plugin.h>

#include <memory>

namespace shell::facilities {

std::unique_ptr<Plugin> http_facility(std::shared_ptr<acl::AccessControl const>);

} // namespace shell::facilities
