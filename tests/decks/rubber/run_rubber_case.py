#!/usr/bin/env python3
"""Runs a rubber or laminate deck in a fresh folder and checks its histories
against closed forms: uniaxial tension and compression, simple shear (the
reaction on the sheared face), hydrostatic compression with and without the
Mie-Grueneisen equation of state; the laminate in uniaxial stress along its
first layer axis and its erosion when the fibre strain passes eps_t.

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


def energy_yeoh(lam):
    x = lam * lam + 2.0 / lam - 3.0
    return x * (C10 + x * (C20 + x * C30))


def energy_mooney(lam):
    return C1 * (lam * lam + 2.0 / lam - 3.0) + C2 * (2.0 * lam + 1.0 / (lam * lam) - 3.0)


def uniaxial_yeoh(lam):
    return 2.0 * (lam * lam - 1.0 / lam) * yeoh_dw(lam * lam + 2.0 / lam)


def uniaxial_mooney(lam):
    return 2.0 * (lam * lam - 1.0 / lam) * (C1 + C2 / lam)


def shear_yeoh(g):
    return 2.0 * yeoh_dw(3.0 + g * g) * g


def shear_mooney(g):
    return 2.0 * (C1 + C2) * g


def uniaxial(closed, sign, energy):
    """sigma = closed(lambda) with lambda = exp(eps_xx) along the pulled axis,
    lateral stresses within 1 % of it; at the end the internal energy is the
    strain energy W(lambda) of the cube and the energy balance holds within
    1 % of the work done."""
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
    history = rows("energy.out")
    stored = energy(last) * L**3
    check(abs(history[-1][1] - stored) <= 0.01 * stored,
          "internal energy %g, W(lambda) V0 %g" % (history[-1][1], stored))
    work = max(abs(r[11]) for r in history)
    for r in history:
        check(abs(r[29]) <= 0.01 * work, "energy balance at t = %g: %g, work %g" % (r[0], r[29], work))
    print("uniaxial: %d rows on the closed form within 1 %%, last stretch %g, stored energy %g J"
          % (count, last, stored))


def yeoh_failure():
    """The cube fails (erosion code 4) in the cycle its strain energy W(lambda)
    reaches psi_fail: below it at the last output before, above it at the
    first output after, and no stress from then on."""
    psi_fail = 1.15e5
    with open("eroded_elements.info") as f:
        eroded = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(eroded) == 1 and eroded[0][:2] == ["1", "1"] and eroded[0][3] == "4",
          "eroded elements: %s" % eroded)
    t_eroded = float(eroded[0][2])
    before, after = None, None
    for r in rows("element.out"):
        w = energy_yeoh(math.exp(r[STRAIN]))
        if r[TIME] < t_eroded:
            check(w < psi_fail, "t = %g: energy %g at or above psi_fail before the erosion" %
                  (r[TIME], w))
            before = r
        else:
            check(all(v == 0.0 for v in r[STRESS:STRESS + 6]), "t = %g: stress after erosion" %
                  r[TIME])
            if after is None:
                after = r
    check(before is not None and after is not None, "no rows on both sides of the erosion")
    w_after = energy_yeoh(math.exp(after[STRAIN]))
    check(w_after >= psi_fail and w_after <= 1.05 * psi_fail,
          "energy %g at the first output after the erosion" % w_after)
    print("YEOH failure: eroded at t = %g between energies %g and %g (psi_fail %g)" %
          (t_eroded, energy_yeoh(math.exp(before[STRAIN])), w_after, psi_fail))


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


# ---- Multilayer orthotropic laminate (uniaxial stress along the first layer axis) ----
ML_E1 = 140.0e9
ML_EPS_T = 0.003


def layer(t, theta):
    """Components (xx, yy, zz, xy) of a symmetric tensor t (tensor shears) in
    layer axes turned by theta degrees about z."""
    c, s = math.cos(math.radians(theta)), math.sin(math.radians(theta))
    xx, yy, zz, xy = t[0], t[1], t[2], t[3]
    return (c * c * xx + s * s * yy + 2 * c * s * xy, s * s * xx + c * c * yy - 2 * c * s * xy, zz,
            (c * c - s * s) * xy + c * s * (yy - xx))


def layer_strain(r, theta):
    e = r[STRAIN:STRAIN + 6]
    return layer([e[0], e[1], e[2], 0.5 * e[3]], theta)


def laminate_uniaxial(theta):
    """sigma11 = E1 eps11 in layer axes, the other layer stresses within 1 %
    of it."""
    count = 0
    for r in rows("element.out"):
        e = layer_strain(r, theta)
        if e[0] < 1e-4:
            continue
        s = layer(r[STRESS:STRESS + 6], theta)
        expected = ML_E1 * e[0]
        check(abs(s[0] - expected) <= 0.01 * expected,
              "t = %g: layer stress %g, E1 eps11 %g" % (r[TIME], s[0], expected))
        for k in (1, 2, 3):
            check(abs(s[k]) <= 0.01 * expected, "t = %g: layer stress %d is %g against %g" %
                  (r[TIME], k + 1, s[k], expected))
        count += 1
    check(count >= 8 * 80, "%d rows" % count)
    print("laminate at %g degrees: %d rows at E1 eps11 within 1 %%" % (theta, count))


def laminate_erosion(theta):
    """The element is eroded (code 4) in the cycles where its fibre strain
    passes eps_t; before that it carries E1 eps11, afterwards no stress."""
    with open("eroded_elements.info") as f:
        eroded = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][1] == "1" and eroded[0][3] == "4",
          "eroded elements: %s" % eroded)
    t_eroded = float(eroded[0][2])
    last = None
    after = 0
    for r in rows("element.out"):
        e = layer_strain(r, theta)
        if r[TIME] < t_eroded:
            check(e[0] < ML_EPS_T, "t = %g: fibre strain %g above eps_t before the erosion" %
                  (r[TIME], e[0]))
            last = (r[TIME], e[0])
        else:
            after += 1
            check(all(v == 0.0 for v in r[STRESS:STRESS + 6]), "t = %g: stress after erosion: %s"
                  % (r[TIME], r[STRESS:STRESS + 6]))
    check(last is not None and after > 0, "no rows on both sides of the erosion")
    # Fibre strain rate 1 /s: eps_t is passed within a few cycles of t_eroded.
    reached = last[0] + (ML_EPS_T - last[1])
    check(0.0 <= t_eroded - reached <= 2e-5, "eroded at %g, eps_t reached at %g" %
          (t_eroded, reached))
    print("laminate erosion at t = %g, eps_t reached at %g" % (t_eroded, reached))


CASES = {
    "yeoh_tension": lambda: uniaxial(uniaxial_yeoh, 1.0, energy_yeoh),
    "yeoh_compression": lambda: uniaxial(uniaxial_yeoh, -1.0, energy_yeoh),
    "yeoh_shear": lambda: shear(shear_yeoh),
    "yeoh_hydrostatic": hydrostatic,
    "yeoh_eos": eos_hydrostatic,
    "yeoh_failure": yeoh_failure,
    "mooney_tension": lambda: uniaxial(uniaxial_mooney, 1.0, energy_mooney),
    "mooney_compression": lambda: uniaxial(uniaxial_mooney, -1.0, energy_mooney),
    "mooney_shear": lambda: shear(shear_mooney),
    "mooney_hydrostatic": hydrostatic,
    "ml_uniaxial_0": lambda: laminate_uniaxial(0.0),
    "ml_uniaxial_30": lambda: laminate_uniaxial(30.0),
    "ml_erode": lambda: laminate_erosion(30.0),
}


def main():
    return run_case(sys.argv, CASES, "kestrom_rubber_")


if __name__ == "__main__":
    sys.exit(main())
