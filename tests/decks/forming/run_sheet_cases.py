#!/usr/bin/env python3
"""More sheet shapes through the real executable, against the closed forms
of homogeneous motions (the sheets and their reading are those of
run_case.py: an almost strengthless solid whose nodes keep their initial
velocities).

inclined: the 4 x 4 x 1 linear sheet turned 30 degrees about x and 20
degrees about z, its top nodes moving at 4 m/s against the sheet's normal:
T = t - 4 time at every node of every frame (1e-6 t).

prisms: the sheet of linear prisms (two per hexahedron, the triangles in the
sheet's plane), raised to orders 2 and 3 as well, squashed and stretched at
constant volume: T = t (1 - c' time) and R = c' time 100 at every node.

two_parts: a sheet of two layers of 2 mm and 1 mm, each its own part, the
top of the upper layer moving down at 4 m/s, the whole turned as in
inclined: the lower layer's own nodes keep 2 mm, the upper layer's measure
1 mm - 4 time.

quadratic: the sheet of run_case.py raised to quadratic hexahedra,
squashed, stretched, and moving as a rigid body with an INITIAL_THICKNESS
of 2.5 mm at node 1 (R = 20 % there, 0 elsewhere).

threads: 1 and 8 threads give the same frames and ".out" files byte for
byte, for the stretched cubic sheet and for a bar released into the
springback phase with the sheet thickness on.

usage: run_sheet_cases.py <kestrom> <case>
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "springback"))
from scratch_runs import check, hex_block, main, run_deck_ok, run_threads, thread_free_contents  # noqa: E402
import run_case as rc  # noqa: E402


def turned(p, a=math.radians(30.0), b=math.radians(20.0)):
    x, y, z = p
    y, z = y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a)
    return (x * math.cos(b) - y * math.sin(b), x * math.sin(b) + y * math.cos(b), z)


def turned_sheet(layers):
    """The turned sheet of one part per layer thickness; the top nodes move
    against the normal."""
    n = rc.N
    heights = [0.0]
    for t in layers:
        heights.append(heights[-1] + t)
    nodes, elements, ids = hex_block((n, n, len(layers)),
                                     lambda i, j, k: turned((rc.A * i, rc.A * j, heights[k])), 1)
    elements = [re.sub(r"^(\d+), 1,", r"\1, %d," % (1 + e // (n * n)), line)
                for e, line in enumerate(elements)]
    lines = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g, 0.0, 0.0, 1e-7" % rc.T_END, "*OUTPUT",
             "%g, %g, 0.0" % (rc.FRAME, rc.FRAME), "*MAT_ELASTIC", '"soft"', "1, 7850.0, 1.0, 0.3"]
    for p in range(1, len(layers) + 1):
        lines += ["*PART", '"layer %d"' % p, "%d, 1" % p]
    lines += ["*OUTPUT_FORMING", "1", "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    v = [-rc.V * c for c in turned((0.0, 0.0, 1.0))]
    for i in range(n + 1):
        for j in range(n + 1):
            lines += ["*INITIAL_VELOCITY", "0, %d, %.12g, %.12g, %.12g" % (ids[(i, j, len(layers))], *v),
                      "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    return "\n".join(lines) + "\n*END\n"


def inclined(exe, work):
    run_deck_ok(exe, turned_sheet([rc.T0]), work, "deck.k")
    rc.expect_frames(work, lambda time: rc.T0 - rc.V * time,
                     lambda time, n: rc.V * time / rc.T0 * 100.0)


def two_parts(exe, work):
    run_deck_ok(exe, turned_sheet([0.002, 0.001]), work, "deck.k")
    layer = (rc.N + 1) ** 2
    for time, t, _ in rc.frames(work):
        upper = 0.001 - rc.V * time
        for k, value in enumerate(t):
            # The nodes between the layers belong to both: either thickness.
            expected = [0.002] if k < layer else [upper] if k >= 2 * layer else [0.002, upper]
            check(min(abs(value - e) for e in expected) <= 1e-6 * rc.T0,
                  "t = %g node %d: T = %.9g, expected %s" % (time, k + 1, value, expected))


def prism_sheet(velocity, order):
    """The sheet of run_case.py with each hexahedron split into two prisms:
    nodes 1, 2, 5 on the bottom, 4, 3, 6 above them."""
    head, rest = rc.sheet(velocity, order=order).split("*ELEMENT_SOLID\n", 1)
    lines = rest.split("\n")
    prisms, k = [], 0
    while lines[k][:1].isdigit():
        e, part, *c = (int(v) for v in lines[k].split(","))
        for a, b, d in ((0, 1, 2), (0, 2, 3)):
            prisms.append("%d, %d, %d, %d, %d, %d, %d, %d" % (
                len(prisms) + 1, part, c[a], c[d], c[d + 4], c[a + 4], c[b], c[b + 4]))
        k += 1
    return head + "*ELEMENT_LPRISM\n" + "\n".join(prisms + lines[k:])


def prisms(exe, work):
    for order in (1, 2, 3):
        folder = os.path.join(work, "squash%d" % order)
        run_deck_ok(exe, prism_sheet(rc.SQUASH, order), folder, "deck.k")
        rc.expect_frames(folder, lambda time: rc.T0 - rc.V * time,
                         lambda time, n: rc.V * time / rc.T0 * 100.0)
        folder = os.path.join(work, "stretch%d" % order)
        run_deck_ok(exe, prism_sheet(rc.STRETCH, order), folder, "deck.k")
        rc.expect_frames(folder, lambda time: rc.T0 * (1.0 - rc.CZ * time),
                         lambda time, n: rc.CZ * time * 100.0)


def quadratic(exe, work):
    for label, velocity, extra, thickness, reduction in (
            ("squash", rc.SQUASH, "", lambda time: rc.T0 - rc.V * time,
             lambda time, n: rc.V * time / rc.T0 * 100.0),
            ("stretch", rc.STRETCH, "", lambda time: rc.T0 * (1.0 - rc.CZ * time),
             lambda time, n: rc.CZ * time * 100.0),
            ("rest", (1.0, 0.0, 0.0), rc.INITIAL, lambda time: rc.T0,
             lambda time, n: 20.0 if n == 0 else 0.0)):
        folder = os.path.join(work, label)
        run_deck_ok(exe, rc.sheet(velocity, extra, order=2), folder, "deck.k")
        rc.expect_frames(folder, thickness, reduction)


def threads(exe, work):
    import run_springback_case as sb
    bar = sb.deck().replace("*SPRINGBACK", "*OUTPUT_FORMING\n1\n*SPRINGBACK")
    for label, text in (("stretch", rc.sheet(rc.STRETCH, order=3)), ("springback", bar)):
        one, eight = (run_threads(exe, text, n, "forming_" + label) for n in (1, 8))
        names = sorted(n for n in os.listdir(one)
                       if (n.endswith(".zek") and n != "kestrom.zek") or n.endswith(".out"))
        check(len(names) >= 6, "%s: outputs %s" % (label, names))
        for name in names:
            check(thread_free_contents(os.path.join(one, name)) ==
                  thread_free_contents(os.path.join(eight, name)),
                  "%s: %s differs between 1 and 8 threads" % (label, name))


if __name__ == "__main__":
    sys.exit(main({"inclined": inclined, "two_parts": two_parts, "prisms": prisms,
                   "quadratic": quadratic, "threads": threads}, "forming_sheet"))
