#!/usr/bin/env python3
"""Runs a METAL deck in a fresh folder and checks its histories against closed
forms: the hardening curve in uniaxial tension and compression, simple shear,
hydrostatic compression with and without the Mie-Grueneisen equation of
state, and a copper column against a fixed end (shock pressure, front speed
and energy).

usage: run_metal_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402


def half_unit(printed):
    """Half a unit of the last printed digit of an "e13.5" value (0.dddddE+xx)."""
    if printed == 0.0:
        return 0.0
    exponent = math.floor(math.log10(abs(printed))) + 1
    return 0.5 * 10.0 ** (exponent - 5)


def interpolate(pairs, x):
    """Piecewise-linear curve through pairs, the end segments extended."""
    for k in range(1, len(pairs)):
        if x <= pairs[k][0] or k == len(pairs) - 1:
            (x0, y0), (x1, y1) = pairs[k - 1], pairs[k]
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return pairs[-1][1]


# Columns of element.out.
TIME, STRESS, STRAIN, VOLUME, PLASTIC = 0, 3, 9, 15, 16
RAMP = 1.0e-4  # the driven velocities ramp up over this time

# ---- Steel cube (tension, compression, shear, hydrostatic) ---------------------------
STEEL_E, STEEL_NU = 2.0e11, 0.3
STEEL_G = STEEL_E / (2.0 * (1.0 + STEEL_NU))
STEEL_K = STEEL_E / (3.0 * (1.0 - 2.0 * STEEL_NU))
HARDENING = [(0.0, 300.0e6), (0.02, 400.0e6), (0.1, 450.0e6), (1.0, 500.0e6)]


def uniaxial(sign):
    """sigma = curve(eps - sigma/E) along the pulled axis, the lateral stresses
    near zero; the printed plastic strain is eps - sigma/E."""
    plastic = 0
    for r in rows("element.out"):
        sxx, exx = sign * r[STRESS], sign * r[STRAIN]
        check(abs(r[STRESS + 1]) <= 0.01 * abs(sxx) + 1e5 and abs(r[STRESS + 2]) <= 0.01 * abs(sxx) + 1e5,
              "lateral stress at t = %g: %s" % (r[TIME], r[STRESS:STRESS + 3]))
        eps_p = exx - sxx / STEEL_E
        if eps_p < 2e-3:
            continue
        plastic += 1
        expected = interpolate(HARDENING, eps_p)
        check(abs(sxx - expected) <= 0.01 * expected,
              "t = %g: stress %g at plastic strain %g, the curve gives %g" % (r[TIME], sxx, eps_p,
                                                                            expected))
        check(abs(r[PLASTIC] - eps_p) <= 0.01 * eps_p,
              "t = %g: plastic strain %g, expected %g" % (r[TIME], r[PLASTIC], eps_p))
    check(plastic >= 100, "%d plastic rows" % plastic)
    print("uniaxial: %d plastic rows on the curve within 1 %%" % plastic)


def tension():
    uniaxial(1.0)


def compression():
    uniaxial(-1.0)


def shear():
    """tau = G gamma up to sigma_y / sqrt(3), then held there."""
    tau_y = 300.0e6 / math.sqrt(3.0)
    elastic = plastic = 0
    for r in rows("element.out"):
        gamma, tau = r[STRAIN + 5], r[STRESS + 5]
        if STEEL_G * gamma < 0.99 * tau_y:
            elastic += 1
            check(abs(tau - STEEL_G * gamma) <= 0.005 * STEEL_G * gamma + 1e3,
                  "t = %g: shear stress %g, G gamma %g" % (r[TIME], tau, STEEL_G * gamma))
            continue
        if STEEL_G * gamma < 1.05 * tau_y:
            continue
        plastic += 1
        check(abs(tau - tau_y) <= 0.005 * tau_y, "t = %g: shear stress %g past yield, expected %g"
              % (r[TIME], tau, tau_y))
        check(r[PLASTIC] > 0.0, "t = %g: no plastic strain" % r[TIME])
    check(elastic >= 8 * 5 and plastic >= 8 * 20, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("simple shear: %d elastic rows at G gamma, %d plastic at sigma_y/sqrt(3)" %
          (elastic, plastic))


def hydrostatic():
    """p = -K tr(eps) to the printed digits, no plastic strain."""
    count = 0
    for r in rows("element.out"):
        eps = r[STRAIN:STRAIN + 3]
        trace = sum(eps)
        expected = STEEL_K * trace
        slack = STEEL_K * sum(half_unit(e) for e in eps) + 1.0001 * half_unit(expected) + 1e-3
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= slack,
                  "t = %g: stress %d is %g, K tr(eps) %g" % (r[TIME], k + 1, r[STRESS + k], expected))
        check(r[PLASTIC] == 0.0, "t = %g: plastic strain %g" % (r[TIME], r[PLASTIC]))
        count += 1
    check(count >= 8 * 15, "%d rows" % count)
    print("hydrostatic: %d rows at K tr(eps)" % count)


# ---- Copper (Mie-Grueneisen, Gamma 0) --------------------------------------------------
CU_RHO, CU_C0, CU_S = 8930.0, 3940.0, 1.49
CU_E, CU_NU = 1.330807e11, 0.34
CU_K = CU_E / (3.0 * (1.0 - 2.0 * CU_NU))


def eos_hydrostatic():
    """P = K eta / (1 - S eta)^2 plus the viscous pressure rho0 h (1.5 h c +
    0.06 c0) c of the compression rate c (h = 0.01, the card's length)."""
    v0, h, drive = 0.01**3 / 8.0, 0.01, 50.0
    c0 = math.sqrt(CU_K / CU_RHO)
    count = 0
    for r in rows("element.out"):
        if r[TIME] <= 1.5 * RAMP:
            continue
        ratio = r[VOLUME] / v0
        eta = 1.0 - ratio
        hugoniot = CU_K * eta / (1.0 - CU_S * eta)**2
        rate = 3.0 * drive / ratio**(1.0 / 3.0)  # volumetric compression rate
        viscous = CU_RHO * h * (1.5 * h * rate + 0.06 * c0) * rate
        expected = hugoniot + viscous
        for k in range(3):
            check(abs(-r[STRESS + k] - expected) <= 0.005 * expected,
                  "t = %g, V/V0 = %g: pressure %g, expected %g" % (r[TIME], ratio, -r[STRESS + k],
                                                                  expected))
        count += 1
    check(count >= 8 * 15 and eta > 0.2, "%d rows, last eta %g" % (count, eta))
    print("EOS hydrostatic: %d rows on the Hugoniot within 0.5 %%, last eta %g" % (count, eta))


def copper_column():
    """Plateau P = rho0 (c0 + S u) u, the front at (c0 + S u) t within one
    element, the energy kept within 1 %."""
    u, h = 250.0, 0.5e-3
    c0 = math.sqrt(CU_K / CU_RHO)
    us = c0 + CU_S * u
    plateau = CU_RHO * us * u
    points = rows("element.out")
    times = sorted(set(r[TIME] for r in points))
    check(len(times) >= 10, "%d output times" % len(times))
    fronts = 0
    for t in times:
        if t < 3.0e-6:
            continue
        pressure = {}
        for r in points:
            if r[TIME] == t:
                pressure.setdefault(int(r[1]), []).append(-sum(r[STRESS:STRESS + 3]) / 3.0)
        z = {e: (e - 0.5) * h for e in pressure}
        p = {e: sum(v) / len(v) for e, v in pressure.items()}
        elements = sorted(p)
        # Front: where the pressure falls through half the plateau.
        front = None
        for a, b in zip(elements, elements[1:]):
            if p[a] >= 0.5 * plateau > p[b]:
                front = z[a] + (z[b] - z[a]) * (p[a] - 0.5 * plateau) / (p[a] - p[b])
                break
        check(front is not None, "no front at t = %g" % t)
        check(abs(front - us * t) <= h, "t = %g: front at %g, expected %g within %g" %
              (t, front, us * t, h))
        fronts += 1
        for e in elements:
            if 5 * h <= z[e] <= front - 10 * h:
                check(abs(p[e] - plateau) <= 0.03 * plateau,
                      "t = %g: pressure %g at z = %g, expected %g" % (t, p[e], z[e], plateau))
    energy = rows("energy.out")
    total0 = energy[0][29]
    check(total0 > 0.0, "no energy at the start")
    for r in energy:
        check(abs(r[29] - total0) <= 0.01 * total0, "energy balance at t = %g: %g, at the start %g"
              % (r[0], r[29], total0))
    print("copper column: plateau %g Pa, front speed %g m/s checked at %d times" %
          (plateau, us, fronts))


CASES = {"tension": tension, "compression": compression, "shear": shear,
         "hydrostatic": hydrostatic, "eos_hydrostatic": eos_hydrostatic,
         "eos_hydrostatic_part": eos_hydrostatic,
         "copper_column": copper_column}


def main():
    return run_case(sys.argv, CASES, "kestrom_metal_")


if __name__ == "__main__":
    sys.exit(main())
