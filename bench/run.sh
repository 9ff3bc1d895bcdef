#!/usr/bin/env bash
# Runs the benchmarks inside the private headless desktop and prints their results:
# start-up of Quorel's "settings" front end against a bare WebKitGTK window, and the bridge
# round trip of a small command.   bench/run.sh [RUNS] [ROUND_TRIPS]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${1:-15}
CALLS=${2:-10000}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target bench_quorel_app bench_bare_webview bench_startup
scripts/with-desktop bash -c "
  '$BUILD/bench/shell/bench_startup' '$RUNS' '$BUILD/bench/shell/bench_quorel_app' '$BUILD/bench/shell/bench_bare_webview'
  '$BUILD/bench/shell/bench_quorel_app' --bridge '$CALLS' | grep -v '^ready'
"
