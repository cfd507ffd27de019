#!/usr/bin/env python3
"""Runs a rubber or laminate deck in a fresh folder and checks its histories
against closed forms: uniaxial tension and compression, simple shear (the
reaction on the sheared face), hydrostatic compression with and without the
Mie-Grueneisen equation of state.

usage: run_rubber_case.py <kestrom> <case> <deck>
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

# Both rubbers of the decks: K = 1e9.
BULK = 1.0e9
C10, C20, C30 = 0.5e6, 0.02e6, 0.001e6  # Yeoh
C1, C2 = 0.3e6, 0.1e6  # Mooney-Rivlin


def yeoh_dw(i1):
    x = i1 - 3.0
    return C10 + 2.0 * C20 * x + 3.0 * C30 * x * x


def uniaxial_yeoh(lam):
    return 2.0 * (lam * lam - 1.0 / lam) * yeoh_dw(lam * lam + 2.0 / lam)


def uniaxial_mooney(lam):
    return 2.0 * (lam * lam - 1.0 / lam) * (C1 + C2 / lam)


def shear_yeoh(g):
    return 2.0 * yeoh_dw(3.0 + g * g) * g


def shear_mooney(g):
    return 2.0 * (C1 + C2) * g


def uniaxial(closed, sign):
    """sigma = closed(lambda) with lambda = exp(eps_xx) along the pulled axis,
    lateral stresses within 1 % of it."""
    count = 0
    last = 1.0
    for r in rows("element.out"):
        lam = math.exp(r[STRAIN])
        if abs(lam - 1.0) < 0.05:  # start-up transient of the velocity ramp
            continue
        expected = closed(lam)
        sxx = r[STRESS]
        check(sign * sxx > 0.0, "t = %g: stress %g of the wrong sign" % (r[TIME], sxx))
        check(abs(sxx - expected) <= 0.01 * abs(expected),
              "t = %g, stretch %g: stress %g, expected %g" % (r[TIME], lam, sxx, expected))
        for k in (1, 2):
            check(abs(r[STRESS + k]) <= 0.01 * abs(sxx),
                  "t = %g: lateral stress %g against %g" % (r[TIME], r[STRESS + k], sxx))
        count += 1
        last = lam
    check(count >= 8 * 50, "%d rows" % count)
    check(abs(last - (1.5 if sign > 0 else 0.5)) < 0.02, "last stretch %g" % last)
    print("uniaxial: %d rows on the closed form within 1 %%, last stretch %g" % (count, last))


def shear(closed):
    """The x reaction of the four driven top nodes (BC_MOTION 5 to 8) is the
    shear stress times the face area, gamma = dx / L."""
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
        expected = closed(gamma) * AREA
        check(abs(force - expected) <= 0.01 * expected,
              "t = %g, gamma %g: reaction %g N, expected %g" % (t, gamma, force, expected))
        count += 1
    check(count >= 50 and gamma > 0.99, "%d rows, last gamma %g" % (count, gamma))
    print("simple shear: %d reactions on the closed form within 1 %%, last gamma %g" %
          (count, gamma))


def hydrostatic():
    """Mean stress K ln J, no deviator; ln J is the trace of the logarithmic
    strain (more digits than the printed volume)."""
    count = 0
    for r in rows("element.out"):
        log_j = sum(r[STRAIN:STRAIN + 3])
        if log_j > -1e-3:
            continue
        expected = BULK * log_j
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 1e-3 * abs(expected),
                  "t = %g: stress %g, K ln J %g" % (r[TIME], r[STRESS + k], expected))
        count += 1
    check(count >= 8 * 40, "%d rows" % count)
    print("hydrostatic: %d rows at K ln J" % count)


def eos_hydrostatic():
    """Mie-Grueneisen pressure K eta / (1 - S eta)^2 (the viscous part is
    below 1e-4 of it here)."""
    count = 0
    s = 1.49
    for r in rows("element.out"):
        eta = 1.0 - math.exp(sum(r[STRAIN:STRAIN + 3]))
        if eta < 1e-3:
            continue
        expected = BULK * eta / (1.0 - s * eta)**2
        for k in range(3):
            check(abs(-r[STRESS + k] - expected) <= 0.005 * expected,
                  "t = %g: pressure %g, expected %g" % (r[TIME], -r[STRESS + k], expected))
        count += 1
    check(count >= 8 * 10, "%d rows" % count)
    print("EOS hydrostatic: %d rows on the Hugoniot within 0.5 %%" % count)


CASES = {
    "yeoh_tension": lambda: uniaxial(uniaxial_yeoh, 1.0),
    "yeoh_compression": lambda: uniaxial(uniaxial_yeoh, -1.0),
    "yeoh_shear": lambda: shear(shear_yeoh),
    "yeoh_hydrostatic": hydrostatic,
    "yeoh_eos": eos_hydrostatic,
    "mooney_tension": lambda: uniaxial(uniaxial_mooney, 1.0),
    "mooney_compression": lambda: uniaxial(uniaxial_mooney, -1.0),
    "mooney_shear": lambda: shear(shear_mooney),
    "mooney_hydrostatic": hydrostatic,
}


def main():
    return run_case(sys.argv, CASES, "kestrom_rubber_")


if __name__ == "__main__":
    sys.exit(main())
