#!/usr/bin/env bash
# usage: bash scripts/fuzz-long.sh
# Runs every fuzz target of build/fuzz at once for a long time (default 30 minutes), at the lowest priority,
# outside the test command; prints each target's executions and findings. Build the tree first (test.sh does).
# Each target runs with its options, dictionary and seed folder (scripts/lib/fuzz-options.sh), as in the test
# command.
# Inputs that only ran slowly (slow-unit-* files, over FUZZ_SLOW_SECONDS) are counted apart from the findings
# (crashes, leaks, timeouts, out-of-memory): with every target sharing the cores at the lowest priority, a slow
# input is a lead to look at, not a failure.
#   FUZZ_LONG_SECONDS  seconds per target (default 1800)
#   FUZZ_SLOW_SECONDS  an input that runs longer is kept as a slow unit (default 10)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/help.sh "$@"
no_arguments "$@"
source scripts/lib/fuzz-options.sh
SECONDS_EACH=${FUZZ_LONG_SECONDS:-1800}
SLOW_SECONDS=${FUZZ_SLOW_SECONDS:-10}
out=build/fuzz/long
mkdir -p "$out"
pids=()
for f in build/fuzz/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name; mkdir -p "$corpus" "$out/$name"
  fuzz_options "$name"
  nice -n 19 "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$out/$name/" \
    -report_slow_units="$SLOW_SECONDS" "${FUZZ_OPTIONS[@]}" \
    "$corpus" "${FUZZ_CORPORA[@]}" >"$out/$name.log" 2>&1 &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p"; done
for log in "$out"/fuzz_*.log; do
  name=$(basename "$log" .log)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  found=$(find "$out/$name" -maxdepth 1 -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$out/$name" -maxdepth 1 -type f -name 'slow-unit-*' | wc -l)
  slowest=$(grep -oE '^Slowest unit: [0-9]+ s' "$log" | awk '{print $3}' | sort -n | tail -n1)
  echo "$name: ${runs:-?} executions, $found finding(s)"
  [ "$slow" -eq 0 ] || echo "  $slow slow input(s) over ${SLOW_SECONDS}s, slowest ${slowest:-?}s (not findings): $out/$name/slow-unit-*"
done
