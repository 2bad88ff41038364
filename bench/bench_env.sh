# Sourced by the bench runners: the Wine and display set-up they share.
#   bench_env WIN_BUILD WORK_PREFIX   sets ROOT, BIN, WINE_RUN, AUTORUN_WINEPREFIX and a work folder $work
#                                     (removed at exit), and starts one Xvfb display for the run when there is none;
#   win PATH                          the path as Wine's Z: drive names it;
#   pack JSON VDX [NATIVE_VDXPACK]    packs a project with a native vdxpack, or vdxpack.exe under Wine.
bench_env() {
  ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  WIN_BUILD=$(cd "$1" && pwd)
  BIN=$WIN_BUILD/bin
  WINE_RUN=$ROOT/tests/wine-run.sh
  export AUTORUN_WINEPREFIX=${AUTORUN_WINEPREFIX:-$WIN_BUILD/wineprefix}
  xvfb_pid=""
  work=$(mktemp -d "/tmp/$2XXXXXX")  # no '-' in the path: the player's command line cuts there
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$work"' EXIT
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 150 199); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!; export DISPLAY=":$n"; break; }
    done
    sleep 1
  fi
}

win() { echo "Z:$(tr / '\\' <<<"$1")"; }

pack() {
  if [ -n "${3:-}" ]; then
    "$3" "$1" -o "$2"
  else
    "$WINE_RUN" "$BIN/vdxpack.exe" "$(win "$1")" -o "$(win "$2")"
  fi
}
