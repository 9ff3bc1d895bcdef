# Updates: a release build must carry the signing key (without it no update could ever be
# installed) and reach the update host over HTTPS; a local build talks plain HTTP to the loopback
# stand-in and, without a key, simply has updates off.
if(QUOREL_RELEASE_BUILD)
  if(NOT QUOREL_UPDATER_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "A release build needs the update signing key: set QUOREL_UPDATER_PUBKEY to the base64 encoding of the minisign public-key file (docs/updates.md)")
  endif()
  if(QUOREL_UPDATE_HOST MATCHES "^(localhost|127\\.|\\[::1\\]|0\\.0\\.0\\.0)")
    message(FATAL_ERROR "A release build's update host must be off the loopback: ${QUOREL_UPDATE_HOST}")
  endif()
  set(QUOREL_UPDATE_ORIGIN "https://${QUOREL_UPDATE_HOST}")
elseif(QUOREL_UPDATE_HOST MATCHES "^(localhost|127\\.|\\[::1\\])")
  set(QUOREL_UPDATE_ORIGIN "http://${QUOREL_UPDATE_HOST}")
else()
  set(QUOREL_UPDATE_ORIGIN "https://${QUOREL_UPDATE_HOST}")
endif()
if(CMAKE_SCRIPT_MODE_FILE)
  message(STATUS "update origin: ${QUOREL_UPDATE_ORIGIN}")
endif()
