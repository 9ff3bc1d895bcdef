#pragma once

// The application context: identity, the two windows, the embedded front end and the facilities'
// settings, all constants of the build.

#include <shell/context.h>

namespace quorel_lib::context {

// Builds the context. Called once, on the context-creation thread; reads no program state.
shell::Context inner();

// The updater's feed address with its placeholders ({{target}}, {{arch}}, {{current_version}}).
std::string update_endpoint();
// The update signing key (base64 of the minisign public-key file); empty: updates are off.
std::string updater_pubkey();

} // namespace quorel_lib::context
