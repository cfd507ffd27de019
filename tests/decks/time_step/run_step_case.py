#!/usr/bin/env python3
"""A single hexahedron whose critical step collapses: driven towards J = 0
or with its exponential fibres stretched to a stretch of 10, with and
without a minimum step on *TIME.

usage: run_step_case.py <kestrom> <case>

Cases (cube of edge 10 mm, every node prescribed):
  tissue_compressed_held  MAT_TISSUE_DISPERSED compressed hydrostatically
                          (v = -1000/s x, J = 0 at 1 ms) with a minimum step
                          of 1e-8 s;
  tissue_stretched_held   its fibres stretched along x to lambda = 10
                          (v = 100 m/s at x = L) with the minimum step;
  tissue_stretched        the same without a minimum step;
  hyper_crushed           MAT_FUNCTION_HYPER whose face x = L is driven
                          towards x = 0 at 10 m/s, without a minimum step.
Checks:
- held cases: the run ends normally and element mass scaling holds the step
  at 0.9 of the minimum step (the scale factor) in every row in which the
  element's own step is below the minimum, and never lets it fall below;
- every case writes the attention line of the dropping step, naming the
  element, at the first row in which the element step has halved from the
  first cycle's;
- hyper_crushed stops with the run-time error of the collapsed step, naming
  the element, the time and the cycle, when the step falls below 1e-6 of the
  first cycle's (exit code 1).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import Failure, check, print_failure  # noqa: E402

L, SCALE, DT_MIN = 0.01, 0.9, 1.0e-8
TISSUE = ("*MAT_TISSUE_DISPERSED\n1, 1100.0, 0.3e6\n0.0, 0.0, 0.5e9\n"
          "2, 2.0e5, 2.0, 0.0, 1, 0.0, 1, 0.0\n0\n")
HYPER = ("*FUNCTION\n21\n3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2\n"
         "*MAT_FUNCTION_HYPER\n1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0\n21\n")
# Case: material, motion, end time, minimum step, output interval.
CASES = {
    "tissue_compressed_held": (TISSUE, "compress", 1.2e-3, DT_MIN, 1.0e-8),
    "tissue_stretched_held": (TISSUE, "stretch", 9.05e-4, DT_MIN, 1.5e-6),
    "tissue_stretched": (TISSUE, "stretch", 9.05e-4, 0.0, 4.5e-6),
    "hyper_crushed": (HYPER, "crush", 2.0e-3, 0.0, 1.0e-5),
}
NODES = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L), (0, L, L)]


def velocities(motion, node):
    """Curve and scale of the x, y, z motion of a node (curve 42 ramps to 1,
    43 is zero)."""
    x, y, z = node
    if motion == "compress":
        return [(42, -1000.0 * c) if c > 0 else (43, 1.0) for c in (x, y, z)]
    v = -10.0 if motion == "crush" else 100.0
    return [(42, v) if x > 0 else (43, 1.0), (43, 1.0), (43, 1.0)]


def deck(material, motion, t_end, dt_min, interval):
    lines = ["*KEYWORD", "$ One cube whose critical step collapses (%s)." % motion,
             "*TIME", "%g, %g, %g, 0.0" % (t_end, SCALE, dt_min), "*OUTPUT",
             "1.0, %g, 1.0" % interval, "*CURVE", "42", "0.0, 0.0", "1.0e-5, 1.0",
             "100.0, 1.0", "*CURVE", "43", "0.0, 0.0", "100.0, 0.0", material.rstrip("\n"),
             "*PART", '"cube"', "1, 1", "*ELEMENT_SOLID", "7, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    lines += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(NODES)]
    for k, node in enumerate(NODES):
        lines += ["*BC_MOTION", "%10d%10d" % (0, k + 1)]
        lines += ["%10d%10d%10d%10s" % (1, d + 1, c, "%g" % f)
                  for d, (c, f) in enumerate(velocities(motion, node))]
    lines += ["*END", ""]
    return "\n".join(lines)


def judge(case, screen, returncode):
    dt_min = CASES[case][3]
    steps = rows("dt.out")  # time, step, element step, ...
    first, first_element = steps[0][1], steps[0][2]
    with open("kestrom.att") as f:
        attention = [l for l in f if "rapidly dropping time step" in l]
    check(attention, "no attention line of the dropping step")
    check(all(": element 7 (element type 2) has a critical step of " in l for l in attention),
          "attention lines %s" % attention)
    halved = next(r for r in steps if r[2] < 0.5 * first_element)
    named = float(re.search(r"critical step of (\S+)", attention[0]).group(1))
    check(named < 0.5 * first_element and named >= 0.99 * halved[2] * 0.5,
          "first warning at step %g; the element step halves from %g to %g" %
          (named, first_element, halved[2]))
    if case == "hyper_crushed":
        check(returncode == 1, "exit code %d" % returncode)
        m = re.search(r"^ The time step collapses to (\S+) at time (\S+), cycle (\d+): element 7 "
                      r"\(element type 2\) has a critical step of (\S+); the first cycle's step "
                      r"was (\S+)$", screen, re.M)
        check(m is not None, "no line naming the collapse")
        check(float(m.group(1)) < 1e-6 * float(m.group(5)), "collapse line %s" % m.group(0))
        check(abs(float(m.group(5)) - first) <= 1e-5 * first, "first step %s, dt.out %g" %
              (m.group(5), first))
        check("Error: Automatic termination of simulation due to a collapsed time step" in
              screen, "no run-time error")
        print("collapse stop: %s" % m.group(0).strip())
        return
    check(returncode == 0, "exit code %d" % returncode)
    check("Termination at time" in screen, "the run did not end normally")
    if dt_min == 0.0:
        print("%d attention lines, the element step falls from %g to %g" %
              (len(attention), first_element, min(r[2] for r in steps if r[2] > 0.0)))
        return
    held = 0
    for r in steps[:-1]:  # the last step meets the end time
        check(r[1] >= SCALE * dt_min * (1.0 - 1e-9), "t = %g: step %g below the minimum %g" %
              (r[0], r[1], SCALE * dt_min))
        if 0.0 < r[2] < dt_min:
            check(abs(r[1] - SCALE * dt_min) <= 1e-9 * dt_min,
                  "t = %g: element step %g, step %g not held at %g" %
                  (r[0], r[2], r[1], SCALE * dt_min))
            held += 1
    check(held >= 10, "%d rows with the step held" % held)
    smallest = min(r[2] for r in steps if r[2] > 0.0)
    print("step held at %g in %d rows while the element step falls to %g" %
          (SCALE * dt_min, held, smallest))


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_step_%d_" % os.getpid())
    try:
        os.chdir(work)
        with open("deck.k", "w") as f:
            f.write(deck(*CASES[case]))
        run = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=170)
        screen = run.stdout.decode(errors="replace")
        try:
            judge(case, screen, run.returncode)
        except (Failure, OSError, ValueError, IndexError, StopIteration, AttributeError) as fault:
            print_failure(fault, screen, case, tail=15)
            return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
