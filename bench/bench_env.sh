# Sourced by the bench runners: the Wine and display set-up they share.
#   (sourcing it)                     runs the runner again, whole, in a display: the current one, or one Xvfb
#                                     display for the run when there is none (scripts/lib/with-display.sh);
#   bench_env WIN_BUILD WORK_PREFIX   sets ROOT, BIN, WINE_RUN, AUTORUN_WINEPREFIX and a work folder $work
#                                     (removed at exit);
#   win PATH                          the path as Wine's Z: drive names it;
#   pack JSON VDX [NATIVE_VDXPACK]    packs a project with a native vdxpack, or vdxpack.exe under Wine.
if [ -z "${AUTORUN_BENCH_IN_DISPLAY:-}" ]; then
  AUTORUN_BENCH_IN_DISPLAY=1 exec bash "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/with-display.sh" bash "$0" "$@"
fi

bench_env() {
  ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  WIN_BUILD=$(cd "$1" && pwd)
  BIN=$WIN_BUILD/bin
  WINE_RUN=$ROOT/tests/wine-run.sh
  export AUTORUN_WINEPREFIX=${AUTORUN_WINEPREFIX:-$WIN_BUILD/wineprefix}
  work=$(mktemp -d "/tmp/$2XXXXXX")  # no '-' in the path: the player's command line cuts there
  trap 'rm -rf "$work"' EXIT
}

win() { echo "Z:$(tr / '\\' <<<"$1")"; }

pack() {
  if [ -n "${3:-}" ]; then
    "$3" "$1" -o "$2"
  else
    "$WINE_RUN" "$BIN/vdxpack.exe" "$(win "$1")" -o "$(win "$2")"
  fi
}
