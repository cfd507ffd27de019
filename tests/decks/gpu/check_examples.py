#!/usr/bin/env python3
"""The example decks with the element stages and the time integration on
emulated host devices (the generators' last word "gpu1" or "gpu3"), against
the CPU path, which is the reference.

usage: check_examples.py <kestrom> <examples folder> <case> [generator arguments ...]

Cases (the generator arguments choose the mesh; none: the example's own):
  taylor_cpu_arithmetic, perforation_cpu_arithmetic
      one device with KESTROM_GPU_CPU_ARITHMETIC=1 against the CPU run, at 1
      and at 4 threads: node.out, part.out, energy.out, contact.out, dt.out
      (its clock column aside), the eroded-element list and every record of
      the result database after the start-time frame (read back by
      scripts/zek.py) byte-identical.
  taylor_own
      one device with its own arithmetic: the same files byte-identical (the
      JC card has C = 0 and no heat capacity, so no device formula differs),
      and the final length, mushroom radius, energy balance and volume within
      the bands of the Taylor deck test.
  perforation_own
      one device with its own arithmetic against the CPU run: the residual
      velocity within 0.5 %, the eroded elements within 2 %, the energy
      balance within 1 % of the impact energy as on the CPU.
  taylor_three, perforation_three
      three devices (the element stages sliced over devices 0, 1 and 2)
      against one: the Taylor bar's node.out, part.out and energy.out within
      1e-9 relative, and its bands; the perforation within the tolerances of
      perforation_own.
  taylor_restart, perforation_restart
      the one-device run dumped at half time, continued with "d=" in a fresh
      folder, again on the device: every history row of the continuation is a
      row of the uninterrupted run, the last ones alike, and the final dumps
      are bitwise equal (the perforation's dump holds eroded elements, whose
      state the device no longer updates).
Every device run is byte-identical at 1 and at 4 threads.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from history_rows import number  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import zek  # noqa: E402

HISTORIES = ("node.out", "part.out", "energy.out", "contact.out", "dt.out")
ERODED = "eroded_elements.info"
CPU_ARITHMETIC = {"KESTROM_GPU_CPU_ARITHMETIC": "1"}
# The Taylor deck test's bands (tests/decks/taylor.cmake) for its coarse mesh
# 3 2 36; the finer meshes come within them as well.
LENGTH_MM, RADIUS_MM = (21.3, 21.8), (6.9, 7.3)


class Fault(Exception):
    pass


def deck(examples, generator, args, word):
    text = subprocess.run([sys.executable, os.path.join(examples, generator)] + args +
                          ([word] if word else []), capture_output=True, text=True, check=True)
    return text.stdout


def run(exe, work, text, threads, devices=0, env=None):
    """Runs `text` in the new folder `work` at `threads` threads, on `devices`
    emulated host devices (0: none asked for)."""
    os.makedirs(work)
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    full = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    # The devices and the arithmetic are the case's, never the caller's.
    full.pop("KESTROM_HOST_DEVICES", None)
    if not env or "KESTROM_GPU_CPU_ARITHMETIC" not in env:
        full.pop("KESTROM_GPU_CPU_ARITHMETIC", None)
    full.update(env or {})
    if devices:
        full["KESTROM_HOST_DEVICES"] = str(devices)
    p = subprocess.run([exe, "i=deck.k"], cwd=work, env=full, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       timeout=3000)
    if p.returncode != 0 or "Termination at time" not in p.stdout:
        raise Fault("the run in %s ended with %d:\n%s" % (work, p.returncode, p.stdout[-3000:]))
    return work


def lines(work, name):
    """The file's lines; in dt.out without the last column, the wall clock."""
    with open(os.path.join(work, name)) as f:
        out = f.read().split("\n")
    if name == "dt.out":
        out = [l if l.startswith("#") else l.rsplit(None, 1)[0] for l in out if l.strip()]
    return out


