#!/usr/bin/env python3
"""Runs a Mie-Grueneisen deck (one copper hexl cube, S 1.49, Gamma 2, viscous
length 0.01, driven hydrostatically) in a fresh folder and checks its
histories against the closed form

    P = K eta (1 - Gamma eta / 2) / (1 - S eta)^2 + Gamma e / V + q   (eta > 0)
    P = max(K eta, Pc) + q                                            (eta <= 0)

with eta = 1 - V/V0, e the energy of the volume V from de = -P dV along the
driven path (integrated here by RK4 in time from the prescribed motion), q
the viscous pressure of the volumetric rate and Pc the higher of the card's
Pcut and a fluid's own cut-off. energy.out: the elastic energy of METAL is the
equation-of-state energy, its plastic work stays near zero; elastic plus
plastic work is the pressure work of the path.

usage: run_case.py <kestrom> <case> <deck>
"""
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

# Copper and the equation of state of every deck.
RHO, E, NU = 8930.0, 1.330807e11, 0.34
K_METAL = E / (3.0 * (1.0 - 2.0 * NU))
K_FLUID = 1.3862594e11
S, GAMMA, H = 1.49, 2.0, 0.01
EDGE, RAMP, DRIVE = 0.01, 1.0e-4, 0.5  # cube edge, velocity ramp, face speed
V0_POINT = EDGE**3 / 8.0
TIME, STRESS, VOLUME = 0, 3, 15  # element.out columns
EXE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""


def edge(t, sign):
    """Edge length at t: the far faces move at sign DRIVE after a linear ramp."""
    s = t * t / (2.0 * RAMP) if t < RAMP else t - 0.5 * RAMP
    return EDGE + sign * DRIVE * s


def edge_rate(t, sign):
    return sign * DRIVE * min(t / RAMP, 1.0)


def hugoniot(k, eta):
    return k * eta * (1.0 - 0.5 * GAMMA * eta) / (1.0 - S * eta)**2


def pressure(k, cutoff, ratio, energy_density, rate):
    """Closed-form pressure at V/V0 = ratio with e/V = energy_density and the
    volumetric rate (1/s)."""
    eta = 1.0 - ratio
    p = hugoniot(k, eta) + GAMMA * energy_density if eta > 0.0 else k * eta
    p = max(p, cutoff)
    c0 = math.sqrt(k / RHO)
    compression = max(0.0, -rate)
    return p - rate * RHO * H * (1.5 * H * compression + 0.06 * c0)


