# The permission table and the capabilities are data files in config/; they are compiled into the
# shell as text so the program never reads them from disk. Editing one re-runs the configuration.
set(ACL_DATA_FILES
  ${CMAKE_SOURCE_DIR}/config/permissions.json
  ${CMAKE_SOURCE_DIR}/config/capabilities/default.json
  ${CMAKE_SOURCE_DIR}/config/capabilities/main.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ACL_DATA_FILES})
file(READ ${CMAKE_SOURCE_DIR}/config/permissions.json ACL_PERMISSIONS_JSON)
file(READ ${CMAKE_SOURCE_DIR}/config/capabilities/default.json ACL_CAPABILITY_DEFAULT_JSON)
file(READ ${CMAKE_SOURCE_DIR}/config/capabilities/main.json ACL_CAPABILITY_MAIN_JSON)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/shell_acl_data.cpp @ONLY CONTENT [=[
// Generated from config/permissions.json and config/capabilities/*.json.
#include <shell/acl/bundled.h>

namespace shell::acl::data {
char const PERMISSIONS[] = R"quorel_json(@ACL_PERMISSIONS_JSON@)quorel_json";
char const CAPABILITY_DEFAULT[] = R"quorel_json(@ACL_CAPABILITY_DEFAULT_JSON@)quorel_json";
char const CAPABILITY_MAIN[] = R"quorel_json(@ACL_CAPABILITY_MAIN_JSON@)quorel_json";
}
]=])
target_sources(quorel_shell PRIVATE ${CMAKE_BINARY_DIR}/generated/shell_acl_data.cpp)
