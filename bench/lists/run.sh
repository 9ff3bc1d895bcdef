#!/usr/bin/env bash
# The transcription list of a project holding 10,000 transcriptions, in the real program against
# the back-end stand-in, inside the private headless desktop. By hand, not in CI.
#   bench/lists/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel
QUOREL_BINARY="$PWD/$BUILD/src/quorel" scripts/with-desktop node bench/lists/list_page.mjs "${1:-10}"
