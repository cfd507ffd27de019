#!/usr/bin/env python3
"""The energy columns of elastic polymer and hyperelastic models, one cube in
uniaxial strain to a stretch of 2 (x = 0 held, x = L driven, every node held
in y and z), against the closed-form strain energy.

usage: run_energy_column_case.py <kestrom> <case>

At every "energy.out" row from a stretch of 1.2 on, with the stretch
lambda = J from the element volume of "part.out":
- "Internal - elastic energy" is W(lambda) V0 within 1 %, W the model's
  strain-energy density per unit reference volume;
- "Internal - plastic and viscous work" is within 1 % of that energy of 0,
  or where network B flows of its dissipation (the work of its stress less
  the eight-chain energy it holds at its elastic stretch).

Cases: bb (MAT_BB, network B negligible, no softening), bbl
(MAT_BERGSTROM_BOYCE without volume fraction and viscous stress), both with
a small bulk modulus, and bb_stiff_bulk, bbl_stiff_bulk with a bulk modulus
equal to the shear term; function_hyper (MAT_FUNCTION_HYPER, W = c1 (I1 - 3) +
c2 (I2 - 3) + d (J - 1)^2); bb_networks_elastic, bb_networks_flowing (MAT_BB
with both networks and every parameter non-zero, network B held elastic by a
flow stress it never reaches or flowing at its yield stress plus the rate
term: its elastic stretch is then where its stress meets that flow stress at
the steady viscous rate), bbl_networks_elastic (MAT_BERGSTROM_BOYCE with a
second network of that form held elastic).
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, in_scratch  # noqa: E402

L, V, RAMP = 0.01, 1.0, 2.0e-4
T_END = (L + 0.5 * V * RAMP) / V  # to a stretch of 2
MU_A, LOCK, BULK = 1.0e6, 3.0, 2.0e4
# A bulk modulus equal to the shear term: the mean stress's energy is then
# about half of the stored energy at the stretch of 2, where K (ln J)^2 / 2
# falls 38 % short of it (the elastic column 19 % short).
STIFF_BULK = 1.0e6
C1, C2, D = 1.0e6, 0.5e6, 1.0e5


def bb(bulk):
    return ("*MAT_BB\n1, 1100.0, %g\n%g, %g, 0.0, 0.0, 0.0\n"
            "1.0e-2, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0\n" % (bulk, MU_A, LOCK))


def bbl(bulk):
    return ("*MAT_BERGSTROM_BOYCE\n1, 1100.0, %g\n%g, %g, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
            "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0\n" % (bulk, MU_A, LOCK))


# Both networks of MAT_BB, every parameter non-zero (softening, flow law,
# both failure criteria, their limits out of reach in this loading): network
# B held elastic by a flow stress it never reaches, or flowing at its yield
# stress plus the rate term.
NET_MU_B, NET_B0, NET_B1, NET_B2, NET_XI, NET_GAMMA0 = 2.0e6, 2.0e3, 1.0, 0.5, 0.1, 1.0
NET_YIELD = {"bb_networks_elastic": 1.0e12, "bb_networks_flowing": 0.3e6}


def bb_networks(yield_stress):
    return ("*MAT_BB\n1, 1100.0, %g\n%g, %g, 2.0, 1.0e4, 0.5\n%g, %g, %g, %g, %g, %g, %g\n"
            "1.0e12, 10.0\n" % (STIFF_BULK, MU_A, LOCK, NET_MU_B, NET_B0, NET_B1, NET_B2, NET_XI,
                              yield_stress, NET_GAMMA0))


def bbl_network_b():
    """MAT_BERGSTROM_BOYCE with its second network of the MAT_BB form, flow
    law 1 with a coefficient that keeps it elastic."""
    return ("*MAT_BERGSTROM_BOYCE\n1, 1100.0, %g\n%g, %g, 0.0, 0.0, 0.0, %g, %g, 0.0\n"
            "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0e12, 10.0\n1.0e12, %g, %g, %g, 0\n" %
            (STIFF_BULK, MU_A, LOCK, NET_GAMMA0, NET_XI, NET_B1, NET_B2, NET_MU_B))


MATERIALS = {
    "bbl_networks_elastic": bbl_network_b(),
    "bb_networks_elastic": bb_networks(NET_YIELD["bb_networks_elastic"]),
    "bb_networks_flowing": bb_networks(NET_YIELD["bb_networks_flowing"]),
    "bb": bb(BULK),
    "bbl": bbl(BULK),
    "bb_stiff_bulk": bb(STIFF_BULK),
    "bbl_stiff_bulk": bbl(STIFF_BULK),
    "function_hyper": "*FUNCTION\n21\n%g*(I1-3)+%g*(J2-3)+%g*(J-1)^2\n"
                      "*MAT_FUNCTION_HYPER\n1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0\n21\n" % (C1, C2, D),
}

NODES = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L), (0, L, L)]


def linv(x, c=0.99):
    """Inverse Langevin function as the models evaluate it."""
    ax, s = abs(x), math.copysign(1.0, x)
    if ax < 0.8413599729537964:
        return 1.314460039138794 * math.tan(1.589859962463379 * x) + 0.912090003490448 * x
    if ax < c:
        return 1.0 / (s - x)
    return s * (1.0 / (1.0 - c) + (ax - c) / (1.0 - c) ** 2)


def chain_energy(chain):
    beta = linv(chain / LOCK)
    return LOCK * chain * beta + LOCK * LOCK * math.log(beta / math.sinh(beta))


def eight_chain_density(lam, bulk=BULK):
    """Network A plus the energy of the mean stress K ln J in uniaxial strain
    (J = lam): its work per reference volume J K ln J d(ln J) integrates to
    K (J ln J - J + 1)."""
    chain = math.sqrt((lam ** (4.0 / 3.0) + 2.0 * lam ** (-2.0 / 3.0)) / 3.0)
    w1 = chain_energy(1.0)
    return 2.25 * MU_A * (chain_energy(chain) - w1) / (w1 * w1) + \
        bulk * (lam * math.log(lam) - lam + 1.0)


def eight_chain(mu, chain):
    w1 = chain_energy(1.0)
    return 2.25 * mu * (chain_energy(chain) - w1) / (w1 * w1)


def isochoric_chain(a):
    """Chain stretch of the isochoric stretch (a, a^-1/2, a^-1/2)."""
    return math.sqrt((a * a + 2.0 / a) / 3.0)


def network_b_stress(a):
    """Equivalent stress of network B at the isochoric elastic stretch a."""
    chain = isochoric_chain(a)
    m = chain * chain
    return math.sqrt(1.5) * NET_MU_B * linv(chain / LOCK) / (chain * linv(1.0 / LOCK)) * \
        math.sqrt((a * a - m) ** 2 + 2.0 * (1.0 / a - m) ** 2)


def network_b_state(case, lam):
    """Elastic stretch of network B at the stretch lam: the full isochoric
    stretch lam^(2/3) while its stress stays below the flow stress, else the
    stretch where its stress meets the flow stress at the steady viscous rate
    sqrt(2/3) d(ln lam)/dt (all of the deviatoric rate flows), the chain
    stretch of the viscous part lam^(2/3) / a."""
    full = lam ** (2.0 / 3.0)
    rate = math.sqrt(2.0 / 3.0) * V / (lam * L)

    def excess(a):
        chain = isochoric_chain(full / a)
        tau = NET_YIELD[case] + NET_B0 * max(chain - 1.0 + NET_XI, 0.0) ** NET_B1 * \
            (rate / NET_GAMMA0) ** NET_B2
        return network_b_stress(a) - tau

    if excess(full) <= 0.0:
        return full
    lo, hi = 1.0, full
    for _ in range(80):
        mid = 0.5 * (lo + hi)
        lo, hi = (lo, mid) if excess(mid) > 0.0 else (mid, hi)
    return 0.5 * (lo + hi)


def networks_density(case, lam):
    chain = isochoric_chain(lam ** (2.0 / 3.0))
    return eight_chain(MU_A, chain) + eight_chain(NET_MU_B, isochoric_chain(
        network_b_state(case, lam))) + STIFF_BULK * (lam * math.log(lam) - lam + 1.0)


def networks_dissipation(case, lam, steps=4000):
    """Work of network B's stress per reference volume less what it holds:
    its deviatoric stress (2/3) sigma_eq (1, -1/2, -1/2) works over d(ln lam)."""
    h = math.log(lam) / steps
    work = sum(0.5 * h * (2.0 / 3.0) * (network_b_stress(network_b_state(case, math.exp(k * h))) +
                                       network_b_stress(network_b_state(case, math.exp((k + 1) * h))))
               for k in range(steps))
    return work - eight_chain(NET_MU_B, isochoric_chain(network_b_state(case, lam)))


def function_density(lam):
    i1 = lam ** (4.0 / 3.0) + 2.0 * lam ** (-2.0 / 3.0)
    i2 = 2.0 * lam ** (2.0 / 3.0) + lam ** (-4.0 / 3.0)
    return C1 * (i1 - 3.0) + C2 * (i2 - 3.0) + D * (lam - 1.0) ** 2


def stiff(lam):
    return eight_chain_density(lam, STIFF_BULK)


DENSITY = {"bb": eight_chain_density, "bbl": eight_chain_density, "bb_stiff_bulk": stiff,
           "bbl_stiff_bulk": stiff, "function_hyper": function_density,
           "bb_networks_elastic": lambda lam: networks_density("bb_networks_elastic", lam),
           "bb_networks_flowing": lambda lam: networks_density("bb_networks_flowing", lam),
           "bbl_networks_elastic": lambda lam: networks_density("bb_networks_elastic", lam)}
# The plastic and viscous work per reference volume: 0 for the elastic
# models, network B's dissipation where it flows.
DISSIPATION = {"bb_networks_flowing": lambda lam: networks_dissipation("bb_networks_flowing",
                                                                        lam)}


def deck(material):
    lines = ["*KEYWORD", "*TIME", "%g" % T_END, "*OUTPUT", "1.0, %g, 1.0" % (T_END / 100.0),
             "*CURVE", "42", "0.0, 0.0", "%g, 1.0" % RAMP, "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0", material.rstrip("\n"),
             "*PART", '"cube"', "1, 1", "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    lines += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(NODES)]
    for k, (x, _, _) in enumerate(NODES):
        lines += ["*BC_MOTION", "%10d%10d" % (0, k + 1)]
        lines.append("%10d%10d%10d%10s" % (1, 1, 42 if x > 0 else 43, "%g" % V if x > 0 else "1.0"))
        lines += ["%10d%10d%10d%10s" % (1, d, 43, "1.0") for d in (2, 3)]
    lines += ["*END", ""]
    return "\n".join(lines)


def judge(case):
    volume = {r[0]: r[2] for r in rows("part.out") if int(r[1]) == 1}
    count, worst_elastic, worst_plastic, lam = 0, 0.0, 0.0, 1.0
    for r in rows("energy.out"):
        lam = volume[r[0]] / L ** 3
        if lam < 1.2:
            continue
        expected = DENSITY[case](lam) * L ** 3
        elastic, plastic = r[1], r[2]
        check(abs(elastic - expected) <= 0.01 * expected,
              "stretch %g: elastic energy %g J, closed form %g J" % (lam, elastic, expected))
        dissipated = DISSIPATION[case](lam) * L ** 3 if case in DISSIPATION else 0.0
        check(abs(plastic - dissipated) <= 0.01 * expected,
              "stretch %g: plastic and viscous work %g J, closed form %g J, of an elastic "
              "energy %g J" % (lam, plastic, dissipated, expected))
        worst_elastic = max(worst_elastic, abs(elastic - expected) / expected)
        worst_plastic = max(worst_plastic, abs(plastic - dissipated) / expected)
        count += 1
    check(count >= 50 and lam > 1.99, "%d rows up to stretch %g" % (count, lam))
    print("%s: %d rows to stretch %.3f, elastic energy within %.2e of W V0, plastic work within "
          "%.2e of it" % (case, count, lam, worst_elastic, worst_plastic))


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]

    def body(screen):
        with open("deck.k", "w") as f:
            f.write(deck(MATERIALS[case]))
        run = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=150)
        screen[0] = run.stdout.decode(errors="replace")
        check(run.returncode == 0 and "Termination at time" in screen[0],
              "exit code %d" % run.returncode)
        judge(case)

    return in_scratch("kestrom_energy_columns_", case, body)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
