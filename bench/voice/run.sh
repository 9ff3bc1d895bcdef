#!/usr/bin/env bash
# Release-to-text latency of voice typing in the real program against the local stand-ins, inside
# the private headless desktop. By hand, not in CI.   bench/voice/run.sh [DICTATIONS] [clipboard|by_character]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel
QUOREL_BINARY="$PWD/$BUILD/src/quorel" scripts/with-desktop node bench/voice/dictation_latency.mjs "${1:-50}" "${2:-clipboard}"
