#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own (never the user's), creating the prefix on
# first use, in the current display or, without one, in a virtual display (scripts/lib/with-display.sh).
# Used by CTest as the cross-compiling emulator and by the black-box tests.
#   AUTORUN_WINEPREFIX  the prefix to use (default: wineprefix/ in the build tree of the program)
set -euo pipefail
exe=$1; shift
if [ -z "${AUTORUN_WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$exe")" && pwd)
  # climb to the build tree root (the folder holding CMakeCache.txt)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(dirname "$exe")" && pwd)
  AUTORUN_WINEPREFIX=$dir/wineprefix
fi
export WINEPREFIX=$AUTORUN_WINEPREFIX
# The emulated 32-bit machine runs these scripts in its 32-bit prefix (WINEARCH=win32).
export WINEARCH=${WINEARCH:-win64}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts; they are never needed.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"
if [ ! -f "$WINEPREFIX/.autorun-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.autorun-ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      touch "$WINEPREFIX/.autorun-ready"
    fi
  ) 9>"$WINEPREFIX/.lock"
fi
# Windows not managed by an X window manager: the virtual display has none, and Wine would otherwise wait
# two seconds for one at every window destruction. Wine then draws the frames itself, as Windows does.
if [ ! -f "$WINEPREFIX/.autorun-unmanaged" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.autorun-unmanaged" ]; then
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
      wineserver -w
      touch "$WINEPREFIX/.autorun-unmanaged"
    fi
  ) 9>"$WINEPREFIX/.lock"
fi
# Font smoothing on, as on every Windows since XP: the drawings must hold with it (Wine also smooths where the
# system's font configuration says so, whatever these values).
if [ ! -f "$WINEPREFIX/.autorun-smoothing" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.autorun-smoothing" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2 /f >/dev/null 2>&1 || true
      wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 2 /f >/dev/null 2>&1 || true
      # The server of that display-less session must be gone before a program starts: a desktop it made
      # without a display driver would refuse every window of the programs that join it.
      wineserver -w
      touch "$WINEPREFIX/.autorun-smoothing"
    fi
  ) 9>"$WINEPREFIX/.lock"
fi
# Without a display, in a virtual one of its own. The helper lies at ../scripts/lib from this script, also in
# the emulated machine's job folder (tests/vm32/run_vm32.py copies both).
exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/with-display.sh" wine "$exe" "$@"