def records(work):
    """Every record of the result database, frame files and main file, but
    the run's date and version, and the start-time frame with its extremes:
    the output driver writes that frame from the host's arrays, before the
    device hands its first element pass over (the collection from the device
    skips the start time), so its strain rates are those of the host."""
    main = zek.Database(work)
    out = []
    for number_, _ in main.frames()[1:]:
        name = "kestrom_%04d.zek" % number_
        out += [(name, r.data) for r in zek.read(os.path.join(work, name), False,
                                                  main.compressed)[1]]
    return out + [("kestrom.zek", r.data) for r in main.records
                  if r.kind() != zek.META and (r.kind() != zek.MINMAX or r.frame() != 0)]


def same_files(a, b, what, frames=True):
    """Faults where the histories, the eroded list or (with `frames`) the
    result database of the runs in a and b differ."""
    faults = []
    names = [n for n in HISTORIES + (ERODED,) if os.path.exists(os.path.join(a, n))]
    for name in names:
        if not os.path.exists(os.path.join(b, name)):
            faults.append("%s: no %s in %s" % (what, name, b))
        elif lines(a, name) != lines(b, name):
            faults.append("%s: %s differs (%s, %s)" % (what, name, a, b))
    if frames:
        x, y = records(a), records(b)
        if len(x) != len(y):
            faults.append("%s: the result database holds %d and %d records" %
                          (what, len(x), len(y)))
        for (name, r), (_, s) in zip(x, y):
            if r != s:
                faults.append("%s: a record of %s (%s) differs" %
                              (what, name, zek.record_name(zek.Record(r, 0, 0))))
                break
    return faults


def values(work, name):
    with open(os.path.join(work, name)) as f:
        return [[number(v) for v in l.split()] for l in f if l.strip() and not l.startswith("#")]


# The columns of part.out (from 1) that are components of one vector:
# velocity, momentum, eroded momentum, centre of gravity and spin.
PART_VECTORS = ((13, 14, 15), (16, 17, 18), (19, 20, 21), (22, 23, 24), (25, 26, 27))
# part.out column 31, the element of the smallest critical time step: among
# elements of one time step to the last bits (the rod's symmetric rings) the
# summation order picks one or another, so it is no number to compare; the
# time step itself (column 30) is.
PART_IDS = (31,)


def within_relative(a, b, tolerance, what):
    """Faults where a number of node.out, part.out or energy.out of b differs
    from a's by more than `tolerance` relative: to the largest magnitude of
    its column (so numbers that pass through zero are judged by their
    scale), and in part.out to the largest of its vector's components (the
    spin about the axis of the rod stays at round-off beside the others)."""
    faults = []
    for name in ("node.out", "part.out", "energy.out"):
        x, y = values(a, name), values(b, name)
        if len(x) != len(y):
            faults.append("%s: %s holds %d and %d rows" % (what, name, len(x), len(y)))
            continue
        columns = max(len(r) for r in x)
        scale = [max(abs(r[c]) for r in x if c < len(r)) for c in range(columns)]
        if name == "part.out":
            for vector in PART_VECTORS:
                largest = max(scale[c - 1] for c in vector if c <= columns)
                for c in vector:
                    if c <= columns:
                        scale[c - 1] = largest
        worst = (0.0, None)
        for r, s in zip(x, y):
            if len(r) != len(s):
                faults.append("%s: %s rows of different lengths" % (what, name))
                break
            for c, (u, v) in enumerate(zip(r, s)):
                if name == "part.out" and c + 1 in PART_IDS:
                    continue
                d = abs(u - v) / scale[c] if scale[c] else 0.0
                if d > worst[0]:
                    worst = (d, (r[0], c + 1, u, v))
        if worst[0] > tolerance:
            t, c, u, v = worst[1]
            faults.append("%s: %s column %d at t = %g: %.9e and %.9e (%.2e relative)" %
                          (what, name, c, t, u, v, worst[0]))
        else:
            print("%s: %s within %.2e relative" % (what, name, worst[0]))
    return faults


