#!/usr/bin/env bash
# Runs the solver in a fresh working folder and checks its exit code, its
# screen output and the files it leaves.
#
# usage: run_deck.sh <kestrom> <expected exit code> [checks...] -- [solver arguments...]
# checks:
#   --copy FILE         copy FILE into the working folder first
#   --mkdir DIR         create DIR in the working folder first
#   --put FILE TEXT     write TEXT (printf format) into FILE first
#   --steer CHAR        write CHAR into .kestrom.command once the run has written
#                       its first progress line into kestrom.info
#   --expect REGEX      a line of the output matches
#   --reject REGEX      no line of the output matches
#   --count N REGEX     exactly N lines of the output match
#   --file NAME         NAME exists afterwards
#   --no-file NAME      NAME does not exist afterwards
#   --grep NAME REGEX   a line of file NAME matches
#   --no-grep NAME REGEX  no line of file NAME matches
#   --block NAME FILE   the lines of FILE stand, whole and in order, as
#                       consecutive lines of file NAME
#   --same NAME FILE    file NAME equals FILE byte for byte
#   --words NAME WORDS  the 32-bit words of binary file NAME, read as signed
#                       integers, hold WORDS (blank-separated) consecutively
set -u
exe=$1; expected_rc=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=()
steer_char=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --copy) cp "$2" "$work/"; shift 2 ;;
    --mkdir) mkdir -p "$work/$2"; shift 2 ;;
    --put) printf "$3" > "$work/$2"; shift 3 ;;
    --steer) steer_char=$2; shift 2 ;;
    --expect|--reject|--file|--no-file) checks+=("$1" "$2"); shift 2 ;;
    --count|--grep|--no-grep|--block|--same|--words) checks+=("$1" "$2" "$3"); shift 3 ;;
    *) echo "unknown check $1"; exit 2 ;;
  esac
done
[ $# -gt 0 ] && shift
cd "$work"
if [ -n "$steer_char" ]; then
  (
    for _ in $(seq 600); do
      grep -q "Time, dt:" kestrom.info 2>/dev/null && break
      sleep 0.1
    done
    printf '%s\n' "$steer_char" > .kestrom.command
  ) &
fi
out=$(timeout 120 "$exe" "$@" 2>&1 < /dev/null | tr "\r" "\n"; exit "${PIPESTATUS[0]}")
rc=$?
wait
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq "$expected_rc" ] || fail "exit code $rc, expected $expected_rc"
set -- "${checks[@]+"${checks[@]}"}"
while [ $# -gt 0 ]; do
  case $1 in
    --expect) grep -Eq -- "$2" <<<"$out" || fail "no line matches: $2"; shift 2 ;;
    --reject) ! grep -Eq -- "$2" <<<"$out" || fail "a line matches: $2"; shift 2 ;;
    --count) n=$(grep -Ec -- "$3" <<<"$out"); [ "$n" -eq "$2" ] || fail "$n lines match $3, expected $2"; shift 3 ;;
    --file) [ -e "$2" ] || fail "missing file $2"; shift 2 ;;
    --no-file) [ ! -e "$2" ] || fail "unexpected file $2"; shift 2 ;;
    --grep) grep -Eq -- "$3" "$2" 2>/dev/null || fail "no line of $2 matches: $3"; shift 3 ;;
    --no-grep) ! grep -Eq -- "$3" "$2" 2>/dev/null || fail "a line of $2 matches: $3"; shift 3 ;;
    --block)
      text=$'\n'"$(cat "$2" 2>/dev/null; echo .)"; text=${text%.}
      block=$'\n'"$(cat "$3"; echo .)"; block=${block%.}
      [[ "$text" == *"$block"* ]] || fail "$2 does not hold the lines of $(basename "$3")"
      shift 3 ;;
    --same) cmp -s "$2" "$3" || fail "$2 differs from $(basename "$3")"; shift 3 ;;
    --words)
      words=" $(od -A n -t d4 -v "$2" 2>/dev/null | tr -s ' \n' '  ') "
      [[ "$words" == *" $3 "* ]] || fail "the words of $2 do not hold: $3"
      shift 3 ;;
  esac
done
exit 0
