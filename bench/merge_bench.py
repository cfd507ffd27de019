#!/usr/bin/env python3
"""Cost of the tied-mesh search per slave node and of the hand-over of force,
mass and motion per tied node-cycle, on two plates of n x n linear
hexahedra, the upper one tied to the lower one by *MERGE (its faces are
half the size, so every upper node on the tie lies inside a lower face).

usage: merge_bench.py <kestrom> [n ...]

Each deck runs once without the tie and once with it, on one thread, at a
fixed step so that both take the same cycles. From the solver's clocks in
kestrom.info: the search is the difference of "initialization" over the
slave nodes; the hand-over is the difference of "acceleration" plus "time
integration" over tied nodes x cycles, set against an element-cycle (the sum
of "strains and rotations", "stress update" and "internal forces" over
elements x cycles of the run without the tie). Best of three runs each; the
machines are shared, so compare figures taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from solver_runs import best_of_three, info_clocks

H = 0.01
STEP = 2.0e-8


def plates(n, cycles):
    """Deck head, nodes and elements of the two plates: the lower of n x n
    hexahedra of edge H, the upper of 2n x 2n of edge H/2 on top of it."""
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, %g" % (cycles * STEP, STEP), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    ids = {}
    for part, m, h, z0 in ((1, n, H, -H), (2, 2 * n, H / 2, 0.0)):
        for k in range(2):
            for j in range(m + 1):
                for i in range(m + 1):
                    ids[(part, i, j, k)] = len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (len(ids), i * h, j * h, z0 + k * h))
    out.append("*ELEMENT_SOLID")
    e = 0
    for part, m in ((1, n), (2, 2 * n)):
        for j in range(m):
            for i in range(m):
                e += 1
                c = [ids[(part, i + a, j + b, k)] for (a, b, k) in
                     ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1),
                      (1, 1, 1), (0, 1, 1))]
                out.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
    return out, e


def deck(n, tied, cycles):
    out, e = plates(n, cycles)
    out += ["*INITIAL_VELOCITY", "6, 2, 0.0, 0.0, -1.0", "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    if tied:
        out += ["*MERGE", "6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0"]
    out += ["*END", ""]
    return "\n".join(out), e, (2 * n + 1) ** 2


def timed(exe, text, folder, key):
    return best_of_three(exe, text, folder, lambda f, _: info_clocks(f), key)



def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [16, 50, 160]
    work = tempfile.mkdtemp(prefix="kestrom_merge_bench_")
    cycles = 100
    hand = lambda c: c["acceleration"] + c["time integration"]  # noqa: E731
    try:
        print("%6s %9s %14s %14s %14s %7s" % ("n", "tied", "search/node", "element-cycle",
                                              "tied node-cycle", "ratio"))
        for n in sizes:
            text0, elements, tied_nodes = deck(n, False, cycles)
            text1, _, _ = deck(n, True, cycles)
            base = timed(exe, text0, work, lambda c: c["initialization"])
            with_tie = timed(exe, text1, work, lambda c: c["initialization"])
            search = (with_tie["initialization"] - base["initialization"]) / tied_nodes
            stages = sum(base[k] for k in ("strains and rotations", "stress update",
                                           "internal forces"))
            per_element = stages / (elements * cycles)
            base_h = timed(exe, text0, work, hand)
            tie_h = timed(exe, text1, work, hand)
            per_tied = (hand(tie_h) - hand(base_h)) / (tied_nodes * cycles)
            print("%6d %9d %12.3g s %12.3g s %12.3g s %7.3f" % (
                n, tied_nodes, search, per_element, per_tied, per_tied / per_element))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
