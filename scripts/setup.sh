#!/usr/bin/env bash
# usage: bash scripts/setup.sh
# One-time machine set-up for building and testing the player on Debian 12.
# Installs the toolchains and libraries, then builds the image libraries static for both Windows
# targets into a cache outside the work tree. Safe to run again: finished steps are skipped.
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" "$@"
no_arguments "$@"

DEPS_ROOT=${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}
SRC_DIR=$DEPS_ROOT/src
JOBS=$(nproc)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

log() { printf '[setup] %s\n' "$*"; }

PACKAGES=(
  build-essential cmake ninja-build pkg-config git dpkg-dev xz-utils file
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32
  binutils-mingw-w64 mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-utils
  googletest nlohmann-json3-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev
  imagemagick fonts-liberation python3 python3-jsonschema
  xdotool qemu-user gcc-multilib g++-multilib lame xorriso ccache chromium
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qemu-system-x86 qemu-utils debootstrap e2fsprogs
  gcc-12-source libgmp-dev libmpfr-dev libmpc-dev
)
# The 32-bit Linux build of the core tests links Debian's i386 image libraries.
I386_PACKAGES=(zlib1g-dev:i386 libpng-dev:i386 libjpeg62-turbo-dev:i386 libtiff-dev:i386 libgif-dev:i386)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  missing+=("${I386_PACKAGES[@]}")
else
  for p in "${I386_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
fi
if [ ${#missing[@]} -gt 0 ]; then
  log "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The posix-thread variants of the mingw compilers (std::thread, std::mutex).
for t in x86_64 i686; do
  for c in gcc g++; do
    cur=$(update-alternatives --query "$t-w64-mingw32-$c" 2>/dev/null | sed -n 's/^Value: //p')
    case "$cur" in *-posix) ;; *) $SUDO update-alternatives --set "$t-w64-mingw32-$c" "/usr/bin/$t-w64-mingw32-$c-posix" >/dev/null ;; esac
  done
done

# Header-only JSON library for the Windows builds of the tools.
for arch in x86_64 i686; do
  if [ ! -f "$DEPS_ROOT/$arch/json/nlohmann/json.hpp" ]; then
    mkdir -p "$DEPS_ROOT/$arch/json"
    cp -r /usr/include/nlohmann "$DEPS_ROOT/$arch/json/"
  fi
done

# --- Windows builds of the image libraries, from Debian's source packages --------------------------
# Each architecture's recipe has a version of its own: changing one rebuilds only that one.
stamp_version() { case $1 in x86_64) echo 3 ;; i686) echo 5 ;; esac; }
need_build=0
for arch in x86_64 i686; do
  [ -f "$DEPS_ROOT/$arch/.done-$(stamp_version "$arch")" ] || need_build=1
done
if [ $need_build -eq 0 ]; then
  log "Windows libraries up to date in $DEPS_ROOT"
  exit 0
fi

# Source packages need a deb-src entry; derive it from the machine's own binary sources.
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  log "enabling Debian source packages"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/autorun-deb-src.sources >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -e 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/autorun-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
fi

mkdir -p "$SRC_DIR"
fetch() { # fetch SOURCE-PACKAGE DIR-GLOB
  local pkg=$1 glob=$2
  if ! compgen -G "$SRC_DIR/$glob/" >/dev/null; then
    log "fetching source of $pkg" >&2
    # A mirror may lag behind the index for the newest version: fall back to the older ones listed.
    local ok=0 v
    for v in "" $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -r -V); do
      if (cd "$SRC_DIR" && apt-get source -qq "$pkg${v:+=$v}" >/dev/null 2>&1); then ok=1; break; fi
    done
    [ $ok -eq 1 ] || { log "apt-get source $pkg failed" >&2; exit 1; }
  fi
  compgen -G "$SRC_DIR/$glob/" | head -n1 | sed 's:/$::'
}
PNG_SRC=$(fetch libpng1.6 'libpng1.6-*')
JPEG_SRC=$(fetch libjpeg-turbo 'libjpeg-turbo-*')
TIFF_SRC=$(fetch tiff 'tiff-*')
GIF_SRC=$(fetch giflib 'giflib-*')
ZLIB_SRC=$(fetch zlib 'zlib-*')

