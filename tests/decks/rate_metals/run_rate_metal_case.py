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
TIME, STRESS, STRAIN, VOLUME, PLASTIC = 0, 3, 9, 15, 16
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

# Creep with the default resistance: power-law plasticity A + B eps^n.
CREEP = Material("""*MAT_CREEP
1, 7850.0, 2.0e11, 0.3, 0, 0, 0
300.0e6, 500.0e6, 0.4, 0.0, 0.0, 0.0, 0.0
""", 2.0e11, 0.3, lambda eps, rate, sign: 300.0e6 + 500.0e6 * eps**0.4)

# The relaxation deck carries its own cards (E 2e11, nu 0.3, c0 1, c1 2e8).
CREEP_RELAXATION = Material(None, 2.0e11, 0.3, None)

# Johnson-Cook with field input, no functions: A + B eps^n.
JC_FIELD = Material("""*MAT_JC_FIELD
1, 7850.0, 2.0e11, 0.3
350.0e6, 275.0e6, 0.36, 0.0, 0.0, 293.0, 1793.0, 0.0
""", 2.0e11, 0.3, lambda eps, rate, sign: 350.0e6 + 275.0e6 * eps**0.36)

# With the plastic-work damage (Wc0 15 MJ/m^3), failure modes 0 and 1.
JC_FIELD_DAMAGE = Material(JC_FIELD.cards + "0.0, 0.0, 15.0e6, 0.0, 0.0, 0\n", 2.0e11, 0.3,
                           JC_FIELD.flow)
JC_FIELD_ERODE = Material(JC_FIELD.cards + "0.0, 0.0, 15.0e6, 0.0, 0.0, 1\n", 2.0e11, 0.3,
                          JC_FIELD.flow)

# The damage deck carries its own cards (flat flow stress 2e8 Pa).
CREEP_DAMAGE = Material(None, 2.1e11, 0.3, None)

# The two-cube deck carries its own cards (yield 200 and 300 MPa by position).
JC_FIELD_TWO_CUBES = Material(None, 2.0e11, 0.3, None)

MATERIALS = {"za": ZA, "za_eos": ZA_EOS, "visco_plastic": VISCO_PLASTIC,
             "visco_plastic_viscous": VISCO_PLASTIC_VISCOUS, "creep": CREEP,
             "creep_relaxation": CREEP_RELAXATION, "jc_field": JC_FIELD,
             "jc_field_damage": JC_FIELD_DAMAGE, "jc_field_erode": JC_FIELD_ERODE,
             "jc_field_two_cubes": JC_FIELD_TWO_CUBES, "creep_damage": CREEP_DAMAGE}


def work_damage(m, erode):
    """In tension the damage is the plastic work A eps + B eps^(n+1)/(n+1)
    over Wc0 (1 %); past D = 1 a point keeps only its volumetric stress
    (erode 0) or the element is eroded and carries none (erode 1)."""
    wc0, n = 15.0e6, 0.36
    growing = failed = 0
    for r in rows("element.out"):
        eps, damage = r[PLASTIC], r[PLASTIC + 1]
        if damage < 1.0:
            if eps < 2e-3:
                continue
            work = 350.0e6 * eps + 275.0e6 * eps**(n + 1.0) / (n + 1.0)
            check(abs(damage - work / wc0) <= 0.01 * work / wc0,
                  "t = %g: damage %g at plastic strain %g, expected %g" % (r[TIME], damage, eps,
                                                                           work / wc0))
            growing += 1
            continue
        failed += 1
        sxx, syy, szz = r[STRESS:STRESS + 3]
        shears = r[STRESS + 3:STRESS + 6]
        if erode:
            check(max(abs(x) for x in r[STRESS:STRESS + 6]) == 0.0,
                  "t = %g: stress %s in an eroded element" % (r[TIME], r[STRESS:STRESS + 6]))
        else:
            check(max(abs(x) for x in shears) == 0.0 and abs(sxx - syy) <= 1e-3 * abs(sxx) + 1e3
                  and abs(sxx - szz) <= 1e-3 * abs(sxx) + 1e3,
                  "t = %g: stress %s of a failed point is not volumetric" % (r[TIME],
                                                                             r[STRESS:STRESS + 6]))
    check(growing >= 8 * 20 and failed >= 8 * 5, "%d rows growing, %d failed" % (growing, failed))
    eroded = []
    if os.path.exists("eroded_elements.info"):
        with open("eroded_elements.info") as f:
            eroded = [l.split() for l in f if l.strip() and not l.startswith("#")]
    if erode:
        check(len(eroded) == 1 and eroded[0][0] == "1" and eroded[0][3] == "4",
              "eroded rows %s, expected element 1 with code 4" % eroded)
    else:
        check(not eroded, "eroded rows %s with erode 0" % eroded)
    print("damage: %d rows at the plastic work over Wc0 within 1 %%, %d failed rows" %
          (growing, failed))


