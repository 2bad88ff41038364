#!/usr/bin/env bash
# usage: bash scripts/build.sh
# Builds everything a publisher needs, and runs no test: sets the machine up (scripts/setup.sh), then builds
#   build/tools/bin  the native tools (vdxpack, vdxdump, vdxcheck, vdxrender, vdxmap, vdxdisc, vdxani), optimised
#                    and without sanitizers
#   build/win64/bin  the 64-bit player (Autorun.exe) and vdxrender.exe, which vdxrender and vdxmap run under Wine
#   build/win32/bin  the disc's 32-bit player (Autorun.exe), linked with the toolchain's runtime rebuilt for the
#                    486 (scripts/build-i486-runtime.sh: taken from its cache, else built, about ten minutes)
# and prints where each program is. Put build/tools/bin on your PATH: the tools find the players and
# vdxrender.exe beside their own tree themselves (vdxdisc puts build/win32/bin/Autorun.exe on the disc).
# The two Windows trees are the test command's own (the same settings: neither command builds them twice);
# build/tools is this command's alone, as the test command's native tools carry sanitizers (several times
# slower and bigger). A second run rebuilds only what changed.
# Environment: JOBS (default: all cores), AUTORUN_DEPS (the dependency cache, default ~/.cache/autorun-deps).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/help.sh "$@"
no_arguments "$@"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}
log() { printf '[build] %s\n' "$*"; }
start=$SECONDS

bash scripts/setup.sh

# Trees of several checkouts share compiled objects when ccache is there (paths taken relative to the checkout).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$ROOT
fi
source scripts/lib/configure.sh
mkdir -p build

# The 486 runtime (cached by its recipe) is made while the native and 64-bit trees build.
runtime_log=$ROOT/build/i486-runtime.log
bash scripts/build-i486-runtime.sh >"$runtime_log" 2>&1 &
runtime_pid=$!

log "native tools, optimised (build/tools)"
configure build/tools -DAUTORUN_TESTS=OFF
cmake --build build/tools -j "$JOBS"
log "64-bit player and vdxrender.exe (build/win64)"
configure build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
cmake --build build/win64 -j "$JOBS" --target Autorun vdxrender
log "the disc's 32-bit player (build/win32)"
if ! wait "$runtime_pid"; then
  # Without it the player would link Debian's runtime, Pentium Pro code that a 486 or a Pentium cannot run.
  tail -n 40 "$runtime_log"
  log "the 486 runtime could not be built (all of its output: $runtime_log); the 32-bit player is not built"
  exit 1
fi
tail -n 1 "$runtime_log"
configure_win32 build/win32
cmake --build build/win32 -j "$JOBS" --target Autorun

echo
log "built in $((SECONDS - start)) s:"
for f in build/tools/bin/vdx*; do
  [ -x "$f" ] && printf '  %-14s %s\n' "$(basename "$f")" "$ROOT/$f"
done
printf '  %-14s %s\n' "Autorun.exe" "$ROOT/build/win32/bin/Autorun.exe (the disc's player: 32-bit, Windows 95 on)" \
  "Autorun.exe" "$ROOT/build/win64/bin/Autorun.exe (64-bit)" "vdxrender.exe" "$ROOT/build/win64/bin/vdxrender.exe"
echo "the tools on your PATH: export PATH=\"$ROOT/build/tools/bin:\$PATH\""
