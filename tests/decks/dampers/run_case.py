#!/usr/bin/env python3
"""Curve damper decks, written here from their parameters, run in a fresh
folder and checked against the answers of physics.

Two blocks of 4 x 4 hexahedra, one element thick, face each other across a
gap along x: the slave block is held, the master block is driven along x at
a prescribed velocity. The damper's coordinate system sits in the middle of
the gap with its first axis along x, so both anchors are the nine interior
nodes of the facing faces and the damper is compressed as the master block
approaches.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="damper.k", args=(), threads=2):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="damper.k", args=(), threads=2):
    return run_deck_ok(exe, text, folder, name, args, threads)


# ---- Deck text ----------------------------------------------------------------------------
# Lengths are powers of 2, so that the anchor centres of the symmetric
# anchors come out exactly on the axis.
PITCH = 0.03125     # element edge across the blocks
THICK = 0.03125     # block thickness along x
GAP = 0.0078125     # half the gap between the blocks
DAMPER_ID = 7
DAMPER_MASS = 0.01
T_TURN = 1.0e-3     # the master block turns back here
CURVE_A, CURVE_D, CURVE_MOTION = 1, 4, 9


def block(first_node, first_element, part, x0):
    ids, lines, n = {}, [], first_node
    for i in range(2):
        for j in range(5):
            for k in range(5):
                ids[(i, j, k)] = n
                lines.append("%d, %.6f, %.6f, %.6f" % (n, x0 + i * THICK, (j - 2) * PITCH,
                                                       (k - 2) * PITCH))
                n += 1
    elements, e = [], first_element
    for j in range(4):
        for k in range(4):
            c = [ids[(0, j, k)], ids[(1, j, k)], ids[(1, j + 1, k)], ids[(0, j + 1, k)],
                 ids[(0, j, k + 1)], ids[(1, j, k + 1)], ids[(1, j + 1, k + 1)],
                 ids[(0, j + 1, k + 1)]]
            elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
            e += 1
    return lines, elements


def curve(number, points):
    return ["*CURVE", "%d" % number] + ["%.17g, %.17g" % p for p in points]


def motion(speed, t_end, turn=T_TURN):
    """Approach at `speed` until `turn`, then go back at the same speed."""
    return curve(CURVE_MOTION, [(0.0, -speed), (turn, -speed), (turn * 1.0001, speed),
                                (max(t_end, 2.0 * turn), speed)])


def damper_deck(card2, card3, curves, t_end, ascii_dt, dump_dt=1.0, title='"axial damper"',
                extra=()):
    slave_nodes, slave_elements = block(1, 1, 1, -GAP - THICK)
    master_nodes, master_elements = block(101, 101, 2, GAP)
    damper = ["*CONNECTOR_DAMPER"] + ([title] if title else []) + ["%d" % DAMPER_ID, card2,
                                                                    card3]
    return "\n".join([
        "*KEYWORD",
        "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
        "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
        "*PART", '"slave"', "1, 1",
        "*PART", '"master"', "2, 1",
        "*NODE"] + slave_nodes + master_nodes + ["*ELEMENT_SOLID"] + slave_elements +
        master_elements + [
        "*COORDINATE_SYSTEM_FIXED", "5, 0.0, 0.0, 0.0", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0"] +
        curves + damper + [
        "*BC_MOTION", "6, 1, 7, 0",
        "*BC_MOTION", "6, 2, 5, 0", "1, 1, %d, 1.0" % CURVE_MOTION] + list(extra) + [
        "*END", ""])


def card2(c, k, mass=DAMPER_MASS, slave=1, master=2, system=5, radius=0.1, half=2 * GAP):
    return "%d, %d, %d, %g, %g, %g, %g, %g, 0" % (slave, master, system, radius, half, mass, c, k)


def damper_rows(folder):
    return rows(os.path.join(folder, "damper.out"))


# Columns of damper.out.
TIME, ID, FN, FT, M, DC, DS, WE, WD = range(9)


# ---- Axial force: flat curve A, velocity curve D ------------------------------------------
F0, V1, REDUCTION = 5000.0, 4.0, 0.25


def axial_rate(exe, work):
    """A flat at F0, D(v) = v / v1, c = 0.25, k = 0: while compressed at v
    the force is F0 v / v1; once the block turns back (the compression
    decreasing) it is (1 - c) F0."""
    curves = curve(CURVE_A, [(-1.0, F0), (1.0, F0)]) + curve(CURVE_D, [(0.0, 0.0),
                                                                        (100.0, 100.0 / V1)])
    for speed in (1.0, 2.0, 8.0):
        t_end = 1.5 * T_TURN
        folder = os.path.join(work, "v%g" % speed)
        run_ok(exe, damper_deck(card2(REDUCTION, 0.0), "%d, 0, 0, %d" % (CURVE_A, CURVE_D),
                                curves + motion(speed, t_end), t_end, 1e-12), folder)
        out = damper_rows(folder)
        check(out[0][FN] == F0, "first row: %s" % out[0])
        loading = [r for r in out[1:] if r[TIME] < 0.99 * T_TURN]
        unloading = [r for r in out if r[TIME] > 1.01 * T_TURN]
        check(len(loading) > 100 and len(unloading) > 50, "%d and %d rows" %
              (len(loading), len(unloading)))
        for r in loading:
            check(near(r[FN], F0 * speed / V1, 5e-6), "loading at v = %g: %s" % (speed, r))
            check(r[FT] == 0.0, "lateral force %s" % r)
        for r in unloading:
            check(r[DC] > 0.0, "the block went too far back: %s" % r)
            check(near(r[FN], (1.0 - REDUCTION) * F0, 5e-6), "unloading: %s" % r)
        # Compression from the prescribed motion.
        r = loading[-1]
        check(near(r[DC], speed * r[TIME], 1e-4), "compression %g at t = %g" % (r[DC], r[TIME]))
    print("axial rate: F0 v / v1 at three speeds, (1 - c) F0 on the way back")


# ---- Energies: linear curve A -------------------------------------------------------------
K = 1.0e6
SPEED = 1.0
# The energy decks turn later and move slower: the work of a cycle is booked
# by the velocities around its step, so the loop's error in the energies
# falls with the steps per half cycle (about 1,100 here).
SLOW, SLOW_TURN = 0.2, 5.0e-3


def energies(exe, work):
    """A = K d. With c = 0 the elastic energy is K d^2 / 2 and nothing is
    dissipated; with c = 0.5, loaded to dm and back, K dm^2 / 4 is
    dissipated and the elastic energy returns to 0. The damper step is
    0.5 sqrt(m / K) (k = 0: the slope of A alone)."""
    curves = curve(CURVE_A, [(-1.0, -K), (1.0, K)])
    t_end = 2.0 * SLOW_TURN
    dm = SLOW * SLOW_TURN
    for c in (0.0, 0.5):
        folder = os.path.join(work, "c%g" % c)
        run_ok(exe, damper_deck(card2(c, 0.0), "%d, 0, 0, 0" % CURVE_A,
                                curves + motion(SLOW, t_end, SLOW_TURN), t_end, t_end / 400.0),
               folder)
        out = damper_rows(folder)
        # The work of a cycle is booked after its row: from a fifth of the
        # way on that lag is below 1 %.
        loading = [r for r in out if 0.2 * SLOW_TURN < r[TIME] < 0.99 * SLOW_TURN]
        check(len(loading) > 50, "%d rows while loading" % len(loading))
        for r in loading:
            check(near(r[WE], 0.5 * K * r[DC] ** 2, 0.01), "loading, c = %g: %s" % (c, r))
            check(r[WD] == 0.0, "dissipation while loading: %s" % r)
        last = out[-1]
        check(last[DC] < 0.02 * dm, "the compression did not return: %s" % last)
        if c == 0.0:
            for r in out:
                check(r[WD] == 0.0, "c = 0 dissipates: %s" % r)
                check(near(r[WE], 0.5 * K * r[DC] ** 2, 0.01, 0.01 * 0.5 * K * dm ** 2),
                      "c = 0: %s" % r)
        else:
            check(near(last[WD], 0.25 * K * dm ** 2, 0.01), "dissipated %g, expected %g" %
                  (last[WD], 0.25 * K * dm ** 2))
            check(abs(last[WE]) <= 0.01 * 0.25 * K * dm ** 2, "elastic energy %g at the end" %
                  last[WE])
        # The energy balance books the damper energies in its joint and
        # damper columns.
        balance = rows(os.path.join(folder, "energy.out"))[-1]
        check(balance[0] == last[TIME] and
              near(balance[JOINT_ELASTIC], last[WE], 1e-5, 1e-9) and
              near(balance[JOINT_DISSIPATED], last[WD], 1e-5, 1e-9),
              "energy.out %s against damper.out %s" % (balance, last))
        steps = rows(os.path.join(folder, "dt.out"))
        expected = 0.5 * math.sqrt(DAMPER_MASS / K)
        check(all(near(r[DAMPER_STEP], expected, 1e-5) for r in steps),
              "damper step %s, expected %g" % (steps[-1][DAMPER_STEP], expected))
    print("energies: K d^2 / 2 without dissipation, K dm^2 / 4 dissipated with c = 0.5")


# Column of the damper step in dt.out, and the joint-and-damper columns of
# energy.out.
DAMPER_STEP = 10
JOINT_ELASTIC, JOINT_DISSIPATED = 22, 23


# ---- File: title table, header and first row ------------------------------------------------
HEAD = """\
# UNIT SYSTEM: undefined
#
#--------------------------------------------------------------|--------|
#                            title                             |   id   |
#--------------------------------------------------------------|--------|
#%axial damper (7)                                                     7
#%                                                                    12
#
#. Time {Time}
#$ Damper id
#! Normal force {Force}
#! Shear force {Force}
#! Moment {Moment}
#! Compression {Displacement}
#! Shear displacement {Displacement}
#! Elastic energy {Energy}
#! Dissipated energy {Energy}
#
#------------|---------|------------|------------|------------|------------|------------\
|------------|------------|
#    time    |   id    |     Fn     |     Ft     |     M      |     dc     |     ds     \
|     We     |     Wd     |
#------------|---------|------------|------------|------------|------------|------------\
|------------|------------|
 0.000000E+00         7  0.50000E+04  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\
  0.00000E+00  0.00000E+00
 0.000000E+00        12  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00\
  0.00000E+00  0.00000E+00
