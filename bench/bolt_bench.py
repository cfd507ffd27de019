#!/usr/bin/env python3
"""Cost of the bolt-failure check per bolt and cycle against the element
stages of the bolt's own elements, on k x k bolts of hexahedra (an O-grid
shank of 5 mm radius with a head, 352 elements each) in one part, all
watched by one BOLT_FAILURE command whose limits are never reached.

usage: bolt_bench.py <kestrom> [k ...]

Each deck runs once without the command and once with it, on one thread, at
a fixed step so that both runs take the same cycles, and with an ASCII
interval longer than the run so that no rows are written. From the
solver's own clocks in kestrom.info: the check runs under "output", so per
bolt-cycle is the difference of that clock over bolts x cycles; the element
stages of one bolt per cycle are the sum of "strains and rotations",
"stress update" and "internal forces" over cycles of the run without the
command, divided by the number of bolts. Best of three runs each; the
machines are shared, so compare figures taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from solver_runs import best_of_three, info_clocks, last_cycle

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "decks", "bolts"))
import bolt_mesh  # noqa: E402

STEP = 2.0e-8
PITCH = 0.03
ELEMENTS_PER_BOLT = 8 * 32 + 2 * 48


def deck(k, watched, cycles):
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, %g" % (cycles * STEP, STEP), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"bolts"', "1, 1"]
    w = bolt_mesh.Writer()
    for j in range(k):
        for i in range(k):
            bolt_mesh.bolt(w, 1, 0.005, 0.009, 0.005, 0.016, cx=i * PITCH, cy=j * PITCH)
    out += w.text()
    out += ["*CURVE", "42", "0.0, 1.0", "10.0, 1.0", "*BC_MOTION", "6, 1, 4", "1, 3, 42, 0.01"]
    if watched:
        out += ["*TABLE", "5, 4"]
        for j in range(k):
            for i in range(k):
                out.append("%d, %g, %g, 0.004" % (1 + i + k * j, i * PITCH, j * PITCH))
        out += ["*BOLT_FAILURE", '"bench"', "8", "1, 5, 1e12, 1e12, 1e12"]
    out += ["*END", ""]
    return "\n".join(out)


def clocks(folder, _screen=None):
    return info_clocks(folder), last_cycle(folder)


def timed(exe, text, folder, key):
    return best_of_three(exe, text, folder, clocks, lambda r: r[0][key])



def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [2, 4]
    work = tempfile.mkdtemp(prefix="kestrom_bolt_bench_")
    try:
        print("%4s %6s %8s %16s %14s %7s" % ("k", "bolts", "cycles", "bolt elements",
                                              "bolt check", "ratio"))
        for k in sizes:
            cycles = 200
            base, c0 = timed(exe, deck(k, False, cycles), work, "output")
            watched, c1 = timed(exe, deck(k, True, cycles), work, "output")
            bolts = k * k
            stages = sum(base[key] for key in ("strains and rotations", "stress update",
                                               "internal forces"))
            per_bolt_elements = stages / (bolts * c0)
            per_check = (watched["output"] - base["output"]) / (bolts * c1)
            print("%4d %6d %8d %14.3g s %12.3g s %7.3f" % (
                k, bolts, c1, per_bolt_elements, per_check, per_check / per_bolt_elements))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
