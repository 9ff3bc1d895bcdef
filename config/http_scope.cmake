# The front end's HTTP scope: five patterns, each from a build setting.
#   1. the back end's production host          https://HOST/**
#   2. the back end's staging host             https://HOST/**
#   3. any subdomain of the maker's domain     https://*.DOMAIN/**   (regional API hosts live there)
#   4. the front end's development server      http://localhost:1420/** (never in a release build)
#   5. any subdomain of the error-report domain https://*.DOMAIN/**
# A setting left empty falls back to the local stand-in it replaces (the back-end origins and the
# error-report origin of the local build), so a local build reaches only the loopback.
#
# quorel_resolve_http_scope(OUT) reads QUOREL_BACKEND_HOST, QUOREL_STAGING_BACKEND_HOST,
# QUOREL_MAKER_DOMAIN, QUOREL_ERROR_REPORT_DOMAIN, QUOREL_BACKEND_URL,
# QUOREL_REGIONAL_BACKEND_URL, QUOREL_ERROR_REPORT_DSN and QUOREL_RELEASE_BUILD, and fails a
# release build whose scope would hold anything but https addresses off the loopback.

function(quorel_origin_of url out)
  string(REGEX MATCH "^[A-Za-z][A-Za-z0-9+.-]*://[^/?#]+" origin "${url}")
  # Credentials (the error-report address carries its key there) are no part of an origin.
  string(REGEX REPLACE "^([A-Za-z][A-Za-z0-9+.-]*://)[^@/]*@" "\\1" origin "${origin}")
  set(${out} "${origin}" PARENT_SCOPE)
endfunction()

function(quorel_resolve_http_scope out)
  set(scope "")
  if(QUOREL_BACKEND_HOST)
    list(APPEND scope "https://${QUOREL_BACKEND_HOST}/**")
  else()
    quorel_origin_of("${QUOREL_BACKEND_URL}" origin)
    list(APPEND scope "${origin}/**")
  endif()
  if(QUOREL_STAGING_BACKEND_HOST)
    list(APPEND scope "https://${QUOREL_STAGING_BACKEND_HOST}/**")
  endif()
  if(QUOREL_MAKER_DOMAIN)
    list(APPEND scope "https://*.${QUOREL_MAKER_DOMAIN}/**")
  else()
    quorel_origin_of("${QUOREL_REGIONAL_BACKEND_URL}" origin)
    list(APPEND scope "${origin}/**")
  endif()
  if(NOT QUOREL_RELEASE_BUILD)
    list(APPEND scope "http://localhost:1420/**")
  endif()
  if(QUOREL_ERROR_REPORT_DOMAIN)
    list(APPEND scope "https://*.${QUOREL_ERROR_REPORT_DOMAIN}/**")
  else()
    quorel_origin_of("${QUOREL_ERROR_REPORT_DSN}" origin)
    list(APPEND scope "${origin}/**")
  endif()
  list(REMOVE_DUPLICATES scope)
  if(QUOREL_RELEASE_BUILD)
    foreach(pattern IN LISTS scope)
      if(NOT pattern MATCHES "^https://" OR pattern MATCHES "://(\\*\\.)?(localhost|127\\.|\\[::1\\]|0\\.0\\.0\\.0)")
        message(FATAL_ERROR "A release build's HTTP scope holds only https addresses off the loopback: ${pattern}")
      endif()
    endforeach()
  endif()
  set(${out} "${scope}" PARENT_SCOPE)
endfunction()