def path(k, cutoff, sign, end, step=5.0e-8):
    """(t, V, E, P) of the element along the driven path, E = -int P dV."""
    def state(t, energy):
        length = edge(t, sign)
        volume = length**3
        dvdt = 3.0 * length**2 * edge_rate(t, sign)
        p = pressure(k, cutoff, volume / EDGE**3, energy / volume, dvdt / volume)
        return volume, p, -p * dvdt

    out, t, energy = [], 0.0, 0.0
    while t < end + step:
        volume, p, _ = state(t, energy)
        out.append((t, volume, energy, p))
        k1 = state(t, energy)[2]
        k2 = state(t + 0.5 * step, energy + 0.5 * step * k1)[2]
        k3 = state(t + 0.5 * step, energy + 0.5 * step * k2)[2]
        k4 = state(t + step, energy + step * k3)[2]
        energy += step * (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0
        t += step
    return out


def at(track, t):
    """Energy of the element at t, linear between the stored steps."""
    step = track[1][0] - track[0][0]
    i = min(int(t / step), len(track) - 2)
    (t0, _, e0, _), (t1, _, e1, _) = track[i], track[i + 1]
    return e0 + (e1 - e0) * (t - t0) / (t1 - t0)


def columns(name):
    """Column numbers of a history file by the names of its "#!"/"#." lines."""
    names = []
    with open(name) as f:
        for line in f:
            if line.startswith("#!") or line.startswith("#."):
                names.append(line[2:].split(" {")[0].strip())
    return {n: i for i, n in enumerate(names)}


def check_pressure(k, cutoff, sign, end, folder="."):
    """Every point's pressure after the ramp within 0.5 % (and 1e5 Pa) of the
    closed form at the printed volume and the path's energy."""
    track = path(k, cutoff, sign, end)
    count, last_ratio = 0, 1.0
    for r in rows(os.path.join(folder, "element.out")):
        t = r[TIME]
        if t <= 1.5 * RAMP:
            continue
        ratio = r[VOLUME] / V0_POINT
        length = EDGE * ratio**(1.0 / 3.0)
        rate = 3.0 * edge_rate(t, sign) / length
        expected = pressure(k, cutoff, ratio, at(track, t) / edge(t, sign)**3, rate)
        for i in range(3):
            got = -r[STRESS + i]
            check(abs(got - expected) <= 0.005 * abs(expected) + 1e5,
                  "t = %g, V/V0 = %g: pressure %g, closed form %g" % (t, ratio, got, expected))
        count += 1
        last_ratio = ratio
    check(count >= 8 * 15, "%d rows" % count)
    return track, count, last_ratio


def check_energies(track, metal, folder="."):
    """energy.out against the path's work E: elastic + plastic = E within 1 %;
    METAL books E as elastic (its plastic work below 1 % of E)."""
    col = columns(os.path.join(folder, "energy.out"))
    elastic = col["Internal - elastic energy"]
    plastic = col["Internal - plastic and viscous work"]
    count = 0
    for r in rows(os.path.join(folder, "energy.out")):
        t = r[0]
        work = at(track, t)
        if t <= 1.5 * RAMP:
            continue
        check(abs(r[elastic] + r[plastic] - work) <= 0.01 * abs(work),
              "t = %g: elastic %g + plastic %g, pressure work %g" % (t, r[elastic], r[plastic],
                                                                     work))
        if metal:
            check(abs(r[elastic] - work) <= 0.01 * abs(work),
                  "t = %g: elastic energy %g, the equation-of-state energy %g" % (t, r[elastic],
                                                                                 work))
            check(abs(r[plastic]) <= 0.01 * abs(work),
                  "t = %g: plastic work %g of %g" % (t, r[plastic], work))
        count += 1
    check(count >= 10, "%d energy rows" % count)


def continued(k, cutoff, sign, end):
    """The run continued from its dump at half time stays on the closed form:
    the equation-of-state energies go on from the dump."""
    os.mkdir("continued")
    for f in ("kestrom_database1.bin", "kestrom_database1.dat"):
        check(os.path.exists(f), "no %s" % f)
        shutil.copy(f, "continued")
    run = subprocess.run([EXE, "d=kestrom_database1.bin"], cwd="continued",
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=150)
    check(run.returncode == 0, "continued run: exit code %d" % run.returncode)
    track, count, _ = check_pressure(k, cutoff, sign, end, "continued")
    check_energies(track, True, "continued")
    return count


def metal_compression():
    end = 2.4e-3
    track, count, ratio = check_pressure(K_METAL, -1.0e8, -1.0, end)
    check(1.0 - ratio > 0.3, "last eta %g" % (1.0 - ratio))
    check_energies(track, True)
    # The energy term is a large part of the pressure at the end.
    t, volume, energy, p = track[-1]
    check(GAMMA * energy / volume > 0.2 * p, "energy term %g of %g" % (GAMMA * energy / volume, p))
    again = continued(K_METAL, -1.0e8, -1.0, end)
    print("METAL compression: %d rows on the closed form within 0.5 %% to eta %.3f, "
          "Gamma e/V %.4g of %.4g Pa, the energy split kept; %d rows after the restart"
          % (count, 1.0 - ratio, GAMMA * energy / volume, p, again))


def fluid_compression():
    track, count, ratio = check_pressure(K_FLUID, -1.0e8, -1.0, 2.4e-3)
    check(1.0 - ratio > 0.3, "last eta %g" % (1.0 - ratio))
    check_energies(track, False)
    print("FLUID compression: %d rows on the closed form within 0.5 %% to eta %.3f"
          % (count, 1.0 - ratio))


def expansion(k, cutoff, metal):
    track, count, ratio = check_pressure(k, cutoff, 1.0, 5.3e-3)
    check(ratio > 2.0, "last V/V0 %g" % ratio)
    check_energies(track, metal)
    print("expansion to V/V0 %.3f: %d rows held at the cut-off %g Pa plus the viscous pressure"
          % (ratio, count, cutoff))


CASES = {
    "metal_compression": metal_compression,
    "fluid_compression": fluid_compression,
    # The higher of the two cut-offs holds: the card's Pcut over the fluid's
    # own, and the fluid's own when the card gives none.
    "fluid_expansion_eos_cut": lambda: expansion(K_FLUID, -1.0e8, False),
    "fluid_expansion_own_cut": lambda: expansion(K_FLUID, -2.0e8, False),
    "metal_expansion": lambda: expansion(K_METAL, -1.0e8, True),
}


def main():
    return run_case(sys.argv, CASES, "kestrom_eos_")


if __name__ == "__main__":
    sys.exit(main())
