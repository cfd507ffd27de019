#!/usr/bin/env python3
"""Cost of the rebar contact (CONTACT_REBAR) per rebar node-cycle: a held
slab of n x n x 2 linear hexahedra with n free bars lying across its top,
a hair above it and falling under gravity, so that every bar node is
searched every cycle and rests on the slab's top faces.

usage: rebar_contact_bench.py [--threads T] [--offset] <kestrom> [n ...]

With --offset the bars lie off the slab's grid: no bar node sits on a face
edge or exactly at a search bound, and each node meets more faces.

Each deck runs once without CONTACT_REBAR and once with it, on one thread
(or T), at a fixed step so that both take the same cycles. From the solver's clocks
in kestrom.info: the rebar contact is the difference of "contact update"
over rebar nodes x cycles, set against an element-cycle (the sum of
"strains and rotations", "stress update" and "internal forces" over
elements x cycles of the run without the contact). Best of three runs each;
the machines are shared, so compare figures taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from solver_runs import best_of_three, info_clocks

H = 0.05  # slab cell (m)
D = 0.01  # bar diameter (m)
STEP = 2.0e-6
BARS_PER_CELL = 4  # bar nodes per slab cell along a bar
# --offset: the bars moved off the slab's grid (along by this share of their
# node spacing, across by this share of a cell), so that no bar node lies
# on a face edge or a search bound.
OFFSET = (0.37, 0.13)


def deck(n, contact, cycles, offset=False):
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, %g" % (cycles * STEP, STEP), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 2400.0, 3.0e10, 0.0",
           "*MAT_REBAR", "2, 7800.0, 2.0e11", "5", "*CURVE", "5", "0.0, 4e8", "1.0, 4e8",
           "*PART", '"slab"', "1, 1", "*PART", '"bars"', "2, 2, 0, %g" % D, "*NODE"]
    ids = {}
    for k in range(3):
        for j in range(n + 1):
            for i in range(n + 1):
                ids[(i, j, k)] = len(ids) + 1
                out.append("%d, %.9g, %.9g, %.9g" % (len(ids), i * H, j * H, k * H))
    elements = []
    for k in range(2):
        for j in range(n):
            for i in range(n):
                c = [ids[(i + a, j + b, k + c)] for (a, b, c) in
                     ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1),
                      (1, 1, 1), (0, 1, 1))]
                elements.append("%d, 1, %s" % (len(elements) + 1, ", ".join(map(str, c))))
    per_bar = BARS_PER_CELL * n - 1
    h = H / BARS_PER_CELL
    first, bars, z = 10 ** 7, [], 2 * H + 0.5 * D + 1e-9
    for b in range(n):
        y = (b + (0.5 + OFFSET[1] if offset else 0.5)) * H
        dx = OFFSET[0] * h if offset else 0.0
        for q in range(per_bar):
            out.append("%d, %.9g, %.9g, %.9g" % (first + b * per_bar + q, (q + 1) * h + dx, y, z))
        for q in range(per_bar - 1):
            node = first + b * per_bar + q
            bars.append("%d, 2, %d, %d, 0" % (len(bars) + 1, node, node + 1))
    out += ["*ELEMENT_SOLID"] + elements + ["*ELEMENT_REBAR"] + bars
    out += ["*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 8, 0, 0, 9.81",
            "*CURVE", "8", "0.0, 1.0", "1.0, 1.0"]
    if contact:
        out += ["*CONTACT_REBAR", "1"]
    out += ["*END", ""]
    return "\n".join(out), len(elements), n * per_bar


def timed(exe, text, folder, key, threads):
    return best_of_three(exe, text, folder, lambda f, _: info_clocks(f), key, threads)


def main():
    args = sys.argv[1:]
    threads, offset = 1, False
    while args[:1] in (["--threads"], ["--offset"]):
        if args[0] == "--offset":
            offset, args = True, args[1:]
        else:
            threads, args = int(args[1]), args[2:]
    exe = os.path.abspath(args[0])
    sizes = [int(a) for a in args[1:]] or [16, 50, 100]
    work = tempfile.mkdtemp(prefix="kestrom_rebar_contact_bench_")
    cycles = 100
    element = lambda c: (c["strains and rotations"] + c["stress update"] +  # noqa: E731
                         c["internal forces"])
    try:
        print("%6s %9s %14s %18s %7s" % ("n", "bar nodes", "element-cycle",
                                         "contact node-cycle", "ratio"))
        for n in sizes:
            text0, elements, bar_nodes = deck(n, False, cycles, offset)
            text1, _, _ = deck(n, True, cycles, offset)
            folder = os.path.join(work, "n%d" % n)
            os.makedirs(folder)
            plain = timed(exe, text0, folder, element, threads)
            with_contact = timed(exe, text1, folder, lambda c: c.get("contact update", 0.0),
                                 threads)
            per_element = element(plain) / (elements * cycles)
            per_node = (with_contact.get("contact update", 0.0) -
                        plain.get("contact update", 0.0)) / (bar_nodes * cycles)
            print("%6d %9d %12.3e s %16.3e s %7.3f" % (n, bar_nodes, per_element, per_node,
                                                      per_node / per_element))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
