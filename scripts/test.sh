#!/usr/bin/env bash
# usage: bash scripts/test.sh
# Sets the machine up, builds every tree and runs every test:
#   native  portable core with ASan/UBSan: unit tests, command-line tool tests
#   tsan    the animation engine's tests under ThreadSanitizer
#   linux32 portable core tests built -m32 and run under qemu-i386 (32-bit size_t arithmetic)
#   win64   the player and the Win32 tests, run under Wine (in an Xvfb display when none is set:
#           scripts/lib/with-display.sh)
#   win32   the 32-bit player and tools: import audit and 486 instruction check, then run in an emulated 32-bit
#           machine (tests/vm32/)
#   fuzz    libFuzzer targets (clang), each run briefly
# Order: the three trees the Windows suites need are built first; then the Windows suites run under Wine while
# the stages that only need the processors (native tests, tsan, linux32, the import audit, fuzz) run beside them
# at the lowest priority (the Win32 tests first, then the real-input suite: one Wine suite at a time); then the
# emulated machine.
# The emulated machine's image (scripts/vm32/build-image.sh, cached under the deps cache and rebuilt only when its
# recipe changes) is built in the background while the other stages run, and so is the toolchain runtime rebuilt
# for the 486 (scripts/build-i486-runtime.sh, cached likewise), which the 32-bit tree waits for.
# Environment: FUZZ_SECONDS (default 10 per target), JOBS (default: all cores), AUTORUN_VM32=0 skips the
# emulated machine (it is then counted as failed).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/help.sh "$@"
no_arguments "$@"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-10}

bash scripts/setup.sh

# Trees of several checkouts share compiled objects when ccache is there (paths taken relative to the checkout).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$ROOT
fi

source scripts/lib/configure.sh
mkdir -p build

# The emulated 32-bit machine's image: mostly package downloads, made while the trees build.
image_log=$ROOT/build/vm32-image.log
bash scripts/vm32/build-image.sh >"$image_log" 2>&1 &
image_pid=$!
# The toolchain runtime rebuilt for the 486 (cached like the image, by its recipe), which the 32-bit tree links:
# made while the native and 64-bit trees build.
runtime_log=$ROOT/build/i486-runtime.log
bash scripts/build-i486-runtime.sh >"$runtime_log" 2>&1 &
runtime_pid=$!

# Each stage's time, printed at the end.
stage_times=()
stage_start=$SECONDS; stage_name=""
stage() {
  [ -n "$stage_name" ] && stage_times+=("$(printf '%-34s %4d s' "$stage_name" $((SECONDS - stage_start)))")
  stage_name=$1; stage_start=$SECONDS
  [ -n "$1" ] && echo "== $1"
  return 0
}

passed=0; failed=0
run_ctest() { # run_ctest DIR [WRAPPER... --] [CTEST OPTIONS...]
  local dir=$1; shift
  local wrapper=() options=() seen=0 a
  for a in "$@"; do [ "$a" = -- ] && { seen=1; continue; }; [ $seen = 1 ] && options+=("$a") || wrapper+=("$a"); done
  local log=$dir/ctest.log
  [ ${#options[@]} -gt 0 ] && log=$dir/ctest.$(printf '%s' "${options[*]}" | tr -c 'A-Za-z0-9' _).log
  set +e
  "${wrapper[@]}" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "${options[@]}" 2>&1 | tee "$log"
  set -e
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)); failed=$((failed + bad))
}

stage "native build"
configure build/native -DAUTORUN_SANITIZE=ON
cmake --build build/native -j "$JOBS"
stage "win64 build"
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
cmake --build build/win64 -j "$JOBS"
stage "win32 build"
if wait "$runtime_pid"; then
  tail -n 1 "$runtime_log"
else
  # The tree then links the toolchain's own runtime: everything runs, the 486 check fails.
  echo "the 486 runtime could not be built:"; tail -n 40 "$runtime_log"; failed=$((failed + 1))
fi
# Before the Windows tests: the tutorial puts the 32-bit player on its disc, as vdxdisc does by default.
configure_win32 build/win32
cmake --build build/win32 -j "$JOBS" --target Autorun vdxrender vdxpack spline_table minimal_window vm32_marker vm32_drive_type

