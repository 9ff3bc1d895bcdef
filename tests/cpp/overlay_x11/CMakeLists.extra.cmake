# The desktop tests create GTK windows, read X window attributes and shapes, and click with XTest.
pkg_check_modules(OVERLAY_X11_TEST_LIBS REQUIRED IMPORTED_TARGET gtk+-3.0 x11 xext xtst)
target_link_libraries(test_overlay_x11 PRIVATE PkgConfig::OVERLAY_X11_TEST_LIBS)
# These tests move the X pointer and click: never beside another test that uses the pointer or
# the keyboard of the same display.
set(AREA_TEST_PROPERTIES RESOURCE_LOCK desktop_input)
