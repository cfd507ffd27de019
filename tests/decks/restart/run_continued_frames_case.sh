#!/usr/bin/env bash
# The result database of a run continued with "d=" lists exactly the frames
# it has, numbered as in the uninterrupted run, and a run removes the
# temporaries a killed run left in its folder. The ten-element elastic bar
# writes a frame every 1e-5 s and a dump every 2e-5 s up to 5e-5 s: frames
# 0 ... 5, dump 1 in the output of frame 2. Checked, reading the databases back:
#   the first run, started in a folder that holds stale temporaries of the
#   solver ("kestrom.zek.tmp", "kestrom_0007.zek.tmp",
#   "kestrom_database3.bin.tmp", "kestrom_database3.dat.tmp"), removes them
#   and keeps the look-alikes ("notes.zek.tmp", "kestrom_0007.zek.tmp.keep",
#   "kestrom.zek.old.tmp");
#   continued from dump 1 in a fresh folder (the archive restores the main
#   file and frame 0 only), the database lists frame 0 and then the frames
#   3, 4, 5 that the continuation wrote, each with its file, at the times and
#   with the frame files of the uninterrupted run;
#   continued from dump 1 in the folder of the first run, it lists frames
#   0 ... 5 like the uninterrupted run, no frame twice.
# usage: run_continued_frames_case.sh <kestrom> <elastic_bar.k>
set -euo pipefail
exe=$(realpath "$1"); deck=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
mkdir "$work/first" "$work/fresh"
python3 - "$deck" "$work/first/deck.k" <<'PY'
import sys
s = open(sys.argv[1]).read()
s = s.replace("    1.0e-3    1.0e-5    1.0e-3\n", "    1.0e-5    1.0e-5    2.0e-5\n")
s = s.replace("    2.0e-4      0.05", "    5.0e-5      0.05")
assert "    2.0e-5\n" in s and "5.0e-5      0.05" in s
open(sys.argv[2], "w").write(s)
PY
stale=(kestrom.zek.tmp kestrom_0007.zek.tmp kestrom_database3.bin.tmp kestrom_database3.dat.tmp)
alike=(notes.zek.tmp kestrom_0007.zek.tmp.keep kestrom.zek.old.tmp)
for f in "${stale[@]}" "${alike[@]}"; do head -c 1000 /dev/zero > "$work/first/$f"; done
(cd "$work/first" && "$exe" i=deck.k > screen.txt 2>&1) || fail "first run ended with $?"
for f in "${stale[@]}"; do [ ! -e "$work/first/$f" ] || fail "stale $f left"; done
for f in "${alike[@]}"; do [ -e "$work/first/$f" ] || fail "$f removed"; done

cp "$work/first/kestrom_database1.bin" "$work/first/kestrom_database1.dat" "$work/fresh/"
cp -r "$work/first" "$work/same"
for f in fresh same; do
  (cd "$work/$f" && "$exe" d=kestrom_database1.bin > screen.txt 2>&1) ||
    fail "continuation in $f ended with $?"
done

PYTHONPATH="$here/../../../scripts" python3 - "$work" <<'PY' || fail "frame listing"
import os
import sys
import zek

work = sys.argv[1]


def listing(folder):
    """(frame, time) of every frame record of the main file, in file order."""
    _, records = zek.read(os.path.join(work, folder, "kestrom.zek"), header=True)
    return [(r.frame(), r.real(2)) for r in records if r.kind() == 1000]


def frame_file(folder, frame):
    return os.path.join(work, folder, "kestrom_%04d.zek" % frame)


first = listing("first")
assert [f for f, _ in first] == [0, 1, 2, 3, 4, 5], first
assert abs(first[-1][1] - 5e-5) < 1e-10, first
for folder, frames in (("fresh", [0, 3, 4, 5]), ("same", [0, 1, 2, 3, 4, 5])):
    got = listing(folder)
    assert got == [first[f] for f in frames], (folder, got)
    minmax = [r.frame() for r in zek.read(os.path.join(work, folder, "kestrom.zek"),
                                          header=True)[1] if r.kind() == 1021]
    assert minmax == frames, (folder, minmax)
    for f in frames:
        assert os.path.exists(frame_file(folder, f)), (folder, f)
    on_disk = sorted(int(n[8:12]) for n in os.listdir(os.path.join(work, folder))
                     if n.startswith("kestrom_") and n.endswith(".zek"))
    assert on_disk == frames, (folder, on_disk)
    for f in frames[1:]:
        a = open(frame_file("first", f), "rb").read()
        b = open(frame_file(folder, f), "rb").read()
        assert a == b, (folder, f, "frame file differs")
PY
echo "continued databases list their own frames under the uninterrupted numbers"
