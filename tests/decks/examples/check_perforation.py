#!/usr/bin/env python3
"""Runs a coarse, free-edged copy of the plate perforation example
(examples/plate_perforation.py) at one and at four threads and checks it
against what physics says of a projectile going through a plate:

- the plate's edges are free and the symmetry planes act across the shot
  line only, so the z momentum of the model, its eroded mass included, keeps
  its initial value (0.5 %);
- the energy balance stays within 5 % of the impact energy, the eroded
  elements' energy counted;
- the contact keeps the projectile out of the plate: no contact penetration
  deeper than a tenth of the plate's element thickness;
- the projectile goes through: it ends below the plate, slower than it came
  and still moving on;
- every ".out" file is the same byte for byte at one and at four threads
  (the wall-clock column of "dt.out" aside).

usage: check_perforation.py <kestrom> <plate_perforation.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile

SPEED = 400.0
ACROSS, THROUGH = 12, 3
THICKNESS = 2.0e-3


def rows(path, part=None):
    out = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            values = [float(v) for v in line.split()]
            if part is None or int(values[1]) == part:
                out.append(values)
    return out


def without_clock(path):
    """The file's lines; in "dt.out" without the last column, the wall clock."""
    with open(path) as f:
        lines = f.read().split("\n")
    if os.path.basename(path) == "dt.out":
        lines = [l if l.startswith("#") else l.rsplit(None, 1)[0] for l in lines if l.strip()]
    return lines


def run(exe, deck, threads):
    work = tempfile.mkdtemp(prefix="kestrom_perforation_%d_" % os.getpid())
    shutil.copy(deck, work)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    proc = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=600)
    screen = proc.stdout.decode(errors="replace")
    if proc.returncode != 0 or "Termination at time" not in screen:
        print(screen[-3000:])
        raise SystemExit("FAILED: the run at %d threads did not end normally" % threads)
    return work


def main():
    exe, generator = os.path.abspath(sys.argv[1]), sys.argv[2]
    scratch = tempfile.mkdtemp(prefix="kestrom_perforation_deck_%d_" % os.getpid())
    deck = os.path.join(scratch, "perforation.k")
    with open(deck, "w") as f:
        subprocess.run([sys.executable, generator, str(SPEED), str(ACROSS), str(THROUGH), "free"],
                       stdout=f, check=True)
    one = run(exe, deck, 1)
    four = run(exe, deck, 4)
    faults = []
    outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
    if not outs:
        faults.append("no .out files")
    for name in outs:
        a, b = (without_clock(os.path.join(w, name)) for w in (one, four))
        if a != b:
            faults.append("%s differs between one and four threads" % name)

    total = rows(os.path.join(one, "part.out"), 0)
    p0 = total[0][17]
    for r in total:
        p = r[17] + r[20]  # momentum plus the momentum of the eroded mass, along z
        if abs(p - p0) > 0.005 * abs(p0):
            faults.append("z momentum %.6e at t = %.3e, initially %.6e" % (p, r[0], p0))
            break
    energy = rows(os.path.join(one, "energy.out"))
    e0 = energy[0][-1]
    worst = max(abs(r[-1] - e0) for r in energy)
    if worst > 0.05 * e0:
        faults.append("energy balance moves by %.4g J of %.4g J" % (worst, e0))
    deepest = max(r[14] for r in rows(os.path.join(one, "contact.out")))
    bound = 0.1 * THICKNESS / THROUGH
    if deepest > bound:
        faults.append("contact penetration %.3e m deeper than %.3e m" % (deepest, bound))
    projectile = rows(os.path.join(one, "part.out"), 1)[-1]
    residual, z_centre = -projectile[14], projectile[23]
    if not 0.0 < residual < SPEED:
        faults.append("residual velocity %.4g m/s outside (0, %g)" % (residual, SPEED))
    if not z_centre < -THICKNESS:
        faults.append("the projectile's centre ends at z = %.4g m, not below the plate" % z_centre)
    for folder in (one, four, scratch):
        shutil.rmtree(folder, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("residual velocity %.1f m/s, momentum and energy kept, deepest contact point %.2e m"
          % (residual, deepest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
