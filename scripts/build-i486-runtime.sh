#!/usr/bin/env bash
# usage: bash scripts/build-i486-runtime.sh
# The toolchain runtime of the 32-bit Windows tree, built for the 486: libgcc (with its unwinder and crtbegin/
# crtend), libstdc++ and the mingw-w64 C runtime. Debian builds them for the Pentium Pro (cmov, fcomi), which a
# Pentium, a K6 or a 486 cannot run. Built from Debian's own sources (gcc-12-source, the version the installed
# cross compiler was built from, with the Debian patches that compiler's package applies; the mingw-w64 source
# package of the installed CRT's version) with the installed cross compiler and -march=i486, in Debian's
# configuration of that compiler (win32 threads, dw2 exceptions, fully dynamic strings), so the ABI is the same.
# Only the target libraries are built; of GCC itself only the few headers libgcc needs are generated.
# Not applied: the cross compiler package's own few patches (its source is not in the machine's package sources);
# they change the compiler (vector moves, gcov, multilib, version folder), which is the installed one here.
#
# Result: $AUTORUN_DEPS/i486-runtime/{lib,include/c++}, which the 32-bit tree puts in front of the compiler's own
# (-B, -nostdinc++: cmake/Warnings.cmake). Rebuilt only when this recipe or the installed compiler
# changes (stamp .recipe holds their hash; .sources names the versions of the sources used and the patches). Safe to start twice: the second waits for the first.
# Environment: AUTORUN_DEPS (default ~/.cache/autorun-deps), JOBS (default: all cores).
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" "$@"
no_arguments "$@"
SCRIPT=$(readlink -f "$0")
DEPS_ROOT=${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}
OUT=$DEPS_ROOT/i486-runtime
SRC_DIR=$DEPS_ROOT/src
JOBS=${JOBS:-$(nproc)}
HOST=i686-w64-mingw32
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
log() { printf '[i486-runtime] %s\n' "$*"; }

mkdir -p "$DEPS_ROOT"
exec 9>"$DEPS_ROOT/i486-runtime.lock"
flock 9

PACKAGES=(gcc-12-source g++-mingw-w64-i686-win32 mingw-w64-i686-dev libgmp-dev libmpfr-dev libmpc-dev dpkg-dev quilt
          patchutils autoconf2.69 patch)
versions() {
  dpkg-query -W -f='${Package} ${Version}\n' "${PACKAGES[@]}" 2>/dev/null | sort
}
# Comment lines are left out: a reworded comment or usage line does not cost a rebuild.
recipe() {
  { grep -v '^[[:space:]]*#' "$SCRIPT" | sha256sum; versions; "$HOST-gcc-win32" -v 2>&1; } | sha256sum | cut -d' ' -f1
}
if [ -f "$OUT/.recipe" ] && [ "$(cat "$OUT/.recipe")" = "$(recipe)" ]; then
  log "up to date in $OUT"
  exit 0
fi
start=$SECONDS

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
RECIPE=$(recipe)

# --- sources ----------------------------------------------------------------------------------------------
# Each source's folder is named for its package version, and the versions used are written beside the runtime
# (.sources): a cached source of another version is never taken.
mkdir -p "$SRC_DIR"
GCC_SOURCE_VERSION=$(dpkg-query -W -f='${Version}' gcc-12-source)
COMPILER_VERSION=$(dpkg-query -W -f='${Version}' g++-mingw-w64-i686-win32)
# The cross compiler's version starts with the version of the GCC source it was built from.
case "$COMPILER_VERSION" in
  "$GCC_SOURCE_VERSION"+*) ;;
  *) log "the cross compiler $COMPILER_VERSION was not built from the installed gcc-12-source $GCC_SOURCE_VERSION" >&2
     exit 1 ;;
