#!/usr/bin/env python3
"""Runs one hexl of a rock or soil material (Hoek-Brown, granular cap,
granular soil, MMC) through the real executable and checks the element
histories against closed forms.

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out.
TIME, POINT, STRESS, STRAIN, PLASTIC = 0, 2, 3, 9, 16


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


def pressure(r):
    return -sum(r[STRESS:STRESS + 3]) / 3.0


def effective(r):
    s = r[STRESS:STRESS + 6]
    p = pressure(r)
    dev = [s[0] + p, s[1] + p, s[2] + p]
    return math.sqrt(1.5 * sum(v * v for v in dev) + 3.0 * sum(v * v for v in s[3:]))


def compaction(r):
    return -sum(r[STRAIN:STRAIN + 3])


def principal(s):
    """Principal values of the printed stress (xx, yy, zz, xy, yz, zx),
    smallest first (closed form)."""
    xx, yy, zz, xy, yz, zx = s
    m = (xx + yy + zz) / 3.0
    p1 = xy * xy + yz * yz + zx * zx
    p2 = (xx - m) ** 2 + (yy - m) ** 2 + (zz - m) ** 2 + 2.0 * p1
    if p2 == 0.0:
        return [m, m, m]
    scale = math.sqrt(p2 / 6.0)
    b = [[(xx - m) / scale, xy / scale, zx / scale], [xy / scale, (yy - m) / scale, yz / scale],
         [zx / scale, yz / scale, (zz - m) / scale]]
    det = (b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
           b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
           b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]))
    phi = math.acos(max(-1.0, min(1.0, det / 2.0))) / 3.0
    big = m + 2.0 * scale * math.cos(phi)
    small = m + 2.0 * scale * math.cos(phi + 2.0 * math.pi / 3.0)
    return [small, 3.0 * m - big - small, big]


def point_rows(point=1):
    return [r for r in rows("element.out") if int(r[POINT]) == point]


# ---- Hoek-Brown: sig_ci 50 MPa, m_i 10, GSI 100, D 0 (m_b = m_i, s = 1, a = 0.5) ----
SIG_CI, M_I, HB_E = 5.0e7, 10.0, 2.0e10


def hoek_brown_strength(sigma3):
    return SIG_CI * math.sqrt(max(M_I * sigma3 / SIG_CI + 1.0, 1e-6))


def hoek_brown(confined):
    """Past the first row at 99 % of the strength every row lies on
    sigma1 - sigma3 = sig_ci (m_i sigma3 / sig_ci + 1)^0.5 with the
    (compression positive) principal stresses of the printed stress
    (0.5 %)."""
    plastic = 0
    confinement = {}
    for point in range(1, 9):
        yielded = False
        for r in point_rows(point):
            values = principal(r[STRESS:STRESS + 6])
            s1, s3 = -values[0], -values[2]
            q = hoek_brown_strength(s3)
            if not yielded:
                yielded = s1 - s3 >= 0.99 * q
                if not confined and not yielded and r[STRAIN] < 0.0:
                    expected = HB_E * r[STRAIN]
                    check(abs(r[STRESS] - expected) <= 0.01 * abs(expected) + 2e5,
                          "point %d, t = %g: axial stress %g, E eps %g" % (point, r[TIME],
                                                                         r[STRESS], expected))
                continue
            check(abs(s1 - s3 - q) <= 0.005 * q,
                  "point %d, t = %g: sigma1 - sigma3 = %g at sigma3 = %g, the criterion gives %g"
                  % (point, r[TIME], s1 - s3, s3, q))
            if confined:
                confinement.setdefault(r[TIME], []).append(s3)
            plastic += 1
    # The lateral forces fix the element's mean confinement, not each
    # point's: past about 1.2 ms the flow without dilation on a
    # pressure-dependent criterion lets a non-uniform mode grow from
    # round-off (a 1e-12 change of E spreads the points' sigma3 by 1.4 MPa
    # at 1.5 ms while their mean stays within 2.3 % of 10 MPa).
    for t, values in sorted(confinement.items()):
        mean = sum(values) / len(values)
        check(abs(mean - 1.0e7) <= 0.05e7, "t = %g: mean confinement %g of %d points" %
              (t, mean, len(values)))
    check(plastic >= 8 * 30, "%d rows on the criterion" % plastic)
    peak = max(-r[STRESS] for r in point_rows())
    print("Hoek-Brown: %d rows past yield on the criterion within 0.5 %%, largest axial stress %g"
          % (plastic, peak))


def hoek_brown_uniaxial():
    hoek_brown(False)


def hoek_brown_confined():
    hoek_brown(True)


# ---- Granular cap: E 1e8, nu 0.3, f1 = curve 5 of eps_vp, xi 0.5, eta 1 ----------------
CAP_E, CAP_NU = 1.0e8, 0.3
CAP_K = CAP_E / (3.0 * (1.0 - 2.0 * CAP_NU))
CAP_G = CAP_E / (2.0 * (1.0 + CAP_NU))
F1 = [(0.0, 1.0e5), (0.1, 1.0e6), (1.0, 1.0e7)]
XI, ETA = 0.5, 1.0


def granular_cap_hydrostatic():
    """Below f1(0) p = K eps_v; on the cap p = f1(eps_vp) with
    eps_v = eps_vp + p / K (1 %)."""
    elastic = cap = 0
    for r in rows("element.out"):
        ev, p = compaction(r), pressure(r)
        check(effective(r) <= 1e-6 * max(p, 1.0), "t = %g: deviator %g" % (r[TIME], effective(r)))
        if p < 0.95 * F1[0][1]:
            check(abs(p - CAP_K * ev) <= 0.01 * CAP_K * ev + 1.0,
                  "t = %g: pressure %g, K eps_v %g" % (r[TIME], p, CAP_K * ev))
            elastic += 1
            continue
        if p < 1.05 * F1[0][1]:
            continue
        lo, hi = 0.0, CAP_K * ev  # p = f1(eps_v - p / K) between these
        for _ in range(100):
            mid = 0.5 * (lo + hi)
            if mid > interpolate(F1, ev - mid / CAP_K):
                hi = mid
            else:
                lo = mid
        check(abs(p - lo) <= 0.01 * lo, "t = %g: pressure %g at eps_v %g, the cap gives %g" %
              (r[TIME], p, ev, lo))
        cap += 1
    check(elastic >= 8 * 3 and cap >= 8 * 100, "%d elastic rows, %d on the cap" % (elastic, cap))
    print("granular cap hydrostatic: %d elastic rows, %d on the cap within 1 %%" % (elastic, cap))


def granular_cap_shear():
    """Pre-compressed below the cap start xi f1, sheared: sigma_e ends on
    eta f1 p / (xi f1) with the printed p (1 %)."""
    plastic = 0
    for r in rows("element.out"):
        p = pressure(r)
        expected = ETA * F1[0][1] * p / (XI * F1[0][1])
        if r[STRAIN + 3] * CAP_G < 1.5 * expected / math.sqrt(3.0) or expected <= 1.0:
            continue
        check(abs(effective(r) - expected) <= 0.01 * expected,
              "t = %g: sigma_e %g at pressure %g, the strength is %g" % (r[TIME], effective(r), p,
                                                                       expected))
        check(r[PLASTIC] > 0.0, "t = %g: no plastic strain" % r[TIME])
        plastic += 1
    check(plastic >= 8 * 50, "%d plastic rows" % plastic)
    print("granular cap shear: %d rows at the strength of the held pressure within 1 %%" % plastic)


# ---- Granular soil: E 3e9, nu 0.3; curves 5 (loading), 6 (yield), 7 (compaction) ------
SOIL_E, SOIL_NU = 3.0e9, 0.3
SOIL_K = SOIL_E / (3.0 * (1.0 - 2.0 * SOIL_NU))
SOIL_G = SOIL_E / (2.0 * (1.0 + SOIL_NU))
LOADING = [(0.0, 0.0), (0.05, 2.0e6), (0.1, 1.0e7), (0.2, 5.0e7)]
YIELD = [(-1.0e6, 0.0), (0.0, 1.0e5), (1.0e7, 1.0e7)]
COMPACTION = [(0.0, 0.0), (1.0, 1.0e6)]


def strain_slack(r):
    return sum(half_unit(e) for e in r[STRAIN:STRAIN + 3])


def soil_hydrostatic():
    """Loading: p = curve 5 of eps_c; below the largest compaction eps_m:
    p = p_m - K (eps_m - eps_c), unloading and reloading (printed digits)."""
    loading = unloading = 0
    for point in range(1, 9):
        eps_m, p_m = 0.0, 0.0
        for r in point_rows(point):
            ec, p = compaction(r), pressure(r)
            slack = strain_slack(r)
            if ec >= eps_m:
                eps_m, p_m = ec, interpolate(LOADING, ec)
                slope = 4.0e8
                check(abs(p - p_m) <= slope * slack + 2.0 * half_unit(p) + 1.0,
                      "point %d, t = %g: pressure %g at eps_c %g, the loading curve gives %g" %
                      (point, r[TIME], p, ec, p_m))
                loading += 1
            else:
                expected = p_m - SOIL_K * (eps_m - ec)
                check(abs(p - expected) <= SOIL_K * 2.0 * slack + 2.0 * half_unit(p) +
                      1e-3 * p_m, "point %d, t = %g: pressure %g at eps_c %g below eps_m %g, "
                      "expected %g" % (point, r[TIME], p, ec, eps_m, expected))
                unloading += 1
    check(loading >= 8 * 200 and unloading >= 8 * 40, "%d loading rows, %d below eps_m" %
          (loading, unloading))
    print("soil hydrostatic: %d rows on the loading curve, %d below eps_m at slope K" %
          (loading, unloading))


def soil_shear():
    """Pre-compressed and held, then sheared: sigma_e ends on curve 6 (p)
    plus curve 7 (eps_m) with the printed p (1 %)."""
    plastic = 0
    for r in rows("element.out"):
        p, ec = pressure(r), compaction(r)
        expected = interpolate(YIELD, p) + interpolate(COMPACTION, ec)
        if r[STRAIN + 3] * SOIL_G < 1.5 * expected / math.sqrt(3.0):
            continue
        check(abs(effective(r) - expected) <= 0.01 * expected,
              "t = %g: sigma_e %g at pressure %g, the strength is %g" % (r[TIME], effective(r), p,
                                                                       expected))
        plastic += 1
    check(plastic >= 8 * 100, "%d plastic rows" % plastic)
    print("soil shear: %d rows at the strength of the held pressure within 1 %%" % plastic)


# ---- MMC: G 3e9, K 2e9, sig_c 50 MPa, sig_x 150 MPa, pressure_x 100 MPa ---------------
MMC_K, MMC_G = 2.0e9, 3.0e9
SIG_C, SIG_X, P_X, EPSP_F = 5.0e7, 1.5e8, 1.0e8, 100.0
SLOPE = (SIG_C - SIG_X) / (SIG_C / 3.0 - P_X)
INTERCEPT = (1.0 - SLOPE / 3.0) * SIG_C


def mmc_hydrostatic():
    """p = K (exp(-tr eps) - 1) to the printed digits, no plastic strain."""
    count = 0
    for r in rows("element.out"):
        tr = -compaction(r)
        expected = MMC_K * (math.exp(-tr) - 1.0)
        slack = MMC_K * math.exp(-tr) * strain_slack(r) + 2.0 * half_unit(expected) + 1e-3
        for k in range(3):
            check(abs(-r[STRESS + k] - expected) <= slack,
                  "t = %g: stress %d is %g, K (exp(-tr eps) - 1) %g" % (r[TIME], k + 1,
                                                                      r[STRESS + k], -expected))
        check(r[PLASTIC] == 0.0, "t = %g: plastic strain %g" % (r[TIME], r[PLASTIC]))
        count += 1
    check(count >= 8 * 200, "%d rows" % count)
    print("MMC hydrostatic: %d rows at K (exp(-tr eps) - 1)" % count)


def mmc_uniaxial_strain():
    """Once plastic, sigma_e = a p + (1 - D) c' with D = eps_p / epsp_f (the
    compression damage) at the printed pressure (1 %)."""
    plastic = 0
    for r in rows("element.out"):
        if r[PLASTIC] <= 1e-5:
            continue
        damage = r[PLASTIC] / EPSP_F
        expected = SLOPE * pressure(r) + (1.0 - damage) * INTERCEPT
        check(abs(effective(r) - expected) <= 0.01 * expected,
              "t = %g: sigma_e %g at pressure %g, the strength is %g" % (r[TIME], effective(r),
                                                                       pressure(r), expected))
        plastic += 1
    check(plastic >= 8 * 100, "%d plastic rows" % plastic)
    print("MMC uniaxial strain: %d rows on the linear strength within 1 %%" % plastic)


CASES = {"hoek_brown_uniaxial": hoek_brown_uniaxial, "hoek_brown_confined": hoek_brown_confined,
         "granular_cap_hydrostatic": granular_cap_hydrostatic,
         "granular_cap_shear": granular_cap_shear, "soil_hydrostatic": soil_hydrostatic,
         "soil_shear": soil_shear, "mmc_hydrostatic": mmc_hydrostatic,
         "mmc_uniaxial_strain": mmc_uniaxial_strain}


def main():
    return run_case(sys.argv, CASES, "kestrom_rock_soil_")


if __name__ == "__main__":
    sys.exit(main())
