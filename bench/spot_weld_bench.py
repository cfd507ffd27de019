#!/usr/bin/env python3
"""Cost of a spot-weld point per cycle against a hexahedron element-cycle of
the element stages, on two plates of n x n hexahedra with a weld at the
centre of every element face between them: face-anchored points (plates in
contact, initial length 0 < gap limits) and element-anchored points (plates
a gap apart, the gap between the command's limits).

usage: spot_weld_bench.py <kestrom> [n ...]

Each deck runs once without welds and once with them, on one thread, at a
fixed step so that both runs take the same cycles. From the solver's own
clocks in kestrom.info: the weld pass runs under "miscellaneous", so per
point-cycle is the difference of that clock over points x cycles (the
points as the info file counts them); per element-cycle is the sum of
"strains and rotations", "stress update" and "internal forces" over
elements x cycles of the run without welds. Best of three runs each; the
machines are shared, so compare figures taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from solver_runs import best_of_three, info_clocks, info_count, last_cycle

H = 0.01
STEP = 4.0e-8
GAP = 0.001


def deck(n, welds, anchored_in_elements, cycles):
    gap = GAP if anchored_in_elements else 0.0
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, %g" % (cycles * STEP, STEP), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    m = n + 1

    def node(part, i, j, k):
        return 1 + i + m * (j + m * (k + 2 * (part - 1)))

    for part, z0 in ((1, -H), (2, gap)):
        for k in range(2):
            for j in range(m):
                for i in range(m):
                    out.append("%d, %g, %g, %g" % (node(part, i, j, k), i * H, j * H,
                                                   z0 + k * H))
    out.append("*ELEMENT_SOLID")
    e = 0
    for part in (1, 2):
        for j in range(n):
            for i in range(n):
                e += 1
                c = [node(part, i, j, 0), node(part, i + 1, j, 0), node(part, i + 1, j + 1, 0),
                     node(part, i, j + 1, 0), node(part, i, j, 1), node(part, i + 1, j, 1),
                     node(part, i + 1, j + 1, 1), node(part, i, j + 1, 1)]
                out.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
    out += ["*BC_MOTION", "6, 1, 7", "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
            "*BC_MOTION", "6, 2, 4", "1, 3, 42, 0.01"]
    if welds:
        out += ["*TABLE", "5, 4"]
        w = 0
        for j in range(n):
            for i in range(n):
                w += 1
                out.append("%d, %g, %g, %g" % (w, (i + 0.5) * H, (j + 0.5) * H, 0.5 * gap))
        limits = "%g, %g" % (0.5 * GAP, 2.0 * GAP) if anchored_in_elements else "0.0, 0.0"
        out += ["*CONNECTOR_SPOT_WELD", "7, 2", "7, -100, 5, %g, %s" % (2.0 * GAP, limits),
                "0.003, 0.004, 1e-4, 1e7, 3000.0, 2000.0, 1.5, 1.0"]
    out += ["*END", ""]
    return "\n".join(out)


def clocks(folder, _screen=None):
    found = info_clocks(folder)
    found["points"] = info_count(folder, "  Valid spot welds")
    return found, last_cycle(folder)


def timed(exe, text, folder):
    return best_of_three(exe, text, folder, clocks, lambda r: r[0]["miscellaneous"])



def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [40, 80]
    work = tempfile.mkdtemp(prefix="kestrom_spot_weld_bench_")
    try:
        print("%6s %8s %8s %8s %14s %14s %7s" % ("n", "anchor", "points", "cycles",
                                                 "element-cycle", "point-cycle", "ratio"))
        for n in sizes:
            for elements_anchor in (False, True):
                cycles = 200
                base, c0 = timed(exe, deck(n, False, elements_anchor, cycles), work)
                welded, c1 = timed(exe, deck(n, True, elements_anchor, cycles), work)
                elements = 2 * n * n
                points = welded["points"]
                stages = sum(base[k] for k in ("strains and rotations", "stress update",
                                               "internal forces"))
                per_element = stages / (elements * c0)
                per_point = (welded["miscellaneous"] - base["miscellaneous"]) / (points * c1)
                print("%6d %8s %8d %8d %12.3g s %12.3g s %7.3f" % (
                    n, "element" if elements_anchor else "face", points, c1, per_element,
                    per_point, per_point / per_element))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
