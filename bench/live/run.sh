#!/usr/bin/env bash
# Cost of a live session in the real program (CPU of its whole process tree per second of
# recording with the live transcript on screen, against the same program idle on the page), and
# the upload of a long recording through the program's multipart upload against `curl -F` to the
# same loopback receiver; beside the session, the floor (the bare webview receiving the same audio
# chunks, without and with bars). By hand, not in CI.   bench/live/run.sh [SECONDS] [UPLOAD_MINUTES]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel bench_bare_webview
QUOREL_BINARY="$PWD/$BUILD/src/quorel" BARE_WEBVIEW="$PWD/$BUILD/bench/shell/bench_bare_webview" scripts/with-desktop node bench/live/live_session.mjs "${1:-60}" "${2:-60}"
