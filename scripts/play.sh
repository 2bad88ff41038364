#!/usr/bin/env bash
# usage: bash scripts/play.sh
# Plays the bundled demo disc: sets the machine up, builds the native tools and the 64-bit player, makes the
# disc folder (program, Autorun.inf, DEMO.VDX packed from demo/demo.json, media drawn by demo/make_media.py)
# and runs the player on it under Wine.
#   With a display: the player runs until you close it (Escape ends it).
#   Without one: a scripted tour (demo/tour.txt) in a virtual display (Xvfb) clicks through every screen with
#   real input, saves a PNG screenshot of each and records the sound to $SHOT_DIR/tour.wav, then draws the
#   motion-path screen's first seconds as an animated PNG ($SHOT_DIR/motion.png, vdxrender --frames). Every
#   wait is bounded.
# The player starts as Windows starts a disc: in the disc folder, with no command line (Autorun.inf names the
# project), so the disc may lie in any folder.
# Environment: NATIVE_BUILD (default build/native), WIN_BUILD (default build/win64), DISC (default
# build/DemoDisc), SHOT_DIR (default build/demo-shots), JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/help.sh "$@"
no_arguments "$@"
ROOT=$PWD
NATIVE_BUILD=${NATIVE_BUILD:-build/native}
WIN_BUILD=${WIN_BUILD:-build/win64}
DISC=${DISC:-build/DemoDisc}
SHOT_DIR=${SHOT_DIR:-build/demo-shots}
JOBS=${JOBS:-2}
log() { printf '[play] %s\n' "$*"; }

bash scripts/setup.sh

log "building the native tools ($NATIVE_BUILD) and the player ($WIN_BUILD)"
# The same trees, with the same settings, as the test command's (scripts/lib/configure.sh).
source scripts/lib/configure.sh
configure "$NATIVE_BUILD" -DAUTORUN_SANITIZE=ON
ninja -C "$NATIVE_BUILD" -j "$JOBS" vdxpack >/dev/null
configure "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
ninja -C "$WIN_BUILD" -j "$JOBS" Autorun vdxrender >/dev/null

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
  log "running the player (Escape ends it; four clicks on a screen, then typing the access word, open the About box)"
  cd "$DISC_ABS"  # as when Windows starts a disc: documents named relative to the disc open from there
  exec "$WINE_RUN" "$DISC_ABS/Autorun.exe"
fi

# --- no display: the scripted tour in a virtual display ----------------------------------------------------
# The input-script runner of the scenario tests clicks through every screen with real X input (demo/tour.txt),
# saves a screenshot of each, records everything the player plays into tour.wav and prints what it did.
mkdir -p "$SHOT_DIR"
SHOT_ABS=$(cd "$SHOT_DIR" && pwd)
log "no display: taking the scripted tour (screenshots and sound in $SHOT_DIR)"
cd "$DISC_ABS"
python3 "$ROOT/tests/scenarios/run_input.py" --exe "$DISC_ABS/Autorun.exe" --disc "$DISC_ABS" --project DEMO.VDX \
  --json "$ROOT/demo/demo.json" --script "$ROOT/demo/tour.txt" --prefix "$AUTORUN_WINEPREFIX" \
  --wine-run "$WINE_RUN" --shots "$SHOT_ABS" --record "$SHOT_ABS/tour.wav"
# The motion-path screen (index 3) as an animated PNG: its first 6 seconds at 10 frames a second, drawn on the
# player's virtual clock (the same bytes on every run; the last frames show the ball's path ending).
log "drawing the motion paths' first seconds: $SHOT_DIR/motion.png"
# Wine is ended before the virtual display goes, so that none of its processes reports the lost display.
bash "$ROOT/scripts/lib/with-display.sh" --wine-prefix "$AUTORUN_WINEPREFIX" \
  "$WINE_RUN" "$ROOT/$WIN_BUILD/bin/vdxrender.exe" --frames 10 6 \
  "Z:$(tr / '\\' <<<"$DISC_ABS/DEMO.VDX")" 3 "Z:$(tr / '\\' <<<"$SHOT_ABS/motion.png")"
log "screenshots: $SHOT_ABS/*.png (motion.png is animated); sound: $SHOT_ABS/tour.wav (play it with: aplay $SHOT_ABS/tour.wav)"
