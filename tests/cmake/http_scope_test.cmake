# Runs with `cmake -P`: the HTTP scope each kind of build resolves. With -DLOOPBACK_RELEASE=ON it
# resolves a release build left on the loopback defaults, which must stop the configuration.
include(${CMAKE_CURRENT_LIST_DIR}/../../config/http_scope.cmake)

function(expect_scope name expected)
  quorel_resolve_http_scope(actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${name}:\n  got      ${actual}\n  expected ${expected}")
  endif()
endfunction()

set(QUOREL_BACKEND_URL "http://127.0.0.1:47801")
set(QUOREL_REGIONAL_BACKEND_URL "http://127.0.0.1:47802/v1")
set(QUOREL_ERROR_REPORT_DSN "http://publickey@127.0.0.1:47805/1")

if(LOOPBACK_RELEASE)
  set(QUOREL_RELEASE_BUILD ON)
  quorel_resolve_http_scope(unused)
  return()
endif()

expect_scope("local build"
  "http://127.0.0.1:47801/**;http://127.0.0.1:47802/**;http://localhost:1420/**;http://127.0.0.1:47805/**")

set(QUOREL_BACKEND_HOST "api.maker.example")
set(QUOREL_STAGING_BACKEND_HOST "staging-api.maker.example")
set(QUOREL_MAKER_DOMAIN "maker.example")
set(QUOREL_ERROR_REPORT_DOMAIN "reports.example")
expect_scope("development build with the real hosts"
  "https://api.maker.example/**;https://staging-api.maker.example/**;https://*.maker.example/**;http://localhost:1420/**;https://*.reports.example/**")
set(QUOREL_RELEASE_BUILD ON)
expect_scope("release build"
  "https://api.maker.example/**;https://staging-api.maker.example/**;https://*.maker.example/**;https://*.reports.example/**")
