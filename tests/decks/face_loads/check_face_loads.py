#!/usr/bin/env python3
"""Runs a face-load deck in a fresh folder and checks its histories against
the answer of physics.

usage: check_face_loads.py <kestrom> <case> <deck>
cases:
  spin  a free cube spinning about z with a pressure on one side face: the
        follower force -p A n(t) gives the momentum -p A (sin wt, 1 - cos wt)/w
        and leaves the spin;
  bar   a pressure on the end of a free bar: sigma_zz = -p behind the front,
        "load_pressure.out" F = 0.99999 p A, area A, work p^2 A t / (rho c);
  blast a free 5 mm steel cube 1 m from a 1.8 kg free-air TNT charge on its
        axis, the arrival moved to t = 0 and the negative phase cut: after the
        positive phase the axial momentum is the face area times the reflected
        impulse, 884.7 Pa s; the sides and back give no net push.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import number, rows  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- Spinning cube -------------------------------------------------------------------
SPIN_P, SPIN_A, SPIN_W = 1.0e5, 0.01, 100.0


def spin():
    part = [r for r in rows("part.out") if int(r[1]) == 1]
    check(len(part) > 30, "part.out holds %d rows of the cube" % len(part))
    scale = SPIN_P * SPIN_A / SPIN_W
    for r in part:
        t = r[0]
        px = -scale * math.sin(SPIN_W * t)
        py = -scale * (1.0 - math.cos(SPIN_W * t))
        size = math.hypot(px, py)
        check(abs(r[15] - px) <= 0.02 * size + 1e-9 and abs(r[16] - py) <= 0.02 * size + 1e-9,
              "momentum at t = %g: (%g, %g), expected (%g, %g)" % (t, r[15], r[16], px, py))
        check(abs(r[26] - SPIN_W) <= 0.01 * SPIN_W, "spin at t = %g: %g" % (t, r[26]))
    last = part[-1]
    check(SPIN_W * last[0] > 1.5, "the run ends at %g" % last[0])
    print("spinning cube: momentum (%g, %g) at wt = %.3f, spin %g" %
          (last[15], last[16], SPIN_W * last[0], last[26]))


# ---- Bar -----------------------------------------------------------------------------
BAR_P, BAR_A, BAR_RHO, BAR_E, BAR_H = 1.0e6, 1.0e-4, 7800.0, 2.0e11, 0.01
BAR_L = 0.2


def single(x):
    """x rounded to 32 bits."""
    return struct.unpack("f", struct.pack("f", x))[0]


# The quadrilateral rule's weights sum to 4 x 0.99999.
QUAD_SUM = (4 * single(0.12069) + 4 * single(0.42598) + 8 * single(0.22666)) / 4


def bar():
    c = math.sqrt(BAR_E / BAR_RHO)
    elements = rows("element.out")
    for element in (5, 10):
        # The element spans z = (e - 1) h .. e h; the front reaches its far
        # face at e h / c, the reflection from the free end its near face at
        # (2 L - e h) / c.
        front, back = element * BAR_H / c, (2 * BAR_L - element * BAR_H) / c
        before = [r for r in elements if int(r[1]) == element and r[0] < front - 3 * BAR_H / c]
        behind = [r for r in elements if int(r[1]) == element and
                  front + 5 * BAR_H / c <= r[0] <= back - 2 * BAR_H / c]
        check(len(before) > 8 and len(behind) > 80,
              "element %d: %d rows before, %d behind the front" %
              (element, len(before), len(behind)))
        for r in before:
            check(abs(r[5]) < 0.01 * BAR_P, "element %d stressed at %g before the front: %g" %
                  (element, r[0], r[5]))
        # The ringing behind the front averages out.
        mean = sum(r[5] for r in behind) / len(behind)
        check(abs(mean + BAR_P) <= 0.02 * BAR_P,
              "element %d: mean sigma_zz %g behind the front, expected %g" %
              (element, mean, -BAR_P))
    loads = rows("load_pressure.out")
    check(len(loads) > 50, "load_pressure.out holds %d rows" % len(loads))
    force = QUAD_SUM * BAR_P * BAR_A
    power = BAR_P * BAR_P * BAR_A / (BAR_RHO * c)
    for r in loads:
        t = r[0]
        check(int(r[1]) == 1, "command id %s" % r[1])
        check(abs(r[2] - force) <= 1e-5 * force and abs(r[5] - force) <= 1e-5 * force,
              "force at t = %g: %g, %g, expected %g" % (t, r[2], r[5], force))
        check(abs(r[3]) < 1e-9 * force and abs(r[4]) < 1e-9 * force,
              "sideways force at t = %g: %g, %g" % (t, r[3], r[4]))
        check(abs(r[6] - BAR_A) <= 1e-4 * BAR_A, "area at t = %g: %g" % (t, r[6]))
        if t >= 10 * BAR_H / c:
            check(abs(r[7] - power * t) <= 0.02 * power * t,
                  "work at t = %g: %g, expected %g" % (t, r[7], power * t))
    print("bar: sigma_zz %g behind the front (-p = %g), work %g at %g (p^2 A t / rho c = %g)" %
          (mean, -BAR_P, loads[-1][7], loads[-1][0], power * loads[-1][0]))


# ---- Air blast -------------------------------------------------------------------------
BLAST_A, BLAST_IMPULSE, BLAST_TD = 0.005 ** 2, 884.7, 1.7205e-3


def blast():
    part = [r for r in rows("part.out") if int(r[1]) == 1]
    after = [r for r in part if r[0] >= BLAST_TD]
    check(after, "part.out has no row after the positive phase")
    expected = BLAST_A * BLAST_IMPULSE
    for r in after:
        check(abs(r[15] - expected) <= 0.01 * expected,
              "axial momentum at t = %g: %g, expected %g" % (r[0], r[15], expected))
        check(abs(r[16]) <= 1e-6 * expected and abs(r[17]) <= 1e-6 * expected,
              "transverse momentum at t = %g: (%g, %g)" % (r[0], r[16], r[17]))
    with open("kestrom.info") as f:
        info = f.read()
    arrival = [line.split()[-1] for line in info.splitlines() if line.startswith("  Arrival time")]
    offset = [line.split()[-1] for line in info.splitlines() if line.startswith("  Time offset")]
    check(arrival and offset and arrival == offset,
          "echo: arrival time %s, time offset %s" % (arrival, offset))
    print("air blast: axial momentum %g (A I = %g), arrival and offset %s" %
          (after[-1][15], expected, offset[0]))


def main():
    exe, case, deck = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    work = tempfile.mkdtemp(prefix="kestrom_face_loads_")
    try:
        shutil.copy(deck, work)
        run = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170)
        output = run.stdout.decode(errors="replace")
        if run.returncode != 0:
            print(output)
            raise Failure("exit code %d" % run.returncode)
        os.chdir(work)
        {"spin": spin, "bar": bar, "blast": blast}[case]()
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