def damage_kept():
    """The damage reaches 1 near eps_p = Wc / A = 0.15 and the element keeps
    its stress: nothing is eroded."""
    check(not os.path.exists("eroded_elements.info") or
          not [l for l in open("eroded_elements.info") if l.strip() and not l.startswith("#")],
          "an element was eroded")
    points = [r for r in rows("element.out") if int(r[2]) == 1]
    failed = [r for r in points if r[PLASTIC + 1] >= 1.0]
    check(failed, "the damage never reached 1")
    check(abs(failed[0][PLASTIC] - 0.15) <= 0.005 * 0.15 + 3e-4,
          "damage 1 at plastic strain %g" % failed[0][PLASTIC])
    for r in failed:
        check(r[STRESS] >= 0.9 * 2.0e8, "t = %g: axial stress %g after failure"
              % (r[TIME], r[STRESS]))
    print("damage kept: D = 1 at plastic strain %g, %d rows later still stressed" %
          (failed[0][PLASTIC], len(failed)))


def two_cubes(m):
    """Past yield each cube carries the yield stress of its position (1 %)."""
    count = 0
    for r in rows("element.out"):
        if r[PLASTIC] < 2e-3:
            continue
        expected = 200.0e6 if int(r[1]) == 1 else 300.0e6
        check(abs(r[STRESS] - expected) <= 0.01 * expected,
              "t = %g, element %d: axial stress %g, expected %g" % (r[TIME], r[1], r[STRESS],
                                                                    expected))
        count += 1
    check(count >= 2 * 8 * 40, "%d rows" % count)
    print("two cubes: %d plastic rows at the yield stress of their position" % count)


def relaxation(m):
    """After the stretch stops at 0.1 ms the axial stress relaxes as
    sigma_0 exp(-E (t - t_0) / c1) (1 %), the lateral stresses stay near
    zero."""
    c1 = 2.0e8
    points = rows("element.out")
    t0 = min((r[TIME] for r in points), key=lambda t: abs(t - 1.0e-4))
    start = [r for r in points if r[TIME] == t0]
    check(len(start) == 8, "%d rows at t = %g" % (len(start), t0))
    sigma0 = sum(r[STRESS] for r in start) / 8.0
    check(sigma0 > 1.0e8, "stress %g at the end of the stretch" % sigma0)
    count = 0
    for r in points:
        if r[TIME] < t0 + 1.0e-5:
            continue
        expected = sigma0 * math.exp(-m.young * (r[TIME] - t0) / c1)
        check(abs(r[STRESS] - expected) <= 0.01 * expected,
              "t = %g: axial stress %g, relaxed %g" % (r[TIME], r[STRESS], expected))
        check(abs(r[STRESS + 1]) <= 0.01 * expected, "t = %g: lateral stress %g"
              % (r[TIME], r[STRESS + 1]))
        count += 1
    check(count >= 8 * 90, "%d rows" % count)
    print("relaxation: %d rows at sigma_0 exp(-E t / c1) within 1 %%, sigma_0 %g" %
          (count, sigma0))


