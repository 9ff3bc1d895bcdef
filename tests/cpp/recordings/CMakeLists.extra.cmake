# GStreamer makes the compressed files (m4a) whose durations the file tests read.
pkg_check_modules(RECORDINGS_TEST_LIBS REQUIRED IMPORTED_TARGET gstreamer-1.0)
target_link_libraries(test_recordings PRIVATE PkgConfig::RECORDINGS_TEST_LIBS)
