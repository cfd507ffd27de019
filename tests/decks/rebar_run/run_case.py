#!/usr/bin/env python3
"""Rebar in the run: whole runs of decks written here, checked against the
answers of physics.

A concrete block (linear hexahedra, Poisson's ratio 0) of length L along x
holds a straight steel bar along its axis, given as *ELEMENT_REBAR trusses
between nodes of its own. The block's face x = 0 is held along x, the face
x = L is drawn along x by a smooth prescribed displacement, so the block
strains uniformly.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, run_deck, run_deck_ok, main  # noqa: E402,F401

# Block and bar.
LENGTH, WIDTH, CELLS = 1.0, 0.25, 8
RHO_C, E_C = 2400.0, 3.0e10
RHO_S, E_S, D = 7800.0, 2.0e11, 0.02
AREA = 0.785398 * D * D
BAR_FROM, BAR_TO, BAR_TRUSSES = 0.05, 0.95, 15
CURVE_MOTION, CURVE_YIELD, CURVE_BOND = 9, 5, 6


def block_lines(cells=CELLS, length=LENGTH, width=WIDTH, part=1, first=1):
    """Nodes and hexahedra of the block; returns (node lines, element lines,
    node IDs of the face x = 0, of the face x = L)."""
    a = length / cells
    ids, nodes, n = {}, [], first
    for i in range(cells + 1):
        for j in range(2):
            for k in range(2):
                ids[(i, j, k)] = n
                nodes.append("%d, %.17g, %.17g, %.17g" % (n, i * a, j * width, k * width))
                n += 1
    elements = []
    for i in range(cells):
        c = [ids[(i, 0, 0)], ids[(i + 1, 0, 0)], ids[(i + 1, 1, 0)], ids[(i, 1, 0)],
             ids[(i, 0, 1)], ids[(i + 1, 0, 1)], ids[(i + 1, 1, 1)], ids[(i, 1, 1)]]
        elements.append("%d, %d, %s" % (first + i, part, ", ".join(map(str, c))))
    start = [ids[(0, j, k)] for j in range(2) for k in range(2)]
    end = [ids[(cells, j, k)] for j in range(2) for k in range(2)]
    return nodes, elements, start, end


def bar_lines(first_node=901, first_element=1, part=2, trusses=BAR_TRUSSES, x0=BAR_FROM,
              x1=BAR_TO, y=WIDTH / 2, z=WIDTH / 2):
    nodes = ["%d, %.17g, %.17g, %.17g" % (first_node + i, x0 + (x1 - x0) * i / trusses, y, z)
             for i in range(trusses + 1)]
    bars = ["%d, %d, %d, %d, 0" % (first_element + i, part, first_node + i, first_node + i + 1)
            for i in range(trusses)]
    return nodes, bars


def curve(number, points):
    return ["*CURVE", "%d" % number] + ["%.17g, %.17g" % p for p in points]


def smooth_pull(u_end, t_end, samples=64):
    """Displacement u_end (1 - cos(pi t / t_end)) / 2 as a curve."""
    return [(t_end * i / samples, u_end * 0.5 * (1.0 - math.cos(math.pi * i / samples)))
            for i in range(samples + 1)] + [(10.0 * t_end, u_end)]


def rebar_material(yield_stress=4e8, hardening=0.0, tauf=0.0, bend=0, wc=0.0, rate=(0.0, 0.0),
                   bond_curve=None, neck=0.0):
    bond = -CURVE_BOND if bond_curve is not None else tauf
    lines = ["*MAT_REBAR", "2, %.17g, %.17g" % (RHO_S, E_S),
             "%d, %.17g, %.17g, %.17g, %.17g, %d, %.17g" % (CURVE_YIELD, rate[0], rate[1], wc,
                                                             bond, bend, neck)]
    lines += curve(CURVE_YIELD, [(0.0, yield_stress), (1.0, yield_stress + hardening)])
    if bond_curve is not None:
        lines += curve(CURVE_BOND, bond_curve)
    return lines


def pull_deck(u_end, t_end, material, ascii_dt, extra=(), bar=None):
    nodes, elements, start, end = block_lines()
    bar_nodes, bars = bar if bar is not None else bar_lines()
    lines = ["*KEYWORD", "*TIME", "%.17g, 0, 0, 0" % t_end,
             "*OUTPUT", "1.0, %.17g, 0.0" % ascii_dt,
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + material + [
        "*PART", '"concrete"', "1, 1",
        "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements
    lines += ["*ELEMENT_REBAR"] + bars
    lines += ["*SET_NODE", "1", ", ".join(map(str, start)),
              "*SET_NODE", "2", ", ".join(map(str, end)),
              "*BC_MOTION", "1, 1, 1, 0",
              "*BC_MOTION", "1, 2, 0, 0", "2, 1, %d, 1.0" % CURVE_MOTION]
    lines += curve(CURVE_MOTION, smooth_pull(u_end, t_end))
    lines += ["*OUTPUT_SENSOR", "1, -8, 0.5, %.17g, %.17g, 0, 0, 0" % (WIDTH / 2, WIDTH / 2)]
    lines += list(extra) + ["*END", ""]
    return "\n".join(lines)


# Columns of sensor_rebar.out and rebar.out.
S_TIME, S_ID, S_X, S_Y, S_Z, S_VX, S_VY, S_VZ, S_SIG, S_TAU, S_FN, S_FT, S_EPS, S_RATE, S_DMG, \
    S_SLIP = range(16)
R_TIME, R_ID, R_MASS, R_WK, R_WE, R_WP, R_WS = range(7)


def sensor_rows(folder):
    return rows(os.path.join(folder, "sensor_rebar.out"))


def rebar_rows(folder):
    return rows(os.path.join(folder, "rebar.out"))


def bonded_pull(exe, work):
    """A bar bonded to a block drawn to strain e carries E_s ln(1 + e)
    (perfect bond, 0.5 %), E_s A ln(1 + e) A0 / A as its force."""
    strain, t_end = 1e-4, 0.02
    folder = os.path.join(work, "bonded")
    deck = pull_deck(strain * LENGTH, t_end, rebar_material(tauf=1e20), t_end / 20)
    run_deck_ok(exe, deck, folder, "pull.k")
    last = sensor_rows(folder)[-1]
    sigma = E_S * math.log(1.0 + strain)
    check(near(last[S_SIG], sigma, 5e-3), "bar stress %g, want %g" % (last[S_SIG], sigma))
    check(near(last[S_FN], sigma * AREA / (1.0 + strain), 5e-3),
          "bar force %g, want %g" % (last[S_FN], sigma * AREA))
    check(last[S_SLIP] == 0.0 and last[S_DMG] == 0.0 and last[S_EPS] == 0.0,
          "a bonded elastic bar slid or yielded: %s" % last)
    r = rebar_rows(folder)[-1]
    mass = RHO_S * AREA * (BAR_TO - BAR_FROM)
    check(near(r[R_MASS], mass, 1e-4), "rebar mass %g, want %g" % (r[R_MASS], mass))
    we = sigma * sigma / (2.0 * E_S) * AREA * (BAR_TO - BAR_FROM)
    check(near(r[R_WE], we, 1e-2), "rebar elastic energy %g, want %g" % (r[R_WE], we))
    check(r[R_WP] == 0.0 and r[R_WS] == 0.0, "plastic or slip work in an elastic bond: %s" % r)
    print("bonded_pull: sigma %.6g (want %.6g)" % (last[S_SIG], sigma))


def sliding_pull(exe, work):
    """With a bond strength tauf below the demand, the middle of the bar
    carries at most tauf times the bond surface of one half of the bar (3 %),
    and the bar slides: slip energy grows."""
    strain, t_end, tauf = 1e-3, 0.02, 2e5
    folder = os.path.join(work, "sliding")
    deck = pull_deck(strain * LENGTH, t_end, rebar_material(tauf=tauf), t_end / 20)
    run_deck_ok(exe, deck, folder, "pull.k")
    last = sensor_rows(folder)[-1]
    half = (BAR_TO - BAR_FROM) / 2.0
    cap = tauf * math.pi * D * half
    bonded = E_S * strain * AREA
    check(cap < 0.5 * bonded, "the deck does not test sliding")
    check(near(last[S_FN], cap, 3e-2), "middle force %g, want the bond cap %g" % (last[S_FN], cap))
    r = rebar_rows(folder)
    check(r[-1][R_WS] > 0.0, "no slip energy: %s" % r[-1])
    check(all(b[R_WS] >= a[R_WS] for a, b in zip(r, r[1:])), "slip energy fell")
    print("sliding_pull: middle force %.6g (cap %.6g)" % (last[S_FN], cap))


if __name__ == "__main__":
    sys.exit(main({"bonded_pull": bonded_pull, "sliding_pull": sliding_pull}, "rebar_run"))
