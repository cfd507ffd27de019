#!/usr/bin/env python3
"""The Taylor bar example as written by examples/taylor_bar.py (2,160 elements,
80 us), run on 1, 4 and 8 threads:

- every ".out" file (wall clock aside) and every result frame the same for
  every thread count;
- the final length and mushroom radius (last frame) within 1e-4 relative of
  the values recorded below, which the solver gave before the kinematics of
  the element stages (polar decomposition, strain increment) were
  reformulated: 21.43061 mm and 7.14134 mm;
- the energy balance within 0.05 % of the impact energy over the whole run.

usage: check_taylor_example.py <kestrom> <taylor_bar.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from example_runs import Example, frames_alike, without_clock  # noqa: E402
from scratch_runs import Failure, check  # noqa: E402
import zek  # noqa: E402

RECORDED_LENGTH_MM = 21.43061
RECORDED_RADIUS_MM = 7.14134
RELATIVE = 1e-4
BALANCE = 5e-4  # of the impact energy


def rows(path):
    with open(path) as f:
        return [line for line in f if line.strip() and not line.startswith("#")]


def length_and_radius(folder):
    """The free end's height and the impact face's outer edge radius in the
    last result frame (single precision, against the 5 digits of node.out);
    node.out names the nodes: its first history node is the outer edge of the
    impact face, the second the free end on the axis."""
    data = [line.split() for line in rows(os.path.join(folder, "node.out"))]
    edge, end = int(data[0][1]), int(data[1][1])
    db = zek.Database(folder)
    last = db.frames()[-1][0]
    coord = db.frame(last).array("Coordinate")
    ids = list(db.node_ids())
    return coord[ids.index(end)][2] * 1000.0, coord[ids.index(edge)][0] * 1000.0


def balance_drift(folder):
    """Largest change of the energy balance (column 30 of "energy.out", 13
    characters each) against its first value, the impact energy."""
    values = [float(line[13 * 29:13 * 30]) for line in rows(os.path.join(folder, "energy.out"))]
    first = values[0]
    return max(abs(v - first) for v in values), first


def run_checks(exe, generator, work):
    example = Example("taylor_bar", "taylor_bar.k", 900)
    folders = {}
    for threads in (1, 4, 8):
        folder = os.path.join(work, str(threads))
        example.write_deck(generator, folder, [])
        example.run(exe, folder, threads)
        folders[threads] = folder
    one = folders[1]
    outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
    check("node.out" in outs and "energy.out" in outs, "history files %s" % outs)
    for threads in (4, 8):
        for name in outs:
            check(without_clock(os.path.join(one, name)) ==
                  without_clock(os.path.join(folders[threads], name)),
                  "%s differs between 1 and %d threads" % (name, threads))
        frames_alike(one, folders[threads])
    length, radius = length_and_radius(one)
    print("final length %.5f mm, mushroom radius %.5f mm" % (length, radius))
    check(abs(length / RECORDED_LENGTH_MM - 1.0) <= RELATIVE,
          "final length %.5f mm not within %g of %.5f mm" % (length, RELATIVE, RECORDED_LENGTH_MM))
    check(abs(radius / RECORDED_RADIUS_MM - 1.0) <= RELATIVE,
          "mushroom radius %.5f mm not within %g of %.5f mm" %
          (radius, RELATIVE, RECORDED_RADIUS_MM))
    drift, impact = balance_drift(one)
    print("energy balance drift %.4g of %.6g J" % (drift, impact))
    check(impact > 0.0 and drift <= BALANCE * impact,
          "the energy balance drifts by %.3g %% of the impact energy" % (100.0 * drift / impact))


def main():
    exe, generator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="taylor_example_%d_" % os.getpid())
    try:
        run_checks(exe, generator, work)
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAILED:", failure)
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
