#!/usr/bin/env python3
"""Runs rigid_cylinder.k at 1 and 8 threads: the generated sphere and half
cylinder rebound from the element-free cylinder (the falling part's
y-velocity turns from -40 m/s to upward), and every ".out" history ("dt.out"
without its wall clock) and every result frame is the same byte for byte.

usage: check_rigid_cylinder.py <kestrom> <folder of rigid_cylinder.k>
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402

SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")


def compared(folder):
    return sorted(n for n in os.listdir(folder)
                  if n not in SKIPPED and not n.startswith("kestrom_database"))


def falling_part_velocities(folder):
    """y-velocity of part 1 in part.out, time by time."""
    out = []
    with open(os.path.join(folder, "part.out")) as f:
        for line in f:
            words = line.split()
            if line.startswith("#") or len(words) < 14 or words[1] != "1":
                continue
            out.append(float(words[13]))
    return out


def main():
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(folder, "rigid_cylinder.k")) as f:
        text = f.read()
    runs = {threads: run_threads(exe, text, threads, "rigid_cylinder") for threads in (1, 8)}
    faults = []
    reference = runs[1]
    names = compared(reference)
    for name in names:
        if contents(os.path.join(reference, name)) != contents(os.path.join(runs[8], name)):
            faults.append("8 threads: %s differs" % name)
    vy = falling_part_velocities(reference)
    if not vy or abs(vy[0] + 40.0) > 1e-3 or not vy[-1] > 0.0:
        faults.append("no rebound: part 1 y-velocity %s ... %s" % (vy[:1], vy[-1:]))
    for work in runs.values():
        shutil.rmtree(work, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("rebound to %.3g m/s; 1 and 8 threads give the same %d files" % (vy[-1], len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
