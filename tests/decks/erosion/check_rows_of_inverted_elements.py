#!/usr/bin/env python3
"""The point rotations of hexahedra that invert in one cycle from a sound
state, in cycles whose sweep stores no rotations for an output.

The block of check_mixed_block_threads.py (case "batched") with frames, ASCII
rows and dumps at irregular times (every 1.23e-5, 1.37e-5 and 1.9e-5 s) and
two nodes of its elastic base driven down at 5e4 m/s from rest, one from
1.56e-5 s, before the first dump, the other from 2.11e-5 s, after it: the
elements around each turn inside out within a cycle or two, far from every
output, where the sweep of the cycle before stored no rotations. Run at 1
thread (the stages run apart and store every rotation in every cycle) and at
4 (the sweep). Checked, for case

- "run": elements erode by negative volume more than three steps away from
  every output; the run ends at 4 threads; the dumps hold bitwise the same
  pools at 1 and 4 threads (the rotations of every inverted element are those
  of its last update), and every frame and history file is byte for byte the
  same;
- "continued": the run at 4 threads continued with "d=" from its first dump
  ends, and its final dump holds bitwise the arrays of the uninterrupted run
  at 1 thread (restart/compare_dumps.py).

usage: check_rows_of_inverted_elements.py <kestrom> run|continued
"""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from scratch_runs import run_deck, run_threads, thread_free_contents as contents  # noqa: E402
from check_mixed_block_threads import deck as block_deck  # noqa: E402
from check_rows_of_failed_elements import erosions, largest_step  # noqa: E402
from dump_reader import Dump  # noqa: E402

FRAMES, ROWS, DUMPS, END = 1.23e-5, 1.37e-5, 1.9e-5, 3.0e-5
SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")
# Nodes of the base (17 x 17 nodes a layer) driven down, and from when.
DRIVEN = ((2 * 289 + 8 * 17 + 8 + 1, 1.56e-5), (1 * 289 + 4 * 17 + 12 + 1, 2.11e-5))
NEGATIVE_VOLUME = 5


def deck():
    text = block_deck("batched")
    text, n = re.subn(r"\*OUTPUT\n1\.0, 3\.75e-6, 1\.0\n",
                      "*OUTPUT\n%g, %g, %g\n" % (FRAMES, ROWS, DUMPS), text)
    assert n == 1, "the block deck has another *OUTPUT card"
    extra = []
    for k, (node, start) in enumerate(DRIVEN):
        curve, node_set = 50 + k, 10 + k
        extra += ["*CURVE", str(curve), "0.0, 0.0", "%g, 0.0" % start,
                  "%g, 1.0" % (start * 1.0001), "1.0, 1.0",
                  "*SET_NODE", str(node_set), str(node),
                  "*BC_MOTION", "1, %d" % node_set, "1, 3, %d, -5.0e4" % curve]
    return text.replace("*END\n", "\n".join(extra) + "\n*END\n")


def output_times():
    times = [0.0, END]
    for every in (FRAMES, ROWS, DUMPS):
        times += [k * every for k in range(1, int(END / every) + 1)]
    return times


def dumps_of(folder):
    return sorted(n for n in os.listdir(folder) if re.fullmatch(r"kestrom_database\d+\.bin", n))


def check_run(runs, faults):
    found = [(t, e) for t, e, code in erosions_with_codes(runs[1]) if code == NEGATIVE_VOLUME]
    step = largest_step(runs[1])
    away = [(t, e) for t, e in found if all(abs(t - o) > 3.0 * step for o in output_times())]
    times = sorted({t for t, _ in away})
    if not (any(t < DUMPS for t in times) and any(t > DUMPS for t in times)):
        faults.append("inversions away from the outputs at %s: none before or none after the "
                      "first dump" % times)
    dumps = dumps_of(runs[1])
    if len(dumps) < 2:
        faults.append("dumps %s" % dumps)
    for name in dumps:
        a, b = (Dump(os.path.join(runs[t], name)) for t in (1, 4))
        for p in "irsc":
            if a.pools[p] != b.pools[p]:
                faults.append("%s: pool %s differs between 1 and 4 threads" % (name, p))
    names = sorted(n for n in os.listdir(runs[1])
                   if n not in SKIPPED and not n.startswith("kestrom_database"))
    if len([n for n in names if re.fullmatch(r"kestrom_\d+\.zek", n)]) < 3:
        faults.append("frames %s: none between the first and the last" % names)
    for n in names:
        if not os.path.exists(os.path.join(runs[4], n)):
            faults.append("%s not written at 4 threads" % n)
        elif contents(os.path.join(runs[1], n)) != contents(os.path.join(runs[4], n)):
            faults.append("%s differs between 1 and 4 threads" % n)
    return "%d inversions away from the outputs at %s; %d dumps and %d files alike" % (
        len(away), times, len(dumps), len(names))


def erosions_with_codes(folder):
    found = []
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4 and not line.startswith("#"):
                found.append((float(fields[2]), int(fields[0]), int(fields[3])))
    return found


def check_continued(exe, runs, faults):
    folder = runs[4] + "_continued"
    os.makedirs(folder)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(runs[4], name), folder)
    code, screen = run_deck(exe, None, folder, None, ["d=kestrom_database1.bin"], threads=4)
    if code != 0 or "Termination at time" not in screen:
        faults.append("the continued run did not end normally:\n" + screen[-2000:])
        return ""
    last = dumps_of(runs[1])[-1]
    if not os.path.exists(os.path.join(folder, last)):
        faults.append("the continued run wrote no %s" % last)
        return ""
    done = subprocess.run([sys.executable, os.path.join(HERE, "..", "restart", "compare_dumps.py"),
                           os.path.join(runs[1], last), os.path.join(folder, last)],
                          cwd=os.path.join(HERE, "..", "restart"), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        faults.append("%s of the continued run: %s" % (last, done.stdout[-2000:]))
    return "continued from dump 1 to %s: %s" % (last, done.stdout.strip().splitlines()[-1:])


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    text = deck()
    runs = {t: run_threads(exe, text, t, "inverted_rows") for t in (1, 4)}
    try:
        faults = []
        if case == "run":
            summary = check_run(runs, faults)
        else:
            summary = check_continued(exe, runs, faults)
        for fault in faults:
            print("FAILED:", fault)
        if faults:
            raise SystemExit(1)
        print(summary)
    finally:
        for folder in runs.values():
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(folder + "_continued", ignore_errors=True)


if __name__ == "__main__":
    main()
