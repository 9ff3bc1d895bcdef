# Libraries the facilities use over the operating system; linked privately, headers stay clean.
find_package(CURL REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET x11 xcb)
target_link_libraries(quorel_shell PRIVATE CURL::libcurl PkgConfig::SODIUM PkgConfig::XCB)
# The error-report facility hands the front end's reports to the process's error-reporting client.
target_link_libraries(quorel_shell PRIVATE sys_crash)
