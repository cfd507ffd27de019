"""Decks of the cohesive-softening and fragment tests.

bar: the 2 x 2 x n bar of linear hexahedra of the crack tests, pulled at both
  ends; its middle band is a 2017 concrete whose cracks carry a cohesive law
  (strength f_t, cohesive energy K_c), the rest an elastic material of the
  same density and moduli without damage.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cracks"))
import bar_deck  # noqa: E402

RHO = 2400.0
G = 12.0e9
NU = 0.2
E = 2.0 * G * (1.0 + NU)
K = E / (3.0 * (1.0 - 2.0 * NU))
C = math.sqrt(E / RHO)  # bar wave speed
H = 1.0e-3


def node_id(i, j, k):
    return 1 + i + 3 * (j + 3 * k)


def concrete(mid, ft, energy):
    fc = 10.0 * ft
    return ["*MAT_CONCRETE_2017", '"cohesive concrete"',
            f"{mid}, {RHO}, {G:.6e}, {NU}, 0.0, 0.0, 0.0",
            f"{K:.6e}, {2 * K:.6e}, {fc:.6e}, {50 * fc:.6e}, 0.1, 2.0, {ft:.6e}, {fc:.6e}",
            "0.0, 0.0, 0.001, 0.05, 0.0, 0.0, 0.0, 0.0",
            f"{energy:.6e}"]


def bar(layers, band, speed, ramp, end_time, ft, energy, result=0.0, ascii_dt=1.0e-8,
        dump=0.0, fragments=1):
    """The bar along z: element layers `band` (1-based) of the concrete (part
    ID 1 below the middle plane, 3 above it), the others elastic (part ID 2);
    its ends pulled apart at +-speed after a linear ramp of `ramp`."""
    out = ["*KEYWORD",
           "*TIME", f"{end_time:.6e}, 0.0, 0.0, 0.0",
           "*OUTPUT", f"{result:.6e}, {ascii_dt:.6e}, {dump:.6e}, {fragments}",
           "*CURVE", "42", "0.0, 0.0", f"{ramp:.6e}, 1.0", "1.0, 1.0"]
    out += concrete(1, ft, energy)
    out += ["*MAT_ELASTIC", '"elastic"', f"2, {RHO}, {E:.6e}, {NU}",
            "*PART", '"concrete lower"', "1, 1",
            "*PART", '"elastic"', "2, 2",
            "*PART", '"concrete upper"', "3, 1"]
    out += bar_deck.bar_mesh(layers, speed, lambda k: (
        (1 if 2 * (k + 1) <= layers else 3) if k + 1 in band else 2))
    out.append("*END")
    return "\n".join(out) + "\n"


def ring(n, radius, thickness, rate, end_time, ft, energy, flaws, seed=0, frames=1):
    """A thin ring of the concrete in the plane z = 0, n elements around and
    one across its square section of edge `thickness`, expanding radially at
    v = rate * r; its points start with random flaw damage
    (INITIAL_DAMAGE_RANDOM with a, b, d_max = flaws) drawn from the generator
    seeded with `seed` (0: its start state). Fragments are listed in `frames`
    result frames up to the end."""
    a, b, d_max = flaws
    out = ["*KEYWORD"]
    if seed:
        out += ["*PARAMETER", f"seed = {seed}"]
    out += ["*TIME", f"{end_time:.6e}, 0.0, 0.0, 0.0",
            "*OUTPUT", f"{end_time / frames:.6e}, {end_time / 20:.6e}, 0.0, 1"]
    out += concrete(1, ft, energy)
    out += ["*PART", '"ring"', "1, 1",
            "*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
            f"0.0, 0.0, 0.0, {rate:.6e}, {rate:.6e}, 0.0",
            "*INITIAL_DAMAGE_RANDOM", f"6, 1, {a:.6e}, {b:.6e}, {d_max:.6e}, 0.0, 0, 0",
            "*NODE"]

    def nid(i, side, level):
        return 1 + (i % n) * 4 + side + 2 * level

    for i in range(n):
        t = 2.0 * math.pi * i / n
        for level in range(2):
            for side, r in enumerate((radius - 0.5 * thickness, radius + 0.5 * thickness)):
                out.append(f"{nid(i, side, level)}, {r * math.cos(t):.12e}, "
                           f"{r * math.sin(t):.12e}, {level * thickness:.12e}")
    out.append("*ELEMENT_SOLID")
    for i in range(n):
        ids = [nid(i, 0, 0), nid(i, 1, 0), nid(i + 1, 1, 0), nid(i + 1, 0, 0),
               nid(i, 0, 1), nid(i, 1, 1), nid(i + 1, 1, 1), nid(i + 1, 0, 1)]
        out.append(", ".join(str(v) for v in [i + 1, 1] + ids))
    out.append("*END")
    return "\n".join(out) + "\n"


def ring_mass(n, radius, thickness):
    """Mass of the ring of n straight elements: trapezoids of parallel sides
    the inner and outer chords, t cos(pi / n) apart, times the thickness."""
    chord = 2.0 * math.sin(math.pi / n)
    base = 0.5 * chord * (2.0 * radius) * thickness * math.cos(math.pi / n)
    return RHO * n * base * thickness
