#pragma once

// A facility of the shell: answers the front end's "plugin:NAME|CMD" calls after the access
// check has passed, and may set itself up when the application is built.

#include <shell/invocation.h>

#include <string_view>

namespace shell {

class AppHandle;

class Plugin {
public:
    virtual ~Plugin() = default;

    // The NAME of "plugin:NAME|CMD" ("store", "http", …).
    virtual std::string_view name() const = 0;

    // Main thread, once, while the application is built, in registration order. A failure ends
    // the build.
    virtual quorel::Result<void> initialize(AppHandle&) { return {}; }

    // Main thread. `call.command` is the CMD part. Answer through call.responder, now or later.
    // A command the facility does not have is rejected with "command {CMD} not supported".
    virtual void handle(Invocation call) = 0;
};

} // namespace shell