esac
GCC_TREE=$SRC_DIR/gcc-12-source-$GCC_SOURCE_VERSION
GCC_SRC=$GCC_TREE/src
if [ ! -f "$GCC_TREE/.patched" ]; then
  log "unpacking and patching gcc-12-source $GCC_SOURCE_VERSION"
  rm -rf "$GCC_TREE"; mkdir -p "$GCC_TREE"
  (
    cd "$GCC_TREE"
    tar xf /usr/src/gcc-12/gcc-*.tar.xz
    mv gcc-*/ src
    tar xf /usr/src/gcc-12/gm2-*.tar.* --strip-components 1 -C src
    # Debian's patches, chosen and applied as the cross compiler's package does: gcc-12-source's own rules
    # (debian/rules.patch: the series, quilt, autoconf 2.69 where a patch changed configure.ac) with that
    # package's settings, then its reversal of the patch that builds libstdc++_pic.a.
    cat >rules.mk <<'MAKE'
gcc_dir := /usr/src/gcc-12
patchdir = $(gcc_dir)/debian/patches
series_file = series
stampdir = stamps
unpack_stamp = $(stampdir)/unpack
patch_stamp = $(stampdir)/patch
GFDL_INVARIANT_FREE = yes
srcdir = src
include $(gcc_dir)/debian/rules.patch
$(unpack_stamp):
	mkdir -p $(stampdir) && touch $@
MAKE
    make -f rules.mk USE_CPUS="$JOBS" patch
    patch -R -p2 -d src </usr/src/gcc-12/debian/patches/libstdc++-pic.diff
    # and its version folder name (12-win32), which the libraries' configure scripts read
    echo "$(cut -d. -f1 src/gcc/BASE-VER)-win32" >src/gcc/BASE-VER
  ) >"$SRC_DIR/gcc-patch.log" 2>&1 || { tail -n 30 "$SRC_DIR/gcc-patch.log" >&2; log "patching GCC failed" >&2; exit 1; }
  touch "$GCC_TREE/.patched"
fi

# The CRT: Debian's mingw-w64 source package, of the installed CRT's version exactly. Source packages need a
# deb-src entry (scripts/setup.sh derives it from the machine's own binary sources).
MINGW_VERSION=$(dpkg-query -W -f='${Version}' mingw-w64-i686-dev)
MINGW_TREE=$SRC_DIR/mingw-w64-source-$MINGW_VERSION
if [ ! -f "$MINGW_TREE/.unpacked" ]; then
  if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
    log "no deb-src entry: run scripts/setup.sh first" >&2; exit 1
  fi
  log "fetching source of mingw-w64 $MINGW_VERSION"
  rm -rf "$MINGW_TREE"; mkdir -p "$MINGW_TREE"
  (cd "$MINGW_TREE" && apt-get source -qq "mingw-w64=$MINGW_VERSION" >/dev/null 2>&1) ||
    { log "apt-get source mingw-w64=$MINGW_VERSION failed" >&2; exit 1; }
  touch "$MINGW_TREE/.unpacked"
fi
MINGW_SRC=$(compgen -G "$MINGW_TREE/mingw-w64-*/mingw-w64-crt" | head -n1 | sed 's:/mingw-w64-crt$::')
MINGW_DSC_VERSION=$(sed -n 's/^Version: //p' "$MINGW_TREE"/mingw-w64_*.dsc)
[ "$MINGW_DSC_VERSION" = "$MINGW_VERSION" ] ||
  { log "the mingw-w64 source is $MINGW_DSC_VERSION, the installed CRT $MINGW_VERSION" >&2; exit 1; }

# --- build ------------------------------------------------------------------------------------------------
B=$DEPS_ROOT/build-i486-runtime
STAGE=$B/stage
rm -rf "$B"; mkdir -p "$B" "$STAGE/lib" "$STAGE/include"
ARCH_FLAGS="-march=i486 -mtune=generic"
export CC="$HOST-gcc-win32 $ARCH_FLAGS" CXX="$HOST-g++-win32 $ARCH_FLAGS"
export CFLAGS="-O2" CXXFLAGS="-O2"
export AR=$HOST-ar RANLIB=$HOST-ranlib NM=$HOST-nm
# Debian's configuration of the installed compiler (`$HOST-gcc-win32 -v`), as far as the target libraries see it.
DEBIAN_CONFIG=(--build=x86_64-linux-gnu --disable-multilib --enable-threads=win32 --disable-sjlj-exceptions
               --with-dwarf2 --enable-fully-dynamic-string --enable-libstdcxx-time=yes
               --enable-libstdcxx-filesystem-ts=yes --with-tune=generic --with-arch=i486 --disable-nls)

