#!/usr/bin/env python3
"""Runs a MAT_BB or MAT_BERGSTROM_BOYCE deck in a fresh folder and checks its histories against
closed forms of the eight-chain network A: uniaxial stress and simple shear
(network B negligible), hydrostatic compression (K ln J, and with the
Mie-Grueneisen equation of state), and a viscous
network B pulled at two rates (the faster run stiffer, both above the
network-A curve).

usage: run_bb_case.py <kestrom> <case> <deck>
"""
import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Columns of element.out (stresses in the point's rotated frame).
TIME, STRESS, STRAIN = 0, 3, 9
# Columns of prescribed.out.
ID, FX, DX = 1, 6, 12
L, AREA = 0.01, 1.0e-4

MU_A, LOCK, BULK = 1.0e6, 3.0, 1.0e9


def linv(x, c=0.99):
    """Inverse Langevin function as the model evaluates it."""
    ax, s = abs(x), math.copysign(1.0, x)
    if ax < 0.8413599729537964:
        return 1.314460039138794 * math.tan(1.589859962463379 * x) + 0.912090003490448 * x
    if ax < c:
        return 1.0 / (s - x)
    return s * (1.0 / (1.0 - c) + (ax - c) / (1.0 - c)**2)


BETA0 = linv(1.0 / LOCK)


def eight_chain(chain):
    """mu_A / lambda_ch * beta / beta0."""
    return MU_A / chain * linv(chain / LOCK) / BETA0


def uniaxial_a(lam):
    return eight_chain(math.sqrt((lam * lam + 2.0 / lam) / 3.0)) * (lam * lam - 1.0 / lam)


def shear_a(g):
    return eight_chain(math.sqrt((3.0 + g * g) / 3.0)) * g


def tension_rows(path):
    out = []
    for r in rows(path):
        lam = math.exp(r[STRAIN])
        if lam >= 1.05:
            out.append((lam, r))
    return out


def tension():
    """sigma = network A closed form within 0.5 %, lateral stresses within
    0.5 % of it."""
    count, last = 0, 1.0
    for lam, r in tension_rows("element.out"):
        expected = uniaxial_a(lam)
        check(abs(r[STRESS] - expected) <= 0.005 * expected,
              "t = %g, stretch %g: stress %g, expected %g" % (r[TIME], lam, r[STRESS], expected))
        for k in (1, 2):
            check(abs(r[STRESS + k]) <= 0.005 * expected,
                  "t = %g: lateral stress %g" % (r[TIME], r[STRESS + k]))
        count += 1
        last = lam
    check(count >= 8 * 50 and abs(last - 1.5) < 0.02, "%d rows, last stretch %g" % (count, last))
    print("uniaxial: %d rows on the eight-chain form within 0.5 %%, last stretch %g" %
          (count, last))


def shear():
    """The x reaction of the four driven top nodes is the eight-chain shear
    stress times the face area, gamma = dx / L."""
    by_time = {}
    for r in rows("prescribed.out"):
        if 5 <= int(r[ID]) <= 8:
            by_time.setdefault(r[TIME], []).append(r)
    count, gamma = 0, 0.0
    for t, group in sorted(by_time.items()):
        check(len(group) == 4, "t = %g: %d top nodes" % (t, len(group)))
        gamma = group[0][DX] / L
        if gamma < 0.05:
            continue
        force = abs(sum(r[FX] for r in group))
        expected = shear_a(gamma) * AREA
        check(abs(force - expected) <= 0.01 * expected,
              "t = %g, gamma %g: reaction %g N, expected %g" % (t, gamma, force, expected))
        count += 1
    check(count >= 50 and gamma > 0.99, "%d rows, last gamma %g" % (count, gamma))
    print("simple shear: %d reactions on the eight-chain form within 1 %%, last gamma %g" %
          (count, gamma))


def hydrostatic():
    """Mean stress K ln J (ln J the trace of the logarithmic strain)."""
    count = 0
    for r in rows("element.out"):
        log_j = sum(r[STRAIN:STRAIN + 3])
        if log_j > -1e-3:
            continue
        for k in range(3):
            check(abs(r[STRESS + k] - BULK * log_j) <= 1e-3 * abs(BULK * log_j),
                  "t = %g: stress %g, K ln J %g" % (r[TIME], r[STRESS + k], BULK * log_j))
        count += 1
    check(count >= 8 * 40, "%d rows" % count)
    print("hydrostatic: %d rows at K ln J" % count)


def eos_hydrostatic():
    """With the Mie-Grueneisen equation of state the pressure is
    K eta / (1 - S eta)^2, eta = 1 - J (Gamma = 0)."""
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


def rates():
    """The fast pull (10 /s, this folder) against the slow one (1 /s, run
    here too): at each stretch above 1.1 the faster run carries more stress,
    and both carry more than network A alone."""
    slow_deck = os.path.join(HERE, "bb_rate_slow.k")
    os.mkdir("slow")
    subprocess.run([sys.argv[1], "i=" + slow_deck], cwd="slow", stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, timeout=150, check=True)
    slow = tension_rows(os.path.join("slow", "element.out"))
    fast = tension_rows("element.out")
    check(len(slow) > 100 and len(fast) > 100, "%d slow and %d fast rows" % (len(slow), len(fast)))
    count = 0
    for lam, r in fast:
        if lam < 1.1:
            continue
        # The slow row of the nearest stretch at or below lam.
        below = [s for s in slow if s[0] <= lam]
        if not below:
            continue
        lam_s, s = below[-1]
        check(r[STRESS] > s[STRESS], "stretch %g: fast %g not above slow %g at %g" %
              (lam, r[STRESS], s[STRESS], lam_s))
        check(s[STRESS] > uniaxial_a(lam_s), "stretch %g: slow %g not above network A %g" %
              (lam_s, s[STRESS], uniaxial_a(lam_s)))
        count += 1
    check(count > 100, "%d compared rows" % count)
    print("two rates: %d stretches, fast above slow above network A; at 1.5: %g, %g, %g" %
          (count, fast[-1][1][STRESS], slow[-1][1][STRESS], uniaxial_a(1.5)))


def half_unit(printed, digits):
    """Half a unit of the last printed digit of a value printed with that
    many significant digits."""
    if printed == 0.0:
        return 0.0
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(printed))) + 1 - digits)


