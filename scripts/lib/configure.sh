# Sourced by the scripts: configure DIR ARGS... gives DIR the tree those arguments ask for. A tree configured with
# other arguments (play.sh's tools without sanitizers, the test command's with them) is made afresh, not reused.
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
