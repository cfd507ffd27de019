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
TIME, POINT, STRESS, STRAIN, DAMAGE = 0, 2, 3, 9, 17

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


# MAT_HYBRIX cards of the sandwich decks.
SHEET_E, SHEET_NU = 7.0e10, 0.3
SHEET_G = SHEET_E / (2.0 * (1.0 + SHEET_NU))
SHEET_K = SHEET_E / (3.0 * (1.0 - 2.0 * SHEET_NU))


def sheet_stress(eps, scale, shear_modulus=SHEET_G):
    """Normal stresses s (2 G dev eps + K tr eps) of the printed normal strains."""
    v = sum(eps[:3])
    return [scale * (2.0 * shear_modulus * (e - v / 3.0) + SHEET_K * v) for e in eps[:3]]


def hybrix_tension():
    """Pulled to 4 % and pushed back from t = 4 ms, lateral faces free: while
    loading D = (e_max - t_0) / (t_max - t_0), the printed damage, and the
    stress is (1 - D^2) times the elastic one (1 %); while unloading the
    ratio stays at its value after the peak (D kept)."""
    t0, t_max = 0.01, 0.05
    unloaded = damaged = 0
    for point in range(1, 9):
        e_max, kept, d = 0.0, None, 0.0
        for r in rows("element.out"):
            if int(r[POINT]) != point:
                continue
            eps = r[STRAIN:STRAIN + 3]
            elastic = sheet_stress(eps, 1.0)[0]
            if r[TIME] < 4.0e-3:
                e_max = max(e_max, eps[0])
                d = min(max((e_max - t0) / (t_max - t0), 0.0), 1.0)
                expected = max(1.0 - d * d, 0.01) * elastic
                check(abs(r[STRESS] - expected) <= 0.01 * abs(expected) + 1e5,
                      "point %d, t = %g: axial stress %g, expected %g (D %g)" %
                      (point, r[TIME], r[STRESS], expected, d))
                check(abs(r[DAMAGE] - d) <= 0.01 * d + 2e-3,
                      "point %d, t = %g: printed damage %g, D %g" % (point, r[TIME], r[DAMAGE], d))
                damaged += d > 0.5
            elif r[TIME] > 4.2e-3:
                ratio = r[STRESS] / elastic
                if kept is None:
                    kept = ratio
                    check(ratio <= 1.0 - d * d, "point %d: stiffness %g after the peak, %g before"
                          % (point, ratio, 1.0 - d * d))
                check(abs(ratio - kept) <= 0.01 * kept, "point %d, t = %g: stiffness %g, %g "
                      "after the peak" % (point, r[TIME], ratio, kept))
                unloaded += 1
    check(damaged >= 8 * 5 and unloaded >= 8 * 10, "%d damaged rows, %d unloading" % (damaged,
                                                                                   unloaded))
    print("Hybrix tension: %d damaged rows, %d unloading, within 1 %%" % (damaged, unloaded))


def hybrix_compression():
    """Uniaxial strain through the thickness: the elastic stress less the core
    stress (1 - Dc) kg f(c) with Dc = min(s_0, s_0 c / s_max), past the gap
    linear (1 %)."""
    kg, gap, beta, s0, s_max = 5.0e10, -math.log(1.0 - 0.02), 2.0, 0.4, 0.08
    beyond = 0
    for r in rows("element.out"):
        eps = r[STRAIN:STRAIN + 3]
        c = -eps[2]
        if c <= 1e-4:
            continue
        core = c ** (beta + 1.0) / ((beta + 1.0) * gap ** beta) if c < gap else \
            c - gap * beta / (beta + 1.0)
        dc = min(s0, s0 * c / s_max)
        elastic = sheet_stress(eps, 1.0)
        expected = elastic[2] - (1.0 - dc) * kg * core
        check(abs(r[STRESS + 2] - expected) <= 0.01 * abs(expected),
              "t = %g: thickness stress %g at compression %g, expected %g" % (r[TIME],
                                                                            r[STRESS + 2], c,
                                                                            expected))
        check(abs(r[STRESS] - elastic[0]) <= 0.01 * abs(elastic[0]) + 1e5,
              "t = %g: in-plane stress %g, expected %g" % (r[TIME], r[STRESS], elastic[0]))
        beyond += c > gap
    check(beyond >= 8 * 10, "%d rows past the gap" % beyond)
    print("Hybrix compression: core law within 1 %%, %d rows past the gap" % beyond)


def hybrix_shear():
    """Simple shear below t_0: tau = G' gamma with G' = (1 + p_buckling
    (lambda - 1)) G, lambda the root mean square of exp(e_i) over the
    principal strains (1 %)."""
    buckling = 1000.0
    count = 0
    for r in rows("element.out"):
        exx, eyy, ezz = r[STRAIN:STRAIN + 3]
        gamma = r[STRAIN + 5]
        if gamma < 1e-3:
            continue
        mean, radius = 0.5 * (exx + ezz), math.hypot(0.5 * (exx - ezz), 0.5 * gamma)
        principal = (mean + radius, mean - radius, eyy)
        stretch = math.sqrt(sum(math.exp(2.0 * e) for e in principal) / 3.0)
        g = (1.0 + buckling * max(stretch - 1.0, 0.0)) * SHEET_G
        check(abs(r[STRESS + 5] - g * gamma) <= 0.01 * g * gamma,
              "t = %g: shear stress %g, G' gamma %g" % (r[TIME], r[STRESS + 5], g * gamma))
        count += 1
    check(count >= 8 * 15 and g > 1.05 * SHEET_G, "%d rows, last G'/G %g" % (count, g / SHEET_G))
    print("Hybrix simple shear: %d rows at G' gamma within 1 %%, last G'/G %g" % (count,
                                                                                 g / SHEET_G))


CASES = {"mcc_hydrostatic": mcc_hydrostatic, "mcc_undrained_shear": mcc_undrained_shear,
         "hybrix_tension": hybrix_tension, "hybrix_compression": hybrix_compression,
         "hybrix_shear": hybrix_shear}


def main():
    return run_case(sys.argv, CASES, "kestrom_soil_sandwich_")


if __name__ == "__main__":
    sys.exit(main())
