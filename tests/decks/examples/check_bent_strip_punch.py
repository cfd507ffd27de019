#!/usr/bin/env python3
"""The "--punch" run of the bent-strip example through the real executable:
the strip laid over two rigid die blocks and struck at mid-length by an
element-free cylinder on a rigid ram.

usage: check_bent_strip_punch.py <kestrom> <bent_strip.py> [generator arguments]

Checks:
- Impulse: along z the model is closed (the strip is held in y only, the die
  blocks and the punch along x and y and in rotation). The element-free
  contact's nodal forces act on the strip alone, whose face contact hands on
  to the die what it takes; so their impulse is the momentum change of the
  strip's layers plus the die's, and the punch's own change (its mass, ram
  and cylinder, times its velocity in "rigid.out") must balance it within
  1 % from the release of its drive to the end.
- Penetration: the upper-face nodes on y = 0 (node set 1 in "node.out") never
  stand deeper inside the punch's cylinder than the penalty lets them: the
  push removes 0.2 of a node's depth per step, so a punch advancing at v
  holds a node at v dt / 0.2; with the face contact's widening by 1.5 steps
  of travel the tolerance is 1.5 v dt / 0.2 at the largest step of the run.
- The punch did bend the strip: it lost most of its speed, and the strip's
  upper face went down by more than half its thickness.
- Threads: every ".out" file ("dt.out" without its clock) and frame alike
  at 1 and 8 threads, byte for byte.
- Restart: dumped at half the termination time and continued with "d=", the
  run ends bitwise as the uninterrupted one (last rows and final dump).
"""
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from check_bent_strip import compared, continued_alike, generate, termination  # noqa: E402
from scratch_runs import check, run_threads, thread_free_contents  # noqa: E402

PUSH_PER_STEP = 0.2  # the element-free contact's share of a node's depth removed per step


def load_generator(generator):
    sys.path.insert(0, os.path.dirname(os.path.abspath(generator)))
    import bent_strip  # noqa: E402
    return bent_strip


def history(folder, name):
    """[(time text, ID, {heading: value})] of a history file whose rows
    start with the time and an ID."""
    with open(os.path.join(folder, name)) as f:
        lines = f.read().splitlines()
    names = [l[3:].split(" {")[0].strip() for l in lines if l[:3] in ("#! ", "#. ", "#$ ")]
    out = []
    for line in lines:
        if line.startswith("#") or not line.strip():
            continue
        r = line.split()
        out.append((r[0], int(r[1]), {n: float(v) for n, v in zip(names, r)}))
    return out


def rows_by_time(folder, name, ident):
    """{time text: {heading: value}} of the rows of one ID."""
    return {time: row for time, i, row in history(folder, name) if i == ident}


