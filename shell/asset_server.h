#pragma once

// Serving the embedded front-end files on the app's own origin: which file a requested path
// names, its media type and its decompressed bytes. No GTK here; the scheme handler in the
// application wires it to WebKit.

#include <shell/context.h>
#include <sys/base/result.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Decodes %XX escapes; a malformed escape stays as it is.
std::string percent_decode(std::string_view);

// The file for a requested path (percent-encoded, leading "/"): drop one trailing "/" and
// percent-decode; "" means "index.html", otherwise the leading "/" goes; then try the path,
// the path + ".html", the path + "/index.html" and finally "index.html", each miss before the
// last logged at debug level. Fails with "asset not found: <path>" when nothing matches.
quorel::Result<Asset const*> resolve_asset(AssetTable const&, std::string_view request_path);

// The media type by file extension; JavaScript is "text/javascript".
std::string_view mime_type_for(std::string_view key);

// The file's bytes. Fails when the stream is corrupt or does not hold exactly `asset.size` bytes.
quorel::Result<std::vector<std::uint8_t>> decompress_asset(Asset const&);

} // namespace shell
