#!/usr/bin/env python3
"""Build-time mesh edits through the real executable.

seam_wave: a bar of three generated boxes (a moving striker and two halves at
rest) joined by "MERGE_DUPLICATED_NODES" carries the compressive wave across
the seams: the far end starts to move at (L - striker) / c (1 %), and the wave
crosses a seam at c (1 %), with
c = sqrt(E / rho) (Poisson's ratio 0), and its velocity history equals that
of the same bar generated as one box (no reflection at the seams, to 1e-4 of
the incident amplitude; the generated coordinates differ in single
precision); 1 and 8 threads give the same histories byte for
byte.

plate_impact: a generated plate in three layer parts (subdivided through its
thickness), merged to a written block under it and graded towards the impact
point, struck by a sphere through contact; runs to the end, the same at 1
and 8 threads.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import (check, data_lines, main, run_threads,  # noqa: E402
                          thread_free_contents)

E, RHO, V0 = 2.1e11, 7850.0, 1.0
HEAD = """*KEYWORD
*UNIT_SYSTEM
SI
*TIME
3.0e-5
*OUTPUT
1.0e-5, 1.0e-7
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.0
*PART
"striker"
1, 1
*PART
"bar"
2, 1
"""
MERGED = HEAD + """*COMPONENT_BOX
"striker"
1, 1, 10, 1, 1, 0
0.0, 0.0, 0.0, 0.025, 0.005, 0.005
*COMPONENT_BOX
"first half"
2, 2, 15, 1, 1, 0
0.025, 0.0, 0.0, 0.0625, 0.005, 0.005
*COMPONENT_BOX
"second half"
3, 2, 15, 1, 1, 0
0.0625, 0.0, 0.0, 0.1, 0.005, 0.005
*MERGE_DUPLICATED_NODES
"seams"
100, 0, 100, 0, 1.0e-5, 0
%s*OUTPUT_NODE
0, 52
*OUTPUT_NODE
0, 116
*OUTPUT_NODE
0, 124
*END
"""


def striker_velocity(members):
    """The initial velocity V0 along x of a node set (set 5)."""
    rows = "\n".join(", ".join(str(m) for m in members[r:r + 8]) for r in range(0, len(members), 8))
    return "*SET_NODE\n5\n%s\n*INITIAL_VELOCITY\n1, 5, 1.0, 0.0, 0.0\n" % rows


# The striker's nodes 1..44: within one entity the merge keeps the smaller
# IDs, so its face x = 0.025 replaces the first half's nodes 45, 61, 77, 93.
MERGED = MERGED % striker_velocity(list(range(1, 45)))


def one_box():
    """The same bar as one box of 40 elements; the striker's nodes (i <= 10) move."""
    members = [1 + i + 41 * (j + 2 * k) for k in range(2) for j in range(2) for i in range(11)]
    return HEAD + """*COMPONENT_BOX
"bar"
1, 2, 40, 1, 1, 0
0.0, 0.0, 0.0, 0.1, 0.005, 0.005
%s*OUTPUT_NODE
0, 18
*OUTPUT_NODE
0, 33
*OUTPUT_NODE
0, 41
*END
""" % striker_velocity(members)


def velocities(folder):
    """Per output node, in the order of their IDs: (time, x-velocity) rows."""
    rows = [line.split() for line in data_lines(folder, "node.out")]
    nodes = sorted({int(r[1]) for r in rows})
    return [[(float(r[0]), float(r[8])) for r in rows if int(r[1]) == n] for n in nodes]


def displacements(folder):
    rows = [line.split() for line in data_lines(folder, "node.out")]
    nodes = sorted({int(r[1]) for r in rows})
    return [[(float(r[0]), float(r[5])) for r in rows if int(r[1]) == n] for n in nodes]


