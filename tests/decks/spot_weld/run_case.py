#!/usr/bin/env python3
"""Spot-weld decks, written here from their parameters, run in a fresh folder
and checked against the answers of the weld law.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="weld.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="weld.k", args=(), threads=None):
    return run_deck_ok(exe, text, folder, name, args, threads)


# ---- Stacked plates of hexahedra -------------------------------------------------------------
H = 0.01            # element edge and plate thickness
N = 2               # elements per side of each plate
RHO, E_PLATE = 7800.0, 2.0e11
# Weld: radius, search distance, mass, stiffness, strengths, fracture energies.
R, SEARCH, MASS, K = 0.003, 0.004, 1.0e-4, 1.0e7
FN, FT, WN, WT = 3000.0, 2000.0, 1.5, 1.0
WELD_STEP = 0.5 * math.sqrt(MASS / K)
WELD_AT = (0.005, 0.005, 0.0)


def plate(first_node, first_element, part, z0, n_side=N):
    """An n_side x n_side x 1 plate on z in [z0, z0 + H]; node IDs from first_node."""
    nodes, ids = [], {}
    n = first_node
    for k in range(2):
        for j in range(n_side + 1):
            for i in range(n_side + 1):
                ids[(i, j, k)] = n
                nodes.append("%d, %.9g, %.9g, %.9g" % (n, i * H, j * H, z0 + k * H))
                n += 1
    elements = []
    e = first_element
    for j in range(n_side):
        for i in range(n_side):
            c = [ids[(i, j, 0)], ids[(i + 1, j, 0)], ids[(i + 1, j + 1, 0)], ids[(i, j + 1, 0)],
                 ids[(i, j, 1)], ids[(i + 1, j, 1)], ids[(i + 1, j + 1, 1)], ids[(i, j + 1, 1)]]
            elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
            e += 1
    return nodes, elements


def stack(plates=2, gaps=None, n_side=N):
    """Plates 1 .. plates from z = -H upwards, plate p on part p, separated by
    the given gaps (none by default)."""
    gaps = gaps or [0.0] * (plates - 1)
    nodes, elements, z = [], [], -H
    per_plate = 2 * (n_side + 1) ** 2
    for p in range(plates):
        pn, pe = plate(1 + p * per_plate, 1 + p * n_side * n_side, p + 1, z, n_side)
        nodes += pn
        elements += pe
        z += H + (gaps[p] if p < len(gaps) else 0.0)
    return nodes, elements


def weld_card(rows_=(WELD_AT,), sheets=2, tol=0.0, gap=(0.0, 0.0), fn=FN, ft=FT, wn=WN, wt=WT,
              mass=MASS, k=K, table_id=5, weld_id=7, entity=(7, -100), title='"coupon weld"'):
    table = ["*TABLE", "%d, 4" % table_id] + [
        "%d, %.9g, %.9g, %.9g" % (100 + i, p[0], p[1], p[2]) for i, p in enumerate(rows_)]
    return "\n".join(table + [
        "*CONNECTOR_SPOT_WELD", title, "%d, %d" % (weld_id, sheets),
        "%d, %d, %d, %g, %g, %g" % (entity[0], entity[1], table_id, tol, gap[0], gap[1]),
        "%g, %g, %g, %g, %g, %g, %g, %g" % (R, SEARCH, mass, k, fn, ft, wn, wt)])


def deck(weld, velocity, t_end, ascii_dt=1e-12, direction=3, extra="", dump_dt=1.0,
         plates=2, gaps=None, n_side=N, moving=None):
    nodes, elements = stack(plates, gaps, n_side)
    fixed = {1: "5", 2: "6", 3: "4"}[direction]  # the two directions not driven
    moving = moving or plates
    parts = []
    for p in range(1, plates + 1):
        parts += ["*PART", '"plate %d"' % p, "%d, 1" % p]
    motions = []
    for p in range(1, plates + 1):
        if p == moving:
            motions += ["*BC_MOTION", "6, %d, %s" % (p, fixed),
                        "1, %d, 42, %.9g" % (direction, velocity)]
        else:
            motions += ["*BC_MOTION", "6, %d, 7" % p]
    return "\n".join([
        "*KEYWORD",
        "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
        "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_PLATE)] + parts + [
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + motions + [
        weld, extra.rstrip("\n"), "*END", ""]).replace("\n\n", "\n")


# Columns of spot_weld.out: time, id, enrg_e, enrg_d, F_n, F_t, dmg, nfail, dt.
W_EE, W_ED, W_FN, W_FT, W_DMG, W_NFAIL, W_DT = 2, 3, 4, 5, 6, 7, 8


def pull(exe, work, direction, strength, energy, column):
    """The upper plate pulled at constant slow speed: the weld force grows as
    k delta, peaks at the strength at delta0 = F/k, falls linearly to 0 at
    2 W / F, and the weld dies having dissipated W."""
    onset, failure = strength / K, 2.0 * energy / strength
    speed = 0.5
    t_end = 1.3 * failure / speed
    run_ok(exe, deck(weld_card(), speed, t_end, direction=direction), work)
    os.chdir(work)
    out = rows("spot_weld.out")
    check(len(out) > 300, "spot_weld.out holds %d rows" % len(out))
    check(all(int(r[1]) == 7 for r in out), "every row names weld 7")
    peak = max(r[column] for r in out)
    check(near(peak, strength, 0.02), "peak force %g, expected %g" % (peak, strength))
    for r in out:
        delta = speed * r[0]
        if r[W_NFAIL] != 0:
            continue
        if delta < 0.98 * onset:
            expected = K * delta
        elif delta > 1.02 * onset:
            expected = strength * (failure - delta) / (failure - onset)
        else:
            continue
        check(near(r[column], expected, 0.02, 0.01 * strength),
              "force %g at %g, expected %g" % (r[column], delta, expected))
    last = out[-1]
    check(last[W_NFAIL] == 1, "nfail %g at the end" % last[W_NFAIL])
    check(last[W_DMG] == 1.0, "damage %g at the end" % last[W_DMG])
    check(last[column] == 0.0, "force %g at the end" % last[column])
    check(near(last[W_ED], energy, 0.01), "dissipated %g, expected %g" % (last[W_ED], energy))
    failed_at = min(speed * r[0] for r in out if r[W_NFAIL] == 1)
    check(near(failed_at, failure, 0.02), "failed at %g, expected %g" % (failed_at, failure))
    check(near(out[0][W_DT], WELD_STEP, 1e-5), "dt column %g, expected %g" %
          (out[0][W_DT], WELD_STEP))
    return peak, last[W_ED]


def lap_shear(exe, work):
    peak, ed = pull(exe, work, 1, FT, WT, W_FT)
    print("lap_shear: peak %g (Ft %g), enrg_d %g (Wt %g)" % (peak, FT, ed, WT))


def cross_tension(exe, work):
    peak, ed = pull(exe, work, 3, FN, WN, W_FN)
    print("cross_tension: peak %g (Fn %g), enrg_d %g (Wn %g)" % (peak, FN, ed, WN))


CASES = {
    "lap_shear": lap_shear,
    "cross_tension": cross_tension,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "spot_weld"))
