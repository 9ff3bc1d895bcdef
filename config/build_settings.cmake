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

set(QUOREL_HTTP_SCOPE "" CACHE STRING "URL patterns the front end's HTTP requests may reach (;-separated, e.g. https://*.example.com/**); empty: the service origins above")

# The HTTP scope: given, or the origins of the back ends and the error-report service (plus the
# front end's development server outside release builds). A release build refuses loopback and
# plain-HTTP entries, so nothing in it trusts a local address.
if(QUOREL_HTTP_SCOPE)
  set(QUOREL_HTTP_SCOPE_RESOLVED "${QUOREL_HTTP_SCOPE}")
else()
  set(QUOREL_HTTP_SCOPE_RESOLVED "")
  foreach(url "${QUOREL_BACKEND_URL}" "${QUOREL_REGIONAL_BACKEND_URL}")
    string(REGEX MATCH "^[A-Za-z][A-Za-z0-9+.-]*://[^/?#]+" origin "${url}")
    list(APPEND QUOREL_HTTP_SCOPE_RESOLVED "${origin}/**")
  endforeach()
  string(REGEX REPLACE "^([A-Za-z][A-Za-z0-9+.-]*://)[^@/]*@([^/?#]+).*$" "\\1\\2" dsn_origin "${QUOREL_ERROR_REPORT_DSN}")
  list(APPEND QUOREL_HTTP_SCOPE_RESOLVED "${dsn_origin}/**")
  if(NOT QUOREL_RELEASE_BUILD)
    list(APPEND QUOREL_HTTP_SCOPE_RESOLVED "http://localhost:1420/**")
  endif()
  list(REMOVE_DUPLICATES QUOREL_HTTP_SCOPE_RESOLVED)
endif()
if(QUOREL_RELEASE_BUILD)
  foreach(pattern IN LISTS QUOREL_HTTP_SCOPE_RESOLVED)
    if(NOT pattern MATCHES "^https://" OR pattern MATCHES "://(localhost|127\\.|\\[::1\\]|0\\.0\\.0\\.0)")
      message(FATAL_ERROR "A release build's HTTP scope holds only https addresses off the loopback: ${pattern}")
    endif()
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/update_settings.cmake)

if(QUOREL_RELEASE_BUILD)
  set(QUOREL_RELEASE_BUILD_BOOL true)
else()
  set(QUOREL_RELEASE_BUILD_BOOL false)
endif()
configure_file(${CMAKE_SOURCE_DIR}/config/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
