#!/usr/bin/env bash
# Kept transcripts in the real program against the back-end stand-in, inside the private headless
# desktop: a 2-hour transcript's first render, scroll and playback following, and the player's
# start on a 1-hour recording. By hand, not in CI.   bench/transcripts/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel
QUOREL_BINARY="$PWD/$BUILD/src/quorel" scripts/with-desktop node bench/transcripts/transcripts.mjs "${1:-5}"
