#pragma once

// The application context: identity, the two windows, the embedded front end and the facilities'
// settings, all constants of the build.

#include <shell/context.h>

#include <string>
#include <vector>

namespace quorel_lib::context {

// Builds the context. Called once, on the context-creation thread; reads no program state.
shell::Context inner();

// The updater's feed address with its placeholders ({{target}}, {{arch}}, {{current_version}}).
std::string update_endpoint();

// The Content-Security-Policy of the app's pages: scripts only from the app's own origin; styles
// from it and inline (the component library writes its styles into the page at run time);
// images from it, data: and blob:; audio from it, the "stream" scheme and blob:; connections
// only to the app's origin, the "stream" scheme and the origins of `service_urls`; no plug-ins,
// no other base address, no form submissions. URLs without a scheme and host are left out.
std::string content_security_policy(std::vector<std::string> const& service_urls);

} // namespace quorel_lib::context