def node_rows(folder):
    """{time text: {node: (x, y, z, dx, dy, dz)}} of "node.out"."""
    out = {}
    with open(os.path.join(folder, "node.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            r = line.split()
            out.setdefault(r[0], {})[int(r[1])] = [float(v) for v in r[2:8]]
    return out


def check_impulse(folder, gen, L, b, t):
    (p0, p1, radius), release, die, ram = gen.punch_layout(L, b, t)
    ram_volume = math.prod(hi - lo for lo, hi in zip(*ram))
    mass = gen.PUNCH_DENSITY * (ram_volume + math.pi * radius * radius * (p1[1] - p0[1]))
    punch = rows_by_time(folder, "rigid.out", gen.PUNCH)
    # Strip layers and die at each row time after the release.
    others = {}
    for time, part, row in history(folder, "part.out"):
        if part in gen.LAYER_PARTS + (gen.DIE,):
            others[time] = others.get(time, 0.0) + row["Momentum in Z-direction"]
    after = sorted((time for time in others if float(time) > release), key=float)
    first, last = after[0], after[-1]
    vz = {time: punch[time]["Velocity of the rigid body in Z-direction"] for time in (first, last)}
    punch_change = mass * (vz[last] - vz[first])
    impulse = others[last] - others[first]
    check(abs(punch_change + impulse) <= 0.01 * abs(punch_change),
          f"the punch's momentum changed by {punch_change:.6e} Ns, the impulse of the nodal forces "
          f"is {impulse:.6e} Ns")
    check(abs(vz[last]) < 0.5 * abs(vz[first]), f"the punch kept {vz[last]} of {vz[first]} m/s")
    print(f"impulse: punch {punch_change:.5e} Ns, strip and die {impulse:.5e} Ns "
          f"({100 * abs(punch_change + impulse) / abs(punch_change):.3f} % apart); "
          f"the punch slowed from {-vz[first]:.4g} to {-vz[last]:.4g} m/s")


def check_penetration(folder, gen, L, b, t):
    (p0, p1, radius), _, _, _ = gen.punch_layout(L, b, t)
    rows = node_rows(folder)
    punch = rows_by_time(folder, "rigid.out", gen.PUNCH)
    first = min(rows, key=float)
    reference = {n: v[:3] for n, v in rows[first].items()}
    worst, where, lowest = 0.0, None, 0.0
    for time, nodes in rows.items():
        dx = punch[time]["Displacement of the rigid body in X-direction"]
        dz = punch[time]["Displacement of the rigid body in Z-direction"]
        for n, v in nodes.items():
            x, z = reference[n][0] + v[3], reference[n][2] + v[5]
            depth = radius - math.hypot(x - (p0[0] + dx), z - (p0[2] + dz))
            if depth > worst:
                worst, where = depth, (time, n)
            lowest = min(lowest, v[5])
    with open(os.path.join(folder, "dt.out")) as f:
        step = max([float(l.split()[1]) for l in f if l.strip() and not l.startswith("#")] or [0.0])
    tolerance = 1.5 * gen.PUNCH_SPEED * step / PUSH_PER_STEP
    check(step > 0.0, "no time step read from dt.out")
    check(worst <= tolerance, f"node {where[1]} stands {worst:.3e} m inside the punch at "
          f"{where[0]} s, more than the tolerance {tolerance:.3e} m")
    check(-lowest > 0.5 * t, f"the strip went down by {-lowest:.3e} m only")
    print(f"penetration: at most {worst:.3e} m (tolerance {tolerance:.3e} m, largest step "
          f"{step:.4e} s); the upper face went down by up to {-lowest:.4e} m")


def restart(exe, text, reference, gen):
    card = f"{gen.PUNCH_END / 5:.4e}, {gen.PUNCH_END / 400:.4e}"
    check(f"\n{card}\n" in text, "the deck has no output card to add the dump to")
    dumped = text.replace(f"\n{card}\n", f"\n{card}, {gen.PUNCH_END / 2:.4e}\n")
    first = run_threads(exe, dumped, 2, "bent_strip_punch_first")
    try:
        cont = os.path.join(first, "continued")
        os.makedirs(cont)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            os.link(os.path.join(first, name), os.path.join(cont, name))
        with open(os.path.join(cont, "screen.txt"), "w") as screen:
            done = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=cont, stdout=screen,
                                  stderr=subprocess.STDOUT, env=dict(os.environ, OMP_NUM_THREADS="2"),
                                  timeout=600)
        check(done.returncode == 0, f"the continuation ended with {done.returncode}")
        continued_alike(cont, first, label="continued at half time")
        print(f"restart: continued from the dump at {gen.PUNCH_END / 2:.1e} s, ends bitwise at "
              f"{termination(first)} s")
    finally:
        shutil.rmtree(first, ignore_errors=True)


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    args = sys.argv[3:] or ["0.0625", "0.0078125", "0.0078125", "0.2", "1"]
    gen = load_generator(generator)
    L, b, t = (float(v) for v in args[:3])
    text = generate(generator, ["--punch"] + list(args))
    runs = {}
    try:
        runs = {threads: run_threads(exe, text, threads, "bent_strip_punch") for threads in (1, 8)}
        reference = runs[1]
        names = compared(reference)
        check(any(n.endswith(".zek") for n in names) and "rigid.out" in names, f"too few files: {names}")
        check(compared(runs[8]) == names, f"8 threads wrote other files: {compared(runs[8])}")
        for name in names:
            check(thread_free_contents(os.path.join(reference, name)) ==
                  thread_free_contents(os.path.join(runs[8], name)), f"8 threads: {name} differs")
        print(f"threads: {len(names)} files alike at 1 and 8 threads")
        check_impulse(reference, gen, L, b, t)
        check_penetration(reference, gen, L, b, t)
        restart(exe, text, reference, gen)
    except Exception as fault:  # noqa: BLE001 - every fault fails the test
        print(f"FAILED: {fault}")
        return 1
    finally:
        for work in runs.values():
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
