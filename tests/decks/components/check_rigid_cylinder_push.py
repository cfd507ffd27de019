#!/usr/bin/env python3
"""Runs rigid_cylinder_push.k: an element-free cylinder, the only body of a
rigid part with no node, is driven at 10 m/s onto a free elastic block.

- The push's work is booked: the external work equals the punch speed times
  the momentum the block took (a constant-speed push does the work v.dp).
- The balance holds it: after the block has left the punch, the energy
  balance is where it stood before the contact, within 1 % of the work.
- The body is reported: "part.out" has the punch's rows with its mass
  rho pi r^2 L, the rigid kinetic energy is 0.5 m v^2 from the start, and the
  deformable kinetic energy never goes below zero.

usage: check_rigid_cylinder_push.py <kestrom> <folder of rigid_cylinder_push.k>
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads  # noqa: E402

SPEED = 10.0
PUNCH_MASS = 7850.0 * math.pi * 0.003 ** 2 * 0.02


def energy_rows(folder):
    """(time, rigid kinetic, deformable kinetic, external work, balance) of
    the rows of energy.out."""
    out = []
    with open(os.path.join(folder, "energy.out")) as f:
        for line in f:
            if line.startswith("#"):
                continue
            w = [float(v) for v in line.split()]
            out.append((w[0], w[6], w[7], w[11], w[29]))
    return out


def part_rows(folder, part):
    """{time: (mass, y-momentum)} of a part in part.out."""
    out = {}
    with open(os.path.join(folder, "part.out")) as f:
        for line in f:
            words = line.split()
            if line.startswith("#") or len(words) < 17 or words[1] != str(part):
                continue
            out[words[0]] = (float(words[3]), float(words[16]))
    return out


def main():
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(folder, "rigid_cylinder_push.k")) as f:
        text = f.read()
    work = run_threads(exe, text, 1, "rigid_cylinder_push")
    faults = []
    rows = energy_rows(work)
    block, punch = part_rows(work, 1), part_rows(work, 2)
    kinetic = 0.5 * PUNCH_MASS * SPEED ** 2
    start, end = rows[0], rows[-1]
    if abs(start[1] - kinetic) > 1e-4 * kinetic or abs(start[4] - kinetic) > 1e-4 * kinetic:
        faults.append("start: rigid kinetic energy %.6g J, balance %.6g J, not 0.5 m v^2 = %.6g J"
                      % (start[1], start[4], kinetic))
    pushed = -SPEED * block[max(block, key=float)][1]
    if not pushed > 0.5 or abs(end[3] - pushed) > 1e-3 * pushed:
        faults.append("external work %.6g J against v dp = %.6g J" % (end[3], pushed))
    if abs(end[4] - start[4]) > 0.01 * end[3]:
        faults.append("balance %.6g J at the end, %.6g J at the start, against %.6g J of work"
                      % (end[4], start[4], end[3]))
    lowest = min(r[2] for r in rows)
    if lowest < -1e-6 * kinetic:
        faults.append("deformable kinetic energy %.6g J" % lowest)
    if len(punch) != len(block) or any(abs(m - PUNCH_MASS) > 1e-6 * PUNCH_MASS
                                       for m, _ in punch.values()):
        faults.append("part.out: %d rows of the punch (mass %s), %d of the block"
                      % (len(punch), sorted({m for m, _ in punch.values()})[:2], len(block)))
    shutil.rmtree(work, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("work %.6g J = v dp %.6g J; balance %.6g J -> %.6g J (%.3g %% of the work)"
          % (end[3], pushed, start[4], end[4], 100 * abs(end[4] - start[4]) / end[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
