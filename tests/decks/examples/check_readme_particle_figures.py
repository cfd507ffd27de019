#!/usr/bin/env python3
"""The figures the README promises for the particle examples, from the
example's own decks (10,000 particles): in free air the plate's impulse about
30 N s and the centre's dent about 5.0 mm with its peak at about 0.51 ms (and
the centre springing back after it); over the buried charge the impulse
about 127 N s, about 62 N s of it from the soil. Each within 10 %.

usage: check_readme_particle_figures.py <kestrom> <particle_blast_plate.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile


def table(path):
    return [[float(x) for x in l.split()] for l in open(path)
            if l.strip() and not l.startswith("#")]


def near(what, value, promised, tolerance=0.10):
    ok = abs(value - promised) <= tolerance * abs(promised)
    print("%s %s: %.4g (README: about %g)" % ("ok  " if ok else "FAIL", what, value, promised))
    return ok


def run(exe, script, args, work):
    with open(os.path.join(work, "deck.k"), "w") as f:
        subprocess.run([sys.executable, script] + args, stdout=f, check=True)
    p = subprocess.run([exe, "i=deck.k"], cwd=work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    if p.returncode != 0:
        print("FAIL: %s ended with exit code %d" % (" ".join(args) or "the example", p.returncode))
        sys.exit(1)
    plate = [r for r in table(os.path.join(work, "particle_contact.out")) if int(r[1]) != 0]
    centre = [r for r in table(os.path.join(work, "node.out"))]
    first_node = int(centre[0][1])
    dz = [(r[0], abs(r[7])) for r in centre if int(r[1]) == first_node]
    return plate[-1], dz


def main():
    exe, script = os.path.abspath(sys.argv[1]), sys.argv[2]
    ok = True
    for args in ([], ["--buried"]):
        work = tempfile.mkdtemp(prefix="kestrom_readme_particles_%d_" % os.getpid())
        try:
            impulse, dz = run(exe, script, args, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if not args:
            peak_time, peak = max(dz, key=lambda p: p[1])
            ok = near("free-air impulse (N s)", impulse[4], 30.0) and ok
            ok = near("free-air dent (mm)", 1e3 * peak, 5.0) and ok
            ok = near("time of the peak dent (ms)", 1e3 * peak_time, 0.51) and ok
            if dz[-1][1] >= 0.95 * peak:
                print("FAIL the centre does not spring back after its peak")
                ok = False
        else:
            ok = near("buried impulse (N s)", impulse[4], 127.0) and ok
            ok = near("buried impulse from the soil (N s)", impulse[13], 62.0) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