"""


def file_layout(exe, work):
    """The title table with a titled and an untitled damper, the column
    header and the rows of the first cycle, byte for byte; rows only at the
    ASCII output times; the "[ DAMPERS ]" block of the info file."""
    curves = curve(CURVE_A, [(-1.0, F0), (1.0, F0)])
    t_end = 1e-4
    # The second damper has no title and no curves: its components are 0.
    second = ["*CONNECTOR_DAMPER", "12", card2(0.0, 0.0), "0, 0, 0, 0"]
    text = damper_deck(card2(REDUCTION, 0.0), "%d, 0, 0, 0" % CURVE_A,
                       curves + motion(0.0, t_end), t_end, t_end / 4.0, extra=second)
    run_ok(exe, text, work)
    with open(os.path.join(work, "damper.out")) as f:
        lines = f.read().splitlines(keepends=True)
    head = HEAD.splitlines(keepends=True)
    check(lines[:len(head)] == head, "damper.out begins:\n%s" % "".join(lines[:len(head)]))
    # Two rows (one per damper) at each ASCII output time, as energy.out has them.
    times = [r[TIME] for r in damper_rows(work)]
    output = [r[0] for r in rows(os.path.join(work, "energy.out"))]
    check(times == [t for t in output for _ in (7, 12)], "rows at %s, outputs at %s" %
          (times, output))
    with open(os.path.join(work, "kestrom.info")) as f:
        info = f.read().splitlines()
    at = info.index("[ DAMPERS ]")
    expected = ["[ DAMPERS ]", "",
                "  DAMPER ID                   7",
                "  TITLE                       axial damper",
                "  Slave part ID               1",
                "  Master part ID              2",
                "  Coordinate system ID        5",
                "  R                           0.1",
                "  h                           0.015625",
                "",
                "  DAMPER ID                   12",
                # A text that begins with "-" takes the label's last column.
                "  TITLE                      -no title-"]
    check(info[at:at + len(expected)] == expected, "info block:\n%s" %
          "\n".join(info[at:at + len(expected)]))
    print("file layout: title table, header and first rows as written")


# ---- Refused input -------------------------------------------------------------------------
def refusals(exe, work):
    """Commands the set-up refuses, each naming its command."""
    a = "%d, 0, 0, 0" % CURVE_A
    curves = curve(CURVE_A, [(-1.0, F0), (1.0, F0)])
    # Each case: name, cards 2 and 3, the message, the card (2 or 3) and field named.
    table = [
        ("massless", card2(0.0, 0.0, mass=0.0), a, "Mass must be positive", 2, 6),
        ("negative mass", card2(0.0, 0.0, mass=-1.0), a, "Mass must be positive", 2, 6),
        ("no slave part", card2(0.0, 0.0, slave=99), a, "Invalid part ID (99)", 2, 1),
        ("no master part", card2(0.0, 0.0, master=98), a, "Invalid part ID (98)", 2, 2),
        ("no system", card2(0.0, 0.0, system=6), a, "Invalid coordinate system ID (6)", 2, 3),
        ("no curve", card2(0.0, 0.0), "%d, 0, 77, 0" % CURVE_A, "Invalid curve/function ID (77)",
         3, 3),
        # Nothing within reach and the axis in no element of the slave part.
        ("no anchor", card2(0.0, 0.0, radius=1e-3, half=1e-3), a,
         "Can not find enough nodes near origin of coordinate system", 2, 1),
    ]
    for name, c2, c3, message, card, field in table:
        folder = os.path.join(work, name.replace(" ", "_"))
        text = damper_deck(c2, c3, curves + motion(1.0, 1e-4), 1e-4, 1e-5)
        line = text.split("\n").index(c2) + 1 + (card - 2)
        code, out = run(exe, text, folder)
        scratch_runs.check_refused(name, code, out, message,
                                   "CONNECTOR_DAMPER at line %d,%d" % (line, field))
    print("refusals: %d commands" % len(table))


# ---- Dump and continue, thread counts --------------------------------------------------------
def continued(exe, work):
    """A damper with c = 0.5, k != 0 and a velocity curve, loaded and
    unloaded: the run dumped at 70 % of its time (after the turn) and
    continued with "d=" ends with a dump bitwise equal to the uninterrupted
    run's and writes rows of that run; the uninterrupted run gives the same
    files and dumps at 1 and 4 threads."""
    t_end = 1.6 * T_TURN
    curves = curve(CURVE_A, [(-1.0, -K), (1.0, K)]) + curve(CURVE_D, [(0.0, 0.5), (10.0, 1.5)])
    text = damper_deck(card2(0.5, 2.0 * K), "%d, 0, 0, %d" % (CURVE_A, CURVE_D),
                       curves + motion(SPEED, t_end), t_end, t_end / 50.0,
                       dump_dt=0.7 * t_end)
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, ("damper.out", "energy.out"))
    # The continuation restores the files of the dump and appends to them:
    # its damper.out is the whole run's.
    for name in ("damper.out", "energy.out"):
        with open(os.path.join(whole[1], name)) as a, open(os.path.join(cont, name)) as b:
            check(a.read() == b.read(), "%s of the continuation differs" % name)
    # The dump holds a damper that has dissipated energy since the turn.
    out = damper_rows(whole[1])
    before = [r for r in out if r[TIME] < 0.7 * t_end]
    check(before[-1][WD] > 0.0 and before[-1][TIME] > T_TURN,
          "nothing dissipated before the dump: %s" % before[-1])
    print("continued: %d damper rows, dumps and files equal" % len(out))


# ---- Rate limit across a curve value of 0 --------------------------------------------------
STEP_K = 1.0e7


def step_bound(exe, work):
    """Curve A steps from 0 (tension) to F0 (compression). Compressed and
    pulled back into tension with k != 0, the force falls from (1 - c) F0 to
    the curve value 0 by at most k times the change of the compression per
    cycle, also in the cycles after the curve value has become 0 (the rows
    print the compression to five digits: 5 % of the bound)."""
    t_end = 2.6 * T_TURN
    curves = curve(CURVE_A, [(-1.0, 0.0), (0.0, 0.0), (1.0e-6, F0), (1.0, F0)]) + \
        motion(1.0, t_end)
    run_ok(exe, damper_deck(card2(REDUCTION, STEP_K), "%d, 0, 0, 0" % CURVE_A, curves, t_end,
                            1e-12), work)
    out = damper_rows(work)
    back = [r for r in out if r[TIME] > 1.01 * T_TURN]
    check(back[0][FN] > 0.5 * F0 and back[-1][DC] < -0.2 * (1.0 - REDUCTION) * F0 / STEP_K,
          "the deck does not reach the step: %s .. %s" % (back[0], back[-1]))
    ramp = 0
    for a, b in zip(back, back[1:]):
        bound = STEP_K * abs(b[DC] - a[DC])
        check(abs(b[FN] - a[FN]) <= 1.05 * bound + 1.0,
              "the force changes by %g, bound %g: %s -> %s" % (b[FN] - a[FN], bound, a, b))
        ramp += 1 if b[DC] < 0.0 and b[FN] > 0.0 else 0
    check(ramp > 10, "%d cycles of the ramp in tension" % ramp)
    check(back[-1][FN] == 0.0, "the force does not reach the curve value 0: %s" % back[-1])
    print("step bound: the force ramps down over %d cycles in tension" % ramp)


CASES = {
    "axial_rate": axial_rate,
    "energies": energies,
    "file_layout": file_layout,
    "refusals": refusals,
    "continued": continued,
    "step_bound": step_bound,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "dampers"))
