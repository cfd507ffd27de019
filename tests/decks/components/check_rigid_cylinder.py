#!/usr/bin/env python3
"""Runs rigid_cylinder.k at 1 and 8 threads: the generated sphere and half
cylinder rebound from the element-free cylinder (the falling part's
y-velocity turns from -40 m/s to upward), and every ".out" history ("dt.out"
without its wall clock) and every result frame is the same byte for byte.
The cylinder is the only body of a free rigid part with no node: it starts at
rest and the contact drives it down, the y-momentum it takes being the one the
falling part loses (no other load acts), and the energy balance holds
through both hits.

usage: check_rigid_cylinder.py <kestrom> <folder of rigid_cylinder.k>
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402

SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")


def compared(folder):
    return sorted(n for n in os.listdir(folder)
                  if n not in SKIPPED and not n.startswith("kestrom_database"))


def part_rows(folder, part):
    """(mass, y-velocity) of a part in part.out, time by time."""
    out = []
    with open(os.path.join(folder, "part.out")) as f:
        for line in f:
            words = line.split()
            if line.startswith("#") or len(words) < 14 or words[1] != str(part):
                continue
            out.append((float(words[3]), float(words[13])))
    return out


def body_velocities(folder, part):
    """y-velocity of the rigid body of a part in rigid.out, time by time."""
    out = []
    with open(os.path.join(folder, "rigid.out")) as f:
        for line in f:
            words = line.split()
            if line.startswith("#") or len(words) < 7 or words[1] != str(part):
                continue
            out.append(float(words[6]))
    return out


def balances(folder):
    """The energy balance column of energy.out, time by time."""
    with open(os.path.join(folder, "energy.out")) as f:
        return [float(line.split()[29]) for line in f if not line.startswith("#")]


def falling_part_velocities(folder):
    """y-velocity of part 1 in part.out, time by time."""
    return [vy for _, vy in part_rows(folder, 1)]


def main():
    exe, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(folder, "rigid_cylinder.k")) as f:
        text = f.read()
    runs = {threads: run_threads(exe, text, threads, "rigid_cylinder") for threads in (1, 8)}
    faults = []
    reference = runs[1]
    names = compared(reference)
    for name in names:
        if contents(os.path.join(reference, name)) != contents(os.path.join(runs[8], name)):
            faults.append("8 threads: %s differs" % name)
    vy = falling_part_velocities(reference)
    if not vy or abs(vy[0] + 40.0) > 1e-3 or not vy[-1] > 0.0:
        faults.append("no rebound: part 1 y-velocity %s ... %s" % (vy[:1], vy[-1:]))
    ball, post = part_rows(reference, 1), body_velocities(reference, 2)
    # The cylinder's mass rho pi r^2 L (r 0.01 m, L 0.08 m).
    post_mass = 7850.0 * 3.141592653589793 * 0.01 ** 2 * 0.08
    if len(post) != len(ball) or not post:
        faults.append("rigid.out: %d rows of the cylinder, part.out %d of part 1"
                      % (len(post), len(ball)))
    elif post[0] != 0.0 or not post[-1] < 0.0:
        faults.append("cylinder not driven down: y-velocity %g ... %g" % (post[0], post[-1]))
    else:
        # Rows between contacts (both velocities as in the row before): in
        # contact the body's velocity is half a step ahead of the nodes'.
        start = ball[0][0] * ball[0][1]
        quiet = [i for i in range(1, len(post))
                 if post[i] != 0.0 and post[i] == post[i - 1] and ball[i] == ball[i - 1]]
        if not quiet:
            faults.append("no row between contacts after the cylinder started to move")
        for i in quiet:
            total = ball[i][0] * ball[i][1] + post_mass * post[i]
            if abs(total - start) > 1e-4 * abs(start):
                faults.append("y-momentum %.6g against %.6g at the start (row %d)"
                              % (total, start, i))
                break
    # The contact forces on the components move the body as the contact
    # forces on a body's nodes would: no external work, and after the two
    # hits the balance holds the energy of the throw.
    balance = balances(reference)
    if not balance or abs(balance[-1] - balance[0]) > 5e-3 * balance[0]:
        faults.append("energy balance %s J at the start, %s J at the end"
                      % (balance[:1], balance[-1:]))
    for work in runs.values():
        shutil.rmtree(work, ignore_errors=True)
    if faults:
        print("FAILED:\n  " + "\n  ".join(faults))
        return 1
    print("rebound to %.3g m/s, cylinder at %.3g m/s; 1 and 8 threads give the same %d files"
          % (vy[-1], post[-1], len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
