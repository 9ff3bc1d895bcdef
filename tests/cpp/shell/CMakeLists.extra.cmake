# GLib, to run the main loop's queue by hand in the event-queue tests.
pkg_check_modules(SHELL_TEST_LIBS REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(test_shell PRIVATE PkgConfig::SHELL_TEST_LIBS)
