#!/usr/bin/env python3
"""Tie failure (*MERGE with *MERGE_FAILURE): decks written here from their
parameters, run in a fresh folder and checked against known answers.

usage: run_case.py <kestrom> <case>
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from case_modules import load_case  # noqa: E402
from scratch_runs import Failure, check, main, run_deck_ok  # noqa: E402,F401

ties = load_case("ties")
RHO, E = 7800.0, 2.0e11


def failure_merge(failure_id, slave=2, master=1):
    return "*MERGE\n%d, %d, %d, %d, 0.0, %d, 0, 0, 0.0, 0" % (6, slave, 6, master, failure_id)


def rows(folder):
    """Rows of merge.out: (time, id, fx, fy, fz, force, area, work, sig, tau)."""
    out = []
    with open(os.path.join(folder, "merge.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            v = line.split()
            out.append((float(v[0]), int(v[1])) + tuple(float(x) for x in v[2:]))
    return out


def release_lines(folder):
    """(user node ID, time) of the release lines of the info file."""
    out = []
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line.startswith("Releasing merged node "):
                check(len(line.rstrip("\n")) == 50 and line[30:39] == " at time ",
                      "release line %r is not (a22,i8,a9,e11.3)" % line)
                out.append((int(line[22:30]), float(line[39:50])))
    return out


def pulled_blocks(v_top, t_end, failure, ascii_interval=1e-12, fine=4, extra=()):
    """Block A (2 x 2 x 2, z in [0, 1], part ID 1) held at its bottom face;
    block B (fine^3, z in [1, 2], part ID 2) tied to A's top and pulled at its
    top face with velocity v_top, which it also starts with."""
    mesh = ties.two_blocks(fine)

    def field(x):
        return v_top if abs(x[2] - 2.0) < 1e-12 else (0.0, 0.0, 0.0)

    held = [n for n, x in mesh.nodes.items() if abs(x[2]) < 1e-12 or abs(x[2] - 2.0) < 1e-12]
    deck = ties.field_deck(mesh, field, t_end, list(failure), held, extra=extra)
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (ascii_interval, t_end))
    return mesh, deck


def release_row(r, t_release):
    """Index of the row of the release cycle (the release line's time has
    three digits)."""
    k = min(range(len(r)), key=lambda i: abs(r[i][0] - t_release))
    check(abs(r[k][0] - t_release) <= 0.005 * t_release, "no row at the release time %g" %
          t_release)
    return k


def slave_face_nodes(mesh):
    return sorted(n for n, x in mesh.nodes.items() if n > 10000 and abs(x[2] - 1.0) < 1e-12)


# ---- Force criterion ------------------------------------------------------------------------
def force_release(exe, work):
    """B pulled off A under a force criterion of 1e6 N: every tie of the
    command is released in the cycle its summed normal force first reaches
    the failure force, each with its info line; from then on the command
    transmits nothing."""
    p1 = 1.0e6
    mesh, deck = pulled_blocks((0.0, 0.0, 0.05), 2e-3,
                               [failure_merge(5), "*MERGE_FAILURE_FORCE\n5, %g, 0.0" % p1])
    run_deck_ok(exe, deck, work, "force.k")
    lines = release_lines(work)
    interface = slave_face_nodes(mesh)
    check(sorted(n for n, _ in lines) == interface, "released nodes %s" % sorted(lines))
    times = set(t for _, t in lines)
    check(len(times) == 1, "release times %s" % sorted(times))
    t_release = times.pop()
    r = rows(work)
    # The row of a cycle holds the sums measured after the previous cycle's
    # integration: the release cycle's sums are in the next row.
    k = release_row(r, t_release)
    # The ties pull the slave block down (-z): the normal sum is -fz.
    check(-r[k + 1][4] >= p1 and -r[k][4] < p1,
          "normal force %g before and %g in the release cycle, failure force %g" %
          (-r[k][4], -r[k + 1][4], p1))
    check(all(row[5] == 0.0 for row in r[k + 2:]), "force after the release")
    print("force release: %d ties released at t = %g with F = %.4g (before %.4g), failure "
          "force %g" % (len(lines), t_release, -r[k + 1][4], -r[k][4], p1))


CASES = {
    "force_release": force_release,
}

if __name__ == "__main__":
    sys.exit(main(CASES, "tie_failure"))
