#pragma once

// The "updater" facility: checks the update feed, downloads a newer build with progress, checks
// its minisign signature against the configured public key and replaces the program file with
// it atomically. Feed format: docs/updates.md. Settings (context, "updater"): "endpoints" (URLs
// with {{target}}, {{arch}}, {{current_version}}), "pubkey" (base64 of the public-key text),
// "active".
//
//   check {} → null, or {rid, currentVersion, version, date, body}
//   download_and_install {rid, onEvent: channel} → null once installed; channel messages
//       {"event": "Started", "data": {"contentLength"}}, {"event": "Progress", "data": {"chunkLength"}}…,
//       {"event": "Finished"}
//   download {rid, onEvent} / install {rid}: the two halves.
//
// Nothing is replaced unless the signature verifies; a missing or invalid key refuses every
// update. An update is offered only when its signed trusted comment is exactly "<package name>
// <the feed's version> linux-<arch>", so a signed build cannot be passed off as another version.
// Downloads a killed run left beside the program are removed at start. Network work runs on the
// facility's own worker thread.

#include <shell/plugin.h>

#include <filesystem>
#include <memory>
#include <string>

namespace shell::facilities {

struct UpdaterOptions {
    // The file an update replaces; empty: this program's executable.
    std::filesystem::path install_target;
};

std::unique_ptr<Plugin> updater_facility(UpdaterOptions = {});

// Semantic versions ("1.6.0", "1.7.0-beta.2"): negative, zero or positive as a < b, a == b,
// a > b; nullopt when either does not parse.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

} // namespace shell::facilities
