#!/usr/bin/env bash
# Where a screen's first paint goes, system call by system call, for every demo screen (figures only).
# usage: bench/run_paint_calls.sh WIN_BUILD DEMO_DISC [REPEATS] [objects]
#   WIN_BUILD: a win64 tree configured with -DAUTORUN_BENCH=ON and built; DEMO_DISC: the folder play.sh makes;
#   "objects" adds each object's fresh drawing, call by call.
set -euo pipefail
source "$(dirname "$0")/bench_env.sh"
bench_env "$1" benchdisc
DISC=$(cd "$2" && pwd)
"$WINE_RUN" "$BIN/bench_paint_calls.exe" "$(win "$DISC/DEMO.VDX")" "${3:-40}" ${4:-}
