#!/usr/bin/env bash
# Sets the machine up, builds every tree and runs every test:
#   native  portable core with ASan/UBSan: unit tests, command-line tool tests
#   tsan    the animation engine's tests under ThreadSanitizer
#   linux32 portable core tests built -m32 and run under qemu-i386 (32-bit size_t arithmetic)
#   win64   the player and the Win32 tests, run under Wine (in an Xvfb display when none is set)
#   win32   compiled only (this machine cannot run 32-bit code)
#   fuzz    libFuzzer targets (clang), each run briefly
# Environment: FUZZ_SECONDS (default 10 per target), JOBS (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-10}

bash scripts/setup.sh

# Trees of several checkouts share compiled objects when ccache is there (paths taken relative to the checkout).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$ROOT
fi

configure() { # configure DIR ARGS...
  local dir=$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
}
mkdir -p build

passed=0; failed=0
run_ctest() { # run_ctest DIR [wrapper...]
  local dir=$1; shift
  local log=$dir/ctest.log
  set +e
  "$@" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" 2>&1 | tee "$log"
  set -e
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local total bad
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)); failed=$((failed + bad))
}

echo "== native build"
configure build/native -DAUTORUN_SANITIZE=ON
cmake --build build/native -j "$JOBS"
echo "== native tests"
run_ctest build/native

echo "== animation engine under ThreadSanitizer"
configure build/tsan -DAUTORUN_TSAN=ON
cmake --build build/tsan -j "$JOBS" --target animation_tsan_tests
if build/tsan/bin/animation_tsan_tests --gtest_brief=1; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
echo "== linux32 build (core tests as a 32-bit program, run under qemu-i386)"
configure build/linux32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386-linux.cmake
cmake --build build/linux32 -j "$JOBS" --target core_tests
echo "== linux32 tests"
run_ctest build/linux32

echo "== win64 build"
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
cmake --build build/win64 -j "$JOBS"
echo "== win64 tests (Wine)"
if [ -n "${DISPLAY:-}" ]; then
  run_ctest build/win64
else
  run_ctest build/win64 xvfb-run -a -s "-screen 0 1280x1024x24"
fi

echo "== win32 build (compile only)"
configure build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DAUTORUN_TESTS=OFF
cmake --build build/win32 -j "$JOBS"
echo "== win32 import audit (starts on 95 and NT 3.51)"
audit=(python3 tests/blackbox/check_imports.py --objdump i686-w64-mingw32-objdump --table tests/blackbox/imports.csv)
for check in "95 build/win32/bin/Autorun.exe" "xp64 build/win32/bin/vdxrender.exe"; do
  set -- $check
  if "${audit[@]}" --oldest "$1" "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done

echo "== fuzz targets (${FUZZ_SECONDS}s each)"
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ configure build/fuzz -DAUTORUN_FUZZ=ON
  cmake --build build/fuzz -j "$JOBS"
  for f in build/fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=build/fuzz/corpus/$name; mkdir -p "$corpus"
    seeds=(); [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
    if "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$corpus" "${seeds[@]}" \
         >"build/fuzz/$name.log" 2>&1; then
      echo "$name: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$name.log" | awk '{print $2}') runs, no failure"
      passed=$((passed + 1))
    else
      echo "$name: FAILED"; tail -n 40 "build/fuzz/$name.log"; failed=$((failed + 1))
    fi
  done
fi

echo
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