def block_deck(n=13, h=0.01):
    """A block of n^3 hexls of creep steel whose yield stress is a function
    of the temperature, heated by its plastic work, compressed along z."""
    lines = ["*KEYWORD", "*TIME", "2.5e-4, 0.0, 0.0, 0.0", "*OUTPUT", "1.0, 2.5e-5, 1.0",
             "*CURVE", "42", "0.0, 0.0", "1.0e-4, 1.0", "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
             "*FUNCTION", "9", "300.0e6 - 1.0e5*(T - 293.0)",
             "*MAT_CREEP", "1, 7850.0, 2.0e11, 0.3, 0, 5, 0",
             "fcn(9), 500.0e6, 0.4, 3.0, 2.0e9, 0.0, 0.0",
             "*PROP_THERMAL", "5, 1.0e-5, 450.0, 50.0, 0.9, 293.0, 0.0, 1",
             "*PART", '"block"', "1, 1", "*ELEMENT_SOLID"]
    node = lambda i, j, k: 1 + i + (n + 1) * (j + (n + 1) * k)
    e = 0
    for k in range(n):
        for j in range(n):
            for i in range(n):
                e += 1
                c = [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                     node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                     node(i, j + 1, k + 1)]
                lines.append("%d, 1, %s" % (e, ", ".join(str(x) for x in c)))
    lines.append("*NODE")
    for k in range(n + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                lines.append("%d, %g, %g, %g" % (node(i, j, k), i * h, j * h, k * h))
    for j in range(n + 1):
        for i in range(n + 1):
            lines += ["*BC_MOTION", "%10d%10d" % (0, node(i, j, 0)),
                      "%10d%10d%10d%10.1f" % (1, 1, 43, 1.0), "%10d%10d%10d%10.1f" % (1, 2, 43, 1.0),
                      "%10d%10d%10d%10.1f" % (1, 3, 43, 1.0)]
            lines += ["*BC_MOTION", "%10d%10d" % (0, node(i, j, n)),
                      "%10d%10d%10d%10.1f" % (1, 3, 42, -50.0)]
    for e in (1, 7, 85, 1099, 1500, 2113, n**3):
        lines += ["*OUTPUT_ELEMENT", "4, %d" % e]
    lines += ["*END", ""]
    return "\n".join(lines)


def threads(exe):
    """The block run at 1 and at 8 threads writes the same element histories."""
    import subprocess
    texts = []
    for count in (1, 8):
        work = tempfile.mkdtemp(prefix="kestrom_rate_threads_%d_" % os.getpid())
        try:
            with open(os.path.join(work, "block.k"), "w") as f:
                f.write(block_deck())
            env = dict(os.environ, OMP_NUM_THREADS=str(count))
            run = subprocess.run([exe, "i=block.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
            screen = run.stdout.decode(errors="replace")
            if run.returncode != 0 or "Termination at time" not in screen:
                print("FAILED: the run at %d threads ended with %d" % (count, run.returncode))
                print("\n".join(screen.split("\n")[-20:]))
                return 1
            with open(os.path.join(work, "element.out")) as f:
                texts.append(f.read())
            plastic = [r for r in rows(os.path.join(work, "element.out")) if r[PLASTIC] > 0.01]
            if not plastic:
                print("FAILED: no plastic strain in the block")
                return 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if texts[0] != texts[1]:
        print("FAILED: element histories differ between 1 and 8 threads")
        return 1
    print("threads: %d lines of element histories equal at 1 and 8 threads" %
          texts[0].count("\n"))
    return 0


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


def energy(m):
    """Uniaxial tension: the internal energy (elastic plus plastic work of
    energy.out) is sigma^2/(2E) V plus V times the flow stress integrated
    over the plastic strain (1 %)."""
    points = [r for r in rows("element.out") if int(r[1]) == 1]
    first = [r for r in points if int(r[2]) == 1]
    check(len(first) > 20, "%d rows of point 1" % len(first))
    work = 0.0
    for k in range(1, len(first)):
        a, b = first[k - 1], first[k]
        if b[PLASTIC] == a[PLASTIC]:
            continue
        j, i = max(0, k - 4), min(len(first) - 1, k + 4)
        rate = (first[i][PLASTIC] - first[j][PLASTIC]) / (first[i][TIME] - first[j][TIME])
        work += 0.5 * (m.flow(a[PLASTIC], rate, 1.0) + m.flow(b[PLASTIC], rate, 1.0)) * \
            (b[PLASTIC] - a[PLASTIC])
    last = first[-1]
    volume = sum(r[VOLUME] for r in points if r[TIME] == last[TIME])
    expected = (last[STRESS]**2 / (2.0 * m.young) + work) * volume
    e = min(rows("energy.out"), key=lambda r: abs(r[0] - last[TIME]))
    internal = e[1] + e[2]
    check(abs(internal - expected) <= 0.01 * expected,
          "t = %g: internal energy %g, elastic energy and plastic work %g" % (e[0], internal,
                                                                              expected))
    print("energy: internal energy %g, elastic energy and plastic work %g" % (internal, expected))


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
    """The METAL deck of the path with its material cards replaced, or a
    deck of this folder as it stands."""
    if path in ("damage", "erode", "energy"):
        path = "tension"
    if material.cards is None:
        with open(os.path.join(HERE, path + ".k")) as f:
            return f.read()
    with open(os.path.join(HERE, "..", "metal", path + ".k")) as f:
        lines = f.read().split("\n")
    start = next(k for k, l in enumerate(lines) if l.startswith("*MAT_METAL"))
    end = next(k for k in range(start + 1, len(lines)) if lines[k].startswith("*"))
    return "\n".join(lines[:start] + material.cards.rstrip("\n").split("\n") + lines[end:])


def main():
    exe, name, path = sys.argv[1], sys.argv[2], sys.argv[3]
    if path == "threads":
        return threads(os.path.abspath(exe))
    m = MATERIALS[name]
    cases = {"tension": lambda: uniaxial(m, 1.0), "compression": lambda: uniaxial(m, -1.0),
             "shear": lambda: shear(m), "hydrostatic": lambda: hydrostatic(m),
             "eos_hydrostatic": metal_case.eos_hydrostatic,
             "creep_relaxation": lambda: relaxation(m),
             "energy": lambda: energy(m), "damage": lambda: work_damage(m, False), "erode": lambda: work_damage(m, True),
             "jc_field_two_cubes": lambda: two_cubes(m), "creep_cl_pull": damage_kept}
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
