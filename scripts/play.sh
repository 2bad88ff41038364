#!/usr/bin/env bash
# Plays the bundled demo disc: sets the machine up, builds the native tools and the 64-bit player, makes the
# disc folder (program, Autorun.inf, DEMO.VDX packed from demo/demo.json, media drawn by demo/make_media.py)
# and runs the player on it under Wine.
#   With a display: the player runs until you close it (Escape ends it).
#   Without one: each screen is shown in a virtual display (Xvfb), a PNG screenshot of it is saved and its
#   path printed, and the player is ended. Every wait is bounded.
# Environment: NATIVE_BUILD (default build/native), WIN_BUILD (default build/win64), DISC (default
# build/DemoDisc; no '-' in its path: the player's command line takes '-' as the start of the screen index),
# SHOT_DIR (default build/demo-shots), JOBS (default 2), WAIT_SECONDS (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
NATIVE_BUILD=${NATIVE_BUILD:-build/native}
WIN_BUILD=${WIN_BUILD:-build/win64}
DISC=${DISC:-build/DemoDisc}
SHOT_DIR=${SHOT_DIR:-build/demo-shots}
JOBS=${JOBS:-2}
WAIT_SECONDS=${WAIT_SECONDS:-60}
log() { printf '[play] %s\n' "$*"; }

bash scripts/setup.sh

log "building the native tools ($NATIVE_BUILD) and the player ($WIN_BUILD)"
[ -f "$NATIVE_BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$NATIVE_BUILD" -G Ninja >/dev/null
ninja -C "$NATIVE_BUILD" -j "$JOBS" vdxpack >/dev/null
[ -f "$WIN_BUILD/build.ninja" ] ||
  cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake >/dev/null
ninja -C "$WIN_BUILD" -j "$JOBS" Autorun >/dev/null

case "$(cd "$(dirname "$DISC")" && pwd)/$(basename "$DISC")" in
  *-*) log "the disc folder's path must not contain '-': $DISC"; exit 2 ;;
esac
log "making the disc in $DISC"
rm -rf "$DISC"
mkdir -p "$DISC"
python3 demo/make_media.py "$DISC"
cp demo/Autorun.inf "$DISC/Autorun.inf"
cp "$WIN_BUILD/bin/Autorun.exe" "$DISC/Autorun.exe"
"$NATIVE_BUILD/bin/vdxpack" demo/demo.json -o "$DISC/DEMO.VDX"

export AUTORUN_WINEPREFIX=${AUTORUN_WINEPREFIX:-$ROOT/$WIN_BUILD/wineprefix}
WINE_RUN=$ROOT/tests/wine-run.sh
DISC_ABS=$(cd "$DISC" && pwd)

if [ -n "${DISPLAY:-}" ]; then
  log "running the player (Escape ends it)"
  exec "$WINE_RUN" "$DISC_ABS/Autorun.exe"
fi

# --- no display: one run per screen in a virtual display, a screenshot of each ----------------------------
mkdir -p "$SHOT_DIR"
SHOT_ABS=$(cd "$SHOT_DIR" && pwd)
display=""
for n in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { log "no free X display number"; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
player_pid=""
cleanup() {
  [ -n "$player_pid" ] && kill -- -"$player_pid" 2>/dev/null || true
  WINEPREFIX=$AUTORUN_WINEPREFIX timeout 20 wineserver -k 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done

# The screen names, in order: the window captions to wait for.
mapfile -t names < <(python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
for s in doc["m_listScreens"]: print(s.get("m_strName", ""))' demo/demo.json)

project_win="Z:$(tr / '\\' <<<"$DISC_ABS/DEMO.VDX")"
shots=()
for i in "${!names[@]}"; do
  name=${names[$i]}
  setsid "$WINE_RUN" "$DISC_ABS/Autorun.exe" "$project_win" "-$i" >/dev/null 2>&1 &
  player_pid=$!
  geometry=""
  deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    id=$(xwininfo -root -tree 2>/dev/null | awk -v n="\"$name\":" 'index($0, n) { print $1; exit }')
    if [ -n "$id" ]; then
      info=$(xwininfo -id "$id" 2>/dev/null || true)
      if grep -q 'Map State: IsViewable' <<<"$info"; then
        x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"); y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
        w=$(awk '/Width:/ {print $2}' <<<"$info"); h=$(awk '/Height:/ {print $2}' <<<"$info")
        geometry="${w}x${h}+${x}+${y}"
        break
      fi
    fi
    sleep 0.5
  done
  if [ -z "$geometry" ]; then
    log "screen $i (\"$name\") did not appear within ${WAIT_SECONDS}s"
  else
    sleep 2  # the opening fade and the first paint
    shot="$SHOT_ABS/screen-$i.png"
    import -display "$display" -window root -crop "$geometry" +repage "$shot"
    shots+=("$shot")
    echo "$shot"
  fi
  kill -- -"$player_pid" 2>/dev/null || true
  WINEPREFIX=$AUTORUN_WINEPREFIX timeout 20 wineserver -k 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=""
done
log "${#shots[@]} of ${#names[@]} screens captured"
[ "${#shots[@]}" -eq "${#names[@]}" ]
