#!/usr/bin/env bash
# Runs the benchmarks of the real program inside the private headless desktop, side by side with
# the floor (a bare GTK3 + WebKitGTK window loading one page from a custom scheme): start-up,
# idle CPU, wake-ups and memory, CPU while recording, get_transcriptions of 10,000 records
# through the bridge and the main-loop stall of every command (bench/shell/perf.mjs); then the
# bridge's round trip is part of those, and the native micro-benchmarks of bench/*/ run on their
# own with their binaries.   bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${1:-15}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel bench_quorel_app bench_bare_webview
scripts/with-desktop node bench/shell/perf.mjs "$BUILD/src/bench_quorel_app" "$BUILD/bench/shell/bench_bare_webview" "$RUNS"
