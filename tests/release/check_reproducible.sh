#!/usr/bin/env bash
# Two release builds of the 64-bit player from two differently named copies of the sources must give the same
# bytes (program and debug information). ccache shares the compiled objects between the copies (its base folder
# is each copy), so the second build costs little.
#   check_reproducible.sh SOURCE_ROOT WORK_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work/a" "$work/copy_two"
for d in "$work/a/src" "$work/copy_two/checkout"; do
  mkdir -p "$d"
  tar -C "$src" --exclude=./build --exclude=./release --exclude=./.git -cf - . | tar -C "$d" -xf -
done
for d in "$work/a/src" "$work/copy_two/checkout"; do
  (cd "$d" && JOBS=${JOBS:-2} bash scripts/release.sh --arch win64 -v 9.8.7.6 -o "$d/../out" Autorun >"$d/../release.log" 2>&1) ||
    { tail -n 30 "$d/../release.log"; exit 1; }
done
a="$work/a/out/win64"; b="$work/copy_two/out/win64"
status=0
for f in Autorun.exe Autorun.exe.debug; do
  if cmp -s "$a/$f" "$b/$f"; then echo "$f: identical ($(sha256sum <"$a/$f" | cut -c1-16))"
  else echo "$f: DIFFERENT"; cmp "$a/$f" "$b/$f" | head -n 3; status=1; fi
done
# The stamped version is the one asked for, and no build folder leaked into the program.
if ! LC_ALL=C grep -q "9.8.7.6" <(iconv -f UTF-16LE -t UTF-8 -c "$a/Autorun.exe" 2>/dev/null); then
  echo "version 9.8.7.6 not in the version resource"; status=1
fi
if LC_ALL=C grep -qa -e "$work" -e "$src" "$a/Autorun.exe" "$a/Autorun.exe.debug"; then
  echo "a build folder is named in the program or its debug information"; status=1
fi
[ $status -eq 0 ] && rm -rf "$work"
exit $status
