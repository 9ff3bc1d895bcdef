# The loopback error-report service is a cpp-httplib server (a library in Debian).
pkg_check_modules(CRASH_TEST_LIBS REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_crash PRIVATE PkgConfig::CRASH_TEST_LIBS)
