#pragma once

// Every facility of the shell, registered in start-up order, with the access check over the
// bundled permission table and capabilities:
//
//    1 process            2 single instance     3 logging (file, then "log")   4 error reports
//    5 start at login     6 window positioning  7 opener                       8 global shortcuts
//    9 store files        10 OS information     11 deep links                  12 HTTP
//    13 clipboard         14 floating panels    15 updater                     16 dialogs
//
// then the core ones the front end also calls: "app" and "window" ("event" is the shell's own).

#include <shell/acl/access_control.h>
#include <shell/application.h>
#include <shell/single_instance.h>

#include <memory>
#include <string>
#include <vector>

namespace shell::facilities {

struct Registration {
    // The single-instance facility's handler of later launches.
    SecondInstanceHandler on_second_instance;
    // The floating-panel manager when it is a facility of its own; nothing is registered for
    // slot 14 when null.
    std::unique_ptr<Plugin> panel_manager;
    // The URL patterns the front end's HTTP requests may reach (a build setting).
    std::vector<std::string> http_scope;
};

// Fails only when the bundled access tables do not resolve (a build fault).
quorel::Result<std::shared_ptr<acl::AccessControl const>> register_all(ApplicationBuilder&, Registration);

} // namespace shell::facilities
