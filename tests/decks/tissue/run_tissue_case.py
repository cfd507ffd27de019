#!/usr/bin/env python3
"""Runs a TISSUE_DISPERSED deck in a fresh folder and checks its histories
against closed forms: uniaxial stress along the fibre axis (the fibre axis
from the material direction input), simple shear of the matrix (the reaction
on the sheared face) and hydrostatic compression.

usage: run_tissue_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out (stresses in the point's rotated frame).
TIME, STRESS, STRAIN = 0, 3, 9
# Columns of prescribed.out.
ID, FX, DX = 1, 6, 12
L, AREA = 0.01, 1.0e-4

MU, KAPPA = 0.3e6, 0.5e9  # matrix and volumetric constants of the decks
K1, K2 = 2.0e5, 2.0  # exponential fibre law


def fibre_tension():
    """Nearly incompressible uniaxial stress along the fibre (zeta = 0: all
    fibres along x): sigma = 2 mu (l^2 - 1/l) + k1 l (exp(k2 (l^2 - 1)/2) - 1)
    within 0.5 %, lateral stresses within 0.5 % of it."""
    count = 0
    last = 1.0
    for r in rows("element.out"):
        lam = math.exp(r[STRAIN])
        if lam < 1.05:  # start-up transient of the velocity ramp
            continue
        expected = 2.0 * MU * (lam * lam - 1.0 / lam) + K1 * lam * (
            math.exp(K2 * (lam * lam - 1.0) / 2.0) - 1.0)
        sxx = r[STRESS]
        check(abs(sxx - expected) <= 0.005 * expected,
              "t = %g, stretch %g: stress %g, expected %g" % (r[TIME], lam, sxx, expected))
        for k in (1, 2):
            check(abs(r[STRESS + k]) <= 0.005 * sxx,
                  "t = %g: lateral stress %g against %g" % (r[TIME], r[STRESS + k], sxx))
        count += 1
        last = lam
    check(count >= 8 * 50, "%d rows" % count)
    check(abs(last - 1.5) < 0.02, "last stretch %g" % last)
    # Without the fibre the matrix alone would carry 2 mu (l^2 - 1/l).
    matrix = 2.0 * MU * (last * last - 1.0 / last)
    print("fibre tension: %d rows on the closed form within 0.5 %%, last stretch %g, "
          "matrix share %g Pa" % (count, last, matrix))


def shear():
    """The x reaction of the four driven top nodes is 2 mu gamma times the
    face area (neo-Hookean simple shear), gamma = dx / L."""
    by_time = {}
    for r in rows("prescribed.out"):
        if 5 <= int(r[ID]) <= 8:
            by_time.setdefault(r[TIME], []).append(r)
    count = 0
    gamma = 0.0
    for t, group in sorted(by_time.items()):
        check(len(group) == 4, "t = %g: %d top nodes" % (t, len(group)))
        gamma = group[0][DX] / L
        if gamma < 0.05:
            continue
        force = abs(sum(r[FX] for r in group))
        expected = 2.0 * MU * gamma * AREA
        check(abs(force - expected) <= 0.01 * expected,
              "t = %g, gamma %g: reaction %g N, expected %g" % (t, gamma, force, expected))
        count += 1
    check(count >= 50 and gamma > 0.99, "%d rows, last gamma %g" % (count, gamma))
    print("simple shear: %d reactions at 2 mu gamma within 1 %%, last gamma %g" % (count, gamma))


def hydrostatic():
    """Mean stress kappa (J - 1/J), no deviator (the fibre invariant stays 1
    under an isotropic stretch); J from the trace of the logarithmic strain."""
    count = 0
    for r in rows("element.out"):
        j = math.exp(sum(r[STRAIN:STRAIN + 3]))
        if j > 0.999:
            continue
        expected = KAPPA * (j - 1.0 / j)
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 1e-3 * abs(expected),
                  "t = %g: stress %g, kappa (J - 1/J) %g" % (r[TIME], r[STRESS + k], expected))
        count += 1
    check(count >= 8 * 40, "%d rows" % count)
    print("hydrostatic: %d rows at kappa (J - 1/J)" % count)


CASES = {
    "tissue_fibre_tension": fibre_tension,
    "tissue_shear": shear,
    "tissue_hydrostatic": hydrostatic,
}

if __name__ == "__main__":
    sys.exit(run_case(sys.argv, CASES, prefix="kestrom_tissue_"))
