#!/usr/bin/env python3
"""Cost of a glue point per cycle against a hexahedron element-cycle of the
element stages, on two plates of n x n hexahedra glued face to face (a glue
point at every node of the upper plate's glued face, each anchored in the
element behind the lower plate's face): linear hosts (8 nodes, (n + 1)^2
points) and quadratic hosts (27 nodes, the plates turned quadratic by
CHANGE_P-ORDER, (2n + 1)^2 points).

usage: glue_bench.py <kestrom> [n ...]

Each deck runs once without glue and once with a glue surface, on one
thread, at a fixed step so that both runs take the same cycles. From the
solver's own clocks in kestrom.info: the glue pass runs under
"miscellaneous", so per glue point-cycle is the difference of that clock over
points x cycles (the points as the info file counts them); per element-cycle
is the sum of "strains and rotations", "stress update" and "internal forces"
over elements x cycles of the run without glue. "ratio" sets a point-cycle
against an element-cycle of its own host, "of hexl" against one of the linear
hosts. Best of three runs each; the machines are shared, so compare figures
taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from solver_runs import best_of_three, info_clocks, info_count, last_cycle

H = 0.01
STEP = 4.0e-8


def deck(n, glue, quadratic, cycles):
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, %g" % (cycles * STEP, STEP), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    m = n + 1

    def node(part, i, j, k):
        return 1 + i + m * (j + m * (k + 2 * (part - 1)))

    for part, z0 in ((1, -H), (2, 0.0)):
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
    if quadratic:
        out += ["*CHANGE_P-ORDER", '"lower"', "6, 1, 2, 0", "*CHANGE_P-ORDER", '"upper"',
                "6, 2, 2, 0"]
    out += ["*BC_MOTION", "6, 1, 7", "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
            "*BC_MOTION", "6, 2, 4", "1, 3, 42, 0.01"]
    if glue:
        out += ["*CONNECTOR_GLUE_SURFACE", "7", "6, 2, 6, 1, 0.0",
                "1e-4, 1000.0, 1.0e9, 0.3, 1.0e7, 0.8e7, 100.0, 150.0"]
    out += ["*END", ""]
    return "\n".join(out)


def clocks(folder, _screen=None):
    found = info_clocks(folder)
    found["points"] = info_count(folder, "  Number of connectors")
    return found, last_cycle(folder)


def timed(exe, text, folder):
    return best_of_three(exe, text, folder, clocks, lambda r: r[0]["miscellaneous"])



def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [40, 80]
    work = tempfile.mkdtemp(prefix="kestrom_glue_bench_")
    try:
        print("%6s %5s %8s %8s %14s %14s %7s %7s" % ("n", "host", "points", "cycles",
                                                      "element-cycle", "point-cycle", "ratio",
                                                      "of hexl"))
        for n in sizes:
            hexl = None
            for quadratic in (False, True):
                cycles = 200
                base, c0 = timed(exe, deck(n, False, quadratic, cycles), work)
                glued, c1 = timed(exe, deck(n, True, quadratic, cycles), work)
                elements = 2 * n * n
                # Every node of the upper plate's glued face: (n + 1)^2 on
                # linear faces, (2n + 1)^2 on quadratic ones.
                points = glued["points"]
                stages = sum(base[k] for k in ("strains and rotations", "stress update",
                                               "internal forces"))
                per_element = stages / (elements * c0)
                per_point = (glued["miscellaneous"] - base["miscellaneous"]) / (points * c1)
                if hexl is None:
                    hexl = per_element
                print("%6d %5s %8d %8d %12.3g s %12.3g s %7.3f %7.3f" % (
                    n, "27" if quadratic else "8", points, c1, per_element, per_point,
                    per_point / per_element, per_point / hexl))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
