#!/usr/bin/env python3
"""Squeezes or pulls a single hexahedron in uniaxial strain against the
part's volumetric erosion strain, and checks when, and whether, it erodes.

usage: run_volumetric_case.py <kestrom> <case>

The cube of edge L = 10 mm has its face x = 0 held along x, the face x = L
moves at v = 100 m/s (after a 10 us ramp) towards or away from it, and every
node is held across, so the volumetric strain is the axial strain
e(t) = +-u(t) / L (its logarithmic form ln(1 +- u / L) differs by less than
the step), with u(t) = v (t - 5 us) past the ramp. The part's volumetric
erosion strain (PART real r5) is
- negative: a bound on the compression; a squeezed cube erodes (code 3)
  when e falls below it, a pulled one never;
- positive: a bound on |e|; a pulled cube erodes when e passes it.
The criterion reads the strain of the previous cycle, so the erosion comes
within two steps after the time at which |e| reaches the limit.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from deck_case import Failure, check, print_failure  # noqa: E402

L, V, RAMP, T_END = 0.01, 100.0, 1.0e-5, 3.0e-5
E, NU, RHO = 2.1e11, 0.3, 7850.0

# Case: (volumetric limit, +1 squeezed / -1 pulled, whether it erodes).
CASES = {
    "negative_limit_squeezed": (-0.1, 1.0, True),
    "negative_limit_pulled": (-0.1, -1.0, False),
    "positive_limit_pulled": (0.1, -1.0, True),
}

NODES = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L), (0, L, L)]


def deck(limit, sense):
    lines = ["*KEYWORD", "$ One cube in uniaxial strain against its volumetric erosion strain.",
             "*TIME", "%g, 0.0, 0.0, 0.0" % T_END, "*OUTPUT", "1.0, 1.0e-6, 1.0",
             "*CURVE", "42", "0.0, 0.0", "%g, 1.0" % RAMP, "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
             "*MAT_ELASTIC", "1, %g, %g, %g" % (RHO, E, NU),
             "*PART", '"cube"', "1, 1, 0, 0.0, 0.0, 0.0, 0.0, %g" % limit,
             "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    lines += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(NODES)]
    for k, (x, _, _) in enumerate(NODES):
        lines += ["*BC_MOTION", "%10d%10d" % (0, k + 1)]
        lines.append("%10d%10d%10d%10s" % (1, 1, 42 if x > 0 else 43,
                                           "%g" % (-sense * V) if x > 0 else "1.0"))
        lines += ["%10d%10d%10d%10s" % (1, d, 43, "1.0") for d in (2, 3)]
    lines += ["*END", ""]
    return "\n".join(lines)


def reach_time(limit, sense):
    """Earliest time at which the axial strain, engineering or logarithmic,
    reaches |limit|, and the latest."""
    u_log = L * (1.0 - math.exp(-abs(limit))) if sense > 0 else L * (math.exp(abs(limit)) - 1.0)
    u_eng = L * abs(limit)
    t = sorted(RAMP / 2 + u / V for u in (u_log, u_eng))
    return t[0], t[1]


def judge(screen, returncode, limit, sense, erodes):
    check(returncode == 0, "exit code %d" % returncode)
    check("Termination at time" in screen, "the run did not end normally")
    listed = []
    if os.path.exists("eroded_elements.info"):
        with open("eroded_elements.info") as f:
            listed = [l.split() for l in f if not l.startswith("#") and l.strip()]
    if not erodes:
        check(listed == [], "eroded although the limit is never passed: %s" % listed)
        print("not eroded, as the strain never passes the limit %g" % limit)
        return
    check(len(listed) == 1, "eroded elements: %s" % listed)
    element, code, t_eroded = listed[0][0], listed[0][3], float(listed[0][2])
    check(element == "1" and code == "3", "eroded row %s, code 3 expected" % listed[0])
    # The stable step of the cube: L over the dilatational wave speed.
    c = math.sqrt(E * (1 - NU) / ((1 + NU) * (1 - 2 * NU)) / RHO)
    first, last = reach_time(limit, sense)
    check(first <= t_eroded <= last + 2.0 * L / c,
          "eroded at t = %g, the strain reaches %g between %g and %g" %
          (t_eroded, limit, first, last))
    print("eroded with code 3 at t = %g; the strain reaches %g between t = %g and %g" %
          (t_eroded, limit, first, last))


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    limit, sense, erodes = CASES[case]
    work = tempfile.mkdtemp(prefix="kestrom_volumetric_%d_" % os.getpid())
    try:
        os.chdir(work)
        with open("deck.k", "w") as f:
            f.write(deck(limit, sense))
        run = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=150)
        screen = run.stdout.decode(errors="replace")
        try:
            judge(screen, run.returncode, limit, sense, erodes)
        except (Failure, OSError, ValueError, IndexError) as fault:
            print_failure(fault, screen, case, tail=15)
            return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
