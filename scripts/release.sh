#!/usr/bin/env bash
# usage: bash scripts/release.sh [-v VERSION] [-o OUT] [--arch win32|win64] [TARGET...]
# Release build: both players and the Windows tools, optimised and stripped, their debug information beside them
# (NAME.exe.debug, linked by name), one version in every version resource, and SHA-256 sums.
# VERSION: four numbers a.b.c.d (default: the project's version with .0). OUT: default release/VERSION.
# --arch: one architecture only (default both). TARGETs: default every program; e.g. `Autorun` alone. Output: OUT/win32/*.exe, OUT/win64/*.exe, OUT/SHA256SUMS.
# The bytes depend only on the sources and the toolchain: no time stamps and no build paths, so two builds from
# different folders are identical (tests/release/check_reproducible.sh proves it on the 64-bit player).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
source scripts/lib/help.sh "$@"
case $ROOT in
  *[[:space:]]*) echo "release.sh: the checkout's path '$ROOT' has a space; the compiler's path maps cannot hold it" >&2
                 exit 2 ;;
esac

VERSION=""
OUT=""
ARCHS=(win32 win64)
while [ $# -gt 0 ]; do
  case $1 in
    -v) VERSION=$2; shift 2 ;;
    -o) OUT=$2; shift 2 ;;
    --arch) ARCHS=("$2"); shift 2 ;;
    -*) echo "release.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(Autorun vdxdump vdxpack vdxcheck vdxrender vdxani)
if [ -z "$VERSION" ]; then
  VERSION=$(sed -nE 's/^project\(Autorun VERSION ([0-9.]+).*/\1/p' CMakeLists.txt).0
fi
if ! [[ $VERSION =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "release.sh: the version must be four numbers a.b.c.d, not '$VERSION'" >&2
  exit 2
fi
mkdir -p build
OUT=${OUT:-release/$VERSION}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

# Paths inside the objects and debug information are relative to the checkout (prefix maps); the linker writes
# no time stamp. ccache may then share objects between checkouts in different folders: the maps and the build
# folder stay out of its hash, and AUTORUN_RELEASE keeps the release objects apart from the test trees' ones
# (which do carry their folder).
export SOURCE_DATE_EPOCH=0
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$ROOT
  export CCACHE_NOHASHDIR=1 CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*"
fi
FLAGS="-O2 -g -DNDEBUG -DAUTORUN_RELEASE=1 -ffile-prefix-map=$ROOT/= -ffile-prefix-map=$ROOT=."

: >"$OUT/SHA256SUMS"
for arch in "${ARCHS[@]}"; do
  case $arch in
    win32) toolchain=cmake/toolchain-i686-w64-mingw32.cmake; prefix=i686-w64-mingw32
           bash scripts/build-i486-runtime.sh ;;  # its runtime for the 486 (cached)
    win64) toolchain=cmake/toolchain-x86_64-w64-mingw32.cmake; prefix=x86_64-w64-mingw32 ;;
    *) echo "release.sh: unknown architecture $arch" >&2; exit 2 ;;
  esac
  tree=build/release-$arch
  echo "== $arch release $VERSION"
  cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DAUTORUN_TESTS=OFF -DAUTORUN_VERSION="$VERSION" \
        -DCMAKE_C_FLAGS_RELEASE="$FLAGS" -DCMAKE_CXX_FLAGS_RELEASE="$FLAGS" \
        -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-insert-timestamp -Wl,--build-id=none" >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log"; exit 1; }
  cmake --build "$tree" -j "${JOBS:-2}" --target "${TARGETS[@]}"
  mkdir -p "$OUT/$arch"
  for t in "${TARGETS[@]}"; do
    exe=$tree/bin/$t.exe
    [ -f "$exe" ] || { echo "release.sh: $exe was not built" >&2; exit 1; }
    # Debug information beside the program; the program keeps only its name and checksum. (The player's
    # build already splits it off: its .debug file is the one to keep.)
    if [ -f "$exe.debug" ]; then cp "$exe.debug" "$OUT/$arch/$t.exe.debug"
    else "$prefix-objcopy" --only-keep-debug "$exe" "$OUT/$arch/$t.exe.debug"; fi
    "$prefix-objcopy" --strip-all --remove-section=.gnu_debuglink "$exe" "$OUT/$arch/$t.tmp"
    (cd "$OUT/$arch" && "$prefix-objcopy" --add-gnu-debuglink="$t.exe.debug" "$t.tmp" "$t.exe" && rm "$t.tmp")
  done
  if [ "$arch" = win32 ] && [ -f "$OUT/win32/Autorun.exe" ]; then
    # The disc's player as released: no instruction a 486 lacks.
    python3 tests/blackbox/check_i486.py --objdump "$prefix-objdump" --nm "$prefix-nm" --map "$tree/bin/Autorun.map" \
      --symbols "$OUT/win32/Autorun.exe.debug" "$OUT/win32/Autorun.exe"
  fi
  (cd "$OUT" && sha256sum "$arch"/*.exe "$arch"/*.exe.debug >>SHA256SUMS)
done
echo "release $VERSION in $OUT"
cat "$OUT/SHA256SUMS"
