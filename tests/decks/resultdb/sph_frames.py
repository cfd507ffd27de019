#!/usr/bin/env python3
"""SPH records of the result database through the reader of scripts/
(zek.Database.sph_parts, zek.Frame.sph), against what is known without the
solver. Two fluid blocks filled on even lattices (floor(L/d) rounded down to
an even count along each axis: 10 x 4 x 4 and 6 x 4 x 4 cells of 1.0 x 0.5 x
0.5 and 0.6 x 0.5 x 0.5 at d = 0.1), the water moving at 2 m/s, the oil at
rest and partly outside the erosion box of the "SPH" command:
- frame 0: the lattice positions, velocities, densities and the smoothing
  length 1.3 times the largest lattice step; nothing eroded;
- later frames: the eroded list is exactly the oil particles outside the box,
  and the water's centre of mass (equal masses) moves at 2 m/s;
- a particle file ("sph_NNNN.vtu") for every result frame, the end included,
  each holding the particles not eroded by then;
- an erosion box with a domain wall of code 2 is refused by name.
usage: sph_frames.py <kestrom>"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts"))
import zek  # noqa: E402

DECK = """*KEYWORD
*UNIT_SYSTEM
SI
*TIME
2.0e-4
*OUTPUT
1.0e-4, 1.0e-4, 0.0, 0, 1.0
*MAT_FLUID
"water"
1, 1000.0, 2.2e9, 0.0, -1.0, 0, 0
0.0
*MAT_FLUID
"oil"
2, 800.0, 1.5e9, 0.0, -1.0, 0, 0
0.0
*PART
"water"
1, 1
*PART
"oil"
2, 2
*GEOMETRY_BOX
"water block"
5, 0
0.0, 0.0, 0.0, 1.0, 0.5, 0.5
*GEOMETRY_BOX
"oil block"
6, 0
2.0, 0.0, 0.0, 2.6, 0.5, 0.5
*GEOMETRY_BOX
"kept"
7, 0
-1.0, -1.0, -1.0, 2.3, 1.0, 1.0
*INITIAL_VELOCITY
6, 1, 2.0, 0.0, 0.0
0.0, 0.0, 0.0
*SPH
0, 0, 0.0, 0.0, 7.0, 0.0, 101
1, 5, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
2, 6, 0.1, 0.1, 0.1, 0.1, 0.0, 0.0
%s*END
"""
WALLS = """*SPH_DOMAIN
-5.0, -5.0, -5.0, 5.0, 5.0, 5.0
1, 1, 1, 2, 1, 1
"""
SPEED = 2.0
CUT = 2.3
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: %s" % message)


def lattice(x0, nx, dx, ny, dy, nz, dz):
    return sorted((round(x0 + (i + 0.5) * dx, 5), round((j + 0.5) * dy, 5),
                   round((k + 0.5) * dz, 5))
                  for i in range(nx) for j in range(ny) for k in range(nz))


def run(kestrom, folder, walls):
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(DECK % (WALLS if walls else ""))
    return subprocess.run([kestrom, "i=deck.k"], cwd=folder, capture_output=True, text=True)


def main():
    kestrom = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrom_sph_frames_")
    try:
        r = run(kestrom, work, False)
        check(r.returncode == 0, "the run ends with %d" % r.returncode)
        db = zek.Database(work)
        parts = list(db.sph_parts())
        water = [i for i, p in enumerate(parts) if p == 1]
        oil = [i for i, p in enumerate(parts) if p == 2]
        check(len(water) == 160 and len(oil) == 96,
              "%d water and %d oil particles against 160 and 96" % (len(water), len(oil)))
        frames = db.frames()
        check(len(frames) == 3, "frames %s" % frames)
        first = db.frame(0).sph()
        c, v = first["Coordinate"], first["Velocity"]
        got = sorted(tuple(round(float(c[i][k]), 5) for k in range(3)) for i in water)
        check(got == lattice(0.0, 10, 0.1, 4, 0.125, 4, 0.125), "water lattice")
        got = sorted(tuple(round(float(c[i][k]), 5) for k in range(3)) for i in oil)
        check(got == lattice(2.0, 6, 0.1, 4, 0.125, 4, 0.125), "oil lattice")
        check(all(tuple(v[i]) == (SPEED, 0.0, 0.0) for i in water), "water velocity")
        check(all(tuple(v[i]) == (0.0, 0.0, 0.0) for i in oil), "oil velocity")
        rho = first["SPH density"]
        check(all(rho[i] == 1000.0 for i in water) and all(rho[i] == 800.0 for i in oil),
              "densities at frame 0")
        check(all(abs(h - 1.3 * 0.125) < 1e-6 for h in first["SPH smoothing length"]),
              "smoothing length")
        check(list(first["eroded"]) == [], "eroded at frame 0: %s" % list(first["eroded"]))
        outside = sorted(i for i in oil if c[i][0] > CUT)
        check(len(outside) == 48, "%d oil particles outside the box" % len(outside))
        x0 = sum(float(c[i][0]) for i in water) / len(water)
        for number, time in frames[1:]:
            f = db.frame(number).sph()
            for name in ("Coordinate", "Velocity", "Pressure", "SPH density"):
                check(len(f[name]) == len(parts), "frame %d: %d values of %s"
                      % (number, len(f[name]), name))
            check(sorted(f["eroded"]) == outside, "frame %d: eroded %s" % (number, f["eroded"]))
            x = sum(float(f["Coordinate"][i][0]) for i in water) / len(water)
            check(abs(x - x0 - SPEED * time) < 1e-6,
                  "frame %d: water centre moved %g against %g" % (number, x - x0, SPEED * time))
        files = sorted(n for n in os.listdir(work) if re.match(r"sph_\d{4}\.vtu$", n))
        check(len(files) == len(frames), "particle files %s for %d frames" % (files, len(frames)))
        for k, name in enumerate(files):
            with open(os.path.join(work, name), "rb") as f:
                points = re.search(rb'NumberOfPoints="(\d+)"', f.read(4096))
            want = len(parts) - (0 if k == 0 else len(outside))
            check(points is not None and int(points.group(1)) == want,
                  "%s: %s points against %d" % (name, points and points.group(1), want))
        shutil.rmtree(work)
        work = tempfile.mkdtemp(prefix="kestrom_sph_frames_")
        r = run(kestrom, work, True)
        text = r.stdout + r.stderr
        check(r.returncode != 0 and "cannot be combined with eroding domain walls" in text,
              "erosion box with eroding walls: exit %d" % r.returncode)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("SPH frames: lattices, velocities, densities, erosion list and centre of mass as known")


if __name__ == "__main__":
    main()
