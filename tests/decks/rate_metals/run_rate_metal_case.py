#!/usr/bin/env python3
"""Runs one hexl of a rate, temperature or creep metal through the real
executable along one path of the METAL decks (uniaxial tension and
compression at 10 /s, simple shear at 10 /s, hydrostatic compression) and
checks the element histories against the closed form of the material:
the flow stress at the printed plastic strain and its rate past yield, G
gamma and K tr(eps) while elastic.

usage: run_rate_metal_case.py <kestrom> <material> <path>
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "metal"))
import run_metal_case as metal_case  # noqa: E402

# Columns of element.out.
TIME, STRESS, STRAIN, PLASTIC = 0, 3, 9, 16
RAMP = 1.0e-4  # the driven velocities ramp up over this time


class Material:
    """Card text, elastic constants and the uniaxial flow stress
    flow(eps_p, plastic rate, sign) (sign 1 tension, -1 compression, 0
    without pressure)."""

    def __init__(self, cards, young, nu, flow, viscous_shear=0.0):
        self.cards, self.young, self.nu, self.flow = cards, young, nu, flow
        self.viscous_shear = viscous_shear  # shear stress of a viscous branch at 10 /s
        self.shear = young / (2.0 * (1.0 + nu))
        self.bulk = young / (3.0 * (1.0 - 2.0 * nu))


def za_flow(eps, rate, sign):
    l = math.log(rate) if rate > 1.0 else 0.0  # e0 = 1
    return (40.0e6 + 0.2e6 / math.sqrt(1.0e-4) + 200.0e6 * math.exp(-293.0 * (0.004 - 0.0002 * l))
            + 800.0e6 * math.sqrt(eps) * math.exp(-293.0 * (0.003 - 0.0001 * l))
            + 100.0e6 * eps**0.5)


ZA = Material("""*MAT_ZA
1, 8960.0, 1.3e11, 0.34, 0, 5, 0
40.0e6, 0.2e6, 1.0e-4, 100.0e6, 0.5, 200.0e6, 800.0e6, 0.0
0.003, 0.0001, 0.004, 0.0002, 1.0
*PROP_THERMAL
5, 0.0, 0.0, 0.0, 0.0, 293.0, 0.0, 1
""", 1.3e11, 0.34, za_flow)

# Copper with the Mie-Grueneisen equation of state of the METAL deck.
ZA_EOS = Material(ZA.cards.replace("1, 8960.0, 1.3e11, 0.34, 0, 5, 0",
                                   "1, 8930.0, 1.330807e+11, 0.34, 0, 5, 5"),
                  1.330807e11, 0.34, za_flow)

def voce(eps):
    return 100.0e6 + 50.0e6 * (1.0 - math.exp(-20.0 * eps)) + 80.0e6 * (1.0 - math.exp(-3.0 * eps))


def visco_plastic_flow(eps, rate, sign):
    """|sigma| = F_p V with F_p = 1 + beta p / sigma_0 and p = -sigma/3."""
    v, beta = voce(eps), 0.3
    return v / (1.0 + sign * beta * v / (3.0 * 100.0e6))


VISCO_PLASTIC = Material("""*MAT_VISCO_PLASTIC
1, 2700.0, 7.0e10, 0.33, 0, 0, 0
100.0e6, 50.0e6, 20.0, 80.0e6, 3.0, 0, 0.0, 0.0
0.3, 0.0, 293.0, 900.0
""", 7.0e10, 0.33, visco_plastic_flow)

# Without the pressure factor, with a viscous branch sigma_v = eta Z
# (eta = 1e6 Pa s): simple shear at 10 /s gains eta gamma-dot / 2.
VISCO_PLASTIC_VISCOUS = Material("""*MAT_VISCO_PLASTIC
1, 2700.0, 7.0e10, 0.33, 0, 0, 0
100.0e6, 50.0e6, 20.0, 80.0e6, 3.0, 9, 0.0, 0.0
0.0, 0.0, 293.0, 900.0
*CURVE
9
0.0, 0.0
1.0e3, 1.0e9
""", 7.0e10, 0.33, lambda eps, rate, sign: voce(eps), viscous_shear=5.0e6)

MATERIALS = {"za": ZA, "za_eos": ZA_EOS, "visco_plastic": VISCO_PLASTIC,
             "visco_plastic_viscous": VISCO_PLASTIC_VISCOUS}


def uniaxial(m, sign):
    """Past 0.2 % plastic strain the axial stress is the flow stress at the
    printed plastic strain and its rate (1 %); the lateral stresses stay
    near zero."""
    points = rows("element.out")
    plastic = 0
    for k in range(1, len(points) - 1):
        r = points[k]
        sxx = sign * r[STRESS]
        check(abs(r[STRESS + 1]) <= 0.01 * abs(sxx) + 1e5 and
              abs(r[STRESS + 2]) <= 0.01 * abs(sxx) + 1e5,
              "lateral stress at t = %g: %s" % (r[TIME], r[STRESS:STRESS + 3]))
        eps = r[PLASTIC]
        if eps < 2e-3:
            continue
        before, after = points[k - 8], points[k + 8] if k + 8 < len(points) else None
        if after is None or before[TIME] == after[TIME]:
            continue
        rate = (after[PLASTIC] - before[PLASTIC]) / (after[TIME] - before[TIME])
        expected = m.flow(eps, rate, sign)
        check(abs(sxx - expected) <= 0.01 * expected,
              "t = %g: stress %g at plastic strain %g and rate %g, the flow stress is %g"
              % (r[TIME], sxx, eps, rate, expected))
        plastic += 1
    check(plastic >= 100, "%d plastic rows" % plastic)
    print("uniaxial: %d plastic rows at the flow stress within 1 %%" % plastic)


def shear(m):
    """tau = G gamma while elastic, then the flow stress over sqrt(3)."""
    points = rows("element.out")
    elastic = plastic = 0
    for k in range(8, len(points) - 8):
        r = points[k]
        gamma, tau = r[STRAIN + 5], r[STRESS + 5]
        if m.viscous_shear != 0.0:
            if r[TIME] < 1.5 * RAMP:
                continue
            tau -= m.viscous_shear
        if r[PLASTIC] == 0.0:
            elastic += 1
            check(abs(tau - m.shear * gamma) <= 0.005 * m.shear * gamma + 1e3,
                  "t = %g: shear stress %g, G gamma %g" % (r[TIME], tau, m.shear * gamma))
            continue
        if r[PLASTIC] < 2e-3:
            continue
        before, after = points[k - 8], points[k + 8]
        rate = (after[PLASTIC] - before[PLASTIC]) / (after[TIME] - before[TIME])
        expected = m.flow(r[PLASTIC], rate, 0.0) / math.sqrt(3.0)  # no pressure
        check(abs(tau - expected) <= 0.01 * expected,
              "t = %g: shear stress %g at plastic strain %g, expected %g"
              % (r[TIME], tau, r[PLASTIC], expected))
        plastic += 1
    check(elastic >= 8 * 3 and plastic >= 8 * 20, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("simple shear: %d elastic rows at G gamma, %d plastic at the flow stress" %
          (elastic, plastic))


def hydrostatic(m):
    """p = -K tr(eps) within 1e-4 relative, no plastic strain."""
    count = 0
    for r in rows("element.out"):
        expected = m.bulk * sum(r[STRAIN:STRAIN + 3])
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= 1e-4 * abs(expected) + 1e-3,
                  "t = %g: stress %d is %g, K tr(eps) %g" % (r[TIME], k + 1, r[STRESS + k], expected))
        check(r[PLASTIC] == 0.0, "t = %g: plastic strain %g" % (r[TIME], r[PLASTIC]))
        count += 1
    check(count >= 8 * 15, "%d rows" % count)
    print("hydrostatic: %d rows at K tr(eps)" % count)


def deck_for(material, path):
    """The METAL deck of the path with its material cards replaced."""
    with open(os.path.join(HERE, "..", "metal", path + ".k")) as f:
        lines = f.read().split("\n")
    start = next(k for k, l in enumerate(lines) if l.startswith("*MAT_METAL"))
    end = next(k for k in range(start + 1, len(lines)) if lines[k].startswith("*"))
    return "\n".join(lines[:start] + material.cards.rstrip("\n").split("\n") + lines[end:])


def main():
    exe, name, path = sys.argv[1], sys.argv[2], sys.argv[3]
    m = MATERIALS[name]
    cases = {"tension": lambda: uniaxial(m, 1.0), "compression": lambda: uniaxial(m, -1.0),
             "shear": lambda: shear(m), "hydrostatic": lambda: hydrostatic(m),
             "eos_hydrostatic": metal_case.eos_hydrostatic}
    folder = tempfile.mkdtemp(prefix="kestrom_rate_deck_%d_" % os.getpid())
    try:
        deck = os.path.join(folder, "%s_%s.k" % (name, path))
        with open(deck, "w") as f:
            f.write(deck_for(m, path))
        return run_case([sys.argv[0], exe, path, deck], cases, "kestrom_rate_metal_")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
