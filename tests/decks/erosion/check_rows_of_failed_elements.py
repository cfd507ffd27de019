#!/usr/bin/env python3
"""The point rotations and strain increments of hexahedra that fail in cycles
whose sweep stores them for no output.

From four threads on the element sweep stores each hexahedron's point
rotations and strain increments only in the cycles after which an output may
read them, and in the others only those of the elements that stop being
updated after the cycle. The block of check_mixed_block_threads.py (case
"batched": elements eroded one by one by their damage) runs with frames at
irregular times (every 1.13e-5 s; ASCII rows every 1.37e-5 s, dumps every
1.7e-5 s and at the end), at 1 thread (the stages run apart and store every row in
every cycle) and at 4 (the sweep). Checked:

- elements erode at times more than three steps away from every frame, row
  and the end, so that their failure cycles stored no rows for an output;
- the dumps hold bitwise the same arrays at 1 and at 4 threads:
  the rotations and increments of every failed element are those of its
  failure cycle, as where every cycle stores them;
- every frame file (among them the frames after cycles that stored no rows)
  and every history file is byte for byte the same at 1 and at 4 threads.

usage: check_rows_of_failed_elements.py <kestrom>
"""
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402
from check_mixed_block_threads import deck as block_deck  # noqa: E402
from dump_reader import Dump  # noqa: E402

FRAMES, ROWS, DUMPS, END = 1.13e-5, 1.37e-5, 1.7e-5, 3.0e-5
SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")


def deck():
    text = block_deck("batched")
    text, n = re.subn(r"\*OUTPUT\n1\.0, 3\.75e-6, 1\.0\n",
                      "*OUTPUT\n%g, %g, %g\n" % (FRAMES, ROWS, DUMPS), text)
    assert n == 1, "the block deck has another *OUTPUT card"
    return text


def erosions(folder):
    """(time, element) of each erosion."""
    found = []
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4 and not line.startswith("#"):
                found.append((float(fields[2]), int(fields[0])))
    return found


def largest_step(folder):
    steps = []
    with open(os.path.join(folder, "dt.out")) as f:
        for line in f:
            fields = line.split()
            try:
                steps.append(float(fields[1]))
            except (IndexError, ValueError):
                continue
    return max(steps)


def output_times():
    times = [0.0, END]
    times += [k * FRAMES for k in range(1, int(END / FRAMES) + 1)]
    times += [k * ROWS for k in range(1, int(END / ROWS) + 1)]
    times += [k * DUMPS for k in range(1, int(END / DUMPS) + 1)]
    return times


def main():
    exe = os.path.abspath(sys.argv[1])
    text = deck()
    runs = {t: run_threads(exe, text, t, "failed_rows") for t in (1, 4)}
    try:
        faults = []
        found = erosions(runs[1])
        step = largest_step(runs[1])
        away = [(t, e) for t, e in found
                if all(abs(t - o) > 3.0 * step for o in output_times())]
        if not away:
            faults.append("no element erodes away from the outputs (%d erosions): the case "
                          "shows nothing" % len(found))
        dumps = sorted(n for n in os.listdir(runs[1]) if re.fullmatch(r"kestrom_database\d+\.bin", n))
        if not dumps:
            faults.append("no dump written")
        for name in dumps:
            a, b = (Dump(os.path.join(runs[t], name)) for t in (1, 4))
            for p in "irsc":
                if a.pools[p] != b.pools[p]:
                    faults.append("%s: pool %s differs between 1 and 4 threads" % (name, p))
        names = sorted(n for n in os.listdir(runs[1])
                       if n not in SKIPPED and not n.startswith("kestrom_database"))
        frames = [n for n in names if re.fullmatch(r"kestrom_\d+\.zek", n)]
        if len(frames) < 3:
            faults.append("frames %s: none between the first and the last" % frames)
        for n in names:
            if contents(os.path.join(runs[1], n)) != contents(os.path.join(runs[4], n)):
                faults.append("%s differs between 1 and 4 threads" % n)
        for fault in faults:
            print("FAILED:", fault)
        if faults:
            raise SystemExit(1)
        print("%d erosions, %d away from the outputs; %d dumps and %d files alike at 1 and 4 "
              "threads" % (len(found), len(away), len(dumps), len(names)))
    finally:
        for folder in runs.values():
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
