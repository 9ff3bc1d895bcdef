# Loopback HTTP servers (cpp-httplib, a library in Debian), libsodium for test signing keys and
# GTK and XCB for the desktop tests of dialogs, clipboard, windows and global shortcuts.
pkg_check_modules(FACILITIES_TEST_LIBS REQUIRED IMPORTED_TARGET cpp-httplib libsodium gtk+-3.0 xcb)
target_link_libraries(test_facilities PRIVATE PkgConfig::FACILITIES_TEST_LIBS)
# The desktop tests own the clipboard and maximise windows: never beside another test that uses
# the same display's input or clipboard.
set(AREA_TEST_PROPERTIES RESOURCE_LOCK desktop_input)