def taylor_bands(work, what):
    """The Taylor deck test's checks: final length and mushroom radius in
    their bands, the energy balance within 2 % and the volume within 1.5 %."""
    faults = []
    nodes = values(work, "node.out")
    edge, end = int(nodes[0][1]), int(nodes[1][1])
    radius = [r[2] for r in nodes if int(r[1]) == edge][-1] * 1000.0
    length = [r[4] for r in nodes if int(r[1]) == end][-1] * 1000.0
    if not LENGTH_MM[0] <= length <= LENGTH_MM[1]:
        faults.append("%s: final length %.3f mm outside %s" % (what, length, LENGTH_MM))
    if not RADIUS_MM[0] <= radius <= RADIUS_MM[1]:
        faults.append("%s: mushroom radius %.3f mm outside %s" % (what, radius, RADIUS_MM))
    balance = [r[29] for r in values(work, "energy.out")]
    drift = max(abs(b - balance[0]) for b in balance)
    if not (balance[0] > 0.0 and drift <= 0.02 * balance[0]):
        faults.append("%s: energy balance drifts by %.3g of %.4g J" % (what, drift, balance[0]))
    volume = [r[2] for r in values(work, "part.out") if int(r[1]) == 1]
    change = abs(volume[-1] / volume[0] - 1.0)
    if change > 0.015:
        faults.append("%s: volume changes by %.3g" % (what, change))
    print("%s: final length %.3f mm, mushroom radius %.3f mm, energy drift %.3g J, volume "
          "change %.2e" % (what, length, radius, drift, change))
    return faults


def perforation_figures(work):
    """Residual velocity (the projectile's z velocity at the end), the
    number of eroded elements and the largest move of the energy balance."""
    projectile = [r for r in values(work, "part.out") if int(r[1]) == 1][-1]
    eroded = sum(1 for l in lines(work, ERODED) if l.strip() and not l.startswith("#"))
    balance = [r[-1] for r in values(work, "energy.out")]
    drift = max(abs(b - balance[0]) for b in balance)
    return -projectile[14], eroded, drift, balance[0]


def perforation_within(a, b, what):
    """b's residual velocity within 0.5 % of a's, its eroded elements within
    2 %, its energy balance within 1 % of the impact energy as a's is."""
    va, na, da, e0 = perforation_figures(a)
    vb, nb, db, _ = perforation_figures(b)
    print("%s: residual velocity %.3f and %.3f m/s, eroded elements %d and %d, energy balance "
          "moves %.4g and %.4g J of %.4g J" % (what, va, vb, na, nb, da, db, e0))
    faults = []
    if abs(vb - va) > 0.005 * abs(va):
        faults.append("%s: residual velocity %.4f m/s, %.4f m/s on the reference" % (what, vb, va))
    if abs(nb - na) > 0.02 * na:
        faults.append("%s: %d eroded elements, %d on the reference" % (what, nb, na))
    if da > 0.01 * e0 or db > 0.01 * e0:
        faults.append("%s: the energy balance moves by %.4g J (reference %.4g J) of %.4g J" %
                      (what, db, da, e0))
    return faults


def threads_alike(runs, what):
    """The device runs at 1 and 4 threads give the same files."""
    return same_files(runs[1], runs[4], "%s, 1 and 4 threads" % what)


# Half the end time of each example: the dump interval of its restart case.
HALF_TIME = {"taylor_bar.py": "4.0e-5", "plate_perforation.py": "2.5e-5"}


