# Sourced by the scripts: configure DIR ARGS... gives DIR the tree those arguments ask for. A tree configured with
# other arguments (the optimised tools of build/tools, the test command's with sanitizers) is made afresh, not
# reused.
configure() {
  local dir=$1; shift
  local want stamp=$dir/.autorun-configure
  want=$(printf '%s\n' "$@" "${CC:-}" "${CXX:-}")
  if [ -f "$dir/build.ninja" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  printf '%s' "$want" >"$stamp"
}

# The disc's 32-bit tree, as the test command and scripts/build.sh both make it (one tree, built once): the
# toolchain runtime rebuilt for the 486 (scripts/build-i486-runtime.sh, run first) is linked, and its recipe is
# among the arguments, so that a tree made with another runtime, or without one, is made afresh.
configure_win32() {
  local recipe
  recipe=$(cat "${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}/i486-runtime/.recipe" 2>/dev/null || echo none)
  configure "$1" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DAUTORUN_TESTS=OFF \
    -DAUTORUN_I486_RUNTIME_RECIPE="$recipe"
}
