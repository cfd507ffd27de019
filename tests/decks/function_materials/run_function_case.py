#!/usr/bin/env python3
"""Runs a one-element deck of the function-valued, battery and fluid materials
in a fresh folder and checks element.out against closed forms:
- FUNCTION_HYPER with a Mooney-Rivlin energy c10 (I1 - 3) + c01 (I2 - 3) +
  D (J - 1)^2: uniaxial stress (sigma11 - sigma22 of the stretches, free
  lateral faces), simple shear (2 (c10 + c01) gamma), hydrostatic
  compression (mean stress 2 D (J - 1)) and no stress at rest (F = I);
- TOLVA with a hardening function 300 MPa + 2 GPa epsp in uniaxial stress,
  with the Hosford exponent 8 in simple shear (yield at
  sigma_y / (2^7 + 1)^(1/8)), and hydrostatic compression (p = -K tr eps);
- BATTERY with a thermal property on its hardening curve: stress and plastic
  strain on the curve in uniaxial stress and simple shear, and p = -K tr eps
  under hydrostatic compression with thermal expansion (the cell starts at
  its reference temperature);
- FLUID under hydrostatic compression (p = -K ln J) and expansion to its
  pressure cut-off, and the Newtonian viscous stress 2 mu dev(D) in simple
  shear and uniaxial strain.

usage: run_function_case.py <kestrom> <case> <deck>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

TIME, STRESS, STRAIN, VOLUME, PLASTIC = 0, 3, 9, 15, 16


def half_unit(printed):
    """Half a unit of the last printed digit of an "e12.5" value."""
    if printed == 0.0:
        return 0.0
    exponent = math.floor(math.log10(abs(printed))) + 1
    return 0.5 * 10.0 ** (exponent - 5)


def interpolate(pairs, x):
    for k in range(1, len(pairs)):
        if x <= pairs[k][0] or k == len(pairs) - 1:
            (x0, y0), (x1, y1) = pairs[k - 1], pairs[k]
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return pairs[-1][1]


def bulk_law(k_mod, name, plastic_column=True):
    """p = -K tr(eps) to the printed digits."""
    count = 0
    for r in rows("element.out"):
        eps = r[STRAIN:STRAIN + 3]
        expected = k_mod * sum(eps)
        slack = k_mod * sum(half_unit(e) for e in eps) + 1.0001 * half_unit(expected) + 1e-3
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= slack,
                  "t = %g: stress %d is %g, K tr(eps) %g" % (r[TIME], k + 1, r[STRESS + k], expected))
        if plastic_column:
            check(r[PLASTIC] == 0.0, "t = %g: plastic strain %g" % (r[TIME], r[PLASTIC]))
        count += 1
    check(count >= 8 * 15, "%d rows" % count)
    print("%s: %d rows at K tr(eps)" % (name, count))


# ---- FUNCTION_HYPER -------------------------------------------------------------------
C10, C01, D = 3.0e6, 1.0e6, 5.0e8


def mooney_stress(stretches):
    """Principal stresses of the energy at principal stretches."""
    c = [l * l for l in stretches]
    j = stretches[0] * stretches[1] * stretches[2]
    i1 = sum(c) * j ** (-2.0 / 3.0)
    i2 = (c[0] * c[1] + c[1] * c[2] + c[2] * c[0]) * j ** (-4.0 / 3.0)
    w1, w2, wj = C10, C01, 2.0 * D * (j - 1.0)
    a = (2.0 / j) * j ** (-2.0 / 3.0) * (w1 + i1 * w2)
    b = (2.0 / j) * w2 * j ** (-4.0 / 3.0)
    s = (2.0 / (3.0 * j)) * (i1 * w1 + 2.0 * i2 * w2) - wj
    return [a * ci - b * ci * ci - s for ci in c]


def hyper_tension():
    count = 0
    for r in rows("element.out"):
        if r[STRAIN] < 0.005:
            continue
        stretches = [math.exp(e) for e in r[STRAIN:STRAIN + 3]]
        expected = mooney_stress(stretches)
        diff = r[STRESS] - r[STRESS + 1]
        want = expected[0] - expected[1]
        check(abs(diff - want) <= 0.005 * abs(want),
              "t = %g: sigma11 - sigma22 %g, the energy gives %g" % (r[TIME], diff, want))
        check(abs(r[STRESS + 1]) <= 0.01 * abs(r[STRESS]) + 1e4,
              "t = %g: lateral stress %g" % (r[TIME], r[STRESS + 1]))
        count += 1
    check(count >= 8 * 40, "%d rows" % count)
    print("FUNCTION_HYPER uniaxial: %d rows on the energy's stress within 0.5 %%" % count)


def hyper_shear():
    count = 0
    for r in rows("element.out"):
        gamma, tau = r[STRAIN + 5], r[STRESS + 5]
        if gamma < 1e-3:
            continue
        expected = 2.0 * (C10 + C01) * gamma
        check(abs(tau - expected) <= 0.005 * expected,
              "t = %g: shear stress %g, 2 (c10 + c01) gamma %g" % (r[TIME], tau, expected))
        count += 1
    check(count >= 8 * 50, "%d rows" % count)
    print("FUNCTION_HYPER simple shear: %d rows at 2 (c10 + c01) gamma" % count)


def hyper_hydrostatic():
    count = 0
    for r in rows("element.out"):
        eps = r[STRAIN:STRAIN + 3]
        j = math.exp(sum(eps))
        expected = 2.0 * D * (j - 1.0)
        slack = 2.0 * D * j * sum(half_unit(e) for e in eps) + 1.0001 * half_unit(expected) + 1e-3
        for k in range(3):
            check(abs(r[STRESS + k] - expected) <= slack,
                  "t = %g: stress %d is %g, 2 D (J - 1) is %g"
                  % (r[TIME], k + 1, r[STRESS + k], expected))
        count += 1
    check(count >= 8 * 15, "%d rows" % count)
    print("FUNCTION_HYPER hydrostatic: %d rows at 2 D (J - 1)" % count)


def hyper_rest():
    """Every node held, so F = I on every step: W,J = 2 D (J - 1) = 0 there
    and no stress (the one-sided difference gave D 1e-6 = 500 Pa)."""
    count = 0
    for r in rows("element.out"):
        check(all(abs(x) <= 1e-3 for x in r[STRESS:STRESS + 6]),
              "t = %g: stress %s at F = I" % (r[TIME], r[STRESS:STRESS + 6]))
        count += r[TIME] > 0.0
    check(count >= 8 * 50, "%d rows" % count)
    print("FUNCTION_HYPER at rest: %d rows without stress at F = I" % count)


# ---- Steel of TOLVA and BATTERY ---------------------------------------------------------
E, NU = 2.0e11, 0.3
G = E / (2.0 * (1.0 + NU))
K = E / (3.0 * (1.0 - 2.0 * NU))
HARDENING = [(0.0, 300.0e6), (0.02, 400.0e6), (0.1, 450.0e6), (1.0, 500.0e6)]


def uniaxial(flow, name):
    """sigma = flow(eps - sigma/E) along the pulled axis, the printed plastic
    strain eps - sigma/E, the lateral stresses near zero."""
    plastic = 0
    for r in rows("element.out"):
        sxx, exx = r[STRESS], r[STRAIN]
        check(abs(r[STRESS + 1]) <= 0.01 * abs(sxx) + 1e5 and abs(r[STRESS + 2]) <= 0.01 * abs(sxx) + 1e5,
              "lateral stress at t = %g: %s" % (r[TIME], r[STRESS:STRESS + 3]))
        eps_p = exx - sxx / E
        if eps_p < 2e-3:
            continue
        plastic += 1
        expected = flow(eps_p)
        check(abs(sxx - expected) <= 0.01 * expected,
              "t = %g: stress %g at plastic strain %g, expected %g" % (r[TIME], sxx, eps_p, expected))
        check(abs(r[PLASTIC] - eps_p) <= 0.01 * eps_p,
              "t = %g: plastic strain %g, expected %g" % (r[TIME], r[PLASTIC], eps_p))
    check(plastic >= 100, "%d plastic rows" % plastic)
    print("%s uniaxial: %d plastic rows on the flow stress within 1 %%" % (name, plastic))


def shear(yield_shear, name):
    """tau = G gamma up to yield, then on yield_shear(plastic strain)."""
    elastic = plastic = 0
    for r in rows("element.out"):
        gamma, tau = r[STRAIN + 5], r[STRESS + 5]
        tau_y = yield_shear(r[PLASTIC])
        if G * gamma < 0.99 * tau_y and r[PLASTIC] == 0.0:
            elastic += 1
            check(abs(tau - G * gamma) <= 0.005 * G * gamma + 1e3,
                  "t = %g: shear stress %g, G gamma %g" % (r[TIME], tau, G * gamma))
            continue
        if G * gamma < 1.05 * tau_y:
            continue
        plastic += 1
        check(abs(tau - tau_y) <= 0.005 * tau_y,
              "t = %g: shear stress %g past yield, expected %g" % (r[TIME], tau, tau_y))
        check(r[PLASTIC] > 0.0, "t = %g: no plastic strain" % r[TIME])
    check(elastic >= 8 * 5 and plastic >= 8 * 20, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("%s simple shear: %d elastic rows at G gamma, %d plastic on the surface"
          % (name, elastic, plastic))


def tolva_tension():
    uniaxial(lambda e: 300.0e6 + 2.0e9 * e, "TOLVA")


def tolva_shear():
    m = 8
    shear(lambda e: 300.0e6 / (2.0 ** (m - 1) + 1.0) ** (1.0 / m), "TOLVA (m = 8)")


def battery_tension():
    uniaxial(lambda e: interpolate(HARDENING, e), "BATTERY")


def battery_shear():
    shear(lambda e: interpolate(HARDENING, e) / math.sqrt(3.0), "BATTERY")


# ---- FLUID ------------------------------------------------------------------------------
K_FLUID, CUTOFF = 2.2e9, -1.0e6


def fluid_expansion():
    free = held = 0
    for r in rows("element.out"):
        eps = r[STRAIN:STRAIN + 3]
        p = -K_FLUID * sum(eps)
        if p > 0.9 * CUTOFF:
            slack = K_FLUID * sum(half_unit(e) for e in eps) + 1.0001 * half_unit(p) + 1e-3
            for k in range(3):
                check(abs(-r[STRESS + k] - p) <= slack,
                      "t = %g: pressure %g, -K tr(eps) %g" % (r[TIME], -r[STRESS + k], p))
            free += 1
        elif p < 1.1 * CUTOFF:
            for k in range(3):
                check(-r[STRESS + k] == CUTOFF,
                      "t = %g: pressure %g below the cut-off %g" % (r[TIME], -r[STRESS + k], CUTOFF))
            held += 1
    check(free >= 8 * 3 and held >= 8 * 20, "%d rows above, %d at the cut-off" % (free, held))
    print("FLUID expansion: %d rows at -K ln J, %d held at the cut-off" % (free, held))


# Newtonian fluid of the shear and uniaxial decks: mu = 50 Pa s driven at
# 10 m/s on a 0.01 m cube, after a velocity ramp over 1e-6 s.
MU_FLUID, K_VISCOUS, SPEED, EDGE, RAMP = 50.0, 2.2e6, 10.0, 0.01, 1.0e-6


def fluid_shear():
    """Simple shear at gamma-dot = 1000 /s: tau = mu gamma-dot = 5e4 Pa (the
    point's frame turns by atan(gamma / 2) <= 0.01 rad here), no pressure."""
    count = 0
    tau_expected = MU_FLUID * SPEED / EDGE
    for r in rows("element.out"):
        if r[TIME] < 2.0 * RAMP:
            continue
        check(abs(r[STRESS + 5] - tau_expected) <= 0.003 * tau_expected,
              "t = %g: shear stress %g, mu gamma-dot %g" % (r[TIME], r[STRESS + 5], tau_expected))
        for k in range(3):
            check(abs(r[STRESS + k]) <= 0.03 * tau_expected,
                  "t = %g: normal stress %d is %g" % (r[TIME], k + 1, r[STRESS + k]))
        count += 1
    check(count >= 8 * 30, "%d rows" % count)
    print("FLUID simple shear: %d rows at mu gamma-dot = %g Pa" % (count, tau_expected))


def fluid_uniaxial():
    """Uniaxial strain at the rate D = v / l: sigma_xx - sigma_yy = 2 mu D
    (the viscous deviator 2 mu dev D), and the mean stress is the bulk law's
    alone, K ln J."""
    count = 0
    for r in rows("element.out"):
        t = r[TIME]
        if t < 2.0 * RAMP:
            continue
        length = EDGE - SPEED * (t - 0.5 * RAMP)
        rate = -SPEED / length
        diff = r[STRESS] - r[STRESS + 1]
        check(abs(diff - 2.0 * MU_FLUID * rate) <= 0.003 * abs(2.0 * MU_FLUID * rate),
              "t = %g: sigma_xx - sigma_yy %g, 2 mu D %g" % (t, diff, 2.0 * MU_FLUID * rate))
        check(r[STRESS + 1] == r[STRESS + 2], "t = %g: lateral stresses differ" % t)
        mean = (r[STRESS] + 2.0 * r[STRESS + 1]) / 3.0
        bulk = K_VISCOUS * sum(r[STRAIN:STRAIN + 3])
        slack = K_VISCOUS * sum(half_unit(e) for e in r[STRAIN:STRAIN + 3]) + \
            2.0 * half_unit(r[STRESS + 1]) + half_unit(r[STRESS])
        check(abs(mean - bulk) <= slack,
              "t = %g: mean stress %g, K ln J %g" % (t, mean, bulk))
        count += 1
    check(count >= 8 * 30, "%d rows" % count)
    print("FLUID uniaxial strain: %d rows at 2 mu D and K ln J" % count)


# ---- Thread count ------------------------------------------------------------------------
BLOCK_MATERIALS = {
    # Modulus of T, hardening of epsp and of a state variable integrating
    # the plastic strain rate, heated by the plastic work.
    "tolva": ["*FUNCTION", "11", "300.0e6+2.0e9*epsp+0.1*hist(1)",
              "*FUNCTION", "12", "2.0e11*(1.0-(T-293.0)/2000.0)",
              "*FUNCTION", "13", "1.0e6*rate",
              "*MAT_TOLVA", "1, 7850.0, 2.0e11, 0.3, 0, 5, 0",
              "fcn(11), 0, 0, 0, 0, 0, 0, 0", "fcn(13), 0, 0, 0, 0, 0, 0, 0",
              "2, 0, 0, 0, 0, 0, 0, 0", "0, 0, 0, 0",
              "*PROP_THERMAL", "5, 0.0, 450.0, 0.0, 0.9, 293.0, 0.0, 1"],
    "hyper": ["*FUNCTION", "21", "3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2",
              "*MAT_FUNCTION_HYPER", "1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0", "21"],
}


# End time of the block runs: the return of TOLVA evaluates its flow stress
# up to 100 times a point, so its block runs the first yielding cycles only.
BLOCK_END = {"tolva": 4.0e-5, "hyper": 2.5e-4}


def block_deck(material, n=13, h=0.01):
    """A block of n^3 hexls (one part run longer than the parallel threshold)
    compressed along z."""
    end = BLOCK_END[material]
    lines = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % end, "*OUTPUT", "1.0, %g, 1.0" % (end / 10),
             "*CURVE", "42", "0.0, 0.0", "1.0e-4, 1.0", "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0"] + BLOCK_MATERIALS[material]
    lines += ["*PART", '"block"', "1, 1", "*ELEMENT_SOLID"]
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


