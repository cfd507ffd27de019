# Shared pieces of the deck-check scripts (sourced after `exe` is set):
# a scratch folder removed on exit, fail, run, rows and period.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
# run <folder> <deck>: runs the deck in its own folder on $case_threads
# threads (1 unless the script sets it); a run that does not end normally fails.
run() {
  local dir=$work/$1 deck=$2
  mkdir -p "$dir"; cp "$deck" "$dir/"
  (cd "$dir" && OMP_NUM_THREADS=${case_threads:-1} timeout 120 "$exe" "i=$(basename "$deck")" \
     > screen.txt 2>&1 < /dev/null) ||
    { cat "$dir/screen.txt"; fail "$(basename "$deck") did not run"; }
}
rows() { grep -v '^#' "$1"; }
# period <node.out> [offset]: time between the first and third zero crossings
# of node 1's x-velocity less the offset.
period() {
  rows "$1" | awk -v offset="${2:-0}" '$2 == 1 { t = $1; v = $9 - offset
      if (n > 0 && pv * v <= 0 && pv != v) c[++m] = pt + (t - pt) * pv / (pv - v)
      pt = t; pv = v; n++ }
    END { if (m < 3) exit 1; printf "%.9e\n", c[3] - c[1] }'
}
