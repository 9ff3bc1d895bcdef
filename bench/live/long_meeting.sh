#!/usr/bin/env bash
# A long meeting transcribed live by the real program, minute by minute, beside the floor (see
# bench/live/long_meeting.mjs). By hand, not in CI; the stand-ins take the build's fixed ports, so
# run it in a private network namespace:
#   bench/live/long_meeting.sh [--minutes 60] [--inspect-at 5,30,60] [--kill-at M] [--no-floor] [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} cmake --build "$BUILD" --target quorel bench_bare_webview
QUOREL_BINARY="$PWD/$BUILD/src/quorel" BARE_WEBVIEW="$PWD/$BUILD/bench/shell/bench_bare_webview" scripts/with-desktop node bench/live/long_meeting.mjs "$@"
