#!/usr/bin/env bash
# usage: bash scripts/fuzz-rate.sh [TARGET...]
# Measures each fuzz target's rate: the target alone on one processor (FUZZ_RATE_CPU, default the last one) for
# FUZZ_RATE_SECONDS (default 20), from an empty corpus folder plus its seeds, with the options every run of it
# uses (scripts/lib/fuzz-options.sh). Prints executions, executions per second of wall time and per second of
# processor time (the figure that stays comparable on a shared machine), peak memory, and the load average
# before and after. Build build/fuzz first; name targets to measure only those (fuzz_picture_bmp ...).
#   FUZZ_RATE_BIN     the targets' folder (default build/fuzz/bin), e.g. an earlier build's, to compare
#   FUZZ_RATE_CORPUS  a folder of corpora by target name to start from (copied) instead of an empty one: the rate
#                     over a grown corpus, which holds the costly inputs a long run finds
#   FUZZ_RATE_PLAIN   1: none of the targets' options, dictionaries or seed folders (as they ran before them)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/help.sh "$@"
source scripts/lib/fuzz-options.sh
SECONDS_EACH=${FUZZ_RATE_SECONDS:-20}
CPU=${FUZZ_RATE_CPU:-$(($(nproc) - 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=("$@")
[ ${#targets[@]} -gt 0 ] || for f in "${FUZZ_RATE_BIN:-build/fuzz/bin}"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
printf '%-26s %10s %9s %9s %8s  %s\n' target executions "exec/s" "exec/cpu-s" "peak-MB" "load before -> after"
for name in "${targets[@]}"; do
  f=${FUZZ_RATE_BIN:-build/fuzz/bin}/$name
  fuzz_options "$name"
  [ "${FUZZ_RATE_PLAIN:-0}" = 1 ] && FUZZ_OPTIONS=() FUZZ_CORPORA=()
  mkdir -p "$work/$name"
  [ -n "${FUZZ_RATE_CORPUS:-}" ] && [ -d "$FUZZ_RATE_CORPUS/$name" ] && cp -r "$FUZZ_RATE_CORPUS/$name/." "$work/$name/"
  load0=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f '%U %S %M' -o "$work/$name.time" taskset -c "$CPU" "$f" -max_total_time="$SECONDS_EACH" \
    -print_final_stats=1 "${FUZZ_OPTIONS[@]}" "$work/$name" "${FUZZ_CORPORA[@]}" >"$work/$name.log" 2>&1
  load1=$(cut -d' ' -f1 /proc/loadavg)
  runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$work/$name.log")
  read -r user sys peak <"$work/$name.time"
  awk -v n="$name" -v r="${runs:-0}" -v t="$SECONDS_EACH" -v u="$user" -v s="$sys" -v m="$peak" -v a="$load0" -v b="$load1" \
    'BEGIN { c = u + s; printf "%-26s %10d %9.0f %9.0f %8.0f  %s -> %s\n", n, r, r / t, (c > 0 ? r / c : 0), m / 1024, a, b }'
  grep -qE '^==[0-9]+==ERROR|^SUMMARY|deadly signal' "$work/$name.log" && echo "  $name stopped on a finding: see a run of its own"
done
