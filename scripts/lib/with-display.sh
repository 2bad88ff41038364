#!/usr/bin/env bash
# usage: bash scripts/lib/with-display.sh [--wine-prefix DIR] CMD ARGS...
# Runs CMD in an X display: the current one when DISPLAY names a display that is there, else in a virtual
# display (Xvfb, one screen of 1280x1024x24) started for CMD alone and stopped after it. Exits with CMD's code.
#   --wine-prefix DIR  Wine's processes of that prefix are ended (wineserver -k) before a display started here
#                      goes, so that none of them reports the lost display.
# The scripts, the Wine runner (tests/wine-run.sh) and the Python runners (run_scenarios.virtual_display) all
# take their display from here.
set -uo pipefail
# Its usage inline, not from lib/help.sh: the emulated machine's jobs carry this file alone.
case ${1:-} in -h | --help) awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"; exit 0 ;; esac
prefix=""
if [ "${1:-}" = --wine-prefix ]; then
  prefix=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: with-display.sh [--wine-prefix DIR] CMD ARGS..." >&2; exit 2; }

# A display that is set and there: a local one (:N) whose server's socket is there, any other as it is named.
# Asked without connecting to it: a client's connection was seen refused for a moment while Wine's processes
# of a closing program let go of theirs, and a command must not then land in a display of its own.
usable() {
  case ${DISPLAY:-} in
    "") return 1 ;;
    :*) local n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] ;;
    *) return 0 ;;
  esac
}
if usable; then
  exec "$@"
fi

# Xvfb picks a free display number itself and writes it to the pipe once it takes connections: no race with
# the other displays started side by side.
exec 3< <(exec Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>&1 >/dev/null 2>&1)
xvfb=$!
number=""
read -r -t 30 -u 3 number
exec 3<&-
if [ -z "$number" ]; then
  kill "$xvfb" 2>/dev/null
  echo "with-display.sh: cannot start Xvfb" >&2
  exit 1
fi
stop() {
  if [ -n "$prefix" ]; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1; fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
export DISPLAY=":$number"
"$@"
