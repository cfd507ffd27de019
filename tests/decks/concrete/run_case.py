#!/usr/bin/env python3
"""Runs a concrete deck in a fresh folder and checks its histories against
closed forms: the strengths of the 2021 concrete in uniaxial compression and
tension and its hydrostatic path (K0, the hardening cap, K_L) with its
failure-surface file; the three-stage pressure law of the Holmquist-Johnson-
Cook concrete with unloading and along a pressure curve, its strength in
uniaxial strain and its erosion; first yield of the modified model on its
meridians.

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out.
TIME, STRESS, STRAIN, EPS_PL, DAMAGE = 0, 3, 9, 16, 17


def pressure(r):
    return -sum(r[STRESS:STRESS + 3]) / 3.0


def effective(r):
    s = r[STRESS:STRESS + 6]
    m = sum(s[:3]) / 3.0
    d = [s[0] - m, s[1] - m, s[2] - m]
    return math.sqrt(1.5 * sum(x * x for x in d) + 3.0 * sum(x * x for x in s[3:6]))


# The 2021 concrete of the decks.
C21_K0, C21_KL, C21_P0, C21_PL, C21_EPS_L = 14.0e9, 25.0e9, 40.0e6, 200.0e6, 0.02
C21_FT, C21_FC = 3.0e6, 40.0e6


def c21_peak(expected, sign):
    """The axial stress peaks at the strength (1 %) and softens after it."""
    axial = [sign * r[STRESS] for r in rows("element.out")]
    peak = max(axial)
    check(abs(peak - expected) <= 0.01 * expected, "peak %g, strength %g" % (peak, expected))
    check(axial[-1] < peak, "no softening after the peak")
    return peak


def c21_compression():
    peak = c21_peak(C21_FC, -1.0)
    print("concrete 2021 uniaxial compression: peak %g at f_c %g" % (peak, C21_FC))


def c21_tension():
    peak = c21_peak(C21_FT, 1.0)
    print("concrete 2021 uniaxial tension: peak %g at f_t %g" % (peak, C21_FT))


def c21_hydrostatic():
    """p = K0 eps_v while no compaction, p on the cap pressure p_0 + (p_L -
    p_0) rho^2 of the compaction ratio (the plastic-strain column), slope
    K_L once locked (1 %, over spans of 0.002 in eps_v: the printed strains
    have six digits); the failure-surface file holds 3 headers and 211 rows
    starting at p_s."""
    elastic = cap = locked = 0
    lock_rows = {}
    for r in rows("element.out"):
        eps_v = -sum(r[STRAIN:STRAIN + 3])
        p = pressure(r)
        ratio = r[EPS_PL] / C21_EPS_L
        check(effective(r) <= 1e-6 * max(abs(p), 1e3), "t = %g: deviator %g" % (r[TIME], effective(r)))
        if r[EPS_PL] == 0.0 and eps_v > 1e-3:
            check(abs(p - C21_K0 * eps_v) <= 0.01 * p, "t = %g: elastic p %g, K0 eps_v %g" %
                  (r[TIME], p, C21_K0 * eps_v))
            elastic += 1
        elif 0.0 < ratio < 0.999:
            pc = C21_P0 + (C21_PL - C21_P0) * ratio * ratio
            check(abs(p - pc) <= 0.01 * pc, "t = %g: p %g, cap pressure %g at ratio %g" %
                  (r[TIME], p, pc, ratio))
            cap += 1
        elif ratio >= 1.0:
            lock_rows.setdefault((r[1], r[2]), []).append((eps_v, p, r[TIME]))
    for points in lock_rows.values():
        start = points[1]  # the row after the one that locked
        for eps_v, p, t in points[2:]:
            if eps_v - start[0] < 0.002:
                continue
            slope = (p - start[1]) / (eps_v - start[0])
            check(abs(slope - C21_KL) <= 0.01 * C21_KL, "t = %g: locked slope %g" % (t, slope))
            locked += 1
            start = (eps_v, p, t)
    check(elastic >= 8 * 5 and cap >= 8 * 20 and locked >= 8 * 4,
          "%d elastic, %d cap, %d locked spans" % (elastic, cap, locked))
    with open("mat_concrete_1.out") as f:
        lines = f.read().split("\n")
    check(lines[:3] == ["#.p", "#!s1", "#!s2"] and len(lines) == 3 + 211 + 1 and lines[-1] == "",
          "failure-surface file of %d lines" % len(lines))
    check(all(len(l) == 42 for l in lines[3:-1]), "rows of three e14.6 values")
    first = [float(lines[3][k:k + 14]) for k in (0, 14, 28)]
    check(first[0] < 0.0 and first[1] == 0.0 and first[2] == 0.0, "first row %s" % first)
    print("concrete 2021 hydrostatic: %d elastic rows on K0, %d on the cap, %d locked spans on "
          "K_L; failure surface from p_s = %g MPa" % (elastic, cap, locked, first[0]))


# The Holmquist-Johnson-Cook concrete of the decks.
HJC_G, HJC_A, HJC_B, HJC_N, HJC_FC, HJC_T = 14.86e9, 0.79, 1.6, 0.61, 48.0e6, 4.0e6
HJC_PC, HJC_UC, HJC_PL, HJC_UL = 16.0e6, 0.001, 160.0e6, 0.012
HJC_K1, HJC_K2, HJC_K3 = 85.0e9, -171.0e9, 208.0e9
HJC_KE = HJC_PC / HJC_UC


def mu_of(r):
    return 1.0 - math.exp(sum(r[STRAIN:STRAIN + 3]))


def hjc_unloading_modulus(mu_p):
    ratio = mu_p / HJC_UL
    return HJC_KE * (1.0 - ratio) + ratio * HJC_K1


def hjc_crushed(mu):
    """Plastic compaction and pressure on the crush line at mu: p = pc + (pl
    - pc) mu_p / ul and p = K_u(mu_p) (mu - mu_p), by bisection."""
    lo, hi = 0.0, HJC_UL
    for _ in range(200):
        mu_p = 0.5 * (lo + hi)
        crush = HJC_PC + (HJC_PL - HJC_PC) * mu_p / HJC_UL
        if hjc_unloading_modulus(mu_p) * (mu - mu_p) > crush:
            lo = mu_p
        else:
            hi = mu_p
    return mu_p, HJC_PC + (HJC_PL - HJC_PC) * mu_p / HJC_UL


def hjc_dense(mu):
    m = mu - HJC_UL
    return HJC_K1 * m + HJC_K2 * m * m + HJC_K3 * m ** 3


def hjc_hydrostatic():
    """Virgin loading: K_e mu below uc, the crush line, the dense polynomial;
    unloading from the crush line on K_u of the plastic compaction reached
    (1 %)."""
    stages = {"elastic": 0, "crushing": 0, "unloading": 0, "dense": 0}
    mu_max = {}
    for r in rows("element.out"):
        key = (r[1], r[2])
        mu, p = mu_of(r), pressure(r)
        if mu < 1e-4:
            continue
        top = max(mu_max.get(key, 0.0), mu)
        mu_max[key] = top
        mu_p_top, _ = hjc_crushed(top) if top > HJC_UC else (0.0, 0.0)
        if mu_p_top >= HJC_UL:
            stage, expected = "dense", hjc_dense(mu)
        elif mu < top * (1.0 - 1e-6):
            stage, expected = "unloading", hjc_unloading_modulus(mu_p_top) * (mu - mu_p_top)
            if expected < 0.05 * HJC_PC:
                continue
        elif mu <= HJC_UC:
            stage, expected = "elastic", HJC_KE * mu
        else:
            stage, expected = "crushing", hjc_crushed(mu)[1]
        check(abs(p - expected) <= 0.01 * expected,
              "t = %g: %s p %g, expected %g at mu %g" % (r[TIME], stage, p, expected, mu))
        stages[stage] += 1
    check(all(n >= 8 * 3 for n in stages.values()), "rows per stage %s" % stages)
    print("HJC hydrostatic: rows per stage %s on the pressure law" % stages)


# The curve "lcid" of hjc_curve.k, reaching pl = 800 MPa at x_l = 0.1; ul =
# 0.08, so the start-up sets K1 = pl / (x_l - ul) = 40 GPa.
CURVE = [(0.0, 0.0), (0.01, 20.0e6), (0.05, 100.0e6), (0.1, 800.0e6), (0.2, 3000.0e6)]
CURVE_UL, CURVE_XL, CURVE_K1 = 0.08, 0.1, 40.0e9


def curve_value(x):
    for (x0, y0), (x1, y1) in zip(CURVE, CURVE[1:]):
        if x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return CURVE[-1][1]


def hjc_curve():
    """Loading: K_e mu below uc, then max(curve, pc); released from the dense
    stage: the curve above x_l, K1 (mu - ul) below it, K1 from the root x_l
    of the curve at pl (1 %)."""
    stages = {"elastic": 0, "crush": 0, "curve": 0, "released on curve": 0,
              "released on K1": 0}
    mu_max = {}
    for r in rows("element.out"):
        key = (r[1], r[2])
        mu, p = mu_of(r), pressure(r)
        if mu < 1e-4:
            continue
        top = max(mu_max.get(key, 0.0), mu)
        mu_max[key] = top
        if mu >= top * (1.0 - 1e-6):
            if mu <= HJC_UC:
                stage, expected = "elastic", HJC_KE * mu
            elif curve_value(mu) <= HJC_PC:
                stage, expected = "crush", HJC_PC
            else:
                stage, expected = "curve", curve_value(mu)
        elif top > CURVE_XL and mu > CURVE_XL * 1.005:
            stage, expected = "released on curve", curve_value(mu)
        elif top > CURVE_XL and mu < CURVE_XL * 0.995:
            stage, expected = "released on K1", CURVE_K1 * (mu - CURVE_UL)
        else:
            continue
        check(abs(p - expected) <= 0.01 * expected,
              "t = %g: %s p %g, expected %g at mu %g" % (r[TIME], stage, p, expected, mu))
        stages[stage] += 1
    check(all(n >= 8 * 3 for n in stages.values()), "rows per stage %s" % stages)
    print("HJC with a pressure curve: rows per stage %s" % stages)


def hjc_uniaxial_strain():
    """Rows whose plastic strain grew since the point's last row lie on
    ((1 - D) A + B P*^n) fc of the printed pressure and damage (1 %); no row
    lies outside it. (Once dense, the strength grows faster than the
    equivalent stress and the point leaves its surface.)"""
    plastic = 0
    last = {}
    for r in rows("element.out"):
        key = (r[1], r[2])
        p, d = pressure(r), r[DAMAGE]
        strength = ((1.0 - d) * HJC_A + HJC_B * max(p / HJC_FC, 0.0) ** HJC_N) * HJC_FC
        check(effective(r) <= 1.01 * strength,
              "t = %g: sigma_e %g above the strength %g" % (r[TIME], effective(r), strength))
        if r[EPS_PL] > last.get(key, 0.0):
            check(abs(effective(r) - strength) <= 0.01 * strength,
                  "t = %g: sigma_e %g, strength %g at p %g, D %g" %
                  (r[TIME], effective(r), strength, p, d))
            plastic += 1
        last[key] = r[EPS_PL]
    check(plastic >= 8 * 20, "%d plastic rows" % plastic)
    print("HJC uniaxial strain: %d plastic rows on the strength" % plastic)


def hjc_erode():
    """Pulled apart on all sides, the pressure is held at -T (1 - D) while
    the damage grows, and the element is eroded once (code 4) with D = 1."""
    held = 0
    for r in rows("element.out"):
        p, d = pressure(r), r[DAMAGE]
        if 0.0 < d < 1.0:
            check(abs(p + HJC_T * (1.0 - d)) <= 0.01 * HJC_T + 1e-3,
                  "t = %g: p %g, tension limit %g" % (r[TIME], p, -HJC_T * (1.0 - d)))
            held += 1
    check(held >= 8 * 10, "%d rows on the tension limit" % held)
    with open("eroded_elements.info") as f:
        eroded = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(eroded) == 1 and eroded[0][:2] == ["1", "1"] and eroded[0][3] == "4",
          "eroded elements: %s" % eroded)
    print("HJC erode 1: %d rows on the tension limit, eroded at t = %s" % (held, eroded[0][2]))


# The modified model of the decks.
M_B, M_N, M_FC, M_FT, M_E0 = 2.5, 0.8, 40.0e6, 4.0e6, 0.6


def mhjc_first_yield(r_l_of):
    first = next((r for r in rows("element.out") if r[EPS_PL] > 0.0), None)
    check(first is not None, "no plastic row")
    p_star, d = pressure(first) / M_FC, first[DAMAGE]
    r_l = r_l_of(p_star)
    strength = M_B * M_FC * r_l * (p_star + (1.0 - d) * M_FT / M_FC) ** M_N
    check(abs(effective(first) - strength) <= 0.01 * strength,
          "t = %g: sigma_e %g, strength %g (r_L %g, P* %g)" %
          (first[TIME], effective(first), strength, r_l, p_star))
    return effective(first), r_l


def mhjc_compression():
    s, r_l = mhjc_first_yield(lambda p: 1.0)
    print("MHJC uniaxial compression: first yield at %g on the compressive meridian (r_L %g)" %
          (s, r_l))


def mhjc_tension():
    s, r_l = mhjc_first_yield(lambda p: M_E0 + (1.0 - M_E0) * min(max(p / 10.0, 0.0), 1.0))
    check(r_l == M_E0, "r_L %g" % r_l)
    print("MHJC uniaxial tension: first yield at %g on the tensile meridian (r_L = e = %g)" %
          (s, r_l))


CASES = {
    "c21_compression": c21_compression,
    "c21_tension": c21_tension,
    "c21_hydrostatic": c21_hydrostatic,
    "hjc_hydrostatic": hjc_hydrostatic,
    "hjc_uniaxial_strain": hjc_uniaxial_strain,
    "hjc_erode": hjc_erode,
    "hjc_curve": hjc_curve,
    "mhjc_compression": mhjc_compression,
    "mhjc_tension": mhjc_tension,
}


def main():
    return run_case(sys.argv, CASES, "kestrom_concrete_")


if __name__ == "__main__":
    sys.exit(main())
