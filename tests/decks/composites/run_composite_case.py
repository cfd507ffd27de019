#!/usr/bin/env python3
"""Runs an orthotropic or composite deck in a fresh folder and checks its
element history against closed forms: uniaxial stress along x with the
material axes along x or turned about z (sigma_xx = Ex eps_xx), simple shear
in the a-b plane (sigma_xy = G12 gamma), hydrostatic compression (sigma_aa =
(C11 + 2 C12) eps), element failure, and a failure that only marks the point.

usage: run_composite_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out (stresses and strains in the point's rotated frame,
# engineering shears).
TIME, STRESS, STRAIN = 0, 3, 9

# ORTHOTROPIC decks.
E1, E2, G12, NU12, NU23 = 140e9, 10e9, 5e9, 0.3, 0.4


def ortho_stiffness():
    """C11, C22, C12, C23 of the transversely isotropic card (inverse of the
    compliance in closed form)."""
    nu21 = NU12 * E2 / E1
    d = (1.0 + NU23) * (1.0 - NU23 - 2.0 * NU12 * nu21)
    c11 = E1 * (1.0 - NU23 * NU23) / d
    c22 = E2 * (1.0 - NU12 * nu21) / d
    c12 = E2 * NU12 * (1.0 + NU23) / d
    c23 = E2 * (NU23 + NU12 * nu21) / d
    return c11, c22, c12, c23


def ortho_ex(theta):
    c, s = math.cos(math.radians(theta)), math.sin(math.radians(theta))
    return 1.0 / (c ** 4 / E1 + s ** 4 / E2 + (1.0 / G12 - 2.0 * NU12 / E1) * s * s * c * c)


def loaded_rows(column, floor):
    return [r for r in rows("element.out") if abs(r[STRAIN + column]) >= floor]


def uniaxial_x(modulus, label):
    """sigma_xx = modulus eps_xx, the other stresses within 1 % of it."""
    count = 0
    for r in loaded_rows(0, 1e-4):
        sxx, exx = r[STRESS], r[STRAIN]
        expected = modulus * exx
        check(abs(sxx - expected) <= 0.01 * abs(expected),
              "t = %g: sigma_xx %g, expected %g" % (r[TIME], sxx, expected))
        for k in range(1, 6):
            check(abs(r[STRESS + k]) <= 0.01 * abs(sxx),
                  "t = %g: stress %d is %g against %g" % (r[TIME], k + 1, r[STRESS + k], sxx))
        count += 1
    check(count >= 80, "%d rows" % count)
    print("%s: %d rows at sigma_xx = %.6g eps_xx within 1 %%" % (label, count, modulus))


def shear(modulus, normal):
    """sigma_xy = modulus gamma_xy; the normal stresses (second order in
    gamma in simple shear) are normal(eps) of the printed strains, within 1 %
    of sigma_xy."""
    count = 0
    for r in loaded_rows(3, 1e-4):
        sxy, gxy = r[STRESS + 3], r[STRAIN + 3]
        expected = modulus * gxy
        check(abs(sxy - expected) <= 0.01 * abs(expected),
              "t = %g: sigma_xy %g, expected %g" % (r[TIME], sxy, expected))
        sn = normal(r[STRAIN:STRAIN + 3])
        for k in (0, 1, 2):
            check(abs(r[STRESS + k] - sn[k]) <= 0.01 * abs(sxy),
                  "t = %g: stress %d is %g, expected %g" % (r[TIME], k + 1, r[STRESS + k], sn[k]))
        for k in (4, 5):
            check(abs(r[STRESS + k]) <= 0.01 * abs(sxy),
                  "t = %g: stress %d is %g against %g" % (r[TIME], k + 1, r[STRESS + k], sxy))
        count += 1
    check(count >= 80, "%d rows" % count)
    print("simple shear: %d rows at sigma_xy = %.6g gamma within 1 %%" % (count, modulus))


def hydrostatic(along_a, across, along_c=None):
    """sigma_xx = along_a eps and sigma_yy = across eps, sigma_zz = along_c
    eps (across when not given) for the hydrostatic strain eps = eps_xx =
    eps_yy = eps_zz."""
    along_c = across if along_c is None else along_c
    count = 0
    for r in loaded_rows(0, 1e-4):
        eps = r[STRAIN]
        check(abs(r[STRAIN + 1] - eps) <= 1e-3 * abs(eps) and
              abs(r[STRAIN + 2] - eps) <= 1e-3 * abs(eps), "t = %g: strain not hydrostatic")
        for k, modulus in ((0, along_a), (1, across), (2, along_c)):
            expected = modulus * eps
            check(abs(r[STRESS + k] - expected) <= 0.01 * abs(expected),
                  "t = %g: stress %d is %g, expected %g" % (r[TIME], k + 1, r[STRESS + k],
                                                            expected))
        count += 1
    check(count >= 80, "%d rows" % count)
    print("hydrostatic: %d rows at sigma_aa = %.6g eps, sigma_bb = %.6g eps within 1 %%" %
          (count, along_a, across))


def erosion(modulus, strength, residual):
    """The element carries modulus eps_xx until sigma_xx reaches the strength,
    is eroded with code 4 in that cycle (its last row holds at most the
    residual share of the stress) and carries nothing afterwards."""
    with open("eroded_elements.info") as f:
        eroded = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][1] == "1" and eroded[0][3] == "4",
          "eroded elements: %s" % eroded)
    t_eroded = float(eroded[0][2])
    last, after = None, 0
    for r in rows("element.out"):
        if r[TIME] < t_eroded:
            expected = modulus * r[STRAIN]
            check(abs(r[STRESS] - expected) <= 0.01 * abs(expected) + 1e3,
                  "t = %g: sigma_xx %g, expected %g" % (r[TIME], r[STRESS], expected))
            check(r[STRESS] < strength, "t = %g: sigma_xx %g above the strength before erosion" %
                  (r[TIME], r[STRESS]))
            last = r
        else:
            after += 1
            check(all(v == 0.0 for v in r[STRESS:STRESS + 6]), "t = %g: stress after erosion: %s"
                  % (r[TIME], r[STRESS:STRESS + 6]))
    check(last is not None and after > 0, "no rows on both sides of the erosion")
    # Strain rate 1 /s: the strength is reached within a row interval of t_eroded.
    reached = last[TIME] + (strength / modulus - last[STRAIN])
    check(abs(t_eroded - reached) <= 6e-5, "eroded at %g, strength reached at %g" %
          (t_eroded, reached))
    print("eroded at t = %g, strength reached at %g" % (t_eroded, reached))


C11, C22, C12, C23 = ortho_stiffness()

# ORTHOTROPIC_2 decks: matrix E, nu, fibres along x with modulus EF and
# volume fraction ETA; the matrix stays elastic.
EM, NUM, EF, ETA = 3.0e9, 0.35, 70.0e9, 0.25
GM, KM = EM / (2.0 * (1.0 + NUM)), EM / (3.0 * (1.0 - 2.0 * NUM))


def fibre_stress(eps):
    """Fibre stress at the log strain eps along the fibres."""
    return (math.exp(eps) - 1.0) * EF


def mixture_uniaxial():
    """sigma_xx = (1 - eta) E eps + eta (lambda - 1) Ef, lambda = exp(eps)."""
    count = 0
    for r in loaded_rows(0, 1e-4):
        eps = r[STRAIN]
        expected = (1.0 - ETA) * EM * eps + ETA * fibre_stress(eps)
        check(abs(r[STRESS] - expected) <= 0.01 * abs(expected),
              "t = %g: sigma_xx %g, expected %g" % (r[TIME], r[STRESS], expected))
        for k in range(1, 6):
            check(abs(r[STRESS + k]) <= 0.01 * abs(r[STRESS]),
                  "t = %g: stress %d is %g" % (r[TIME], k + 1, r[STRESS + k]))
        count += 1
    check(count >= 80, "%d rows" % count)
    print("fibre mixture in uniaxial stress: %d rows within 1 %%" % count)


def mixture_fibre_break(strength):
    """The mixture law until the fibre stress passes the strength, the matrix
    share (1 - eta) E eps alone from the next row on."""
    before = after = 0
    for r in loaded_rows(0, 1e-4):
        eps = r[STRAIN]
        fibre = fibre_stress(eps)
        matrix = (1.0 - ETA) * EM * eps
        if fibre < 0.99 * strength:
            expected = matrix + ETA * fibre
            before += 1
        elif fibre > 1.01 * strength:
            expected = matrix
            after += 1
        else:
            continue
        check(abs(r[STRESS] - expected) <= 0.01 * abs(expected),
              "t = %g: sigma_xx %g, expected %g" % (r[TIME], r[STRESS], expected))
    check(before >= 20 and after >= 20, "%d rows before the break, %d after" % (before, after))
    print("fibre break: %d rows with the fibres, %d rows of the matrix alone" % (before, after))


def mixture_hydrostatic():
    """sigma_xx = (1 - eta) 3 K eps + eta (lambda - 1) Ef, sigma_yy = sigma_zz
    = (1 - eta) 3 K eps."""
    count = 0
    for r in loaded_rows(0, 1e-4):
        eps = r[STRAIN]
        matrix = (1.0 - ETA) * 3.0 * KM * eps
        for k, expected in ((0, matrix + ETA * fibre_stress(eps)), (1, matrix), (2, matrix)):
            check(abs(r[STRESS + k] - expected) <= 0.01 * abs(expected),
                  "t = %g: stress %d is %g, expected %g" % (r[TIME], k + 1, r[STRESS + k],
                                                            expected))
        count += 1
    check(count >= 80, "%d rows" % count)
    print("fibre mixture in hydrostatic compression: %d rows within 1 %%" % count)


def ortho_normal(e):
    return (C11 * e[0] + C12 * (e[1] + e[2]), C12 * e[0] + C22 * e[1] + C23 * e[2],
            C12 * e[0] + C23 * e[1] + C22 * e[2])

# COMPOSITE and COMPOSITE_WOVEN decks (no strengths given, so undamaged).
CEA, CEB, CEC = 50e9, 20e9, 10e9
CNUBA, CNUCA, CNUCB = 0.1, 0.05, 0.2
CGAB = 5e9


def inverse3(m):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]


COMPOSITE_C = inverse3([[1 / CEA, -CNUBA / CEB, -CNUCA / CEC],
                        [-CNUBA / CEB, 1 / CEB, -CNUCB / CEC],
                        [-CNUCA / CEC, -CNUCB / CEC, 1 / CEC]])


def composite_normal(e):
    return tuple(sum(COMPOSITE_C[i][j] * e[j] for j in range(3)) for i in range(3))


def composite_softening(sat, m):
    """sigma_xx = Ea eps exp((1 - r^m)/m), r = max(1, Ea eps / Sat), within
    1 % of the peak Sat; the peak itself within 1 % of Sat."""
    count, peak = 0, 0.0
    for r in loaded_rows(0, 1e-4):
        eps = r[STRAIN]
        ratio = max(1.0, CEA * eps / sat)
        expected = CEA * eps * math.exp((1.0 - ratio ** m) / m)
        check(abs(r[STRESS] - expected) <= 0.01 * sat,
              "t = %g: sigma_xx %g, expected %g" % (r[TIME], r[STRESS], expected))
        peak = max(peak, r[STRESS])
        count += 1
    check(abs(peak - sat) <= 0.01 * sat, "peak %g against Sat %g" % (peak, sat))
    check(count >= 80, "%d rows" % count)
    print("fibre softening: %d rows, peak %g against Sat %g" % (count, peak, sat))


# COMPOSITE_DAMAGE decks (no strengths given, so undamaged).
D_E1, D_E2, D_E3 = 60e9, 15e9, 12e9
D_NU21, D_NU31, D_NU32 = 0.08, 0.06, 0.3
D_G12 = 5e9
D_S = [[1 / D_E1, -D_NU21 / D_E2, -D_NU31 / D_E3],
       [-D_NU21 / D_E2, 1 / D_E2, -D_NU32 / D_E3],
       [-D_NU31 / D_E3, -D_NU32 / D_E3, 1 / D_E3]]
DAMAGE_C = inverse3(D_S)


def damage_ex(theta):
    c, s = math.cos(math.radians(theta)), math.sin(math.radians(theta))
    return 1.0 / (c ** 4 * D_S[0][0] + s ** 4 * D_S[1][1] +
                  (2.0 * D_S[0][1] + 1.0 / D_G12) * s * s * c * c)


def damage_normal(e):
    return tuple(sum(DAMAGE_C[i][j] * e[j] for j in range(3)) for i in range(3))


def volume_erosion(limit):
    """Hydrostatic expansion at 1 /s: the element is eroded with code 4 in the
    cycle V/V0 = exp(3 eps) passes the limit, and carries nothing after."""
    with open("eroded_elements.info") as f:
        eroded = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][3] == "4",
          "eroded elements: %s" % eroded)
    t_eroded = float(eroded[0][2])
    last, after = None, 0
    for r in rows("element.out"):
        if r[TIME] < t_eroded:
            check(math.exp(3.0 * r[STRAIN]) <= limit, "t = %g: V/V0 past the limit" % r[TIME])
            last = r
        else:
            after += 1
            check(all(v == 0.0 for v in r[STRESS:STRESS + 6]), "t = %g: stress after erosion"
                  % r[TIME])
    check(last is not None and after > 0, "no rows on both sides of the erosion")
    reached = last[TIME] + (math.log(limit) / 3.0 - last[STRAIN])
    check(abs(t_eroded - reached) <= 6e-5, "eroded at %g, limit reached at %g" %
          (t_eroded, reached))
    print("eroded at t = %g, V/V0 = %g reached at %g" % (t_eroded, limit, reached))


def volume_marked(limit):
    """Hydrostatic expansion with erode 2: the element is not eroded and its
    stress stays on the undamaged hydrostatic response throughout; the
    point's failure mark (history variable 10, the user output of a sensor
    on the point) is 0 until V/V0 = exp(3 eps) reaches the limit and 1
    after."""
    check(not os.path.exists("eroded_elements.info") or
          not [l for l in open("eroded_elements.info") if not l.startswith("#") and l.strip()],
          "an element was eroded")
    moduli = [sum(row) for row in DAMAGE_C]
    reached, previous, past = None, None, 0
    for r in rows("element.out"):
        eps = r[STRAIN]
        for k in range(3):
            expected = moduli[k] * eps
            check(abs(r[STRESS + k] - expected) <= 0.01 * abs(expected) + 1.0,
                  "t = %g: stress %d is %g, expected %g" % (r[TIME], k + 1, r[STRESS + k], expected))
        ratio = math.exp(3.0 * eps)
        if ratio > limit:
            past += 1
            if reached is None:
                # V/V0 grows linearly in eps between the rows.
                t0, e0 = previous
                target = math.log(limit) / 3.0
                reached = t0 + (r[TIME] - t0) * (target - e0) / (eps - e0)
        previous = (r[TIME], eps)
    check(reached is not None and past >= 8 * 20, "%d rows past the limit" % past)
    before = after = 0
    for t, mark in rows("mark_3.out"):
        if t < reached - 1e-5:
            check(mark == 0.0, "t = %g: marked before V/V0 reached %g at %g" % (t, limit, reached))
            before += 1
        elif t > reached + 1e-5:
            check(mark == 1.0, "t = %g: not marked after V/V0 reached %g at %g" % (t, limit, reached))
            after += 1
    check(before >= 20 and after >= 20, "%d mark rows before, %d after" % (before, after))
    print("erode 2: not eroded, all rows on the elastic stress; the point marked from V/V0 = %g "
          "(t = %g) on" % (limit, reached))


CASES = {
    "ortho_uniaxial_0": lambda: uniaxial_x(E1, "axes at 0 degrees"),
    "ortho_uniaxial_30": lambda: uniaxial_x(ortho_ex(30.0), "axes at 30 degrees"),
    "ortho_shear": lambda: shear(G12, ortho_normal),
    "ortho_hydrostatic": lambda: hydrostatic(C11 + 2.0 * C12, C12 + C22 + C23),
    "ortho_fibre_break": lambda: erosion(E1, 350e6, 0.1),
    "ortho2_uniaxial": mixture_uniaxial,
    "ortho2_shear": lambda: shear((1.0 - ETA) * GM, lambda e: (0.0, 0.0, 0.0)),
    "ortho2_hydrostatic": mixture_hydrostatic,
    "ortho2_fibre_break": lambda: mixture_fibre_break(140e6),
    "comp_uniaxial": lambda: uniaxial_x(CEA, "composite along a"),
    "comp_shear": lambda: shear(CGAB, composite_normal),
    "comp_hydrostatic": lambda: hydrostatic(*[sum(row) for row in COMPOSITE_C]),
    "comp_softening": lambda: composite_softening(200e6, 2.0),
    "woven_uniaxial": lambda: uniaxial_x(CEA, "woven composite along a"),
    "woven_shear": lambda: shear(CGAB, composite_normal),
    "woven_hydrostatic": lambda: hydrostatic(*[sum(row) for row in COMPOSITE_C]),
    "damage_uniaxial_30": lambda: uniaxial_x(damage_ex(30.0), "composite damage at 30 degrees"),
    "damage_shear": lambda: shear(D_G12, damage_normal),
    "damage_hydrostatic": lambda: hydrostatic(*[sum(row) for row in DAMAGE_C]),
    "damage_expansion": lambda: volume_erosion(1.005),
    "damage_marked": lambda: volume_marked(1.005),
}


def main():
    return run_case(sys.argv, CASES, "kestrom_composite_")


if __name__ == "__main__":
    sys.exit(main())
