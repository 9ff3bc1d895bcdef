#include <shell/facilities/facilities.h>

#include <shell/acl/access_check.h>
#include <shell/acl/bundled.h>
#include <shell/facilities/app_info.h>
#include <shell/facilities/autostart.h>
#include <shell/facilities/clipboard.h>
#include <shell/facilities/deep_link.h>
#include <shell/facilities/dialog.h>
#include <shell/facilities/error_report.h>
#include <shell/facilities/global_shortcut.h>
#include <shell/facilities/http.h>
#include <shell/facilities/log.h>
#include <shell/facilities/opener.h>
#include <shell/facilities/os_info.h>
#include <shell/facilities/positioner.h>
#include <shell/facilities/process.h>
#include <shell/facilities/store.h>
#include <shell/facilities/updater.h>
#include <shell/facilities/window.h>
#include <shell/log_file_facility.h>

namespace shell::facilities {

quorel::Result<std::shared_ptr<acl::AccessControl const>> register_all(ApplicationBuilder& builder, Registration registration)
{
    QUOREL_TRY(auto acl, acl::AccessControl::resolve(acl::permission_table(), acl::bundled_capabilities(registration.http_scope)));

    DeepLinkOptions deep_links;
    deep_links.subscribe_launches = [](LaunchListener listener) { add_second_launch_listener(std::move(listener)); };

    builder.plugin(process_facility())
        .plugin(single_instance(std::move(registration.on_second_instance)))
        .plugin(log_file_facility())
        .plugin(log_facility())
        .plugin(error_report_facility())
        .plugin(autostart_facility())
        .plugin(positioner_facility())
        .plugin(opener_facility(acl))
        .plugin(global_shortcut_facility())
        .plugin(store_facility())
        .plugin(resources_facility())
        .plugin(os_facility())
        .plugin(deep_link_facility(std::move(deep_links)))
        .plugin(http_facility(acl))
        .plugin(clipboard_facility());
    if (registration.panel_manager)
        builder.plugin(std::move(registration.panel_manager));
    builder.plugin(updater_facility())
        .plugin(dialog_facility())
        .plugin(app_facility())
        .plugin(window_facility())
        .access_check(acl::make_access_check(acl));
    return acl;
}

} // namespace shell::facilities