# The stages that only need the processors run beside the Windows suites, which mostly wait for Wine and the
# display: at the lowest priority, so that the Wine programs get the processors whenever they want them. Their
# output goes to a log of its own, printed when they are done. The real-input suite follows the Win32 tests, still
# beside them: at their priority they take little from it, and its bounds are wide enough for a busy machine.
side_log=$ROOT/build/side.log side_result=$ROOT/build/side.result
rm -f "$side_result"
(
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  ionice -c 3 -p "$BASHPID" >/dev/null 2>&1 || true
  stage_times=(); stage_name=""; passed=0; failed=0
  # A Wine prefix of their own (the tools' tests draw through the 64-bit vdxrender.exe): a Wine server started
  # from here would run at this priority for the Windows suites as well.
  export AUTORUN_WINEPREFIX=$ROOT/build/native/wineprefix
  stage "native tests"
  run_ctest build/native

  stage "animation engine under ThreadSanitizer"
  configure build/tsan -DAUTORUN_TSAN=ON
  cmake --build build/tsan -j "$JOBS" --target animation_tsan_tests
  if build/tsan/bin/animation_tsan_tests --gtest_brief=1; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  stage "linux32 build"
  configure build/linux32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386-linux.cmake
  cmake --build build/linux32 -j "$JOBS" --target core_tests
  stage "linux32 tests (qemu-i386)"
  run_ctest build/linux32

  stage "win32 import audit"
  audit=(python3 tests/blackbox/check_imports.py --objdump i686-w64-mingw32-objdump --table tests/blackbox/imports.csv)
  for check in "95 build/win32/bin/Autorun.exe" "xp64 build/win32/bin/vdxrender.exe"; do
    set -- $check
    if "${audit[@]}" --oldest "$1" "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  # The disc's player runs on a 486: no instruction in it that a 486 lacks.
  if python3 tests/blackbox/check_i486.py --objdump i686-w64-mingw32-objdump --nm i686-w64-mingw32-nm \
       --map build/win32/bin/Autorun.map --symbols build/win32/bin/Autorun.exe.debug build/win32/bin/Autorun.exe; then
    passed=$((passed + 1)); else failed=$((failed + 1)); fi
  # The routed import slots run inside the runtime's start-up: kernel32 and the stack only.
  if python3 tests/blackbox/check_routed_imports.py --nm i686-w64-mingw32-nm \
       build/win32/base/CMakeFiles/autorun_oldimports.dir/OldSystemImports.cpp.obj; then
    passed=$((passed + 1)); else failed=$((failed + 1)); fi

  stage "fuzz targets (${FUZZ_SECONDS}s each)"
  if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ configure build/fuzz -DAUTORUN_FUZZ=ON
    source scripts/lib/fuzz-options.sh
    cmake --build build/fuzz -j "$JOBS" --target fuzz_targets
    # One target a processor at a time; each writes its verdict, read in order once all have ended.
    rm -f build/fuzz/*.verdict
    for f in build/fuzz/bin/fuzz_*; do
      [ -x "$f" ] || continue
      while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
      (
        name=$(basename "$f")
        corpus=build/fuzz/corpus/$name; mkdir -p "$corpus"
        fuzz_options "$name"
        if "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "${FUZZ_OPTIONS[@]}" "$corpus" "${FUZZ_CORPORA[@]}" \
             >"build/fuzz/$name.log" 2>&1; then
          echo "$name: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$name.log" | awk '{print $2}') runs, no failure" \
            >"build/fuzz/$name.verdict"
        else
          { echo "$name: FAILED"; tail -n 40 "build/fuzz/$name.log"; } >"build/fuzz/$name.verdict"
        fi
      ) &
    done
    wait
    for f in build/fuzz/bin/fuzz_*; do
      [ -x "$f" ] || continue
      verdict=build/fuzz/$(basename "$f").verdict
      if [ -f "$verdict" ] && ! grep -q ': FAILED$' "$verdict"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
      cat "$verdict" 2>/dev/null || echo "$(basename "$f"): no verdict"
    done
  fi
  stage ""
  { echo "$passed $failed"; printf '%s\n' "${stage_times[@]}"; } >"$side_result"
) >"$side_log" 2>&1 &
side_pid=$!

stage "win64 tests (Wine), beside the above"
# A test that fails is run once more (and counted as failed only if it fails again): the Win32 suite has once in a
# few runs ended on an X BadWindow error from Wine under load, a fault not yet found (see the notes on win_tests).
run_ctest build/win64 bash scripts/lib/with-display.sh -- -E '^scenarios\.(input|disc_root|try_disc)$' --repeat until-pass:2

stage "win64 real-input scenarios (Wine), beside the above"
run_ctest build/win64 bash scripts/lib/with-display.sh -- -R '^scenarios\.(input|disc_root|try_disc)$'

stage "waiting for the stages beside"
set +e; wait "$side_pid"; set -e
cat "$side_log"
if [ -f "$side_result" ]; then
  read -r side_passed side_failed <"$side_result"
  passed=$((passed + side_passed)); failed=$((failed + side_failed))
  while IFS= read -r line; do stage_times+=("  beside: $line"); done < <(tail -n +2 "$side_result")
else
  echo "the stages beside the Windows tests ended early (see above)"; failed=$((failed + 1))
fi

stage "32-bit programs in the emulated machine"
if [ "${AUTORUN_VM32:-1}" = 0 ]; then
  echo "skipped (AUTORUN_VM32=0)"; failed=$((failed + 1))
elif ! wait "$image_pid"; then
  echo "the emulated machine's image could not be built:"; tail -n 40 "$image_log"; failed=$((failed + 1))
else
  grep -E '^== (stage|image)' "$image_log" | tail -n 3
  set +e
  python3 tests/vm32/run_vm32.py --win32 build/win32 --win64 build/win64 --native-bin build/native/bin \
    --work build/vm32 2>&1 | tee build/vm32.log
  set -e
  line=$(grep -E '^vm32: [0-9]+ passed, [0-9]+ failed' build/vm32.log | tail -n1)
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/vm32: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.*passed, ([0-9]+) failed.*/\1/' <<<"$line")))
  else
    failed=$((failed + 1))
  fi
fi
stage ""

echo
echo "stage times:"
printf '  %s\n' "${stage_times[@]}"
echo "  total                              $((SECONDS)) s"
echo
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
