#!/usr/bin/env python3
"""Runs the reinforced-concrete beam example (examples/rc_beam.py) and checks
its bars against the section analysis of beam theory:

- the bonded bars strain with their host: in the constant-moment region the
  bar stress of every rebar sensor is E_s times the concrete's strain along
  the span at the bar's point (1 %), that strain taken from the concrete
  nodes' displacements of the final dump;
- held under the constant moment M = P a, the bar stress (its mean over the
  hold, which averages out the small bending vibration left by the smooth
  load rise) is E_s kappa (d - ybar), kappa = M / (E_c I_tr) the curvature of
  the uncracked transformed section (3 %); the bars lie in the concrete
  without displacing it, so the section counts n A_s (n = E_s / E_c) on top
  of the whole concrete section b h;
- no bar slides: the slip column stays 0.

usage: check_rc_beam.py <kestrom> <rc_beam.py>
"""
import importlib.machinery
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
import compare_dumps  # noqa: E402

CELLS = (48, 2, 8)
S_TIME, S_ID, S_X, S_SIG, S_SLIP = 0, 1, 2, 8, 15


def rows(path):
    out = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            out.append([float(v) for v in line.split()])
    return out


def dump_reals(folder, name):
    dump = compare_dumps.Dump(os.path.join(folder, "kestrom_database1.bin"))
    names = compare_dumps.slot_names()["r"]
    raw = compare_dumps.content(dump, "r", names.index(name), len(names))
    return [v[0] for v in struct.iter_unpack("<d", raw)]


def transformed_section(beam):
    n = beam.E_S / beam.E_C
    steel = 2 * 0.785398 * beam.D * beam.D
    b, h, d = beam.WIDTH, beam.HEIGHT, beam.DEPTH
    area = b * h + n * steel
    ybar = (b * h * h / 2.0 + n * steel * d) / area
    inertia = b * h ** 3 / 12.0 + b * h * (h / 2.0 - ybar) ** 2 + n * steel * (d - ybar) ** 2
    return ybar, inertia


def host_strain(folder, beam, x1, x2):
    """The concrete's mean strain along x between the node lines nearest to
    x1 and x2, at the point (y, z) of the first bar: the displacement
    interpolated bilinearly in the cross-section."""
    nx, ny, nz = CELLS
    hx, hy, hz = beam.SPAN / nx, beam.WIDTH / ny, beam.HEIGHT / nz
    now = dump_reals(folder, "ip_node_coord")
    start = dump_reals(folder, "ip_node_ini_coord")
    y, z = beam.BAR_Y[0], beam.HEIGHT - beam.DEPTH
    j, k = int(y // hy), int(z // hz)
    s, t = y / hy - j, z / hz - k

    def ux(i):
        u = 0.0
        for dj, wy in ((0, 1.0 - s), (1, s)):
            for dk, wz in ((0, 1.0 - t), (1, t)):
                node = (k + dk) * (ny + 1) * (nx + 1) + (j + dj) * (nx + 1) + i
                u += wy * wz * (now[3 * node] - start[3 * node])
        return u
    i1, i2 = int(round(x1 / hx)), int(round(x2 / hx))
    return (ux(i2) - ux(i1)) / ((i2 - i1) * hx)


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    beam = importlib.machinery.SourceFileLoader("rc_beam", generator).load_module()
    work = tempfile.mkdtemp(prefix="kestrom_rc_beam_%d_" % os.getpid())
    with open(os.path.join(work, "rc_beam.k"), "w") as f:
        f.write(beam.deck(*CELLS))
    proc = subprocess.run([exe, "i=rc_beam.k"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    screen = proc.stdout.decode(errors="replace")
    if proc.returncode != 0 or "Termination at time" not in screen:
        print(screen[-3000:])
        print("FAILED: the run did not end normally")
        return 1
    faults = []
    got = rows(os.path.join(work, "sensor_rebar.out"))
    sensors = sorted({int(r[S_ID]) for r in got})
    last = {int(r[S_ID]): r for r in got}
    a = beam.SPAN / 3.0
    xs = [last[s][S_X] for s in sensors]
    if not all(a < x < beam.SPAN - a for x in xs):
        faults.append("a sensor lies outside the constant-moment region: %s" % xs)
    strain = host_strain(work, beam, min(xs), max(xs))
    for s in sensors:
        want = beam.E_S * strain
        print("sensor %d: bar stress %.6g at the end, E_s times the concrete's strain %.6g" %
              (s, last[s][S_SIG], want))
        if abs(last[s][S_SIG] - want) > 1e-2 * abs(want):
            faults.append("sensor %d: bar stress %.6g at the end, E_s times the concrete's "
                          "strain %.6g" % (s, last[s][S_SIG], want))
    ybar, inertia = transformed_section(beam)
    kappa = beam.MOMENT / (beam.E_C * inertia)
    want = beam.E_S * kappa * (beam.DEPTH - ybar)
    for s in sensors:
        held = [r[S_SIG] for r in got if r[S_ID] == s and r[S_TIME] > beam.T_RAMP]
        mean = sum(held) / len(held)
        if abs(mean - want) > 3e-2 * want:
            faults.append("sensor %d: mean bar stress %.6g under the held moment, the section "
                          "gives %.6g" % (s, mean, want))
        print("sensor %d: mean bar stress %.6g, section %.6g (%+.2f %%)" %
              (s, mean, want, 100.0 * (mean / want - 1.0)))
    if any(r[S_SLIP] != 0.0 for r in got):
        faults.append("a bonded bar slid")
    shutil.rmtree(work, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("rc_beam: the bars follow the concrete and the transformed section")
    return 0


if __name__ == "__main__":
    sys.exit(main())
