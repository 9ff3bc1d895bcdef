#!/usr/bin/env bash
# Live transcription on the Transcribe page against its floors, runs interleaved (see
# bench/live/session_cpu.mjs). By hand, not in CI; the stand-ins take the build's fixed ports, so
# run it in a private network namespace:
#   /work/tools/netns-run BRANCH bench/live/session_cpu.sh [SECONDS] [ROUNDS]     (PROFILE=1: a page profile too)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} cmake --build "$BUILD" --target quorel bench_bare_webview bench_screen_quiet
QUOREL_BINARY="$PWD/$BUILD/src/quorel" BARE_WEBVIEW="$PWD/$BUILD/bench/shell/bench_bare_webview" SCREEN_QUIET="$PWD/$BUILD/bench/shell/bench_screen_quiet" \
  scripts/with-desktop node bench/live/session_cpu.mjs "$@"
