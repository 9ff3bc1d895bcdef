#!/usr/bin/env bash
# Runs every benchmark of the real program inside the private headless desktop, each side by side
# with its floor in the same run: start-up, idle CPU, wake-ups and memory, CPU while recording,
# get_transcriptions of 10,000 records through the bridge and the main-loop stall of every command
# (bench/shell/perf.mjs, beside a bare GTK3 + WebKitGTK window loading one page from a custom
# scheme); then a live session and the upload of a long recording (bench/live), the list page of
# 10,000 transcriptions (bench/lists), the kept transcripts (bench/transcripts) and the player on
# a 3-hour recording (bench/player).
# The native micro-benchmarks of bench/*/ run on their own with their binaries.
#   bench/run.sh [RUNS]      (RUNS: interleaved runs of perf.mjs; the others take their defaults)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${1:-15}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target quorel bench_quorel_app bench_bare_webview
scripts/with-desktop node bench/shell/perf.mjs "$BUILD/src/bench_quorel_app" "$BUILD/bench/shell/bench_bare_webview" "$RUNS"
export BUILD
bench/live/run.sh
bench/lists/run.sh
bench/transcripts/run.sh
bench/player/run.sh
