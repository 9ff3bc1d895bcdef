# Addresses of the maker's services. They are build settings: a release build sets them to the
# real hosts; the default (local) build points them at the loopback stand-ins in tests/fakes,
# which is what `make run` and `make test` use. A release build trusts no loopback address.
set(QUOREL_RELEASE_BUILD OFF CACHE BOOL "Build for release: no loopback or development addresses")
set(QUOREL_BACKEND_URL "http://127.0.0.1:47801" CACHE STRING "Application back end, global origin")
set(QUOREL_REGIONAL_BACKEND_URL "http://127.0.0.1:47802" CACHE STRING "Application back end, regional origin")
set(QUOREL_RECOGNITION_URL "ws://127.0.0.1:47803" CACHE STRING "Real-time recognition service")
set(QUOREL_UPDATE_HOST "127.0.0.1:47804" CACHE STRING "Update-distribution host")
set(QUOREL_ERROR_REPORT_DSN "http://publickey@127.0.0.1:47805/1" CACHE STRING "Error-report address")
set(QUOREL_OAUTH_CLIENT_ID "MobileApp" CACHE STRING "OAuth client id of the application at the back end")
set(QUOREL_WEB_APP_URL "http://127.0.0.1:47801" CACHE STRING "Web application origin (terms and privacy pages)")
set(QUOREL_ANALYTICS_HOST "http://127.0.0.1:47806" CACHE STRING "Product-analytics ingestion host")
set(QUOREL_ANALYTICS_KEY "phc_local" CACHE STRING "Product-analytics project key")
set(QUOREL_UPDATER_PUBKEY "" CACHE STRING "Base64 minisign public key of the update signer")

# The front end's HTTP scope (see config/http_scope.cmake). A release build sets the hosts and
# domains; empty ones fall back to the loopback stand-ins above.
set(QUOREL_BACKEND_HOST "" CACHE STRING "Back end's production host in the HTTP scope (e.g. api.example.com)")
set(QUOREL_STAGING_BACKEND_HOST "" CACHE STRING "Back end's staging host in the HTTP scope (e.g. staging-api.example.com)")
set(QUOREL_MAKER_DOMAIN "" CACHE STRING "The maker's domain: any subdomain of it is in the HTTP scope (e.g. example.com)")
set(QUOREL_ERROR_REPORT_DOMAIN "" CACHE STRING "The error-report service's domain: any subdomain of it is in the HTTP scope")
include(${CMAKE_CURRENT_LIST_DIR}/http_scope.cmake)
quorel_resolve_http_scope(QUOREL_HTTP_SCOPE_RESOLVED)

if(QUOREL_RELEASE_BUILD)
  set(QUOREL_RELEASE_BUILD_BOOL true)
else()
  set(QUOREL_RELEASE_BUILD_BOOL false)
endif()
configure_file(${CMAKE_SOURCE_DIR}/config/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
