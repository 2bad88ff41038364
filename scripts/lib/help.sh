# Sourced first by every script a user runs, with the script's arguments: `source .../lib/help.sh "$@"`.
# -h or --help as the first argument prints the script's usage, its header comment (the comment lines after the
# #! line), and ends the script with 0 before it does anything. no_arguments "$@" refuses any argument with that
# usage and 2, so that a misspelt option cannot start a long run.
usage_text() { awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"; }
case ${1:-} in -h | --help) usage_text; exit 0 ;; esac
no_arguments() {
  [ $# -eq 0 ] && return 0
  echo "$(basename "$0"): unknown argument '$1'" >&2
  usage_text >&2
  exit 2
}
