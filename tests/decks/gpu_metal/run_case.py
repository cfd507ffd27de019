#!/usr/bin/env python3
"""METAL stresses on the device.

usage: run_case.py <kestrom> <case>

The impact cases are METAL bars (von Mises, and the generalised Tresca
surface of "tresca" 1, and with a heat capacity curve) in the plastic
impact of gpu_za_hss/run_case.py, which it runs as it runs its own. The state cases are the copper cubes of
eos/ (METAL under the Mie-Grueneisen state, compressed to eta 0.31 and
expanded to 2 V0), run on the CPU path and on one emulated host device with
the element stages on the GPU, at 1 and 4 threads: with the CPU arithmetic (KESTROM_GPU_CPU_ARITHMETIC=1) the ASCII
histories equal the CPU run's byte for byte. With the device's own variant
(the state first, its pressure read by the body) the end momentum and the
energy balance stay within 1 % of the CPU run's, and every point's pressure
stays on the closed form of eos/run_case.py (0.5 %), the elastic energy
being the state's energy.
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECKS = os.path.join(HERE, "..")

sys.path.insert(0, DECKS)
from case_modules import load_case  # noqa: E402

zh = load_case("gpu_za_hss")
eos = load_case("eos")
gc = load_case("gpu_ceramics")
import deck_case  # noqa: E402 (on the path the modules above set)

# Steel with a hardening curve, rate hardening, thermal softening with
# heating and expansion, damage softening with void opening, and
# Cockcroft-Latham damage that erodes.
METAL = ("*MAT_METAL\n1, %g, 2.1e11, 0.3, 3, 5, 0\n"
         "7, 0.0, %s, 0.02, 1.0, 1.0, 293.0, 1800.0\n"
         "0.3, 0.5, 0.01, 0.0, 0.0, 0.0, 0.05, 0.0\n"
         "*CURVE\n         7\n0.0, 3.0e8\n0.02, 4.0e8\n0.2, 5.0e8\n2.0, 7.0e8\n"
         "*PROP_THERMAL\n5, 1.2e-5, 460.0, 0.0, 0.9, 293.0, 0.0, 1\n"
         "*PROP_DAMAGE_CL\n\"cl damage\"\n3, 1\n6.0e7\n")
IMPACTS = {"metal_impact": METAL % (zh.RHO, "0.0"),
           "metal_tresca_impact": METAL % (zh.RHO, "1.0"),
           # The heat capacity as a curve of the temperature.
           "metal_heat_curve": (METAL % (zh.RHO, "0.0")).replace(
               "5, 1.2e-5, 460.0,", "5, 1.2e-5, crv(8),") +
           "*CURVE\n         8\n0.0, 300.0\n2000.0, 700.0\n"}

# The state decks: the closed form of each (bulk modulus, cut-off, sign of
# the drive, end time).
STATES = {"metal_compression": (eos.K_METAL, -1.0e8, -1.0, 2.4e-3),
          "metal_expansion": (eos.K_METAL, -1.0e8, 1.0, 5.3e-3)}


def histories(work):
    """The ASCII histories of a run (dt.out, whose last column is the clock,
    aside)."""
    return sorted(n for n in os.listdir(work) if n.endswith(".out") and n != "dt.out")


def state_case(exe, case):
    with open(os.path.join(DECKS, "eos", case + ".k")) as f:
        deck = f.read()
    base = tempfile.mkdtemp(prefix="kestrom_gpu_metal_%d_" % os.getpid())
    for threads in (1, 4):
        # With the nodal stages on the device too the energy balance of a
        # driven model differs in its fifth digit (the prescribed motion's
        # work, the same for an elastic cube): the element stages only.
        for card in ("elements",):
            cpu, gpu = zh.run_pair(exe, base, deck, card, threads,
                                   {"KESTROM_GPU_CPU_ARITHMETIC": "1"})
            if histories(cpu) != histories(gpu):
                raise AssertionError("history files %s on the CPU, %s on the device" %
                                     (histories(cpu), histories(gpu)))
            for name in histories(cpu):
                if zh.ge.read(cpu, name) != zh.ge.read(gpu, name):
                    raise AssertionError("%s differs between the CPU and the device run (%s, %s, "
                                         "%d threads)" % (name, cpu, gpu, threads))
    cpu = os.path.join(base, "cpu1")
    variant = os.path.join(base, "variant")
    os.makedirs(variant)
    zh.ge.run(exe, variant, deck.replace("*END\n", zh.CARDS["elements"] + "*END\n"), 1,
              {"KESTROM_HOST_DEVICES": "1"})
    if not zh.ge.stress_row(variant):
        raise AssertionError("gpu.info times no stress pass of the device (%s)" % variant)
    # The drive prescribes every node's motion; the balance is near zero, so
    # it is measured against the run's energies (gpu_ceramics/run_case.py).
    p_cpu, balance_cpu, p_scale, e_scale = gc.end_state(cpu)
    p_dev, balance_dev, _, _ = gc.end_state(variant)
    for a, b in zip(p_cpu, p_dev):
        if abs(a - b) > 0.01 * max(abs(a), 1e-3 * p_scale):
            raise AssertionError("end momentum %s on the device, %s on the CPU (%s)" %
                                 (p_dev, p_cpu, variant))
    if abs(balance_dev - balance_cpu) > 0.01 * e_scale:
        raise AssertionError("energy balance %g on the device, %g on the CPU, energies %g (%s)" %
                             (balance_dev, balance_cpu, e_scale, variant))
    k, cutoff, sign, t_end = STATES[case]
    try:
        track, count, ratio = eos.check_pressure(k, cutoff, sign, t_end, variant)
        eos.check_energies(track, True, variant)
    except deck_case.Failure as fault:
        raise AssertionError("the device variant leaves the closed form (%s): %s" %
                             (variant, fault))
    print("%s: the device equals the CPU run with the CPU arithmetic at 1 and 4 threads; its own "
          "variant keeps %d rows on the closed form to V/V0 %.3f, balance %g (CPU %g) of %g" %
          (case, count, ratio, balance_dev, balance_cpu, e_scale))


def main(exe, case):
    if case in STATES:
        state_case(exe, case)
    else:
        zh.MATERIALS.update(IMPACTS)
        zh.main(exe, case)


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), sys.argv[2])
