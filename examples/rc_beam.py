#!/usr/bin/env python3
"""Writes examples/rc_beam.k: a reinforced-concrete beam in slow four-point
bending, below cracking.

The beam is simply supported over the span L along x (supports on the bottom
edge lines x = 0 and x = L; the line x = 0 also held along x, both held across)
and carries two equal loads P on its top at a = L/3 from each support, so that
the middle third of the span is bent by the constant moment M = P a. The
section is b wide (y) and h high (z); two steel bars of diameter D run along
the span at the depth d below the top, given as *ELEMENT_REBAR trusses between
nodes of their own and bonded to the concrete (no bond strength given: they
never slide). The concrete is linear elastic with Poisson's ratio 0, so the
beam bends as the transformed section of beam theory does; the loads rise
smoothly over many periods of the beam's first bending mode and then hold.

Rebar sensors watch the bar node nearest to each of the points
(L/2 - S, d) and (L/2 + S, d) of the constant-moment region and the truss at
mid-span; "sensor_rebar.out" gives their positions and the bar stress.

The concrete is meshed in linear hexahedra, short along the span (their
parasitic shear in bending grows with the square of their length over the
beam's height); each bar truss spans `per_truss` of them.

Usage: rc_beam.py [cells_x cells_y cells_z [per_truss]] > rc_beam.k
       (default 48 2 8 1)
"""
import math
import os
import sys

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

SPAN, WIDTH, HEIGHT = 2.4, 0.2, 0.3  # m
DEPTH = 0.25  # bar depth below the top (m)
D = 0.025  # bar diameter (m)
BAR_Y = (0.05, 0.15)  # bar positions across the width (m)
RHO_C, E_C = 2400.0, 3.0e10  # concrete
RHO_S, E_S, YIELD_S = 7800.0, 2.0e11, 5.0e8  # steel
MOMENT = 1.0e4  # N m: the bottom fibre stays near 3 MPa, below cracking
T_RAMP, T_END = 0.05, 0.07  # s: the loads rise until T_RAMP, then hold
SENSOR_HALF = 0.175  # m: the strain sensors sit this far either side of mid-span
BAR_PART, CONCRETE_PART = 2, 1
CURVE_LOAD, CURVE_YIELD = 1, 2


def load_arm():
    return SPAN / 3.0


def section():
    """Area, neutral axis depth below the top and second moment of area of
    the uncracked transformed section: the bars lie in the concrete without
    displacing it, so their steel counts as n = E_s / E_c times its area on
    top of the whole concrete section."""
    n = E_S / E_C
    steel = 2 * 0.785398 * D * D
    area = WIDTH * HEIGHT + n * steel
    ybar = (WIDTH * HEIGHT * HEIGHT / 2.0 + n * steel * DEPTH) / area
    inertia = (WIDTH * HEIGHT ** 3 / 12.0 + WIDTH * HEIGHT * (HEIGHT / 2.0 - ybar) ** 2 +
               n * steel * (DEPTH - ybar) ** 2)
    return area, ybar, inertia


def node_sets(lines, number, ids):
    lines += ["*SET_NODE", "%d" % number]
    lines += [", ".join("%d" % i for i in ids[k:k + 8]) for k in range(0, len(ids), 8)]


def deck(nx=48, ny=2, nz=8, per_truss=1):
    if nx % 3 != 0:
        raise SystemExit("cells_x must be a multiple of 3 (loads on node lines)")
    hx, hy, hz = SPAN / nx, WIDTH / ny, HEIGHT / nz
    ids, node_lines, n = {}, [], 1
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                ids[(i, j, k)] = n
                node_lines.append("%d, %.9g, %.9g, %.9g" % (n, i * hx, j * hy, k * hz))
                n += 1
    solids, e = [], 1
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]]
                solids.append("%d, %d, %s" % (e, CONCRETE_PART, ", ".join(map(str, c))))
                e += 1
    # Bars: nodes half a cell in from the ends, one truss per `per_truss` cells.
    z_bar = HEIGHT - DEPTH
    bar_nodes, trusses, first, t = [], [], 100001, 1
    count = (nx - 1) // per_truss + 1
    for b, y in enumerate(BAR_Y):
        base = first + b * (nx + 1)
        for q in range(count):
            x = (per_truss * q + 0.5) * hx
            bar_nodes.append("%d, %.9g, %.9g, %.9g" % (base + q, x, y, z_bar))
        for q in range(count - 1):
            trusses.append("%d, %d, %d, %d, 0" % (t, BAR_PART, base + q, base + q + 1))
            t += 1
    a = load_arm()
    ia = int(round(a / hx))
    load_nodes = [ids[(i, j, nz)] for i in (ia, nx - ia) for j in range(ny + 1)]
    pin = [ids[(0, j, 0)] for j in range(ny + 1)]
    roller = [ids[(nx, j, 0)] for j in range(ny + 1)]
    # The force of a node-set load is the set's total: both lines, P each.
    total = 2.0 * MOMENT / a
    samples = 64
    ramp = [(T_RAMP * s / samples, 0.5 * (1.0 - math.cos(math.pi * s / samples)))
            for s in range(samples + 1)] + [(10.0 * T_END, 1.0)]
    lines = ["*KEYWORD",
             "*TIME", comment("TIME", 1), "%.9g, 0, 0, 0" % T_END,
             "*OUTPUT", comment("OUTPUT", 1), "1.0, %.9g, 0.0" % (T_END / 180),
             "*MAT_ELASTIC", comment("MAT_ELASTIC", 1), "1, %.9g, %.9g, 0.0" % (RHO_C, E_C),
             "*MAT_REBAR", "$      mid       rho         E",
             "2, %.9g, %.9g" % (RHO_S, E_S), "$     lcid", "%d" % CURVE_YIELD,
             "*CURVE", "%d" % CURVE_YIELD, "0.0, %.9g" % YIELD_S, "1.0, %.9g" % YIELD_S,
             "*PART", '"concrete"', comment("PART", 1), "%d, 1" % CONCRETE_PART,
             "*PART", '"bars"', comment("PART", 1), "%d, 2, 0, %.9g" % (BAR_PART, D),
             "*NODE"] + node_lines + bar_nodes
    lines += ["*ELEMENT_SOLID"] + solids + ["*ELEMENT_REBAR"] + trusses
    node_sets(lines, 1, pin)
    node_sets(lines, 2, roller)
    node_sets(lines, 3, load_nodes)
    lines += ["*BC_MOTION", comment("BC_MOTION", 1), "1, 1, 7, 0",
              "*BC_MOTION", comment("BC_MOTION", 1), "1, 2, 5, 0",
              "*LOAD_FORCE", comment("LOAD_FORCE", 1),
              "1, 3, 3, %d, %.9g" % (CURVE_LOAD, -total),
              "*CURVE", "%d" % CURVE_LOAD] + ["%.9g, %.9g" % p for p in ramp]
    middle = 0.5 * SPAN
    sensors = [(1, middle - SENSOR_HALF), (2, middle + SENSOR_HALF), (3, middle)]
    for s, x in sensors:
        lines += ["*OUTPUT_SENSOR", comment("OUTPUT_SENSOR", 1),
                  "%d, -8, %.9g, %.9g, %.9g, 0, 0, 0" % (s, x, BAR_Y[0], z_bar)]
    lines += ["*END", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    args = [int(v) for v in sys.argv[1:5]] if len(sys.argv) >= 4 else []
    sys.stdout.write(deck(*args))