# The three parts are independent: built side by side, each with its own log.
libgcc() {
  # libgcc compiles against a configured gcc build folder (tm.h, options.h, insn-modes.h, libgcc.mvars); only
  # those files are made, not the compiler (the installed one compiles).
  (
    unset CC CXX CFLAGS CXXFLAGS AR RANLIB NM
    cd "$B"
    "$GCC_SRC/configure" "${DEBIAN_CONFIG[@]}" --host=x86_64-linux-gnu --target=$HOST --prefix=/usr \
      --enable-languages=c,c++ --enable-shared --enable-static --with-as=/usr/bin/$HOST-as \
      --with-ld=/usr/bin/$HOST-ld --disable-bootstrap --disable-lto --disable-plugin
    make configure-gcc all-build-libiberty
    make -C gcc -j"$JOBS" -o xgcc -o specs tconfig.h tm.h options.h insn-constants.h insn-flags.h insn-modes.h \
      libgcc.mvars
  ) >"$B/gcc-headers.log" 2>&1 || return 1
  mkdir -p "$B/$HOST/libgcc" && cd "$B/$HOST/libgcc" &&
  "$GCC_SRC/libgcc/configure" "${DEBIAN_CONFIG[@]}" --host=$HOST --target=$HOST --prefix=/usr \
    --enable-shared --enable-static >"$B/libgcc.log" 2>&1 &&
  make -j"$JOBS" libgcc.a libgcc_eh.a crtbegin.o crtend.o >>"$B/libgcc.log" 2>&1 &&
  cp libgcc.a libgcc_eh.a crtbegin.o crtend.o "$STAGE/lib/"
}
# std::random_device's hardware sources (rdrand, rdseed, the cpuid that looks for them) are compiled in whenever
# the assembler knows the instructions, whatever -march says: told the assembler does not, it draws on rand_s.
# Not verbose: an uncaught exception ends the program without the message that names it, which a program with no
# console has nowhere to show (the message brings the name demangler, 46 KB of the player).
libstdcxx() {
  mkdir -p "$B/$HOST/libstdc++-v3" && cd "$B/$HOST/libstdc++-v3" &&
  "$GCC_SRC/libstdc++-v3/configure" "${DEBIAN_CONFIG[@]}" --host=$HOST --target=$HOST --prefix="$B/install" \
    --disable-shared --enable-static --disable-libstdcxx-pch --disable-dependency-tracking \
    --with-gxx-include-dir="$STAGE/include/c++" --disable-libstdcxx-verbose \
    ac_cv_x86_rdrand=no ac_cv_x86_rdseed=no \
    >"$B/libstdc++.log" 2>&1 &&
  make -j"$JOBS" >>"$B/libstdc++.log" 2>&1 &&
  make install >>"$B/libstdc++.log" 2>&1 &&
  cp $(find "$B/install" -name libstdc++.a -o -name libsupc++.a -o -name libstdc++fs.a) "$STAGE/lib/"
}
crt() {
  mkdir -p "$B/crt" && cd "$B/crt" &&
  "$MINGW_SRC/mingw-w64-crt/configure" --host=$HOST --prefix="$B/crt-install" --disable-lib64 --enable-lib32 \
    --disable-dependency-tracking \
    >"$B/crt.log" 2>&1 &&
  # The start-up objects and the libraries with code; the import libraries of the system's DLLs hold none.
  make -j"$JOBS" lib32/libmingwex.a lib32/libmingw32.a lib32/libmsvcrt.a lib32/libmoldname.a \
    lib32/libmingwthrd.a lib32/crt2.o lib32/crt2u.o lib32/CRT_fp8.o lib32/CRT_fp10.o >>"$B/crt.log" 2>&1 &&
  cp lib32/libmingwex.a lib32/libmingw32.a lib32/libmsvcrt.a lib32/libmoldname.a lib32/libmingwthrd.a \
     lib32/crt2.o lib32/crt2u.o lib32/CRT_fp8.o lib32/CRT_fp10.o "$STAGE/lib/"
}
log "building libgcc, libstdc++ and the mingw-w64 CRT (logs in $B)"
libgcc & p1=$!
libstdcxx & p2=$!
crt & p3=$!
ok=1
wait $p1 || { log "libgcc failed: $B/gcc-headers.log, $B/libgcc.log" >&2; ok=0; }
wait $p2 || { log "libstdc++ failed: $B/libstdc++.log" >&2; ok=0; }
wait $p3 || { log "the CRT failed: $B/crt.log" >&2; ok=0; }
[ $ok = 1 ] || { tail -n 30 "$B"/*.log >&2; exit 1; }

echo "$RECIPE" >"$STAGE/.recipe"
{ echo "gcc-12-source $GCC_SOURCE_VERSION, with Debian's patches: $(tr '\n' ' ' <"$GCC_TREE/series" | sed 's/ -p1//g')" \
       "(libstdc++-pic.diff then reverted)"
  echo "mingw-w64 $MINGW_DSC_VERSION"; } >"$STAGE/.sources"
rm -rf "$OUT.old"; [ -d "$OUT" ] && mv "$OUT" "$OUT.old"
mv "$STAGE" "$OUT"
rm -rf "$OUT.old" "$B"
log "built in $((SECONDS - start)) s: $OUT"