def arrival(history, t, speed):
    """Arrival of a step of particle velocity `speed` at a node, from its
    displacement u at time t after the front: t - u / speed (the front's
    dispersion ripples average out of u)."""
    for (t0, u0), (t1, u1) in zip(history, history[1:]):
        if t1 >= t:
            return t - (u0 + (u1 - u0) * (t - t0) / (t1 - t0)) / speed
    return float("inf")


def seam_wave(exe, work):
    merged = run_threads(exe, MERGED, 1, "seam_wave")
    merged8 = run_threads(exe, MERGED, 8, "seam_wave")
    single = run_threads(exe, one_box(), 1, "seam_wave_one")
    try:
        info = open(os.path.join(merged, "kestrom.info")).read()
        # Two seams of 2 x 2 nodes.
        check("  Number of merged nodes      8\n" in info, "the merge echo does not count 8 nodes")
        history = velocities(merged)
        moved = displacements(merged)
        c = math.sqrt(E / RHO)
        # Across the seam at x = 0.0625: from x = 0.0425 to x = 0.08 at c (1 %),
        # the wave's particle velocity being V0 / 2; read 5 us after the front.
        first = arrival(moved[0], 0.0175 / c + 5e-6, 0.5 * V0)
        second = arrival(moved[1], 0.055 / c + 5e-6, 0.5 * V0)
        crossing = second - first
        check(abs(crossing - 0.0375 / c) <= 0.01 * 0.0375 / c,
              "the wave crosses the seam in %.4g s, distance / c = %.4g s" % (crossing, 0.0375 / c))
        # The free far end moves at twice V0 / 2 from (L - striker) / c on; the
        # nodes at the striker's face move with their whole mass, half an
        # element of which lies in the bar: the striker is half an element longer.
        expected = (0.075 - 0.5 * 0.0025) / c
        end = arrival(moved[2], expected + 5e-6, V0)
        check(abs(end - expected) <= 0.01 * expected,
              "the wave reaches the far end at %.4g s, L / c = %.4g s" % (end, expected))
        reference = velocities(single)
        check([len(h) for h in reference] == [len(h) for h in history],
              "the two bars wrote other rows")
        worst = max(abs(a[1] - b[1]) for h, r in zip(history, reference) for a, b in zip(h, r))
        check(worst <= 1e-4 * V0, "the merged bar differs from the one box by %.3g m/s" % worst)
        for name in ("node.out", "energy.out", "dt.out"):
            check(thread_free_contents(os.path.join(merged, name)) ==
                  thread_free_contents(os.path.join(merged8, name)),
                  "%s differs at 1 and 8 threads" % name)
        print("seam crossing %.5g s (%.5g s), far end %.5g s (%.5g s), one box differs by %.2g m/s"
              % (crossing, 0.0375 / c, end, expected, worst))
    finally:
        for folder in (merged, merged8, single):
            shutil.rmtree(folder, ignore_errors=True)


def plate_impact(exe, work):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "plate_impact.k")) as f:
        text = f.read()
    one = run_threads(exe, text, 1, "plate_impact")
    eight = run_threads(exe, text, 8, "plate_impact")
    try:
        info = open(os.path.join(one, "kestrom.info")).read()
        # 64 elements become three layers (128 added) with two node layers of
        # 81 between them; the plate's bottom joins the block's top (81 nodes);
        # plate and block grade their 5 node layers of 81.
        for line in ("  Number of added elements    128\n", "  Number of added nodes       162\n",
                     "  Number of merged nodes      81\n", "  Number of nodes             405\n"):
            check(line in info, "the info file lacks %r" % line)
        energy = [line.split() for line in data_lines(one, "energy.out")]
        check(float(energy[-1][1]) > 0.1, "the sphere left no internal energy in the plate")
        for name in sorted(os.listdir(one)):
            if name.endswith(".out"):
                check(thread_free_contents(os.path.join(one, name)) ==
                      thread_free_contents(os.path.join(eight, name)),
                      "%s differs at 1 and 8 threads" % name)
    finally:
        for folder in (one, eight):
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main({"seam_wave": seam_wave, "plate_impact": plate_impact}, "mesh_edits"))
