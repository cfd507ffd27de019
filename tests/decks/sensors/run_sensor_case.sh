#!/usr/bin/env bash
# Runs a sensor deck in a fresh folder and checks the files it leaves: the
# exit code and screen output, headers byte for byte, one field per column
# record in every row, and conditions on the rows.
#
# usage: run_sensor_case.sh <kestrom> <expected exit code> [checks...] -- [solver arguments...]
# checks:
#   --copy FILE             copy FILE into the working folder first
#   --expect REGEX          a line of the screen output matches
#   --no-file NAME          NAME does not exist afterwards
#   --header NAME FILE      the lines of NAME before its first row equal FILE
#   --columns NAME          NAME has rows, each with one blank-separated field
#                           per column record ("#." "#!" "#$")
#   --rows NAME FILE        the awk program in FILE run over the rows of NAME
#                           (lines not starting with "#") exits 0; NAME has rows
#   --grep NAME REGEX       a line of NAME matches
set -u
exe=$1; expected_rc=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --copy) cp "$2" "$work/"; shift 2 ;;
    --expect|--no-file|--columns) checks+=("$1" "$2"); shift 2 ;;
    --header|--rows|--grep) checks+=("$1" "$2" "$3"); shift 3 ;;
    *) echo "unknown check $1"; exit 2 ;;
  esac
done
[ $# -gt 0 ] && shift
cd "$work"
out=$(timeout 120 "$exe" "$@" 2>&1 < /dev/null | tr "\r" "\n"; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq "$expected_rc" ] || fail "exit code $rc, expected $expected_rc"
rows_of() { grep -v '^#' "$1"; }
set -- "${checks[@]+"${checks[@]}"}"
while [ $# -gt 0 ]; do
  case $1 in
    --expect) grep -Eq -- "$2" <<<"$out" || fail "no line matches: $2"; shift 2 ;;
    --no-file) [ ! -e "$2" ] || fail "$2 exists"; shift 2 ;;
    --header)
      [ -e "$2" ] || fail "missing file $2"
      awk '/^[^#]/ { exit } { print }' "$2" | cmp -s - "$3" ||
        fail "the header of $2 differs: $(awk '/^[^#]/ { exit } { print }' "$2" | diff - "$3")"
      shift 3 ;;
    --columns)
      [ -e "$2" ] || fail "missing file $2"
      n=$(grep -Ec '^#[.!$] ' "$2")
      [ "$(rows_of "$2" | wc -l)" -gt 0 ] || fail "$2 has no rows"
      bad=$(rows_of "$2" | awk -v n="$n" 'NF != n { k++ } END { print k + 0 }')
      [ "$bad" -eq 0 ] || fail "$2: $bad rows do not hold $n fields"
      shift 2 ;;
    --rows)
      [ -e "$2" ] || fail "missing file $2"
      [ "$(rows_of "$2" | wc -l)" -gt 0 ] || fail "$2 has no rows"
      msg=$(rows_of "$2" | awk -f "$3" 2>&1) || fail "$2: rows fail the check: $msg"
      shift 3 ;;
    --grep) [ -e "$2" ] && grep -Eq -- "$3" "$2" || fail "no line of $2 matches: $3"; shift 3 ;;
  esac
done
exit 0