def restart(exe, examples, generator, args, base):
    """The one-device example dumped at half its end time (the "*OUTPUT"
    card gains the dump interval) and continued on the device."""
    card = "1.0e-5, 1.0e-6"
    text = deck(examples, generator, args, "gpu1")
    if ("\n%s\n" % card) not in text:
        raise Fault("the %s deck has no output card %s" % (generator, card))
    whole = run(exe, os.path.join(base, "whole"), text.replace(
        "\n%s\n" % card, "\n%s, %s\n" % (card, HALF_TIME[generator])), 2, 1)
    cont = os.path.join(base, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole, name), cont)
    env = dict(os.environ, OMP_NUM_THREADS="2", KESTROM_HOST_DEVICES="1")
    env.pop("KESTROM_GPU_CPU_ARITHMETIC", None)
    p = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=cont, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=3000)
    if p.returncode != 0 or "Termination at time" not in p.stdout:
        raise Fault("the continuation ended with %d:\n%s" % (p.returncode, p.stdout[-3000:]))
    faults = []
    for work in (whole, cont):
        with open(os.path.join(work, "gpu.info")) as f:
            if "Using device 0 [" not in f.read():
                faults.append("%s ran on no device" % work)
    for name in ("node.out", "part.out", "energy.out"):
        uninterrupted = lines(whole, name)
        data = [l for l in lines(cont, name) if l.strip() and not l.startswith("#")]
        stray = [l for l in data if l not in set(uninterrupted)]
        last = [l for l in uninterrupted if l.strip()][-1]
        if len(data) < 2 or stray or data[-1] != last:
            faults.append("%s of the continuation: %d rows, not in the uninterrupted run: %s" %
                          (name, len(data), (stray or data[-1:])[:1]))
    dumps = os.path.join(HERE, "..", "restart")
    p = subprocess.run([sys.executable, os.path.join(dumps, "compare_dumps.py"),
                        os.path.join(whole, "kestrom_database2.bin"),
                        os.path.join(cont, "kestrom_database2.bin")],
                       env=dict(os.environ, PYTHONPATH=dumps), stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    if p.returncode != 0:
        faults.append("the final dumps differ:\n" + p.stdout[-2000:])
    print("the one-device %s continued from its half-time dump: %d rows of node.out "
          "written after the dump" % (generator, len([l for l in lines(cont, "node.out")
                                               if l.strip() and not l.startswith("#")])))
    return faults


def main(argv):
    exe, examples, case, args = os.path.abspath(argv[1]), argv[2], argv[3], argv[4:]
    example, kind = case.split("_", 1)
    generator = {"taylor": "taylor_bar.py", "perforation": "plate_perforation.py"}[example]
    base = tempfile.mkdtemp(prefix="kestrom_gpu_examples_%s_%d_" % (case, os.getpid()))
    faults = []
    if kind in ("cpu_arithmetic", "own"):
        env = CPU_ARITHMETIC if kind == "cpu_arithmetic" else None
        cpu_deck, gpu_deck = deck(examples, generator, args, ""), deck(examples, generator, args,
                                                                       "gpu1")
        runs = {}
        for threads in (1, 4):
            cpu = run(exe, os.path.join(base, "cpu%d" % threads), cpu_deck, threads)
            runs[threads] = run(exe, os.path.join(base, "gpu%d" % threads), gpu_deck, threads, 1,
                                env)
            if example == "taylor" or kind == "cpu_arithmetic":
                faults += same_files(cpu, runs[threads], "CPU and one device (%s), %d threads" %
                                     (kind, threads))
            else:
                faults += perforation_within(cpu, runs[threads], "CPU and one device, %d threads"
                                             % threads)
        faults += threads_alike(runs, "one device (%s)" % kind)
        if example == "taylor":
            faults += taylor_bands(runs[1], "one device (%s)" % kind)
    elif kind == "restart":
        faults += restart(exe, examples, generator, args, base)
    elif kind == "three":
        one = run(exe, os.path.join(base, "one"), deck(examples, generator, args, "gpu1"), 1, 1)
        gpu3 = deck(examples, generator, args, "gpu3")
        runs = {t: run(exe, os.path.join(base, "three%d" % t), gpu3, t, 3) for t in (1, 4)}
        with open(os.path.join(runs[1], "gpu.info")) as f:
            info = f.read()
        if info.count("Using device") != 3:
            faults.append("gpu.info of three devices names %d devices in use" %
                          info.count("Using device"))
        faults += threads_alike(runs, "three devices")
        if example == "taylor":
            faults += within_relative(one, runs[1], 1e-9, "one and three devices")
            faults += taylor_bands(runs[1], "three devices")
        else:
            faults += perforation_within(one, runs[1], "one and three devices")
    else:
        raise SystemExit("unknown case %s" % case)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    shutil.rmtree(base, ignore_errors=True)
    print("%s: passed" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
