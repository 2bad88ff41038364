#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz at once for a long time (default 30 minutes), at the lowest priority,
# outside the test command; prints each target's executions and findings. Build the tree first (test.sh does).
#   FUZZ_LONG_SECONDS  seconds per target (default 1800)
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_LONG_SECONDS:-1800}
out=build/fuzz/long
mkdir -p "$out"
pids=()
for f in build/fuzz/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name; mkdir -p "$corpus" "$out/$name"
  seeds=(); [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
  nice -n 19 "$f" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$out/$name/" \
    "$corpus" "${seeds[@]}" >"$out/$name.log" 2>&1 &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p"; done
for log in "$out"/fuzz_*.log; do
  name=$(basename "$log" .log)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  found=$(ls "$out/$name" 2>/dev/null | wc -l)
  echo "$name: ${runs:-?} executions, $found finding(s)"
done
