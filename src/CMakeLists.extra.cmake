# Recordings: libsndfile reads and probes audio files, libsoxr converts microphone audio to 16 kHz.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
target_link_libraries(quorel_lib PRIVATE PkgConfig::SNDFILE PkgConfig::SOXR)
