#!/usr/bin/env bash
# Runs a deck in a fresh folder and checks the ASCII result files it leaves:
# which files there are, their headers, the shape of their rows and the rows
# of the node and element histories.
#
# usage: run_history_case.sh <kestrom> [checks...] -- [solver arguments...]
# checks:
#   --copy FILE             copy FILE into the working folder first
#   --only NAMES            afterwards the folder holds exactly the copied files
#                           and NAMES (blank-separated)
#   --header NAME FILES     the lines of NAME before its first row equal the
#                           files FILES (blank-separated) one after the other,
#                           byte for byte
#   --columns NAME LENGTH   NAME has rows; each holds one blank-separated field
#                           per column record ("#." "#!" "#$") and is LENGTH
#                           characters long
#   --rows NAME FILE        at every output time (the first 13 characters of a
#                           row) the rows of NAME, the time cut off, are the
#                           lines of FILE in order; the first time is 0 and
#                           there are at least two
#   --free-fall NAME G      every row of node.out-like file NAME has x- and
#                           y-displacement below 1e-12 (round-off) and
#                           z-displacement -G t^2 / 2 to the printed digits
#                           (t the row's time)
#   --zero NAME FIELD       field FIELD (blank-separated, from 1) of every row
#                           of NAME is 0.00000E+00; NAME has rows
# The run must end with exit code 0.
set -u
exe=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=()
copied=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --copy) cp "$2" "$work/"; copied+=("$(basename "$2")"); shift 2 ;;
    --only) checks+=("$1" "$2"); shift 2 ;;
    --header|--columns|--rows|--free-fall|--zero) checks+=("$1" "$2" "$3"); shift 3 ;;
    *) echo "unknown check $1"; exit 2 ;;
  esac
done
[ $# -gt 0 ] && shift
cd "$work"
out=$(timeout 120 "$exe" "$@" 2>&1 < /dev/null | tr "\r" "\n"; exit "${PIPESTATUS[0]}")
rc=$?
fail() { echo "FAILED: $*"; echo "---- output ----"; echo "$out"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit code $rc"
rows_of() { grep -v '^#' "$1"; }
set -- "${checks[@]+"${checks[@]}"}"
while [ $# -gt 0 ]; do
  case $1 in
    --only)
      want=$(printf '%s\n' "${copied[@]}" $2 | sort)
      have=$(ls -A | sort)
      [ "$want" == "$have" ] || fail "the folder holds $(echo $have), expected $(echo $want)"
      shift 2 ;;
    --header)
      [ -e "$2" ] || fail "missing file $2"
      # shellcheck disable=SC2086
      awk '/^[^#]/ { exit } { print }' "$2" | cmp -s - <(cat $3) ||
        fail "the header of $2 differs: $(awk '/^[^#]/ { exit } { print }' "$2" | diff - <(cat $3))"
      shift 3 ;;
    --columns)
      [ -e "$2" ] || fail "missing file $2"
      n=$(grep -Ec '^#[.!$] ' "$2")
      rows=$(rows_of "$2" | wc -l)
      [ "$rows" -gt 0 ] || fail "$2 has no rows"
      bad=$(rows_of "$2" | awk -v n="$n" -v len="$3" 'NF != n || length($0) != len { k++ } END { print k + 0 }')
      [ "$bad" -eq 0 ] || fail "$2: $bad of $rows rows do not hold $n fields in $3 characters"
      shift 3 ;;
    --rows)
      [ -e "$2" ] || fail "missing file $2"
      times=$(rows_of "$2" | cut -c1-13 | uniq)
      [ "$(head -1 <<<"$times")" == " 0.000000E+00" ] || fail "$2 does not start at time 0"
      [ "$(wc -l <<<"$times")" -ge 2 ] || fail "$2 has rows at fewer than two times"
      [ "$(sort -u <<<"$times" | wc -l)" -eq "$(wc -l <<<"$times")" ] || fail "$2: times out of order"
      while read -r t; do
        rows_of "$2" | awk -v t="$t" 'substr($0, 2, 12) == t { print substr($0, 14) }' | cmp -s - "$3" ||
          fail "$2: the rows at time $t are not the lines of $(basename "$3")"
      done <<<"$times"
      shift 3 ;;
    --free-fall)
      [ -e "$2" ] || fail "missing file $2"
      [ "$(rows_of "$2" | wc -l)" -gt 1 ] || fail "$2 has fewer than two rows"
      rows_of "$2" | awk -v g="$3" '
        { t = $1 + 0; want = -0.5 * g * t * t
          if ($6 * $6 > 1e-24 || $7 * $7 > 1e-24) { print "row " NR ": horizontal displacement"; exit 1 }
          d = $8 - want; if (d < 0) d = -d
          a = want < 0 ? -want : want
          unit = a > 0 ? 10 ^ (int(log(a) / log(10) + 100) - 100 - 4) : 0
          if (d > unit) { print "row " NR ": dz " $8 ", expected " want; exit 1 } }' >&2 ||
        fail "$2 does not fall freely"
      shift 3 ;;
    --zero)
      [ -e "$2" ] || fail "missing file $2"
      [ "$(rows_of "$2" | wc -l)" -gt 0 ] || fail "$2 has no rows"
      bad=$(rows_of "$2" | awk -v f="$3" '$f != "0.00000E+00" { k++ } END { print k + 0 }')
      [ "$bad" -eq 0 ] || fail "$2: field $3 is not 0 in $bad rows"
      shift 3 ;;
  esac
done
exit 0
