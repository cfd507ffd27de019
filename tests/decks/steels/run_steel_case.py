#!/usr/bin/env python3
"""Runs a steel deck (HSS, forming, forming with R-values) in a fresh folder
and checks its histories against closed forms: the hardening law in uniaxial
tension and compression, simple shear, hydrostatic compression, the internal
energy against elastic energy plus plastic work, and the lateral strains of
a sheet pulled along and across its rolling axis.

usage: run_steel_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out and energy.out.
TIME, STRESS, STRAIN, VOLUME, PLASTIC = 0, 3, 9, 15, 16
ELASTIC_ENERGY, PLASTIC_WORK = 1, 2
CUBE_VOLUME = 0.01**3

E, NU = 2.0e11, 0.3
G = E / (2.0 * (1.0 + NU))
K = E / (3.0 * (1.0 - 2.0 * NU))


def hss_curve(eps_p):
    return 300.0e6 + 500.0e6 * eps_p**0.3


def hss_work(eps_p):
    """Plastic work per volume along the HSS curve."""
    return 300.0e6 * eps_p + 500.0e6 * eps_p**1.3 / 1.3


TABLE = [(0.0, 300.0e6), (0.02, 400.0e6), (0.1, 450.0e6), (1.0, 500.0e6)]


def table_curve(eps_p):
    for k in range(1, len(TABLE)):
        if eps_p <= TABLE[k][0] or k == len(TABLE) - 1:
            (x0, y0), (x1, y1) = TABLE[k - 1], TABLE[k]
            return y0 + (y1 - y0) * (eps_p - x0) / (x1 - x0)
    return TABLE[-1][1]


def table_work(eps_p):
    work, k = 0.0, 1
    while k < len(TABLE) and TABLE[k - 1][0] < eps_p:
        x0, y0 = TABLE[k - 1]
        x1 = min(TABLE[k][0], eps_p)
        work += 0.5 * (y0 + table_curve(x1)) * (x1 - x0)
        k += 1
    return work


def axial_plastic_work(axis):
    """Plastic work per volume along the pulled axis of point 1, the
    trapezoidal sum of sigma d(eps - sigma/E) over the printed rows."""
    work, previous = 0.0, None
    for r in rows("element.out"):
        if int(r[2]) != 1:
            continue
        s = r[STRESS + axis]
        ep = r[STRAIN + axis] - s / E
        if previous is not None:
            work += 0.5 * (s + previous[0]) * (ep - previous[1])
        previous = (s, ep)
    return work


def uniaxial(sign, curve, work, axis=0, equivalent=True):
    """sigma = curve(eps_p) along the pulled axis; with `equivalent` the
    printed plastic strain equals eps - sigma/E. The internal energy of the
    cube is sigma^2/(2E) + the plastic work (along the curve, or summed from
    the rows when work is None)."""
    plastic = 0
    lateral = [k for k in range(3) if k != axis]
    for r in rows("element.out"):
        sxx, exx = sign * r[STRESS + axis], sign * r[STRAIN + axis]
        check(all(abs(r[STRESS + k]) <= 0.01 * abs(sxx) + 1e5 for k in lateral),
              "lateral stress at t = %g: %s" % (r[TIME], r[STRESS:STRESS + 3]))
        eps_p = r[PLASTIC]
        if eps_p < 2e-3:
            continue
        plastic += 1
        expected = curve(eps_p)
        check(abs(sxx - expected) <= 0.01 * expected,
              "t = %g: stress %g at plastic strain %g, the curve gives %g" % (r[TIME], sxx, eps_p,
                                                                            expected))
        if equivalent:
            check(abs(exx - sxx / E - eps_p) <= 0.01 * eps_p + 2e-5,
                  "t = %g: plastic strain %g, eps - sigma/E %g" % (r[TIME], eps_p, exx - sxx / E))
    check(plastic >= 100, "%d plastic rows" % plastic)
    last = rows("element.out")[-1]
    energy = rows("energy.out")[-1]
    sxx, eps_p = abs(last[STRESS + axis]), last[PLASTIC]
    plastic_work = work(eps_p) if work else axial_plastic_work(axis)
    expected = CUBE_VOLUME * (sxx * sxx / (2.0 * E) + plastic_work)
    internal = energy[ELASTIC_ENERGY] + energy[PLASTIC_WORK]
    check(abs(internal - expected) <= 0.01 * expected,
          "internal energy %g, elastic plus plastic work %g" % (internal, expected))
    print("uniaxial: %d plastic rows on the curve within 1 %%, internal energy %g (expected %g)"
          % (plastic, internal, expected))


def lankford(axis, width, thickness, expected):
    """The plastic width over thickness strain of the last row is the R-value."""
    last = rows("element.out")[-1]
    s = last[STRESS + axis]
    ew = last[STRAIN + width] + NU * s / E
    et = last[STRAIN + thickness] + NU * s / E
    ratio = ew / et
    check(abs(ratio - expected) <= 0.01 * expected,
          "plastic width/thickness strain %g / %g = %g, expected %g" % (ew, et, ratio, expected))
    print("R-value %g (expected %g)" % (ratio, expected))


def shear(curve):
    """tau = G gamma, then curve(eps_p)/sqrt(3) with the printed plastic strain."""
    elastic = plastic = 0
    tau_y = curve(0.0) / math.sqrt(3.0)
    for r in rows("element.out"):
        gamma, tau = r[STRAIN + 5], r[STRESS + 5]
        if G * gamma < 0.99 * tau_y:
            elastic += 1
            check(abs(tau - G * gamma) <= 0.005 * G * gamma + 1e3,
                  "t = %g: shear stress %g, G gamma %g" % (r[TIME], tau, G * gamma))
            continue
        if r[PLASTIC] < 1e-3:
            continue
        plastic += 1
        expected = curve(r[PLASTIC]) / math.sqrt(3.0)
        check(abs(tau - expected) <= 0.01 * expected,
              "t = %g: shear stress %g at plastic strain %g, expected %g"
              % (r[TIME], tau, r[PLASTIC], expected))
    check(elastic >= 8 * 5 and plastic >= 8 * 20, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("simple shear: %d elastic rows at G gamma, %d plastic on the curve / sqrt(3)" %
          (elastic, plastic))


def hydrostatic():
    """p = -K tr(eps) within the printed digits, no plastic strain."""
    count = 0
    for r in rows("element.out"):
        expected = K * sum(r[STRAIN:STRAIN + 3])
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 1e-4 * abs(expected) + 1e-3,
                  "t = %g: stress %d is %g, K tr(eps) %g" % (r[TIME], k + 1, r[STRESS + k], expected))
        check(r[PLASTIC] == 0.0, "t = %g: plastic strain %g" % (r[TIME], r[PLASTIC]))
        count += 1
    check(count >= 8 * 15, "%d rows" % count)
    print("hydrostatic: %d rows at K tr(eps)" % count)


def hosford_shear():
    """Past yield on the flat curve: tau = A (2 / (2 + 2^8))^(1/8)."""
    tau_y = 300.0e6 * (2.0 / (2.0 + 2.0**8))**(1.0 / 8.0)
    plastic = 0
    for r in rows("element.out"):
        if r[PLASTIC] < 1e-3:
            continue
        plastic += 1
        tau = r[STRESS + 5]
        check(abs(tau - tau_y) <= 0.01 * tau_y,
              "t = %g: shear stress %g past yield, expected %g" % (r[TIME], tau, tau_y))
    check(plastic >= 8 * 20, "%d plastic rows" % plastic)
    print("Hosford shear: %d plastic rows at %g" % (plastic, tau_y))


def rate_tension():
    """sigma = (A + B eps_p^n) (1 + rate_p / edot_0)^c with the plastic strain
    rate of point 1 between printed rows."""
    points = [r for r in rows("element.out") if int(r[2]) == 1]
    checked = 0
    for a, b in zip(points, points[1:]):
        if a[PLASTIC] < 5e-3:
            continue
        rate = (b[PLASTIC] - a[PLASTIC]) / (b[TIME] - a[TIME])
        expected = hss_curve(b[PLASTIC]) * (1.0 + rate) ** 0.05
        check(abs(b[STRESS] - expected) <= 0.01 * expected,
              "t = %g: stress %g at plastic strain %g and rate %g, expected %g"
              % (b[TIME], b[STRESS], b[PLASTIC], rate, expected))
        checked += 1
    check(checked >= 30, "%d rows" % checked)
    print("rate tension: %d rows within 1 %%" % checked)


CASES = {
    "hss_hosford_shear": hosford_shear,
    "hss_rate_tension": rate_tension,
    "hss_tension": lambda: uniaxial(1.0, hss_curve, hss_work),
    "hss_compression": lambda: uniaxial(-1.0, hss_curve, hss_work),
    "hss_shear": lambda: shear(hss_curve),
    "hss_hydrostatic": hydrostatic,
    "forming_tension": lambda: uniaxial(1.0, table_curve, table_work),
    "forming_compression": lambda: uniaxial(-1.0, table_curve, table_work),
    "forming_shear": lambda: shear(table_curve),
    "forming_hydrostatic": hydrostatic,
    "forming_r_tension": lambda: (uniaxial(1.0, table_curve, None, 0, False),
                                  lankford(0, 1, 2, 1.8)),
    "forming_r_compression": lambda: (uniaxial(-1.0, table_curve, None, 0, False),
                                      lankford(0, 1, 2, 1.8)),
    "forming_r_across": lambda: (uniaxial(1.0, table_curve, None, 1, False),
                                 lankford(1, 0, 2, 2.4)),
    "forming_r_shear": lambda: shear(table_curve),
    "forming_r_hydrostatic": hydrostatic,
}


def main():
    return run_case(sys.argv, CASES, "kestrom_steel_")


if __name__ == "__main__":
    sys.exit(main())
