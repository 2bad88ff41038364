#!/usr/bin/env bash
# Input benchmarks under Wine (figures only, never a failure on speed): the player's processor time on a static
# screen and on a screen whose path runs; press -> next screen's first paint against start-up -> first paint
# of the same screen; and a soak of presses back and forth between two screens whose paths run, with the
# player's memory, GDI/USER object and handle counts before and after.
# usage: bench/run_input_bench.sh WIN_BUILD [NATIVE_VDXPACK] [PRESSES] [SOAK_PRESSES]
#   WIN_BUILD: a win64 tree configured with -DAUTORUN_BENCH=ON and built.
set -euo pipefail
source "$(dirname "$0")/bench_env.sh"
bench_env "$1" benchinput

button() { # button ACTION
  echo "{\"class\": \"CControlButton\", \"m_nKind\": 3, \"m_strText\": \"Go\", \"m_nAction\": $1, \"m_bBorder\": 0,
         \"m_rcBounds\": {\"left\": 10, \"top\": 10, \"right\": 110, \"bottom\": 50}, \"m_pPoints\": {\"m_pData\": [0, 0, 100, 40]}}"
}
# A 24x24 picture carried by a looping path that starts with the screen, in the lower part of the window (the
# benchmark reads the colour at the centre).
travelling() {
  echo "{\"class\": \"CGraphicImage\", \"m_nKind\": 2, \"m_nID\": 7, \"m_strPicture\": \"ball.bmp\", \"m_nAlpha\": 255,
         \"m_rcBounds\": {\"left\": 20, \"top\": 190, \"right\": 44, \"bottom\": 214}, \"m_pPoints\": {\"m_pData\": [0, 0, 24, 24]}},
        {\"class\": \"CGraphicSpline\", \"m_nKind\": 5, \"m_rcBounds\": {\"left\": 0, \"top\": 0, \"right\": 0, \"bottom\": 0},
         \"m_pPoints\": {\"m_pData\": [30, 200, 160, 180, 290, 200]}, \"m_bAutoStart\": 1, \"m_bLoop\": 1,
         \"m_pNodes\": [{\"m_nObjectID\": 7, \"m_nDuration\": 600, \"m_bRotate\": 1}, {\"m_nObjectID\": 7, \"m_nDuration\": 600}, {}]}"
}
mkdir -p "$work/Pictures"
python3 - "$work/Pictures/ball.bmp" <<'PY'
import struct, sys
w = h = 24
row = b"".join(bytes((0x20, 0xC0, 0xF0)) for _ in range(w))
pixels = row * h
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
cat >"$work/bench.json" <<JSON
{"m_dwSystems": "0x7F", "m_listScreens": [
  {"m_strName": "A", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x336699", "m_crGradientTo": "0x336699",
   "m_listObjects": [$(button 2), $(travelling)]},
  {"m_strName": "B", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x993366", "m_crGradientTo": "0x993366",
   "m_listObjects": [$(button 1), $(travelling)]},
  {"m_strName": "C", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x339966", "m_crGradientTo": "0x339966", "m_listObjects": [$(button 1)]}]}
JSON
pack "$work/bench.json" "$work/BENCH.VDX" "${2:-}"
cp "$BIN/Autorun.exe" "$work/"

# Processor time of the player's process over 5 s, read from the kernel (Wine's GetProcessTimes answers other
# processes with next to nothing), on screen C (static) and on screen A while its path runs.
cpu_share() { # cpu_share INDEX
  "$WINE_RUN" "$work/Autorun.exe" "$(win "$work/BENCH.VDX")" "-$1" >/dev/null 2>&1 &
  local pid=$! hz t0 t1
  hz=$(getconf CLK_TCK)
  sleep 4
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo -1)
  sleep 5
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo -1)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$t0" = -1 ] || [ "$t1" = -1 ]; then echo "the player ended early"; return; fi
  awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.1f %% of one core\n", (b - a) / hz / 5 * 100 }'
}
echo "== processor time over 5 s"
echo "static screen: $(cpu_share 2)"
echo "screen whose path runs: $(cpu_share 0)"
echo "== press to next screen's first paint, and soak"
"$WINE_RUN" "$BIN/bench_response.exe" "$(win "$work/Autorun.exe")" "$(win "$work/BENCH.VDX")" "${3:-50}" "${4:-1000}"
