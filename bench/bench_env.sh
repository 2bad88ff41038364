# Sourced by the bench runners: the Wine and display set-up they share.
#   (sourcing it)                     runs the runner again, whole, in a display: the current one, or one Xvfb
#                                     display for the run when there is none (scripts/lib/with-display.sh);
#   bench_env WIN_BUILD WORK_PREFIX   sets ROOT, BIN, WINE_RUN, AUTORUN_WINEPREFIX and a work folder $work
#                                     (removed at exit), and holds the processors' wake-up latency at 0 for the
#                                     run when the system lets it (see wake_latency);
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
  wake_latency
}

# Every paint under Wine is a few round trips between the program, the Wine server and the X server. A processor
# that sleeps between them (a virtual machine's idle processors above all) takes 50 to 100 us to wake, which
# then outweighs the drawing measured several times over. As with any latency benchmark, the run asks the
# kernel to keep the processors out of their sleep states while it lasts (a request held while the file stays
# open), and says whether it could. AUTORUN_BENCH_AWAKE=0 measures with the machine's default idle states.
wake_latency() {
  if [ "${AUTORUN_BENCH_AWAKE:-1}" != 0 ] && { exec 8>/dev/cpu_dma_latency; } 2>/dev/null; then
    printf '\0\0\0\0' >&8
    echo "(processors kept awake for the run: wake-up latency held at 0 us; AUTORUN_BENCH_AWAKE=0 for the default)"
  else
    echo "(the machine's default idle states: wake-up latency not held)"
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
