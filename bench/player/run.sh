#!/usr/bin/env bash
# The recording player on a 3-hour recording in the real program beside its floor (see
# bench/player/player.mjs). Needs the stand-ins on the build's ports: run it in a private network
# namespace. By hand, not in CI.   bench/player/run.sh [RUNS]   (PLAY_S: seconds of play per run)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
QUOREL_BINARY="$PWD/$BUILD/src/quorel" scripts/with-desktop node bench/player/player.mjs "${1:-3}"
