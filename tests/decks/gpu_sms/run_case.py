#!/usr/bin/env python3
"""The device's SMS solve (GPU switch 1 of *GPU, one emulated host device)
where 200 conjugate-gradient iterations are too few.

A free elastic bar of 400 linear hexahedra (10 mm, length 4 m, no lateral
contraction) stretching from rest about its middle, vx = 100 (x - 2), under
selective mass scaling with factor 1e4: the scaled matrix is too stiff for
the iteration limit in some cycles. The device run, as the host run, goes on
with the last iterate and says "Warning: Slow convergence in SMS" on the
screen; its first kinetic energy is the closed form 1/2 rho A k^2 L^3 / 12 =
21,333 J, its energy balance holds within 2 % over the run, and its internal
and kinetic energies follow the host run's within 1e-3 of the balance.

Usage: run_case.py KESTROM slow_convergence
"""
import os
import shutil
import subprocess
import sys
import tempfile

WARNING = "Warning: Slow convergence in SMS"
NODAL = "*GPU\n" + "".join("%10d" % v for v in (1, 0, 0, 0, 0, 0, 0, 0)) + "\n"
RHO, AREA, RATE, LENGTH, H = 8000.0, 1.0e-4, 100.0, 4.0, 0.01


def bar_deck(elements=400, beta=1.0e4, end=2.0e-3):
    lines = ["*KEYWORD", "*TIME", "%.4e, 0.9, 0.0, 0.0" % end, "*OUTPUT",
             "1.0e-3, 1.0e-6, 1.0e-3", "*PART", '"bar"', "1, 1", "*MAT_ELASTIC",
             "1, %.1f, 2.0e11, 0.0" % RHO, "*NODE"]
    node = 0
    for i in range(elements + 1):
        for y, z in ((0.0, 0.0), (H, 0.0), (H, H), (0.0, H)):
            node += 1
            lines.append("%d, %.6f, %.3f, %.3f" % (node, i * H, y, z))
    lines.append("*ELEMENT_SOLID")
    for e in range(elements):
        a, b = 4 * e + 1, 4 * e + 5
        corners = (a, b, b + 1, a + 1, a + 3, b + 3, b + 2, a + 2)
        lines.append("%8d%8d" % (e + 1, 1) + "".join("%8d" % c for c in corners))
    lines += ["*INITIAL_VELOCITY", "%10d%10d%10.1f%10.1f%10.1f" % (6, 1, 0.0, 0.0, 0.0),
              "%10.4f%10.1f%10.1f%10.1f%10.1f%10.1f" % (LENGTH / 2, 0.0, 0.0, RATE, 0.0, 0.0),
              "*SMS", "%10d%10d%10.1f%10.1f%10.1f" % (6, 1, beta, 0.0, 0.0), "*END"]
    return "\n".join(lines) + "\n"


def run(exe, work, text, threads=3):
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), KESTROM_HOST_DEVICES="1")
    p = subprocess.run([exe, "i=deck.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=900)
    if p.returncode != 0:
        raise AssertionError("run in %s ended with %d:\n%s%s" % (work, p.returncode,
                                                                 p.stdout[-3000:], p.stderr))
    return p.stdout


def energies(work):
    """energy.out by column name: name -> values over time."""
    names, rows = [], []
    with open(os.path.join(work, "energy.out")) as f:
        for line in f:
            if line.startswith(("#.", "#!")):
                names.append(line[2:].split("{")[0].strip())
            elif line.strip() and not line.startswith("#"):
                rows.append([float(line[k:k + 13]) for k in range(0, len(line.rstrip()) - 12, 13)])
    return {name: [r[k] for r in rows] for k, name in enumerate(names)}


def slow_convergence(exe):
    base = tempfile.mkdtemp(prefix="kestrom_gpu_sms_%d_" % os.getpid())
    cpu, gpu = os.path.join(base, "cpu"), os.path.join(base, "gpu")
    deck = bar_deck()
    host_screen = run(exe, cpu, deck)
    device_screen = run(exe, gpu, deck.replace("*END\n", NODAL + "*END\n"))
    if WARNING not in host_screen:
        raise AssertionError("the host run converged: the deck no longer tests the limit")
    if WARNING not in device_screen:
        raise AssertionError("the device run says nothing of its slow convergence:\n%s" %
                             device_screen[-3000:])
    if "  Selective mass scaling: " not in open(os.path.join(gpu, "gpu.info")).read():
        raise AssertionError("gpu.info names no conjugate-gradient module")
    a, b = energies(cpu), energies(gpu)
    kinetic = "Kinetic  - physical energy of deformable bodies"
    internal = "Internal - elastic energy"
    balance = b["Energy balance"]
    expected = 0.5 * RHO * AREA * RATE ** 2 * LENGTH ** 3 / 12.0
    if abs(b[kinetic][0] - expected) > 1e-3 * expected:
        raise AssertionError("first kinetic energy %g, closed form %g" % (b[kinetic][0], expected))
    drift = max(abs(v - balance[0]) for v in balance)
    if not (balance[0] > 0 and drift <= 0.02 * balance[0]):
        raise AssertionError("energy balance of the device run drifts by %g of %g" %
                             (drift, balance[0]))
    if len(a["Time"]) != len(b["Time"]) or len(b["Time"]) < 10:
        raise AssertionError("energy.out: %d rows on the host, %d on the device" %
                             (len(a["Time"]), len(b["Time"])))
    for name in (kinetic, internal):
        for t, x, y in zip(a["Time"], a[name], b[name]):
            if abs(x - y) > 1e-3 * balance[0]:
                raise AssertionError("%s at t = %g: %g on the host, %g on the device" %
                                     (name, t, x, y))
    print("slow convergence: %d warnings on the device (%d on the host), balance %g J within "
          "%.2g %%" % (device_screen.count(WARNING), host_screen.count(WARNING), balance[0],
                       100.0 * drift / balance[0]))
    shutil.rmtree(base)


if __name__ == "__main__":
    {"slow_convergence": slow_convergence}[sys.argv[2]](os.path.abspath(sys.argv[1]))
