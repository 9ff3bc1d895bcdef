# The desktop tests of dictation drive the X server (XTest) and a GTK text field of their own.
pkg_check_modules(DICTATION_X11_TEST_LIBS REQUIRED IMPORTED_TARGET gtk+-3.0 x11 xtst)
target_link_libraries(test_dictation_x11 PRIVATE PkgConfig::DICTATION_X11_TEST_LIBS)
# They press keys, move the pointer and change the focus of the one display: never beside another
# test that uses the keyboard, the pointer or the focus of the same display.
set(AREA_TEST_PROPERTIES RESOURCE_LOCK desktop_input)