def uniaxial_strain_a(lam):
    """Network A in uniaxial strain (J = lambda): the x and the lateral
    components of mu_A / (J lambda_ch) beta / beta0 dev(C-bar)."""
    cx, cy = lam ** (4.0 / 3.0), lam ** (-2.0 / 3.0)
    chain = math.sqrt((cx + 2.0 * cy) / 3.0)
    f = MU_A / (lam * chain) * linv(chain / LOCK) / BETA0
    return f * 2.0 / 3.0 * (cx - cy), -f / 3.0 * (cx - cy), chain


def strain_30():
    """Uniaxial strain to lambda = 30, the chain stretch up to 1.9 lambda_L:
    the run ends normally; sigma = network A + K ln J on every row; and the
    network's energy (the point energies of part.out over the element's
    reference volume, less the mean stress's energy K (J ln J - J + 1), the
    integral of J K ln J d(ln J)) is the work of its Kirchhoff stress, the
    integral of J (sigma_xx - K ln J) d(ln J) over the rows."""
    points = {}
    for r in rows("element.out"):
        points.setdefault(r[TIME], []).append(r)
    energy = {r[0]: (r[2], r[9]) for r in rows("part.out") if int(r[1]) == 1}
    count, work, last, top = 0, 0.0, None, 0.0
    for t in sorted(points):
        r = points[t][0]
        check(len(points[t]) == 8, "t = %g: %d points" % (t, len(points[t])))
        log_l = r[STRAIN]
        lam = math.exp(log_l)
        sa_x, sa_y, chain = uniaxial_strain_a(lam)
        bulk = BULK * log_l
        for k, expected in ((0, sa_x + bulk), (1, sa_y + bulk), (2, sa_y + bulk)):
            check(abs(r[STRESS + k] - expected) <= 0.005 * abs(expected) + 1e3,
                  "t = %g, stretch %g: stress %d is %g, expected %g" %
                  (t, lam, k + 1, r[STRESS + k], expected))
        # ln J from the volume of part.out, two digits finer than the strain.
        volume, elastic = energy[t]
        log_j = math.log(volume / (L * L * L))
        network = lam * (r[STRESS] - BULK * log_j)
        if last is not None:
            work += 0.5 * (network + last[1]) * (log_j - last[0])
        last = (log_j, network)
        # The point energies are densities over the reference volume.
        j = math.exp(log_j)
        stored = elastic / (L * L * L) - BULK * (j * log_j - j + 1.0)
        # Below the lock the bulk term is most of the printed energy: its
        # last digits bound the network's share, and so do the last digits
        # of the volume through the bulk term's slope K J ln J.
        slack = (0.005 * work + half_unit(elastic, 5) / (L * L * L) +
                 BULK * j * abs(log_j) * half_unit(volume, 6) / volume)
        if lam >= 1.5:
            check(math.isfinite(elastic) and abs(stored - work) <= slack,
                  "t = %g, stretch %g: network energy %g, work of its stress %g" %
                  (t, lam, stored, work))
            count += 1
        top = max(top, chain / LOCK)
    check(count >= 250 and lam > 29.5 and top > 1.8,
          "%d rows, last stretch %g, chain stretch up to %g lambda_L" % (count, lam, top))
    print("uniaxial strain: %d rows on network A + K ln J, energy within 0.5 %% of the work up to "
          "stretch %g (chain stretch %g lambda_L, network energy %g)" % (count, lam, top, stored))


CASES = {
    "bb_tension": tension,
    "bb_shear": shear,
    "bb_hydrostatic": hydrostatic,
    "bb_rate_fast": rates,
    "bb_eos": eos_hydrostatic,
    # The type-40 decks without volume fraction or viscous stress: the same
    # network A and bulk law.
    "bbl_tension": tension,
    "bbl_shear": shear,
    "bbl_hydrostatic": hydrostatic,
    "bb_strain_30": strain_30,
    "bbl_strain_30": strain_30,
}

if __name__ == "__main__":
    sys.argv[1] = os.path.abspath(sys.argv[1])
    sys.exit(run_case(sys.argv, CASES, prefix="kestrom_bb_"))
