#!/usr/bin/env python3
"""The fabric, isotropic fabric and Hybrix decks with their stresses on the
GPU (switch 2 of *GPU) against the CPU path.

usage: run_case.py <kestrom> <deck>

The deck runs on the CPU path and on one emulated host device with the CPU
arithmetic (KESTROM_GPU_CPU_ARITHMETIC=1), at 1 and at 4 threads: the log
must report the stress update on the device, and every history file must be
equal byte for byte (dt.out, whose last column is the clock, aside). Then
the device runs with its own arithmetic (a failed fabric point kept as it
was, the Hybrix core law past the gap with the record's offset): its end
momentum must stay within 1 % of the CPU run's, and its energy balance
within 1 % of the run's energy.
"""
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

# Columns: part.out (time, part id, ..., momentum x, y, z at 15..17; the
# model's rows have the id 0), energy.out (time, the energies, the balance
# last).
MOMENTUM = slice(15, 18)
ENERGIES = slice(1, -1)


def run(exe, work, text, threads, env=None):
    os.makedirs(work)
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    full = dict(os.environ, OMP_NUM_THREADS=str(threads))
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


def main():
    exe, deck_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    name = os.path.splitext(os.path.basename(deck_path))[0]
    with open(deck_path) as f:
        deck = f.read()
    gpu_deck = deck.replace("*END", GPU2 + "*END", 1)
    base = tempfile.mkdtemp(prefix="kestrom_gpu_fabrics_%s_%d_" % (name, os.getpid()))
    cpu_arithmetic = {"KESTROM_HOST_DEVICES": "1", "KESTROM_GPU_CPU_ARITHMETIC": "1"}
    for threads in (1, 4):
        cpu, gpu = os.path.join(base, "cpu%d" % threads), os.path.join(base, "gpu%d" % threads)
        run(exe, cpu, deck, threads)
        run(exe, gpu, gpu_deck, threads, cpu_arithmetic)
        if not stresses_on_device(gpu):
            raise AssertionError("the stress update stayed on the host (%s)" % gpu)
        if histories(cpu) != histories(gpu):
            raise AssertionError("history files %s on the host, %s on the device" %
                                 (histories(cpu), histories(gpu)))
        for h in histories(cpu):
            if read(cpu, h) != read(gpu, h):
                raise AssertionError("%s differs between the CPU and the GPU run at %d threads "
                                     "(%s, %s)" % (h, threads, cpu, gpu))

    # The device's own arithmetic.
    own = os.path.join(base, "own")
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
    print("%s: stresses on the device; the histories equal the CPU run's at 1 and 4 threads; "
          "with the device arithmetic end momentum %s (CPU %s), energy balance %g (CPU %g) of %g" %
          (name, p_own, p_cpu, balance_own, balance_cpu, e_scale))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
