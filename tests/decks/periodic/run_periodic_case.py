#!/usr/bin/env python3
"""Runs the periodic-block decks in a fresh folder and checks that the tied
nodes move alike and that a block of two cells moves as one cell twice.

usage: run_periodic_case.py <kestrom> <cell deck> <two-cell deck>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(exe, deck, folder):
    os.makedirs(folder)
    shutil.copy(deck, folder)
    done = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    check(done.returncode == 0, "the run of %s ended with %d" % (deck, done.returncode))
    table = {}
    for r in rows(os.path.join(folder, "node.out")):
        table[(r[0], int(r[1]))] = r
    return table


def unit(value):
    """One unit of the last printed digit of an "e13.5" value."""
    if value == 0.0:
        return 0.0
    return 10.0 ** (math.floor(math.log10(abs(value))) + 1 - 5)


# Round-off floors of the columns, 1e-9 of the motion (1 mm, 1 m/s, 1e5 m/s^2):
# displacements are differences of coordinates of about 1 m.
FLOOR = [1e-12] * 3 + [1e-9] * 3 + [1e-4] * 3


def alike(a, b, label):
    """Displacements, velocities and accelerations (columns 6-14) of two rows
    equal to one unit of their last printed digit."""
    for k in range(5, 14):
        check(abs(a[k] - b[k]) <= 1.0001 * max(unit(a[k]), unit(b[k])) + FLOOR[k - 5],
              "%s at t = %g, column %d: %g and %g" % (label, a[0], k + 1, a[k], b[k]))


PER_CELL = 16  # nodes of one cell before its far end face


def main():
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrom_periodic_%d_" % os.getpid())
    try:
        cell = run(exe, sys.argv[2], os.path.join(work, "cell"))
        two = run(exe, sys.argv[3], os.path.join(work, "two"))
        times = sorted({t for (t, _) in cell})
        check(len(times) >= 10, "node.out holds %d times" % len(times))
        moved = max(abs(r[8]) for r in cell.values())
        check(moved > 0.1, "the block does not move: %g" % moved)
        for t in times:
            # The tied end faces move alike, pair by pair.
            for n in range(1, 5):
                a, b = cell[(t, n)], cell[(t, n + PER_CELL)]
                check(a[8:14] == b[8:14], "pair %d-%d at t = %g: %s and %s" %
                      (n, n + PER_CELL, t, a[8:14], b[8:14]))
                check(all(abs(a[k] - b[k]) <= 1e-15 for k in range(5, 8)),
                      "pair %d-%d at t = %g: displaced %s and %s" % (n, n + PER_CELL, t, a[5:8], b[5:8]))
            # Each half of the two-cell block moves as the cell.
            for n in range(1, PER_CELL + 5):
                alike(cell[(t, n)], two[(t, n)], "node %d, first half" % n)
                alike(cell[(t, n)], two[(t, n + PER_CELL)], "node %d, second half" % n)
        print("periodic block: %d times, pairs alike, two cells as one (largest vz %g)" %
              (len(times), moved))
    except Failure as failure:
        print("FAIL periodic: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
