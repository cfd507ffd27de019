#!/usr/bin/env python3
"""Runs one hexl of a soil or sandwich-sheet material through the real
executable and checks the element histories against closed forms.

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out.
TIME, POINT, STRESS, STRAIN = 0, 2, 3, 9

# MAT_MCC card of the soil decks.
M, KAPPA, LAMBDA, E0, PC = 1.2, 0.05, 0.2, 1.0, 1.0e5


def mcc_hydrostatic():
    """Isotropic compression: the void ratio 1 + e = (1 + e0) exp(tr eps)
    falls along the swelling line, de = -kappa dln p, below pc (above the
    pressure where K_min governs) and along the normal compression line,
    de = -lambda dln p, beyond 2 pc (2 %)."""
    for point in range(1, 9):
        path = [(-sum(r[STRESS:STRESS + 3]) / 3.0,
                 (1.0 + E0) * math.exp(sum(r[STRAIN:STRAIN + 3])) - 1.0)
                for r in rows("element.out") if int(r[POINT]) == point]
        for name, low, high, slope in (("swelling", 0.4 * PC, 0.95 * PC, KAPPA),
                                        ("normal compression", 2.0 * PC, 1e30, LAMBDA)):
            seen = [q for q in path if low < q[0] < high]
            check(len(seen) >= 5, "point %d: %d rows on the %s line" % (point, len(seen), name))
            (p1, e1), (p2, e2) = seen[0], seen[-1]
            measured = (e1 - e2) / math.log(p2 / p1)
            check(abs(measured - slope) <= 0.02 * slope,
                  "point %d: %s line slope %g, expected %g" % (point, name, measured, slope))
        check(path[-1][0] > 20.0 * PC, "point %d: last pressure %g" % (point, path[-1][0]))
    print("MCC hydrostatic: swelling and normal compression slopes within 2 %")


def mcc_undrained_shear():
    """Isochoric simple shear from a normally consolidated state: the volume
    stays, the pressure falls and sigma_e / p ends on the critical-state
    line M (2 %)."""
    late = 0
    for point in range(1, 9):
        path = [r for r in rows("element.out") if int(r[POINT]) == point]
        held = [r for r in path if r[TIME] > 0.061]
        start = -sum(held[0][STRESS:STRESS + 3]) / 3.0
        for r in held:
            trace = sum(r[STRAIN:STRAIN + 3])
            check(abs(trace - sum(held[0][STRAIN:STRAIN + 3])) <= 1e-4,
                  "point %d, t = %g: volumetric strain %g moved" % (point, r[TIME], trace))
            if r[STRAIN + 5] < 0.15:
                continue
            s = r[STRESS:STRESS + 6]
            p = -sum(s[:3]) / 3.0
            dev = [s[0] + p, s[1] + p, s[2] + p]
            effective = math.sqrt(1.5 * sum(v * v for v in dev) + 3.0 * sum(v * v for v in s[3:]))
            check(abs(effective / p - M) <= 0.02 * M,
                  "point %d, t = %g: sigma_e / p = %g, M %g" % (point, r[TIME], effective / p, M))
            check(p < 0.8 * start, "point %d, t = %g: pressure %g, at the start of shear %g"
                  % (point, r[TIME], p, start))
            late += 1
    check(late >= 8 * 20, "%d rows past shear strain 0.15" % late)
    print("MCC undrained shear: %d rows on the critical-state line within 2 %%" % late)


CASES = {"mcc_hydrostatic": mcc_hydrostatic, "mcc_undrained_shear": mcc_undrained_shear}


def main():
    return run_case(sys.argv, CASES, "kestrom_soil_sandwich_")


if __name__ == "__main__":
    sys.exit(main())
