#!/usr/bin/env python3
"""Holes drilled at model build through the real executable.

plate_pull: a generated plate of linear hexahedra with a hole drilled
perpendicular to it (8 elements per radius), its two ends pulled apart: the
drilled mesh loads, the model's mass is the density times the plate's volume
less pi R^2 t (5 %), the pull leaves internal energy in the plate, and 1 and 8
threads give the same outputs byte for byte.

cubic_rest: the plate raised to cubic hexahedra after the drilling runs 100
cycles without load: the smoothed wall is the initial geometry, so nothing
moves (kinetic and internal energy at round-off, 1e-15 J for a 25 kg plate:
speeds below 1e-8 m/s).

usage: run_case.py <kestrom> <case>
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import (check, data_lines, main, run_threads,  # noqa: E402
                          thread_free_contents)

RHO, R, T, HALF, N = 7850.0, 0.1, 0.025, 0.2, 32

PLATE = """*KEYWORD
*UNIT_SYSTEM
SI
*TIME
%s
*OUTPUT
%s, %s
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*PART
"plate"
1, 1
*COMPONENT_BOX
"plate"
1, 1, %d, %d, 2, 0
%s, %s, 0.0, %s, %s, %s
*TABLE
"hole"
5, 6
0.0, 0.0, %s, 0.0, 0.0, -1.0
*TRIM_HOLE
"centre"
1
6, 1, 5, %s, %s, %s, 0
%s*END
"""


def end_nodes(i):
    """IDs of the box's nodes in column i (0 or N) of its (N+1) x (N+1) x 3 grid."""
    return [1 + i + (N + 1) * (j + (N + 1) * k) for k in range(3) for j in range(N + 1)]


def node_set(sid, members):
    rows = "\n".join(", ".join(str(m) for m in members[r:r + 8]) for r in range(0, len(members), 8))
    return "*SET_NODE\n%d\n%s\n" % (sid, rows)


def plate(end_time, output, extra, n=N):
    return PLATE % (end_time, output, output / 10, n, n, -HALF, -HALF, HALF, HALF, T, T,
                    2 * R, 2 * T, R / 8, extra)


def info_value(folder, label):
    """The value of the last info line of that label (the first "Mass" is its unit)."""
    values = [line[30:].strip() for line in open(os.path.join(folder, "kestrom.info"))
              if line.startswith("  " + label)]
    check(values, "no %r in the info file" % label)
    return values[-1]


def plate_pull(exe, work):
    pull = (node_set(1, end_nodes(0)) + node_set(2, end_nodes(N)) +
            "*INITIAL_VELOCITY\n1, 1, -1.0, 0.0, 0.0\n*INITIAL_VELOCITY\n1, 2, 1.0, 0.0, 0.0\n")
    text = plate(1.0e-4, 2.0e-5, pull)
    one = run_threads(exe, text, 1, "trim_hole_pull")
    eight = run_threads(exe, text, 8, "trim_hole_pull")
    try:
        mass = float(info_value(one, "Mass"))
        closed = RHO * (4 * HALF * HALF - math.pi * R * R) * T
        check(abs(mass - closed) <= 0.05 * RHO * math.pi * R * R * T,
              "the drilled plate weighs %.6g kg, the closed form %.6g kg" % (mass, closed))
        check(int(info_value(one, "Linear pentahedra")) > 0, "the drilling left no prisms")
        energy = [line.split() for line in data_lines(one, "energy.out")]
        check(float(energy[-1][1]) > 0.0, "the pull left no internal energy in the plate")
        for name in sorted(os.listdir(one)):
            if name.endswith(".out"):
                check(thread_free_contents(os.path.join(one, name)) ==
                      thread_free_contents(os.path.join(eight, name)),
                      "%s differs at 1 and 8 threads" % name)
        print("mass %.6g kg (closed form %.6g kg)" % (mass, closed))
    finally:
        for folder in (one, eight):
            shutil.rmtree(folder, ignore_errors=True)


def cubic_rest(exe, work):
    text = plate(1.0e-4, 1.0e-5, "*CHANGE_P-ORDER\n6, 1, 3, 0\n", n=12)
    one = run_threads(exe, text, 1, "trim_hole_cubic")
    try:
        check(int(info_value(one, "Cubic hexahedra")) > 0, "the plate has no cubic hexahedra")
        cycles = len(data_lines(one, "dt.out"))
        check(cycles >= 100, "the run took %d cycles" % cycles)
        rows = [line.split() for line in data_lines(one, "energy.out")]
        worst = max(abs(float(v)) for r in rows for v in r[1:])
        # Round-off: the undrilled plate gains about 2e-18 J; a wall whose
        # smoothed nodes were not the initial geometry would spring back.
        check(worst <= 1e-15, "the plate at rest gains energy %.3g J" % worst)
        print("largest energy at rest %.3g J over %d cycles" % (worst, cycles))
    finally:
        shutil.rmtree(one, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main({"plate_pull": plate_pull, "cubic_rest": cubic_rest}, "trim_hole"))