for arch in x86_64 i686; do
  prefix=$DEPS_ROOT/$arch
  [ -f "$prefix/.done-$(stamp_version "$arch")" ] && continue
  host=$arch-w64-mingw32
  bdir=$DEPS_ROOT/build-$arch
  rm -rf "$bdir" "$prefix/lib" "$prefix/include"; mkdir -p "$bdir" "$prefix/lib" "$prefix/include"
  # The 32-bit player runs on a 486 (Debian's i686 toolchain defaults to the Pentium Pro: cmov, fcomi), and
  # carries only what decoding needs: each function in a section of its own, so that the link drops the unused.
  # No unwind tables: these C libraries leave by longjmp, never by an exception (the callbacks they call throw
  # nothing). libjpeg's Huffman encoders (which libtiff's JPEG codec links) count bits with bsr, a 386
  # instruction, in place of two 64 KB tables.
  arch_flags=""
  [ "$arch" = i686 ] && arch_flags="-march=i486 -mtune=generic -ffunction-sections -fdata-sections \
-fno-asynchronous-unwind-tables -DUSE_CLZ_INTRINSIC"
  if [ "$arch" = i686 ]; then
    # zlib from Debian's source package: its prebuilt mingw package is Pentium Pro code.
    mkdir -p "$bdir/zlib"
    objs=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
             uncompr zutil; do
      $host-gcc-posix -O2 $arch_flags -c "$ZLIB_SRC/$f.c" -I"$ZLIB_SRC" -o "$bdir/zlib/$f.o"
      objs+=("$bdir/zlib/$f.o")
    done
    $host-ar rcs "$prefix/lib/libz.a" "${objs[@]}"
    cp "$ZLIB_SRC/zlib.h" "$ZLIB_SRC/zconf.h" "$prefix/include/"
  else
    # zlib comes from Debian's mingw package; copy it so the prefix is complete.
    cp /usr/$host/lib/libz.a "$prefix/lib/"
    cp /usr/$host/include/zlib.h /usr/$host/include/zconf.h "$prefix/include/"
  fi
  tc=$bdir/toolchain.cmake
  cat > "$tc" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_C_FLAGS_INIT "$arch_flags")
set(CMAKE_CXX_FLAGS_INIT "$arch_flags")
TC
  # Decoding only, where a library's configuration allows it (the 32-bit player's size): no arithmetic-coding
  # JPEG encoder, no PixarLog or LogLuv TIFF codec (the players refuse those compressions whatever the library:
  # render/TiffDecoder.cpp). libpng keeps its writer, which the 32-bit vdxrender uses: the player never links
  # it (a static library's unused members stay out).
  jpeg_extra=() tiff_extra=(-Dpixarlog=ON)
  if [ "$arch" = i686 ]; then
    jpeg_extra=(-DWITH_ARITH_ENC=OFF)
    tiff_extra=(-Dpixarlog=OFF -Dlogluv=OFF)
  fi
  common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
          -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a"
          -DZLIB_INCLUDE_DIR="$prefix/include")

  log "$arch: libpng"
  cmake -S "$PNG_SRC" -B "$bdir/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON >"$bdir/png.log" 2>&1
  cmake --build "$bdir/png" -j"$JOBS" >>"$bdir/png.log" 2>&1 && cmake --install "$bdir/png" >>"$bdir/png.log" 2>&1

  log "$arch: libjpeg-turbo"
  cmake -S "$JPEG_SRC" -B "$bdir/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF -DWITH_JAVA=OFF "${jpeg_extra[@]}" >"$bdir/jpeg.log" 2>&1
  cmake --build "$bdir/jpeg" -j"$JOBS" >>"$bdir/jpeg.log" 2>&1 && cmake --install "$bdir/jpeg" >>"$bdir/jpeg.log" 2>&1

  log "$arch: libtiff"
  cmake -S "$TIFF_SRC" -B "$bdir/tiff" "${common[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
        -Dtiff-docs=OFF -Dtiff-cxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF \
        -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF "${tiff_extra[@]}" -DJPEG_INCLUDE_DIR="$prefix/include" \
        -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" >"$bdir/tiff.log" 2>&1
  cmake --build "$bdir/tiff" -j"$JOBS" >>"$bdir/tiff.log" 2>&1 && cmake --install "$bdir/tiff" >>"$bdir/tiff.log" 2>&1

  log "$arch: giflib"
  mkdir -p "$bdir/gif"
  objs=()
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    [ -f "$GIF_SRC/$f.c" ] || continue
    $host-gcc-posix -O2 $arch_flags -c "$GIF_SRC/$f.c" -I"$GIF_SRC" -o "$bdir/gif/$f.o"
    objs+=("$bdir/gif/$f.o")
  done
  $host-ar rcs "$prefix/lib/libgif.a" "${objs[@]}"
  cp "$GIF_SRC/gif_lib.h" "$prefix/include/"

  touch "$prefix/.done-$(stamp_version "$arch")"
done
log "Windows libraries ready in $DEPS_ROOT"
