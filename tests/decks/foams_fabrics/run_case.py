#!/usr/bin/env python3
"""Runs one 10 mm cube (one hexahedron) of a foam, fabric or cable material
through the solver and checks its element histories against closed forms.

The deck is written here from the case's material cards and one of four
motions: uniaxial strain along x (pulled or compressed), simple shear (the
top face along x) and hydrostatic compression (every face inwards); a case
with material axes adds an INITIAL_MATERIAL_DIRECTION_VECTOR command for the
part. The driven faces ramp to their speed over RAMP, then keep it.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

L = 0.01  # cube edge
RAMP = 1.0e-4
TIME, ELEMENT, POINT, STRESS, STRAIN = 0, 1, 2, 3, 9
NODES = [(1, 0, 0, 0), (2, L, 0, 0), (3, L, L, 0), (4, 0, L, 0),
         (5, 0, 0, L), (6, L, 0, L), (7, L, L, L), (8, 0, L, L)]


def half_unit(printed):
    """Half a unit of the last printed digit of an "e13.5" value."""
    if printed == 0.0:
        return 0.0
    exponent = math.floor(math.log10(abs(printed))) + 1
    return 0.5 * 10.0 ** (exponent - 5)


def travel(t, speed):
    """Distance covered by a face ramping linearly to `speed` over RAMP."""
    if t <= RAMP:
        return 0.5 * speed * t * t / RAMP
    return speed * (t - 0.5 * RAMP)


def interpolate(pairs, x):
    for k in range(1, len(pairs)):
        if x <= pairs[k][0] or k == len(pairs) - 1:
            (x0, y0), (x1, y1) = pairs[k - 1], pairs[k]
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return pairs[-1][1]


def motion_cards(kind, speed):
    """BC_MOTION of every node: curve 42 ramps to 1, curve 43 is zero."""
    out = []
    for n, x, y, z in NODES:
        dofs = []
        if kind in ("uniaxial", "fibre", "compression"):
            dofs = [(1, 42, -speed if kind == "compression" else speed) if x > 0 else (1, 43, 1.0),
                    (2, 43, 1.0), (3, 43, 1.0)]
        elif kind == "shear":
            dofs = [(1, 42, speed) if z > 0 else (1, 43, 1.0), (2, 43, 1.0), (3, 43, 1.0)]
        elif kind == "hydrostatic":
            dofs = [(k + 1, 42, -speed) if c > 0 else (k + 1, 43, 1.0)
                    for k, c in enumerate((x, y, z))]
        out.append("*BC_MOTION\n%10d%10d\n" % (0, n) +
                   "".join("%10d%10d%10d%10g\n" % (1, d, c, s) for d, c, s in dofs))
    return "".join(out)


def write_deck(name, case):
    lines = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % case["end"], "*OUTPUT",
             "1.0, %g, 1.0" % case["every"], "*CURVE", "42", "0.0, 0.0", "%g, 1.0" % RAMP,
             "1.0, 1.0", "*CURVE", "43", "0.0, 0.0", "1.0, 0.0"]
    lines.append(case["material"].strip())
    lines += ["*PART", '"cube"', "1, 1", "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8",
              "*NODE"] + ["%d, %g, %g, %g" % n for n in NODES]
    if "axes" in case:
        lines.append("*INITIAL_MATERIAL_DIRECTION_VECTOR")
        lines.append('"fibre axes"')
        lines.append("%10d%10d%10d" % (1, 6, 1))
        lines.append("".join("%10g" % v for v in case["axes"]) + "%10g%10g" % (0.0, 0.0))
    deck = "\n".join(lines) + "\n" + motion_cards(case["motion"], case["speed"])
    deck += "*OUTPUT_ELEMENT\n4, 1\n*END\n"
    with open(name, "w") as f:
        f.write(deck)


def histories():
    """Rows of element.out (every point of the element at every output)."""
    return [r for r in rows("element.out")]


# ---- FOAM ------------------------------------------------------------------------------
FOAM_E = 1.0e6
FOAM_CAP = [(0.0, 1.0e4), (0.5, 1.0e4), (0.9, 1.0e5)]
FOAM = """
*MAT_FOAM
1, 100.0, 1.0e6, 0.0, 0, 0, 0
7, 1.0e3, 0.0
*CURVE
7
0.0, 1.0e4
0.5, 1.0e4
0.9, 1.0e5
"""


def foam_uniaxial():
    """Axial -sigma_c(phi) with phi = 1 - lambda once crushed, E lambda-strain
    before; no lateral stress (nu = 0)."""
    plateau = hardening = 0
    for r in histories():
        lam = math.exp(r[STRAIN])
        phi = 1.0 - lam
        sxx = r[STRESS]
        for k in (1, 2):
            check(abs(r[STRESS + k]) <= half_unit(sxx) + 1e-6,
                  "t = %g: lateral stress %g" % (r[TIME], r[STRESS + k]))
        if FOAM_E * -math.log(lam) < 1.02e4:
            continue
        expected = -interpolate(FOAM_CAP, phi)
        if phi < 0.5:
            plateau += 1
            check(abs(sxx - expected) <= half_unit(expected) * 1.0001,
                  "t = %g: axial %g on the plateau, expected %g" % (r[TIME], sxx, expected))
        else:
            hardening += 1
            check(abs(sxx - expected) <= 5e-3 * abs(expected),
                  "t = %g: axial %g at phi %g, expected %g" % (r[TIME], sxx, phi, expected))
    check(plateau >= 8 * 20 and hardening >= 8 * 5, "%d plateau, %d hardening rows" %
          (plateau, hardening))
    print("foam uniaxial strain: %d rows on the plateau, %d on the hardening branch" %
          (plateau, hardening))


def plane_principal(r):
    """Principal stresses of the x-z plane (simple shear in x on the top face)."""
    sxx, szz, txz = r[STRESS], r[STRESS + 2], r[STRESS + 5]
    c, h = 0.5 * (sxx + szz), math.hypot(0.5 * (sxx - szz), txz)
    return c + h, c - h


FOAM_DAMAGED = """
*MAT_FOAM
1, 100.0, 1.0e6, 0.0, 3, 0, 0
7, 1.0e3, 0.0
*PROP_DAMAGE_STRAIN
"strain damage"
3, 1
0.05
*CURVE
7
0.0, 1.0e4
0.5, 1.0e4
0.9, 1.0e5
"""


def foam_damage():
    """A strain criterion of failure type 1 on the crushed foam: the
    geometric strain of uniaxial strain is sqrt(2/3) |eps|, so every point
    fails at |eps| = sqrt(1.5) 0.05 and the element erodes with code 4;
    until then the axial stress stays on the plateau."""
    eroded = [line.split() for line in open("eroded_elements.info")
              if line.strip() and not line.startswith("#")]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][3] == "4",
          "eroded rows %s, expected element 1 with code 4" % eroded)
    t_fail = float(eroded[0][2])
    expected = (1.0 - math.exp(-math.sqrt(1.5) * 0.05)) * L / 0.1 + 0.5 * RAMP
    check(abs(t_fail - expected) <= 0.02 * expected, "eroded at %g, expected %g" % (t_fail, expected))
    plateau = 0
    for r in histories():
        if r[TIME] >= t_fail or FOAM_E * -r[STRAIN] < 1.02e4:
            continue
        check(abs(r[STRESS] + 1e4) <= half_unit(1e4) * 1.0001, "t = %g: axial %g" % (r[TIME],
                                                                                     r[STRESS]))
        plateau += 1
    check(plateau >= 8 * 5, "%d rows on the plateau" % plateau)
    print("foam with strain damage: %d rows on the plateau, eroded at t = %g (expected %g)" %
          (plateau, t_fail, expected))


def foam_shear():
    """Principal stresses +-G gamma: shear G gamma up to the tension cut-off
    1e3; then the tensile principal stress stays at the cut-off while the
    compressive one grows to -G gamma and on to the cap -1e4."""
    g = FOAM_E / 2.0
    seen = [0, 0, 0]
    for r in histories():
        gamma = r[STRAIN + 5]
        top, bottom = plane_principal(r)
        slack = 2.0 * half_unit(max(abs(x) for x in r[STRESS:STRESS + 6]))
        if g * gamma < 0.98e3:
            seen[0] += 1
            check(abs(r[STRESS + 5] - g * gamma) <= 1e-2 * abs(g * gamma) + slack + 1e-6,
                  "t = %g: shear %g, G gamma %g" % (r[TIME], r[STRESS + 5], g * gamma))
        elif 1.05e3 < g * gamma < 0.97e4:
            seen[1] += 1
            check(abs(top - 1e3) <= slack and abs(bottom + g * gamma) <= 1e-2 * g * gamma,
                  "t = %g: principal stresses %g, %g at G gamma %g" % (r[TIME], top, bottom,
                                                                      g * gamma))
        elif g * gamma > 1.05e4:
            seen[2] += 1
            check(abs(top - 1e3) <= slack and abs(bottom + 1e4) <= slack,
                  "t = %g: principal stresses %g, %g past the cap" % (r[TIME], top, bottom))
    check(min(seen) >= 8 * 3, "rows per branch: %s" % seen)
    print("foam simple shear: %d rows at G gamma, %d at the cut-off, %d at the cap" % tuple(seen))


def foam_hydrostatic():
    """Every principal stress -sigma_c(phi) with phi = 1 - lambda^3."""
    count = 0
    for r in histories():
        lam = 1.0 - travel(r[TIME], 0.02) / L
        phi = 1.0 - lam ** 3
        if FOAM_E / 3.0 * -3.0 * math.log(lam) < 1.05e4:
            continue
        expected = -interpolate(FOAM_CAP, phi)
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 5e-3 * abs(expected),
                  "t = %g: stress %d %g at phi %g, expected %g" % (r[TIME], k, r[STRESS + k], phi,
                                                                  expected))
        count += 1
    check(count >= 8 * 20, "%d rows" % count)
    print("foam hydrostatic: %d rows with all three principal stresses at the cap" % count)


# ---- CABLE -----------------------------------------------------------------------------
CABLE_E, CABLE_NU, CABLE_EF, CABLE_SMAX, CABLE_EPS_S, CABLE_EPS_F = 1.0e6, 0.3, 1.0e9, 2.0e8, 0.2, 0.3
CABLE = """
*MAT_CABLE
1, 1000.0, 1.0e6, 0.3, 0, 0, 0
1.0e9, 0.0, 0.0, 0.3, 2.0e8
"""
DAMAGE = 17


def cable_uniaxial():
    """Uniaxial strain: (K + 4G/3) eps + min(Ef eps, sigma_max), D = (eps -
    eps_s)/(eps_f - eps_s) past eps_s; past eps_f the element erodes with
    code 4."""
    g = CABLE_E / (2.0 * (1.0 + CABLE_NU))
    k = CABLE_E / (3.0 * (1.0 - 2.0 * CABLE_NU))
    count = damaged = 0
    last = 0.0
    for r in histories():
        e = r[STRAIN]
        if e > CABLE_EPS_F:
            break
        expected = (k + 4.0 * g / 3.0) * e + min(CABLE_EF * max(e, 0.0), CABLE_SMAX)
        check(abs(r[STRESS] - expected) <= 1e-4 * abs(expected) + half_unit(expected) + 1e-6,
              "t = %g: axial %g at strain %g, expected %g" % (r[TIME], r[STRESS], e, expected))
        lateral = (k - 2.0 * g / 3.0) * e
        check(abs(r[STRESS + 1] - lateral) <= 1e-4 * abs(lateral) + half_unit(lateral) + 1e-6,
              "t = %g: lateral %g, expected %g" % (r[TIME], r[STRESS + 1], lateral))
        d = max(0.0, (e - CABLE_EPS_S) / (CABLE_EPS_F - CABLE_EPS_S))
        check(abs(r[DAMAGE] - d) <= 1e-3, "t = %g: damage %g, expected %g" % (r[TIME], r[DAMAGE], d))
        damaged += d > 0.05
        count += 1
        last = r[TIME]
    check(count >= 8 * 20 and damaged >= 8 * 3, "%d rows, %d damaged" % (count, damaged))
    eroded = [line.split() for line in open("eroded_elements.info")
              if line.strip() and not line.startswith("#")]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][3] == "4",
          "eroded rows %s, expected element 1 with code 4" % eroded)
    t_fail = float(eroded[0][2])
    expected = (math.exp(CABLE_EPS_F) - 1.0) * L / 0.1 + 0.5 * RAMP
    check(abs(t_fail - expected) <= 0.01 * expected, "eroded at %g, expected %g" % (t_fail, expected))
    print("cable uniaxial strain: %d rows on the law (%d damaged), eroded at t = %g (expected %g)" %
          (count, damaged, t_fail, expected))


def cable_shear():
    """Simple shear: the printed strain is the log of the stretch tensor, so
    matrix and fibre share its principal axes: principal stresses 2G e + the
    fibre law at e along the stretched axis and -2G e across (tr = 0), e the
    larger principal strain; past eps_s the fibre stays at sigma_max."""
    g = CABLE_E / (2.0 * (1.0 + CABLE_NU))
    count = capped = 0
    for r in histories():
        exx, ezz, gxz = r[STRAIN], r[STRAIN + 2], r[STRAIN + 5]
        e = 0.5 * (exx + ezz) + math.hypot(0.5 * (exx - ezz), 0.5 * gxz)
        if e > CABLE_EPS_F:
            break
        top, bottom = plane_principal(r)
        hi = 2.0 * g * e + min(CABLE_EF * e, CABLE_SMAX)
        lo = -2.0 * g * e
        slack = (2.0 * g + CABLE_EF) * 4.0 * half_unit(max(abs(exx), abs(gxz))) + \
            2.0 * half_unit(max(abs(top), abs(bottom))) + 1e-4 * abs(hi) + 1e-6
        check(abs(top - hi) <= slack and abs(bottom - lo) <= slack + 1e-3 * abs(lo),
              "t = %g: principal stresses %g, %g at strain %g; expected %g, %g" %
              (r[TIME], top, bottom, e, hi, lo))
        count += 1
        capped += CABLE_EF * e > CABLE_SMAX
    check(count >= 8 * 20 and capped >= 8 * 5, "%d rows, %d capped" % (count, capped))
    print("cable simple shear: %d rows on the fibre law along the stretched axis (%d capped)" %
          (count, capped))


def cable_hydrostatic():
    """Compression stretches no fibre: K tr(eps) on the three normals."""
    k = CABLE_E / (3.0 * (1.0 - 2.0 * CABLE_NU))
    count = 0
    for r in histories():
        expected = k * sum(r[STRAIN:STRAIN + 3])
        slack = k * sum(half_unit(e) for e in r[STRAIN:STRAIN + 3]) + half_unit(expected) + 1e-6
        for j in range(3):
            check(abs(r[STRESS + j] - expected) <= slack,
                  "t = %g: stress %d %g, K tr(eps) %g" % (r[TIME], j, r[STRESS + j], expected))
        count += 1
    check(count >= 8 * 20 and expected < -1e4, "%d rows, last %g" % (count, expected))
    print("cable hydrostatic: %d rows at K tr(eps), no fibre stress" % count)


# ---- FABRIC_ISOTROPIC ------------------------------------------------------------------
ISO_E, ISO_NU, ISO_XI, ISO_LT, ISO_LC = 1.0e7, 0.3, 0.2, 0.1, -0.1
ISO_G = ISO_E / (2.0 * (1.0 + ISO_NU))
ISO_K = ISO_E / (3.0 * (1.0 - 2.0 * ISO_NU))
FABRIC_ISO = """
*MAT_FABRIC_ISOTROPIC
1, 1000.0, 1.0e7, 0.3, 0, 0, 0
0.2, 0.1, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0
0.0, 0.0
"""


def toe(e):
    """Principal stress of an isochoric log strain e."""
    two_g = 2.0 * ISO_G
    if e <= ISO_LC:
        return two_g * (e + (ISO_XI - 1.0) * ISO_LC / 2.0)
    if e <= 0.0:
        return two_g * e * (ISO_XI + (1.0 - ISO_XI) * e / (2.0 * ISO_LC))
    if e <= ISO_LT:
        return two_g * e * (ISO_XI + (1.0 - ISO_XI) * e / (2.0 * ISO_LT))
    return two_g * (e + (ISO_XI - 1.0) * ISO_LT / 2.0)


def toe_inverse(sigma):
    """The isochoric log strain whose toe stress is sigma (the law rises)."""
    lo, hi = -2.0, 2.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if toe(mid) < sigma else (lo, mid)
    return 0.5 * (lo + hi)


def fabric_iso_shear():
    """Simple shear gamma: principal stretches sqrt(1 + gamma^2/4) +- gamma/2
    (product 1) and 1: principal stresses toe(e) and toe(-e) in the x-z plane
    and 0 along y. The printed pair is checked against the law to its digits
    through e found from the larger one; e against the driven gamma within
    1 % (the printed state lags the driven face by a cycle)."""
    count = locked = 0
    for r in histories():
        gamma = travel(r[TIME], 0.01) / L
        top, bottom = plane_principal(r)
        if gamma < 1e-3:
            continue
        e = toe_inverse(top)
        slack = 2.0 * half_unit(max(abs(top), abs(bottom))) + 1e-6
        check(abs(bottom - toe(-e)) <= 2.0 * slack and abs(r[STRESS + 1]) <= slack,
              "t = %g: principal stresses %g, %g, %g; the law gives %g for the smaller, 0 along y" %
              (r[TIME], top, bottom, r[STRESS + 1], toe(-e)))
        expected = math.log(math.sqrt(1.0 + 0.25 * gamma * gamma) + 0.5 * gamma)
        check(abs(e - expected) <= 0.01 * expected, "t = %g: log stretch %g, gamma %g gives %g" %
              (r[TIME], e, gamma, expected))
        count += 1
        locked += e > ISO_LT
    check(count >= 8 * 20 and locked >= 8 * 5, "%d rows, %d past locking" % (count, locked))
    print("fabric isotropic simple shear: %d rows on the toe law (%d past locking)" %
          (count, locked))


def fabric_iso_hydrostatic():
    """Uniform compression: K ln J on every normal, no deviator."""
    count = 0
    for r in histories():
        log_j = sum(r[STRAIN:STRAIN + 3])
        expected = ISO_K * log_j
        slack = ISO_K * sum(half_unit(e) for e in r[STRAIN:STRAIN + 3]) + half_unit(expected) + 1e-6
        for j in range(3):
            check(abs(r[STRESS + j] - expected) <= slack,
                  "t = %g: stress %d %g, K ln J %g" % (r[TIME], j, r[STRESS + j], expected))
        count += 1
    check(count >= 8 * 20, "%d rows" % count)
    print("fabric isotropic hydrostatic: %d rows at K ln J" % count)


def fabric_iso_uniaxial():
    """Uniaxial strain: e1 = 2/3 ln l, e2 = e3 = -1/3 ln l on top of K ln l."""
    count = 0
    for r in histories():
        ln = r[STRAIN]
        axial, lateral = toe(2.0 * ln / 3.0) + ISO_K * ln, toe(-ln / 3.0) + ISO_K * ln
        slack = 1e-4 * abs(axial) + (ISO_K + 2 * ISO_G) * half_unit(ln) + half_unit(axial) + 1e-6
        check(abs(r[STRESS] - axial) <= slack and abs(r[STRESS + 1] - lateral) <= slack,
              "t = %g: stresses %g, %g; expected %g, %g" % (r[TIME], r[STRESS], r[STRESS + 1],
                                                            axial, lateral))
        count += 1
    check(count >= 8 * 20 and ln > 0.2, "%d rows, last ln %g" % (count, ln))
    print("fabric isotropic uniaxial strain: %d rows on the toe law" % count)


# ---- VISCOUS_FOAM ----------------------------------------------------------------------
VF_E, VF_ETA = 1.0e6, 0.9
VF_CURVE = [(0.0, 0.0), (0.02, 1.0e4), (0.6, 2.0e4), (0.9, 2.0e5)]
VISCOUS_FOAM = """
*MAT_VISCOUS_FOAM
1, 50.0, 1.0e6, 0.2, 0, 0, 0
0.9, 7, 0, 0.0, 0.0, 1.0, 0.0, 0.0
*CURVE
7
0.0, 0.0
0.02, 1.0e4
0.6, 2.0e4
0.9, 2.0e5
"""


def vf_stress(lam, jac):
    """Compressive foam stress of a principal stretch lam at volume ratio jac
    (before the compaction limit)."""
    if lam == 1.0:
        return 0.0
    e = 1.0 - lam
    avail = min(max(min(jac / lam, 1.0) + VF_ETA - 1.0, 0.0), VF_ETA)
    if avail == 0.0:
        return VF_E * e
    if avail > e:
        a = interpolate(VF_CURVE, VF_ETA * e / avail)
        return VF_E * e if a / e > VF_E else a
    a = interpolate(VF_CURVE, VF_ETA) + VF_E * (e - avail)
    return min(a, VF_E * e)


def vf_uniaxial():
    """Uniaxial strain: axial -lc_e(1 - lambda), no lateral stress."""
    count = 0
    for r in histories():
        lam = math.exp(r[STRAIN])
        expected = -interpolate(VF_CURVE, 1.0 - lam)
        slack = 1e-4 * abs(expected) + 5e5 * half_unit(r[STRAIN]) + half_unit(expected) + 1e-6
        check(abs(r[STRESS] - expected) <= slack,
              "t = %g: axial %g at lambda %g, lc_e gives %g" % (r[TIME], r[STRESS], lam, expected))
        for k in (1, 2):
            check(abs(r[STRESS + k]) <= half_unit(expected) + 1e-6,
                  "t = %g: lateral stress %g" % (r[TIME], r[STRESS + k]))
        count += 1
    check(count >= 8 * 20 and lam < 0.4, "%d rows, last lambda %g" % (count, lam))
    print("viscous foam uniaxial strain: %d rows on the loading curve" % count)


def vf_hydrostatic():
    """Uniform compression before the limit: -a(J^(1/3), J) on each normal."""
    count = 0
    for r in histories():
        jac = math.exp(sum(r[STRAIN:STRAIN + 3]))
        expected = -vf_stress(jac ** (1.0 / 3.0), jac)
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 1e-4 * abs(expected) + 2 * half_unit(expected)
                  + 1e-6, "t = %g: stress %d %g at J %g, expected %g" % (r[TIME], k, r[STRESS + k],
                                                                         jac, expected))
        count += 1
    check(count >= 8 * 20 and jac < 0.5, "%d rows, last J %g" % (count, jac))
    print("viscous foam hydrostatic: %d rows on the closed form" % count)


def vf_shear():
    """Simple shear (J = 1): stretches l and 1/l; the tensile principal
    stress is -a(l, 1), the compressive one -lc_e(1 - 1/l). l is found from
    the printed tensile stress (the steeper side); the compressive one is
    checked against it within 1e-4 and l against the driven gamma within 1 %."""
    count = 0
    for r in histories():
        gamma = travel(r[TIME], 0.01) / L
        if gamma < 2e-3:
            continue
        top, bottom = plane_principal(r)
        lo, hi = 1.0, 3.0
        for _ in range(200):
            mid = 0.5 * (lo + hi)
            lo, hi = (mid, hi) if -vf_stress(mid, 1.0) < top else (lo, mid)
        lam = 0.5 * (lo + hi)
        expected = -interpolate(VF_CURVE, 1.0 - 1.0 / lam)
        slack = 1e-4 * abs(expected) + 2.0 * half_unit(max(abs(top), abs(bottom))) + 1e-6
        check(abs(bottom - expected) <= slack and abs(r[STRESS + 1]) <= slack,
              "t = %g: principal stresses %g, %g, %g; expected %g for the smaller, 0 along y" %
              (r[TIME], top, bottom, r[STRESS + 1], expected))
        want = math.sqrt(1.0 + 0.25 * gamma * gamma) + 0.5 * gamma
        check(abs(lam - want) <= 0.01 * (want - 1.0), "t = %g: stretch %g, gamma %g gives %g" %
              (r[TIME], lam, gamma, want))
        count += 1
    check(count >= 8 * 20, "%d rows" % count)
    print("viscous foam simple shear: %d rows with both principal stresses on the law" % count)


# ---- FABRIC ----------------------------------------------------------------------------
FAB_E, FAB_NU, FAB_EF, FAB_VF, FAB_XI = 1.0e7, 0.3, 1.0e9, 0.5, 0.3
FAB_L, FAB_F0, FAB_F1, FAB_ERODE = 0.02, 0.05, 0.08, 0.1
FAB_G = FAB_E / (2.0 * (1.0 + FAB_NU))
FAB_K = FAB_E / (3.0 * (1.0 - 2.0 * FAB_NU))
# One family at 90 degrees from the first axis: with the axes a = y, b = -x
# from the direction command it lies along x.
FABRIC = """
*MAT_FABRIC
1, 1200.0, 1.0e7, 0.3, 0, 0, 0
1.0e9, 0.02, 0.05, 0.08, 0.1, %s, 0.0, 1.0
90.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0
0.0, 0.3, 0.0, 0.0, 0.0, 0.0
"""
FAB_AXES = (0.0, 1.0, 0.0, -1.0, 0.0, 0.0)


def fabric_family(e, d):
    """Fibre stress of the family at log strain e with the damage d reached
    (returned updated), without rate effect."""
    if e > FAB_F1:
        d = 1.0
    if d >= 1.0:
        return 0.0, 1.0
    if e > FAB_F0:
        d = max(d, (e - FAB_F0) / (FAB_F1 - FAB_F0))
    m = FAB_VF * FAB_EF * (1.0 - d * d)
    if e <= 0.0:
        return FAB_XI * m * e, d
    if e < FAB_L:
        return (FAB_XI + (1.0 - FAB_XI) * e / (2.0 * FAB_L)) * m * e, d
    return m * (e + (FAB_XI - 1.0) * FAB_L / 2.0), d


def fabric_pull():
    """Uniaxial strain along the fibre: (K + 4G/3) eps plus the toe law, the
    factor 1 - d^2 past eps_f0, the matrix alone past eps_f1; every point
    failed once eps reaches eps_erode: the element erodes with code 4."""
    eroded = [line.split() for line in open("eroded_elements.info")
              if line.strip() and not line.startswith("#")]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][3] == "4",
          "eroded rows %s, expected element 1 with code 4" % eroded)
    t_fail = float(eroded[0][2])
    seen = {"toe": 0, "linear": 0, "damaged": 0, "broken": 0}
    d = 0.0
    for r in histories():
        if r[TIME] >= t_fail:
            check(all(x == 0.0 for x in r[STRESS:STRESS + 6]), "t = %g: eroded element carries %s"
                  % (r[TIME], r[STRESS:STRESS + 6]))
            continue
        e = r[STRAIN]
        d_before = d
        fibre, d = fabric_family(e, d)
        expected = (FAB_K + 4.0 * FAB_G / 3.0) * e + fibre
        # The printed strain is known to half a unit: the slope of the law
        # (steep in the damage range) carries that into the stress.
        h = 2.0 * half_unit(e) + 1e-12
        slope = max(abs(fabric_family(e + h, d_before)[0] - fibre),
                    abs(fabric_family(e - h, d_before)[0] - fibre)) / h
        slack = 1e-4 * abs(expected) + (FAB_K + 2 * FAB_G + slope) * h + half_unit(expected) + 1e-6
        check(abs(r[STRESS] - expected) <= slack,
              "t = %g: axial %g at eps %g, expected %g" % (r[TIME], r[STRESS], e, expected))
        lateral = (FAB_K - 2.0 * FAB_G / 3.0) * e
        check(abs(r[STRESS + 1] - lateral) <= 1e-4 * abs(lateral) + half_unit(lateral) + 1e-6,
              "t = %g: lateral %g, expected %g" % (r[TIME], r[STRESS + 1], lateral))
        key = "toe" if e < FAB_L else "linear" if e <= FAB_F0 else "damaged" if d < 1 else "broken"
        seen[key] += 1
    check(min(seen.values()) >= 8 * 2, "rows per range: %s" % seen)
    expected = (math.exp(FAB_ERODE) - 1.0) * L / 0.1 + 0.5 * RAMP
    check(abs(t_fail - expected) <= 0.01 * expected, "eroded at %g, expected %g" % (t_fail, expected))
    print("fabric pulled along its fibre: rows per range %s, eroded at t = %g (expected %g)" %
          (seen, t_fail, expected))


def fabric_hydrostatic():
    """Uniform compression: K eps_v on the normals across the fibre, plus the
    compressed fibre xi vf Ef eps_x along it."""
    count = 0
    for r in histories():
        ev = sum(r[STRAIN:STRAIN + 3])
        across = FAB_K * ev
        along = across + FAB_XI * FAB_VF * FAB_EF * r[STRAIN]
        slack = 1e-4 * abs(along) + (FAB_K + FAB_EF) * 3 * half_unit(ev) + half_unit(along) + 1e-6
        check(abs(r[STRESS] - along) <= slack and abs(r[STRESS + 1] - across) <= slack and
              abs(r[STRESS + 2] - across) <= slack,
              "t = %g: stresses %s, expected %g along, %g across" % (r[TIME], r[STRESS:STRESS + 3],
                                                                  along, across))
        count += 1
    check(count >= 8 * 20 and ev < -0.05, "%d rows, last eps_v %g" % (count, ev))
    print("fabric hydrostatic: %d rows, fibre in compression with xi Ef" % count)


def fabric_shear():
    """Shear in the x-z plane leaves the x fibre unstretched: the matrix alone,
    G gamma up to sig_y/sqrt(3) = 1e5/sqrt(3), then held there."""
    tau_y = 1e5 / math.sqrt(3.0)
    elastic = plastic = 0
    for r in histories():
        gamma = r[STRAIN + 5]
        tau = r[STRESS + 5]
        if FAB_G * gamma < 0.98 * tau_y:
            elastic += 1
            check(abs(tau - FAB_G * gamma) <= 1e-2 * abs(FAB_G * gamma) + 1e-3,
                  "t = %g: shear %g, G gamma %g" % (r[TIME], tau, FAB_G * gamma))
        elif FAB_G * gamma > 1.05 * tau_y:
            plastic += 1
            check(abs(tau - tau_y) <= 1e-2 * tau_y, "t = %g: shear %g past yield, expected %g" %
                  (r[TIME], tau, tau_y))
    check(elastic >= 8 * 5 and plastic >= 8 * 10, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("fabric simple shear: %d rows at G gamma, %d at the yield stress" % (elastic, plastic))


CASES = {
    "foam_uniaxial": dict(material=FOAM, motion="compression", speed=0.1, end=0.065, every=1e-3,
                          check=foam_uniaxial),
    "foam_shear": dict(material=FOAM, motion="shear", speed=0.01, end=0.035, every=5e-4,
                       check=foam_shear),
    "foam_damage": dict(material=FOAM_DAMAGED, motion="compression", speed=0.1, end=0.008,
                         every=1e-4, check=foam_damage),
    "foam_hydrostatic": dict(material=FOAM, motion="hydrostatic", speed=0.02, end=0.2,
                             every=4e-3, check=foam_hydrostatic),
    "cable_uniaxial": dict(material=CABLE, motion="uniaxial", speed=0.1, end=0.05, every=5e-4,
                           check=cable_uniaxial),
    "cable_shear": dict(material=CABLE, motion="shear", speed=0.05, end=0.1, every=1e-3,
                        check=cable_shear),
    "cable_hydrostatic": dict(material=CABLE, motion="hydrostatic", speed=0.01, end=0.04,
                              every=1e-3, check=cable_hydrostatic),
    "fabric_iso_shear": dict(material=FABRIC_ISO, motion="shear", speed=0.01, end=0.6,
                             every=1e-2, check=fabric_iso_shear),
    "fabric_iso_hydrostatic": dict(material=FABRIC_ISO, motion="hydrostatic", speed=0.005,
                                   end=0.2, every=4e-3, check=fabric_iso_hydrostatic),
    "fabric_iso_uniaxial": dict(material=FABRIC_ISO, motion="uniaxial", speed=0.01, end=0.4,
                                every=8e-3, check=fabric_iso_uniaxial),
    "viscous_foam_uniaxial": dict(material=VISCOUS_FOAM, motion="compression", speed=0.1,
                                  end=0.065, every=1e-3, check=vf_uniaxial),
    "viscous_foam_hydrostatic": dict(material=VISCOUS_FOAM, motion="hydrostatic", speed=0.02,
                                     end=0.11, every=2e-3, check=vf_hydrostatic),
    "viscous_foam_shear": dict(material=VISCOUS_FOAM, motion="shear", speed=0.01, end=0.4,
                               every=8e-3, check=vf_shear),
    "fabric_pull": dict(material=FABRIC % "1.0e20", motion="fibre", axes=FAB_AXES, speed=0.1,
                        end=0.0125, every=1e-4, check=fabric_pull),
    "fabric_hydrostatic": dict(material=FABRIC % "1.0e20", motion="hydrostatic", axes=FAB_AXES,
                               speed=0.005, end=0.06, every=1e-3, check=fabric_hydrostatic),
    "fabric_shear": dict(material=FABRIC % "1.0e5", motion="shear", axes=FAB_AXES, speed=0.01,
                         end=0.1, every=1e-3, check=fabric_shear),
}


def main():
    exe, name = sys.argv[1], sys.argv[2]
    case = CASES[name]
    folder = tempfile.mkdtemp(prefix="kestrom_ff_deck_%d_" % os.getpid())
    deck = os.path.join(folder, name + ".k")
    write_deck(deck, case)
    try:
        return run_case([sys.argv[0], exe, name, deck], {name: case["check"]}, "kestrom_ff_")
    finally:
        os.remove(deck)
        os.rmdir(folder)


if __name__ == "__main__":
    sys.exit(main())
