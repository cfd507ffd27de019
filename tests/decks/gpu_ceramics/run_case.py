#!/usr/bin/env python3
"""The fluid, ceramic and explosive decks with their stresses on the GPU
(switch 2 of *GPU) against the CPU path.

usage: run_case.py <kestrom> <deck>

The deck (of tests/decks/ceramics_explosives, function_materials or gpu_ceramics) runs
on the CPU path and on one emulated host device with the CPU arithmetic
(KESTROM_GPU_CPU_ARITHMETIC=1), at 1 and at 4 threads: every history file
must be equal byte for byte (dt.out, whose last column is the clock, aside).
Then the device runs with its own arithmetic (the fluid's bulk viscosity and
single-precision rates): its end momentum must stay within 1 % of the CPU
run's, and its energy balance within 1 % of the run's energy of the CPU
run's balance; a fluid's histories then differ from the CPU run's (the
device terms are in use). The fluid cube with a cut-off of 0 (read as none)
goes into tension on the device at p = -K tr(eps).
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402

GPU2 = "*GPU\n" + "".join("%10d" % v for v in (0, 1, 0, 0, 0, 0, 0, 0)) + "\n"
SKIPPED = ("dt.out",)

# Columns: part.out (time, part id, ..., momentum x, y, z at 15..17; part 0
# is the model), energy.out (time, the energies, the balance last).
MOMENTUM = slice(15, 18)
ENERGIES = slice(1, -1)


def run(exe, work, text, threads, env=None):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    full = dict(os.environ, OMP_NUM_THREADS=str(threads), **(env or {}))
    full.pop("KESTROM_GPU_CPU_ARITHMETIC", None)
    full.update(env or {})
    p = subprocess.run([exe, "i=deck.k"], cwd=work, env=full, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=300)
    if p.returncode != 0:
        raise AssertionError("run in %s ended with %d:\n%s%s" % (work, p.returncode, p.stdout,
                                                                 p.stderr))


def histories(work):
    return sorted(n for n in os.listdir(work) if n.endswith(".out") and n not in SKIPPED)


def read(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def stresses_on_device(work):
    """Whether the run's log reports the stress update on the GPU (a part
    with an equation of state keeps it on the host for now)."""
    with open(os.path.join(work, "kestrom.info")) as f:
        return any(line.split() == ["Stress", "update", "on"] for line in f)


def end_state(work):
    """The model's momentum at the end, the end energy balance, and the
    largest magnitudes of momentum and of the energies over the run."""
    model = [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == 0]
    energy = rows(os.path.join(work, "energy.out"))
    momentum_scale = max(max(abs(x) for x in r[MOMENTUM]) for r in model)
    energy_scale = max(sum(abs(x) for x in r[ENERGIES]) for r in energy)
    return model[-1][MOMENTUM], energy[-1][-1], momentum_scale, energy_scale


# Columns of element.out; the bulk modulus of the fluid decks' water.
TIME, STRESS, STRAIN = 0, 3, 9
K_WATER = 2.2e9


def half_unit(printed):
    """Half a unit of the last printed digit of an "e12.5" value."""
    if printed == 0.0:
        return 0.0
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(printed))) + 1 - 5)


def tension_without_cutoff(work):
    """p = -K tr(eps) at every point, down past -1 MPa (the cut-off of the
    deck it is taken from): no cut-off holds it."""
    count = 0
    for r in rows(os.path.join(work, "element.out")):
        eps = r[STRAIN:STRAIN + 3]
        p = -K_WATER * sum(eps)
        slack = K_WATER * sum(half_unit(e) for e in eps) + 1.0001 * half_unit(p) + 1e-3
        for k in range(3):
            if abs(-r[STRESS + k] - p) > slack:
                raise AssertionError("t = %g: pressure %g, -K tr(eps) %g" %
                                     (r[TIME], -r[STRESS + k], p))
        count += p < -2.0e6
    if count < 8 * 20:
        raise AssertionError("%d rows below -2 MPa" % count)
    return count


def main():
    exe, deck_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    name = os.path.splitext(os.path.basename(deck_path))[0]
    with open(deck_path) as f:
        deck = f.read()
    gpu_deck = deck.replace("*END", GPU2 + "*END", 1)
    base = tempfile.mkdtemp(prefix="kestrom_gpu_ceramics_%s_%d_" % (name, os.getpid()))
    cpu_arithmetic = {"KESTROM_HOST_DEVICES": "1", "KESTROM_GPU_CPU_ARITHMETIC": "1"}
    for threads in (1, 4):
        cpu, gpu = os.path.join(base, "cpu%d" % threads), os.path.join(base, "gpu%d" % threads)
        os.makedirs(cpu)
        os.makedirs(gpu)
        run(exe, cpu, deck, threads)
        run(exe, gpu, gpu_deck, threads, cpu_arithmetic)
        if histories(cpu) != histories(gpu):
            raise AssertionError("history files %s on the host, %s on the device" %
                                 (histories(cpu), histories(gpu)))
        for h in histories(cpu):
            if read(cpu, h) != read(gpu, h):
                raise AssertionError("%s differs between the CPU and the GPU run at %d threads "
                                     "(%s, %s)" % (h, threads, cpu, gpu))
    device = stresses_on_device(os.path.join(base, "gpu1"))
    if name == "fluid_expansion_no_cutoff":
        print("%d rows in tension below -2 MPa at p = -K tr(eps)" %
              tension_without_cutoff(os.path.join(base, "gpu1")))

    # The device's own arithmetic.
    own = os.path.join(base, "own")
    os.makedirs(own)
    run(exe, own, gpu_deck, 4, {"KESTROM_HOST_DEVICES": "1"})
    p_cpu, balance_cpu, p_scale, e_scale = end_state(os.path.join(base, "cpu1"))
    p_own, balance_own, _, _ = end_state(own)
    for a, b in zip(p_cpu, p_own):
        if abs(a - b) > 0.01 * max(abs(a), 1e-3 * p_scale):
            raise AssertionError("end momentum %s on the device, %s on the CPU (%s)" %
                                 (p_own, p_cpu, own))
    if abs(balance_own - balance_cpu) > 0.01 * e_scale:
        raise AssertionError("energy balance %g on the device, %g on the CPU, energies %g (%s)" %
                             (balance_own, balance_cpu, e_scale, own))
    # Under an equation of state the state's pressure replaces the fluid's
    # bulk viscosity with the mean stress, so only a viscous fluid's rates
    # show the device's terms there.
    if device and "*MAT_FLUID" in deck and "*EOS_" not in deck and read(own, "element.out") == read(
            os.path.join(base, "cpu4"), "element.out"):
        raise AssertionError("the fluid's device terms change nothing (%s)" % own)
    print("%s: stresses on the %s; the histories equal the CPU run's at 1 and 4 threads; with the "
          "device arithmetic end momentum %s (CPU %s), energy balance %g (CPU %g) of %g" %
          (name, "device" if device else "host", p_own, p_cpu, balance_own, balance_cpu, e_scale))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