def threads(exe, material):
    """The block run at 1 and at 4 threads writes the same element histories
    and the same result database."""
    import shutil
    import subprocess
    import tempfile
    outputs = []
    for count in (1, 4):
        work = tempfile.mkdtemp(prefix="kestrom_function_threads_%d_" % os.getpid())
        try:
            with open(os.path.join(work, "block.k"), "w") as f:
                f.write(block_deck(material))
            env = dict(os.environ, OMP_NUM_THREADS=str(count))
            run = subprocess.run([exe, "i=block.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
            screen = run.stdout.decode(errors="replace")
            if run.returncode != 0 or "Termination at time" not in screen:
                print("FAILED: the run at %d threads ended with %d" % (count, run.returncode))
                print("\n".join(screen.split("\n")[-20:]))
                return 1
            with open(os.path.join(work, "element.out")) as f:
                text = f.read()
            stressed = [r for r in rows(os.path.join(work, "element.out")) if abs(r[STRESS + 2]) > 1e5]
            if not stressed:
                print("FAILED: no stress in the block")
                return 1
            if material == "tolva" and not [r for r in stressed if r[PLASTIC] > 0.0]:
                print("FAILED: no plastic strain in the block")
                return 1
            with open(os.path.join(work, "kestrom_0001.zek"), "rb") as f:
                outputs.append((text, f.read()))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if outputs[0][0] != outputs[1][0]:
        print("FAILED: element histories differ between 1 and 4 threads")
        return 1
    if outputs[0][1] != outputs[1][1]:
        print("FAILED: result databases differ between 1 and 4 threads")
        return 1
    print("threads (%s): %d lines of element histories and the result database equal at 1 and "
          "4 threads" % (material, outputs[0][0].count("\n")))
    return 0


CASES = {"hyper_tension": hyper_tension, "hyper_shear": hyper_shear,
         "hyper_hydrostatic": hyper_hydrostatic, "hyper_rest": hyper_rest,
         "tolva_tension": tolva_tension, "tolva_shear": tolva_shear,
         "tolva_hydrostatic": lambda: bulk_law(K, "TOLVA hydrostatic"),
         "battery_tension": battery_tension, "battery_shear": battery_shear,
         "battery_hydrostatic": lambda: bulk_law(K, "BATTERY hydrostatic"),
         "fluid_hydrostatic": lambda: bulk_law(K_FLUID, "FLUID hydrostatic", False),
         "fluid_expansion": fluid_expansion, "fluid_shear": fluid_shear,
         "fluid_uniaxial": fluid_uniaxial}


def main():
    if sys.argv[2].startswith("threads_"):
        return threads(os.path.abspath(sys.argv[1]), sys.argv[2][len("threads_"):])
    return run_case(sys.argv, CASES, "kestrom_function_")


if __name__ == "__main__":
    sys.exit(main())
