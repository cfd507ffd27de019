#!/usr/bin/env python3
"""Runs one hexl of a hot-forming material through the real executable
along one path of the METAL decks (uniaxial tension and compression at
10 /s, simple shear at 10 /s, hydrostatic compression) and checks the
element histories against the closed form of the material's flow stress at
the printed plastic strain and its rate, G gamma and K tr(eps) while
elastic. The thermal property holds the temperature (no heat capacity).

usage: run_hot_forming_case.py <kestrom> <material> <path>
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "rate_metals"))
import run_rate_metal_case as rate  # noqa: E402
from deck_case import run_case  # noqa: E402

GAS = 8.3144598
T = 1200.0
THERMAL = "*PROP_THERMAL\n5, 0.0, 0.0, 0.0, 0.9, %.1f, 0.0, 1\n" % T


def zener_hollomon(q, rate_offset, z_rate):
    return math.log((z_rate + rate_offset) * math.exp(q / (GAS * T)))


def hot_forming_flow(eps, z_rate, sign):
    """sqrt(ss^2 - (ss^2 - s0^2) exp(-2 B eps)) with s0 = 2e6 ln Z - 2e7 and
    ss = 5e6 ln Z - 5e7, Z = (rate + 0.1) exp(Q/RT)."""
    ln_z = zener_hollomon(3.0e5, 0.1, z_rate)
    s0, ss = 2.0e6 * ln_z - 20.0e6, 5.0e6 * ln_z - 50.0e6
    return math.sqrt(ss * ss - (ss * ss - s0 * s0) * math.exp(-20.0 * eps))


HOT_FORMING = rate.Material("""*MAT_HOT_FORMING
1, 7800.0, 1.2e11, 0.3, 0, 5
2.0e6, 20.0e6, 5.0e6, 50.0e6, 10.0, 3.0e5, 0.1, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 3.0, 0.3, 0.0
0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
""" + THERMAL, 1.2e11, 0.3, hot_forming_flow)

def legacy_flow(eps, z_rate, sign):
    """sigma_wh (1 - X) + sigma_ss X with sigma_wh the saturating hardening
    of HOT_FORMING's constants, sigma_ss = 3e6 ln Z - 3e7, Z = (rate + 1)
    exp(Q/RT), eps_c = 0.01 ln Z - 0.29 and X = 1 - exp(-50 (eps -
    eps_c)^1.5) past eps_c."""
    ln_z = zener_hollomon(3.0e5, 1.0, z_rate)
    s0, ss = 2.0e6 * ln_z - 20.0e6, 5.0e6 * ln_z - 50.0e6
    wh = math.sqrt(ss * ss - (ss * ss - s0 * s0) * math.exp(-20.0 * eps))
    eps_c = 0.01 * ln_z - 0.29
    x = 0.0 if eps < eps_c else 1.0 - math.exp(-50.0 * (eps - eps_c)**1.5)
    return wh * (1.0 - x) + (3.0e6 * ln_z - 30.0e6) * x


LEGACY_CARDS = """*MAT_HOT_FORMING_LEGACY
1, 7800.0, 1.2e11, 0.3, 0, 5, 0
2.0e6, 20.0e6, 5.0e6, 50.0e6, 3.0e6, 30.0e6, 0.01, 0.29
50.0, 1.5, 10.0, 3.0e5, 1.0, 0.0, 0.0, 0.0
3.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0
""" + THERMAL
LEGACY = rate.Material(LEGACY_CARDS, 1.2e11, 0.3, legacy_flow)

# Copper constants of the METAL equation-of-state deck with its Mie-Grueneisen
# record (ID 5, as the thermal property).
LEGACY_EOS = rate.Material(LEGACY_CARDS.replace("1, 7800.0, 1.2e11, 0.3, 0, 5, 0",
                                                "1, 8930.0, 1.330807e+11, 0.34, 0, 5, 5"),
                           1.330807e11, 0.34, legacy_flow)

def ostrel_flow(eps, z_rate, sign):
    """sigma_0 + a_T M G b sqrt(rho_i) with rho_i = rho_s + (rho0 - rho_s)
    exp(-Omega eps), rho_s = M / (L1 r0 b Omega): dynamic recovery alone."""
    g, b, m, omega, rho0 = 70.0e9 / 2.66, 2.86e-10, 3.06, 10.0, 1.0e12
    rho_s = m / (50.0e-6 * b * omega)
    rho = rho_s + (rho0 - rho_s) * math.exp(-omega * eps)
    return 20.0e6 + 0.3 * m * g * b * math.sqrt(rho)


# Aluminium without static recovery, particles or nucleation; the Burgers
# vector is a constant curve.
OSTREL_CARDS = """*MAT_OSTREL
1, 2700.0, 7.0e10, 0.33, 0, 5
20.0e6, 0.3, 3.06, 0.0, 0.0, 50.0e-6, 1.0, 1.0
1.0e20, 10.0, 0.0, 0.0, 0.0, 0.0, 1.0e-5, 1.4e5
0.7e5, 0.0, 0.0, 1.0e12, 1.0e11, 9, 0.3, 0.0
0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0
*CURVE
9
0.0, 2.86e-10
2000.0, 2.86e-10
""" + THERMAL.replace("%.1f" % T, "600.0")
OSTREL = rate.Material(OSTREL_CARDS, 7.0e10, 0.33, ostrel_flow)

MATERIALS = {"hot_forming": HOT_FORMING, "legacy": LEGACY, "legacy_eos": LEGACY_EOS,
             "ostrel": OSTREL}


def main():
    exe, name, path = sys.argv[1], sys.argv[2], sys.argv[3]
    m = MATERIALS[name]
    cases = {"tension": lambda: rate.uniaxial(m, 1.0), "compression": lambda: rate.uniaxial(m, -1.0),
             "shear": lambda: rate.shear(m), "hydrostatic": lambda: rate.hydrostatic(m),
             "eos_hydrostatic": rate.metal_case.eos_hydrostatic}
    folder = tempfile.mkdtemp(prefix="kestrom_hot_forming_deck_%d_" % os.getpid())
    try:
        deck = os.path.join(folder, "%s_%s.k" % (name, path))
        with open(deck, "w") as f:
            f.write(rate.deck_for(m, path))
        return run_case([sys.argv[0], exe, path, deck], cases, "kestrom_hot_forming_")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
