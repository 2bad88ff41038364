# Sourced by the scripts that run the fuzz targets (the test command, fuzz-long.sh, fuzz-rate.sh), so that every
# run of a target uses the same options. fuzz_options NAME sets FUZZ_OPTIONS to the target's dictionary
# (tests/fuzz/NAME.dict) and the options of tests/fuzz/NAME.options (one libFuzzer option a line, '#' starts a
# comment), and FUZZ_CORPORA to the seed folder tests/fuzz/seeds/NAME when there is one. Run from the checkout.
fuzz_options() {
  local name=$1 line
  FUZZ_OPTIONS=() FUZZ_CORPORA=()
  [ -f "tests/fuzz/$name.dict" ] && FUZZ_OPTIONS+=("-dict=tests/fuzz/$name.dict")
  if [ -f "tests/fuzz/$name.options" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      line=${line%%#*}; line=${line//[[:space:]]/}
      [ -n "$line" ] && FUZZ_OPTIONS+=("$line")
    done <"tests/fuzz/$name.options"
  fi
  [ -d "tests/fuzz/seeds/$name" ] && FUZZ_CORPORA+=("tests/fuzz/seeds/$name")
  return 0
}
