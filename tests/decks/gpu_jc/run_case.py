#!/usr/bin/env python3
"""Johnson-Cook stresses on the device.

usage: run_case.py <kestrom> <case> [<examples folder>]

taylor_elements, taylor_nodal: the coarse Taylor bar of the examples
(taylor_bar.py 3 2 36: a copper rod on a rigid wall), on one emulated host
device with the element stages (*GPU elements 1) or with the nodal stages
too (time integration 1, elements 1), at 1 and 4 threads. Its card has
C = 0 and no heat capacity, so the device's own variant (the filtered rate
kept at eps0 in history slot 1, the softening floor) changes nothing the
run reports: the ASCII histories and the result frames equal the CPU run's
byte for byte with the CPU arithmetic (KESTROM_GPU_CPU_ARITHMETIC=1) and
with the variant alike, and the rod ends in the Taylor test's bands (final
length 21.3-21.8 mm, mushroom radius 6.9-7.3 mm).

plate_perforation: the coarse plate perforation of the examples
(plate_perforation.py 400 12 3: a steel cylinder at 400 m/s through a
Johnson-Cook aluminium plate with Johnson-Cook damage that erodes), the
element stages on the device: with the CPU arithmetic the histories equal
the CPU run's at 1 and 4 threads; with the device's variant the end momentum
along the shot and the energy balance stay within 1 % of the CPU run's.
Physics on top: plate elements erode and carry momentum away, the cylinder
perforates (it still moves on at the end, slower than it came), and the
energy balance holds to 1 %.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import rows  # noqa: E402

from case_modules import load_case  # noqa: E402

ge = load_case("gpu_elements")
gz = load_case("gpu_za_hss")

CPU_ARITHMETIC = {"KESTROM_GPU_CPU_ARITHMETIC": "1"}
COMPARED = ("energy.out", "node.out", "part.out")
# Columns of part.out: physical mass, z velocity, z momentum, eroded z momentum.
MASS, VZ, MOMENTUM, ERODED = 3, 14, 17, 20


def deck_of(examples, generator, *args):
    p = subprocess.run([sys.executable, os.path.join(examples, generator)] + list(args),
                       capture_output=True, text=True, check=True)
    return p.stdout


def with_card(deck, card):
    return deck.replace("*END\n", gz.CARDS[card] + "*END\n")


def device_run(exe, work, deck, card, threads, env):
    os.makedirs(work)
    ge.run(exe, work, with_card(deck, card), threads, dict({"KESTROM_HOST_DEVICES": "1"}, **env))
    if not ge.stress_row(work):
        raise AssertionError("gpu.info times no stress pass of the device (%s)" % work)


def cpu_runs(exe, base, deck):
    runs = {}
    for threads in (1, 4):
        runs[threads] = os.path.join(base, "cpu%d" % threads)
        os.makedirs(runs[threads])
        ge.run(exe, runs[threads], deck, threads)
    return runs


def same_files(cpu, gpu, names, what):
    for name in names:
        if ge.read(cpu, name) != ge.read(gpu, name):
            raise AssertionError("%s differs between the CPU and the device run (%s; %s, %s)" %
                                 (name, what, cpu, gpu))


def taylor_shape(work):
    """Final length and mushroom radius (mm): the free end (second history
    node) on the axis and the edge of the impact face (the first) on x."""
    table = rows(os.path.join(work, "node.out"))
    edge, end = int(table[0][1]), int(table[1][1])
    radius = [r[2] for r in table if int(r[1]) == edge][-1] * 1000.0
    length = [r[4] for r in table if int(r[1]) == end][-1] * 1000.0
    return length, radius


def taylor(exe, examples, card):
    deck = deck_of(examples, "taylor_bar.py", "3", "2", "36")
    base = tempfile.mkdtemp(prefix="kestrom_gpu_jc_%d_" % os.getpid())
    cpu = cpu_runs(exe, base, deck)
    for threads in (1, 4):
        for name, env in (("cpu_arithmetic", CPU_ARITHMETIC), ("variant", {})):
            gpu = os.path.join(base, "%s_%s%d" % (card, name, threads))
            device_run(exe, gpu, deck, card, threads, env)
            what = "%s, %s, %d threads" % (card, name, threads)
            same_files(cpu[threads], gpu, COMPARED, what)
            ge.compare_frames(cpu[threads], gpu)
    length, radius = taylor_shape(os.path.join(base, "%s_variant1" % card))
    if not (21.3 <= length <= 21.8 and 6.9 <= radius <= 7.3):
        raise AssertionError("final length %g mm, mushroom radius %g mm outside the bands "
                             "21.3-21.8 mm and 6.9-7.3 mm (%s)" % (length, radius, base))
    print("Taylor bar (%s): the device equals the CPU run with either arithmetic; final length "
          "%.2f mm, mushroom radius %.2f mm" % (card, length, radius))


def plate_perforation(exe, examples):
    deck = deck_of(examples, "plate_perforation.py", "400", "12", "3")
    base = tempfile.mkdtemp(prefix="kestrom_gpu_jc_%d_" % os.getpid())
    cpu = cpu_runs(exe, base, deck)
    for threads in (1, 4):
        gpu = os.path.join(base, "elements%d" % threads)
        device_run(exe, gpu, deck, "elements", threads, CPU_ARITHMETIC)
        same_files(cpu[threads], gpu, COMPARED + ("contact.out",),
                   "CPU arithmetic, %d threads" % threads)
    plate = [r for r in rows(os.path.join(cpu[1], "part.out")) if int(r[1]) == 2]
    projectile = [r for r in rows(os.path.join(cpu[1], "part.out")) if int(r[1]) == 1]
    if not (plate[-1][ERODED] < 0.0 and plate[-1][MASS] < plate[0][MASS]):
        raise AssertionError("no plate element erodes (%s)" % cpu[1])
    if not (projectile[0][VZ] < projectile[-1][VZ] < 0.0):
        raise AssertionError("the cylinder does not perforate the plate: %g m/s at the start, "
                             "%g m/s at the end (%s)" % (projectile[0][VZ], projectile[-1][VZ],
                                                         cpu[1]))
    gz.within(gz.balance(cpu[1], 0), gz.balance(cpu[1]), 0.01,
              "energy balance at the start and the end")
    variant = os.path.join(base, "variant")
    device_run(exe, variant, deck, "elements", 1, {})
    end, dev = gz.part_row(cpu[1]), gz.part_row(variant)
    gz.within(end[MOMENTUM] + end[ERODED], dev[MOMENTUM] + dev[ERODED], 0.01, "end momentum")
    gz.within(gz.balance(cpu[1]), gz.balance(variant), 0.01, "energy balance")
    print("plate perforation: the device equals the CPU run with the CPU arithmetic; its own "
          "variant ends at momentum %g (CPU %g), balance %g (CPU %g)" %
          (dev[MOMENTUM] + dev[ERODED], end[MOMENTUM] + end[ERODED], gz.balance(variant),
           gz.balance(cpu[1])))


CASES = {"taylor_elements": lambda exe, ex: taylor(exe, ex, "elements"),
         "taylor_nodal": lambda exe, ex: taylor(exe, ex, "nodal"),
         "plate_perforation": plate_perforation}

if __name__ == "__main__":
    EXAMPLES = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "..", "..", "..",
                                                                  "examples")
    CASES[sys.argv[2]](os.path.abspath(sys.argv[1]), os.path.abspath(EXAMPLES))
