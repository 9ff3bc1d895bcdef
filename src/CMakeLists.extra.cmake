# System libraries of Quorel's own platform code (src/platform/linux, src/tray). Linked PRIVATE:
# no header of src/ exposes them.
pkg_check_modules(AYATANA_APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(X11_LIBS REQUIRED IMPORTED_TARGET x11 xi)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
target_link_libraries(quorel_lib PRIVATE PkgConfig::GTK3 PkgConfig::AYATANA_APPINDICATOR PkgConfig::X11_LIBS PkgConfig::PULSE)
# Recordings: libsndfile reads and probes audio files, libsoxr converts microphone audio to 16 kHz.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
target_link_libraries(quorel_lib PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR)
