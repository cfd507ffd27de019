#!/usr/bin/env python3
"""Zerilli-Armstrong, HSS and field Johnson-Cook stresses on the device.

usage: run_case.py <kestrom> <case>

Each case is a short bar of linear hexahedra of one material in flight at
V along -x onto its held end x = 0 (the nodes there keep a zero velocity
along x): a plastic impact. The deck runs once on the CPU path and on one
emulated host device with the element stages on the GPU (*GPU elements 1)
and with the nodal stages too (time integration 1, elements 1), at 1 and 4
threads. With the CPU arithmetic (KESTROM_GPU_CPU_ARITHMETIC=1) the ASCII
histories equal the CPU run's byte for byte; with the device's own variant
the end momentum and the energy balance stay within 1 % of the CPU run's.
Physics on top: the held end stops the bar, so the momentum falls from
M V, and the energy balance (kinetic + internal against the start's
kinetic energy, the held end doing no work) holds to 1 %; the field bar's
mass is that of its density function at the element centres.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402

from case_modules import load_case  # noqa: E402

ge = load_case("gpu_elements")

V = 150.0
N = 12
RHO = 7850.0
ZERO = "*CURVE\n        42\n0.0, 0.0\n1.0, 0.0\n"
FLIGHT = "*INITIAL_VELOCITY\n         6         1    %g       0.0       0.0\n" % -V
CARDS = {"elements": ge.gpu_card(1),
         "nodal": "*GPU\n" + "".join("%10d" % v for v in (1, 1, 0, 0, 0, 0, 0, 0)) + "\n"}
COMPARED = ("energy.out", "node.out", "element.out", "part.out")

# Zerilli-Armstrong copper-like steel with heating, expansion and
# Cockcroft-Latham damage that erodes (every card value non-zero).
ZA = ("*MAT_ZA\n1, %g, 2.1e11, 0.3, 3, 5, 0\n"
      "40.0e6, 0.2e6, 1.0e-4, 300.0e6, 0.5, 200.0e6, 800.0e6, 0.0\n"
      "0.003, 0.0001, 0.004, 0.0002, 1.0\n"
      "*PROP_THERMAL\n5, 1.2e-5, 460.0, 0.0, 0.9, 293.0, 0.0, 1\n"
      "*PROP_DAMAGE_CL\n\"cl damage\"\n3, 1\n6.0e7\n" % RHO)
# HSS with a viscous stress, softening, a pressure term and rate hardening.
HSS = ("*MAT_HSS\n1, %g, 2.1e11, 0.3, 0, 5, 0\n"
       "300.0e6, 500.0e6, 0.3, 2.0e3, 5.0e-6, 0.05, 0.0, 0.0\n"
       "100.0, 0.005, 50.0, 0.3, 2000.0, 0.01, 4.0e8, 0.0\n"
       "0.02, 1.0\n"
       "*PROP_THERMAL\n5, 1.2e-5, 460.0, 0.0, 0.9, 293.0, 0.0, 1\n" % RHO)
# Field Johnson-Cook: A and the density vary along x, plastic-work damage
# without erosion.
JC_FIELD = ("*FUNCTION\n         9\n3.0e8 + 1.0e9*x\n"
            "*FUNCTION\n        10\n7850.0 + 2000.0*x\n"
            "*MAT_JC_FIELD\n1, fcn(10), 2.1e11, 0.3\n"
            "fcn(9), 2.75e8, 0.36, 0.022, 1.0, 293.0, 1793.0, 1.0\n"
            "460.0, 0.9, 4.0e8, 1.0e-3, 0.5, 0.0\n")
# The same HSS on the Hosford surface of "hosford" 7 (exponent 8 with the
# CPU arithmetic, 6 in the device's variant).
HSS_HOSFORD = HSS.replace("5.0e-6, 0.05, 0.0, 0.0\n", "5.0e-6, 0.05, 7.0, 0.0\n")
MATERIALS = {"za_impact": ZA, "hss_impact": HSS, "hss_hosford_impact": HSS_HOSFORD,
             "jc_field_impact": JC_FIELD}

# The Zerilli-Armstrong steel without damage under a Mie-Grueneisen state
# (S, Gamma non-zero, L 0: the element size), its end x = 0 at rest for 4 us
# and then driven into the bar: the state starts only when the compression
# reaches each element, long after the start of the run.
ZA_EOS = (ZA.replace("2.1e11, 0.3, 3, 5, 0\n", "2.1e11, 0.3, 0, 5, 7\n")
          .replace('*PROP_DAMAGE_CL\n"cl damage"\n3, 1\n6.0e7\n', "") +
          "*EOS_GRUNEISEN\n7, 1.49, 2.02, 0.0\n")
DELAY = 4.0e-6
DELAYED = "*CURVE\n        42\n0.0, 0.0\n%g, 0.0\n%g, 100.0\n1.0, 100.0\n" % (DELAY, DELAY + 1e-6)
# The elastic energy column of part.out.
ELASTIC = 9


def impact_deck(material):
    deck = ge.bar_deck(material, extra=FLIGHT, curve=ZERO, lateral=False, end="3.0e-5",
                       output="      1.0    1.0e-6       1.0", columns=[("hex", 1)] * N)
    return deck


def run_pair(exe, base, deck, card, threads, env):
    cpu, gpu = os.path.join(base, "cpu%d" % threads), os.path.join(base, "%s%d" % (card, threads))
    for folder in (cpu, gpu):
        os.makedirs(folder, exist_ok=True)
    if not os.path.exists(os.path.join(cpu, "energy.out")):
        ge.run(exe, cpu, deck, threads)
    ge.run(exe, gpu, deck.replace("*END\n", CARDS[card] + "*END\n"), threads,
           dict({"KESTROM_HOST_DEVICES": "1"}, **env))
    if not ge.stress_row(gpu):
        raise AssertionError("gpu.info times no stress pass of the device (%s)" % gpu)
    return cpu, gpu


def part_row(work, row=-1):
    """A row of part.out of the whole model (part id 0)."""
    return [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == 0][row]


def balance(work, row=-1):
    return rows(os.path.join(work, "energy.out"))[row][-1]


# Columns of part.out: physical mass, plastic work, x momentum, eroded x
# momentum.
MASS, PLASTIC, MOMENTUM, ERODED = 3, 10, 15, 18


def within(a, b, tolerance, what):
    if abs(a - b) > tolerance * max(abs(a), abs(b)):
        raise AssertionError("%s: %g on the CPU, %g on the device (more than %g %%)" %
                             (what, a, b, 100 * tolerance))


def delayed_deck(dumps="1.0"):
    return ge.bar_deck(ZA_EOS, curve=DELAYED, lateral=False, end="2.0e-5",
                       output="      1.0    5.0e-7    %s" % dumps, columns=[("hex", 1)] * N)


def continue_dump(exe, base, name, deck, env):
    """The run of `deck` on the device and its continuation on the device
    from its first dump: every history row of the continuation is a row of
    the uninterrupted run, to the last."""
    whole, cont = os.path.join(base, name), os.path.join(base, name + "_continued")
    os.makedirs(whole)
    os.makedirs(cont)
    device = dict({"KESTROM_HOST_DEVICES": "1"}, **env)
    ge.run(exe, whole, deck.replace("*END\n", CARDS["elements"] + "*END\n"), 2, device)
    for f in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole, f), cont)
    p = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=cont, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=600,
                       env=dict(os.environ, OMP_NUM_THREADS="2", **device))
    if p.returncode != 0:
        raise AssertionError("%s ended with %d:\n%s" % (cont, p.returncode, p.stdout[-2000:]))
    for f in [n for n in COMPARED if os.path.exists(os.path.join(whole, n))]:
        rows_whole = ge.read(whole, f).decode().splitlines()
        data = [l for l in ge.read(cont, f).decode().splitlines()
                if l.strip() and not l.startswith("#")]
        stray = [l for l in data if l not in set(rows_whole)]
        if len(data) < 2 or stray or data[-1] != rows_whole[-1]:
            raise AssertionError("%s of %s: %d rows, not in the uninterrupted run: %s" %
                                 (f, cont, len(data), (stray or data[-1:])[:1]))


def delayed_state(exe):
    """The state of the delayed drive: with the CPU arithmetic the device
    equals the CPU run byte for byte at 1 and 4 threads, with the device's
    variant it keeps the CPU run's end momentum and energy balance within
    1 %; nothing moves and no energy is stored before the drive starts; a
    dump of the device run taken after the state has started continues on
    the device as the uninterrupted run, with either arithmetic."""
    base = tempfile.mkdtemp(prefix="kestrom_gpu_za_eos_%d_" % os.getpid())
    deck = delayed_deck()
    for threads in (1, 4):
        # The nodal stages sum the work of the driven end as the host does.
        for card in CARDS:
            cpu, gpu = run_pair(exe, base, deck, card, threads, {"KESTROM_GPU_CPU_ARITHMETIC": "1"})
            for name in COMPARED:
                if ge.read(cpu, name) != ge.read(gpu, name):
                    raise AssertionError("%s differs between the CPU and the device run (%s, %s, "
                                         "%d threads)" % (name, cpu, gpu, threads))
    cpu = os.path.join(base, "cpu1")
    model = [r for r in rows(os.path.join(cpu, "part.out")) if int(r[1]) == 0]
    end = model[-1]
    if not (end[MOMENTUM] > 0.0 and end[ELASTIC] > 0.0 and end[PLASTIC] > 0.0):
        raise AssertionError("the driven bar neither moves nor yields (%s)" % cpu)
    # Before the drive only round-off moves.
    early = [r for r in model if r[0] < DELAY]
    if not early or any(abs(r[MOMENTUM]) > 1e-9 * end[MOMENTUM] or
                        abs(r[ELASTIC]) > 1e-12 * end[ELASTIC] or
                        abs(r[PLASTIC]) > 1e-12 * end[PLASTIC] for r in early):
        raise AssertionError("the bar moves or stores energy before the drive starts (%s)" % cpu)
    variant = os.path.join(base, "variant")
    os.makedirs(variant)
    ge.run(exe, variant, deck.replace("*END\n", CARDS["elements"] + "*END\n"), 1,
           {"KESTROM_HOST_DEVICES": "1"})
    dev = part_row(variant)
    within(end[MOMENTUM], dev[MOMENTUM], 0.01, "end momentum")
    scale = max(sum(abs(x) for x in r[1:-1]) for r in rows(os.path.join(cpu, "energy.out")))
    if abs(balance(cpu) - balance(variant)) > 0.01 * scale:
        raise AssertionError("energy balance %g on the device, %g on the CPU, energies %g (%s)" %
                             (balance(variant), balance(cpu), scale, variant))
    dumped = delayed_deck(dumps="8.0e-6")
    for name, env in (("cpu_arithmetic", {"KESTROM_GPU_CPU_ARITHMETIC": "1"}), ("own", {})):
        continue_dump(exe, base, name, dumped, env)
    print("za_eos_delayed: the device equals the CPU run with the CPU arithmetic; its variant ends "
          "at momentum %g (CPU %g), balance %g (CPU %g); its dumps continue as the whole run" %
          (dev[MOMENTUM], end[MOMENTUM], balance(variant), balance(cpu)))
    shutil.rmtree(base, ignore_errors=True)


def main(exe, case):
    if case == "za_eos_delayed":
        delayed_state(exe)
        return
    deck = impact_deck(MATERIALS[case])
    base = tempfile.mkdtemp(prefix="kestrom_gpu_za_hss_%d_" % os.getpid())
    for threads in (1, 4):
        for card in CARDS:
            cpu, gpu = run_pair(exe, base, deck, card, threads, {"KESTROM_GPU_CPU_ARITHMETIC": "1"})
            for name in COMPARED:
                if ge.read(cpu, name) != ge.read(gpu, name):
                    raise AssertionError("%s differs between the CPU and the device run (%s, %s, "
                                         "%d threads)" % (name, cpu, gpu, threads))
    cpu = os.path.join(base, "cpu1")
    start, end = part_row(cpu, 0), part_row(cpu)
    # The held end stops the bar: momentum leaves through it, plastic work is
    # done, and kinetic plus internal energy keeps the start's balance.
    if not (abs(end[MOMENTUM] + end[ERODED]) < abs(start[MOMENTUM]) and end[PLASTIC] > 0.0):
        raise AssertionError("the bar neither slows nor yields (%s)" % cpu)
    within(balance(cpu, 0), balance(cpu), 0.01, "energy balance at the start and the end")
    if case == "jc_field_impact":
        # The density function at each element centre x_c = (i + 1/2) h is the
        # density of its points (history slot 0, which the device reads):
        # the mass is h^3 sum (7850 + 2000 x_c).
        h = 0.01
        mass = sum(h ** 3 * (7850.0 + 2000.0 * (i + 0.5) * h) for i in range(N))
        within(mass, start[MASS], 1e-5, "mass of the density function")
    # The device's own variant.
    variant = os.path.join(base, "variant")
    os.makedirs(variant)
    ge.run(exe, variant, deck.replace("*END\n", CARDS["elements"] + "*END\n"), 1,
           {"KESTROM_HOST_DEVICES": "1"})
    dev = part_row(variant)
    within(end[MOMENTUM] + end[ERODED], dev[MOMENTUM] + dev[ERODED], 0.01, "end momentum")
    within(balance(cpu), balance(variant), 0.01, "energy balance")
    print("%s: the device equals the CPU run with the CPU arithmetic; its own variant ends at "
          "momentum %g (CPU %g), balance %g (CPU %g)" % (case, dev[MOMENTUM] + dev[ERODED],
                                                        end[MOMENTUM] + end[ERODED],
                                                        balance(variant), balance(cpu)))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), sys.argv[2])
