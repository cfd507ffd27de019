#!/usr/bin/env python3
"""Runs one hexl of a concrete material through the real executable and checks
the element histories against closed forms of the material's surfaces and
compaction curves (1 %).

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out.
POINT, STRESS, STRAIN, PLASTIC, DAMAGE = 2, 3, 9, 16, 17

# CONCRETE_2018 card of the decks (gamma 0).
G, K0, KL, P0, PL, EPS_L, FT, FC = 12.0e9, 15.0e9, 30.0e9, 40.0e6, 400.0e6, 0.05, 3.0e6, 40.0e6
ETA = 3.0 * (FC / 2.0 - FT) / (FC + FT)
PS = -(FT * FC / (FC + FT)) * 3.0 / (2.0 * ETA)
# MMC_OST card of the decks.
SIG_C, SIG_X, P_X, K1, K2, K3 = 40.0e6, 100.0e6, 50.0e6, 15.0e9, 20.0e9, 30.0e9
C1 = (SIG_C - SIG_X) / (SIG_C / 3.0 - P_X)
C2 = (1.0 - C1 / 3.0) * SIG_C
# MM_CONCRETE card: apex and slope of gamma 0, its compaction curve.
PS_MM = 1.5 * FT * FC / (3.0 * (FT - 0.5 * FC))
ETA1 = FC / (FC / 3.0 - PS_MM)
CURVE = [(0.0, 40.0e6), (0.01, 100.0e6), (0.05, 400.0e6)]


def curve(x):
    for (x0, y0), (x1, y1) in zip(CURVE, CURVE[1:]):
        if x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return CURVE[-1][1]


def points():
    table = rows("element.out")
    return [[r for r in table if int(r[POINT]) == p] for p in range(1, 9)]


def pressure(r):
    return -sum(r[STRESS:STRESS + 3]) / 3.0


def first_yield(column, strength):
    """Every point first flows at the strength: the stress of its first row
    with plastic strain lies within 1 % of it, the row before below it."""
    for p, path in enumerate(points(), 1):
        k = next(i for i, r in enumerate(path) if r[PLASTIC] > 0.0)
        value = abs(path[k][column])
        check(k > 5, "point %d flows in row %d" % (p, k))
        check(abs(value - strength) <= 0.01 * strength,
              "point %d: first yield at %g, expected %g" % (p, value, strength))
        check(abs(path[k - 1][column]) < strength * 1.001,
              "point %d: elastic row at %g" % (p, abs(path[k - 1][column])))
    print("first yield at %g within 1 %% at all 8 points" % strength)


def hydrostatic(elastic, on_curve):
    """elastic(mu) gives the pressure while nothing flows; on_curve(r) the
    pressure of a row with plastic strain, or None to pass it over."""
    checked = 0
    for p, path in enumerate(points(), 1):
        for r in path:
            mu = -sum(r[STRAIN:STRAIN + 3])
            expected = elastic(mu) if r[PLASTIC] == 0.0 else on_curve(r)
            if expected is None:
                continue
            # 1e5 Pa covers the material's bulk viscosity at this rate.
            check(abs(pressure(r) - expected) <= 0.01 * abs(expected) + 1e5,
                  "point %d, mu %g: pressure %g, expected %g" % (p, mu, pressure(r), expected))
            check(max(abs(x) for x in r[STRESS + 3:STRESS + 6]) < 1e-3 * abs(expected) + 1.0,
                  "point %d: shear stress under hydrostatic compression" % p)
            checked += 1
    check(checked >= 8 * 150, "%d rows checked" % checked)
    return checked


def c2018_hydrostatic():
    """Elastic with K0 up to p0, then on p0 + (pL - p0) (eps_c / eps_L)^2, and
    once fully compacted elastic again with K_L."""
    def cap(r):
        ec = r[PLASTIC]
        return P0 + (PL - P0) * (ec / EPS_L) ** 2 if ec < EPS_L * 0.9999 else None
    n = hydrostatic(lambda mu: K0 * mu, cap)
    for p, path in enumerate(points(), 1):
        done = [r for r in path if r[PLASTIC] >= EPS_L * 0.9999]
        check(len(done) >= 10, "point %d: %d rows fully compacted" % (p, len(done)))
        (a, b) = (done[0], done[-1])
        slope = (pressure(b) - pressure(a)) / (sum(a[STRAIN:STRAIN + 3]) - sum(b[STRAIN:STRAIN + 3]))
        check(abs(slope - KL) <= 0.01 * KL, "point %d: compacted slope %g" % (p, slope))
    print("CONCRETE_2018 hydrostatic: %d rows on K0 and the cap curve, K_L once compacted" % n)


def c2018_hydrostatic_tension():
    """Tension mode: elastic with K0 until the mean stress reaches -p_s, held
    there while D1 grows by the overshoot, and no tensile mean stress once
    D1 = 1 (damage column: max(D1, D2), D2 = 0 in tension)."""
    held = 0
    for p, path in enumerate(points(), 1):
        for r in path:
            mean = sum(r[STRESS:STRESS + 3]) / 3.0
            damage = r[DAMAGE]
            if damage == 0.0:
                expected = K0 * sum(r[STRAIN:STRAIN + 3])
                check(abs(mean - expected) <= 0.01 * abs(expected) + 1.0,
                      "point %d: elastic mean stress %g, expected %g" % (p, mean, expected))
            elif damage < 1.0:
                check(abs(mean + PS) <= 1e-3 * abs(PS),
                      "point %d: held mean stress %g, expected %g" % (p, mean, -PS))
                held += 1
            else:
                check(mean <= 1e-6 * abs(PS), "point %d: tensile mean stress %g at D1 = 1" % (p, mean))
        check(path[-1][DAMAGE] == 1.0, "point %d ends with damage %g" % (p, path[-1][DAMAGE]))
    check(held >= 8 * 3, "%d rows held at -p_s" % held)
    print("CONCRETE_2018 hydrostatic tension: %d rows held at -p_s, none in tension at D1 = 1" % held)


def mmc_ost_hydrostatic():
    """p = K1 mu + K2 mu^2 + K3 mu^3 with mu = exp(-tr eps) - 1, no flow."""
    def eos(mu_log):
        mu = math.exp(mu_log) - 1.0
        return K1 * mu + K2 * mu * mu + K3 * mu ** 3
    n = hydrostatic(eos, lambda r: -1e30)
    print("MMC_OST hydrostatic: %d rows on the polynomial equation of state" % n)


def mm_hydrostatic():
    """Elastic with K0 to p_0, then on the compaction curve of eps_v."""
    n = hydrostatic(lambda mu: K0 * mu,
                    lambda r: curve(r[PLASTIC]) if r[PLASTIC] < 0.049 else None)
    print("MM_CONCRETE hydrostatic: %d rows on K0 and the compaction curve" % n)


CASES = {
    "c2018_compression": lambda: first_yield(STRESS, FC),
    "c2018_tension": lambda: first_yield(STRESS, FT),
    # Pure shear: Lode factor 1 / cos(pi / 6), sigma_e = sqrt(3) tau.
    "c2018_shear": lambda: first_yield(STRESS + 3, -ETA * PS / math.cos(math.pi / 6.0) / math.sqrt(3.0)),
    "c2018_hydrostatic": c2018_hydrostatic,
    "c2018_hydrostatic_tension": c2018_hydrostatic_tension,
    "mmc_ost_compression": lambda: first_yield(STRESS, SIG_C),
    # sigma = c2 - c1 sigma / 3 in tension, sigma_e = c2 at p = 0.
    "mmc_ost_tension": lambda: first_yield(STRESS, C2 / (1.0 + C1 / 3.0)),
    "mmc_ost_shear": lambda: first_yield(STRESS + 3, C2 / math.sqrt(3.0)),
    "mmc_ost_hydrostatic": mmc_ost_hydrostatic,
    "mm_compression": lambda: first_yield(STRESS, FC),
    "mm_tension": lambda: first_yield(STRESS, FT),
    # Pure shear: Lode factor 2 / sqrt(3), eta_L = eta1 / sqrt(3).
    "mm_shear": lambda: first_yield(STRESS + 3, -ETA1 * PS_MM / 3.0),
    "mm_hydrostatic": mm_hydrostatic,
}


def main():
    return run_case(sys.argv, CASES, "kestrom_concrete_")


if __name__ == "__main__":
    sys.exit(main())
