#!/usr/bin/env bash
# Runs the solver in a fresh working folder prepared with the files of an
# earlier run, then checks the files the run leaves.
#
# usage: run_output_case.sh <kestrom> <expected exit code> [checks...] -- [solver arguments...]
# checks:
#   --copy FILE            copy FILE into the working folder first
#   --mkdir DIR            create DIR in the working folder first
#   --put FILE TEXT        write TEXT (printf format) into FILE first
#   --expect REGEX         a line of the screen output matches
#   --file NAME            NAME exists afterwards
#   --no-file NAME         NAME does not exist afterwards
#   --grep NAME REGEX      a line of file NAME matches
#   --lacks NAME REGEX     no line of file NAME matches (a missing file matches none)
#   --count NAME N REGEX   exactly N lines of file NAME match
#   --same NAME EXPECTED   file NAME equals file EXPECTED byte for byte, apart from
#                          the value of its " cpu    = " record
set -u
exe=$1; expected_rc=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --copy) cp "$2" "$work/"; shift 2 ;;
    --mkdir) mkdir -p "$work/$2"; shift 2 ;;
    --put) printf "$3" > "$work/$2"; shift 3 ;;
    --expect|--file|--no-file) checks+=("$1" "$2"); shift 2 ;;
    --grep|--lacks|--same) checks+=("$1" "$2" "$3"); shift 3 ;;
    --count) checks+=("$1" "$2" "$3" "$4"); shift 4 ;;
    *) echo "unknown check $1"; exit 2 ;;
  esac
done
[ $# -gt 0 ] && shift
cd "$work"
out=$(timeout 120 "$exe" "$@" 2>&1 < /dev/null | tr "\r" "\n"; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq "$expected_rc" ] || fail "exit code $rc, expected $expected_rc"
set -- "${checks[@]+"${checks[@]}"}"
while [ $# -gt 0 ]; do
  case $1 in
    --expect) grep -Eq -- "$2" <<<"$out" || fail "no line matches: $2"; shift 2 ;;
    --file) [ -e "$2" ] || fail "missing file $2"; shift 2 ;;
    --no-file) [ ! -e "$2" ] || fail "unexpected file $2"; shift 2 ;;
    --grep) grep -Eq -- "$3" "$2" 2>/dev/null || fail "no line of $2 matches: $3"; shift 3 ;;
    --lacks) ! grep -Eq -- "$3" "$2" 2>/dev/null || fail "a line of $2 matches: $3"; shift 3 ;;
    --count)
      n=$(grep -Ec -- "$4" "$2" 2>/dev/null)
      [ "${n:-0}" -eq "$3" ] || fail "${n:-0} lines of $2 match $4, expected $3"; shift 4 ;;
    --same)
      [ -e "$2" ] || fail "missing file $2"
      sed -E 's/^( cpu    = ).*$/\1/' "$2" | cmp -s - "$3" || fail "$2 differs from $3: $(cat -A "$2")"
      shift 3 ;;
  esac
done
exit 0
