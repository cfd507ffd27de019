#!/usr/bin/env python3
"""Ties of SPH sub-domains (MERGE with a sub-domain as first entity) in whole
runs, written here from their parameters and checked against the answers of
physics, each at 1 and 4 threads with the history files alike.

face_tie: one layer of water particles lying on a steel plate, tied to the
plate's top faces; the plate is driven along x at the constant acceleration
a (velocity a t). Once the ties have taken up the slack the layer moves with
the plate, so the force the ties put on the plate (the MERGE row of
"merge.out", columns 2..4) is -M a with M the layer's mass (column 2 of
"particle_sub_domain.out"), 5 % on its mean over the second half.

pair_tie: two water slabs side by side, the left one under an initial
pressure, the right one tied to it by pair springs. The left slab expands
and pushes and pulls the right one; the pair springs and the SPH pair forces
are internal, so the total x momentum of the SPH particles (column 25 of
"particle_domain.out") stays 0 within 1e-6 of the momentum either slab
takes; without the tie the right slab takes a different momentum.

usage: run_sph_tie_case.py <kestrom> <case>
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, hex_block, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

RHO, BULK = 1000.0, 2.2e9
WATER = ["*MAT_FLUID", '"water"', "1, %.1f, %.4e, 0.0, -1.0, 0, 0" % (RHO, BULK), "0.0"]


def sph(title, sub_id, geometry):
    return ["*PARTICLE_SPH", '"%s"' % title, "%d, 0" % sub_id,
            "1                   %10d" % geometry, "0.0", "0.0"]


def box(title, gid, lo, hi):
    return ["*GEOMETRY_BOX", '"%s"' % title, "%d, 0" % gid,
            ", ".join("%.4f" % v for v in tuple(lo) + tuple(hi))]


ACCELERATION, T_END = 100.0, 6.0e-3


def face_tie_deck():
    nodes, elements, _ = hex_block((4, 4, 1), lambda i, j, k: (-0.1 + 0.05 * i, -0.1 + 0.05 * j,
                                                               -0.02 + 0.02 * k), 2)
    return "\n".join(
        ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % T_END, "*OUTPUT", "1.0, 1.0e-4, 1.0"]
        + WATER + ["*MAT_ELASTIC", '"steel"', "2, 7800.0, 2.0e11, 0.3",
                   "*PART", '"plate"', "2, 2", "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
        + box("layer", 5, (-0.05, -0.05, 0.0), (0.05, 0.05, 0.005))
        + ["*PARTICLE_DOMAIN", "0, 0, 400", "-0.1, -0.1, -0.05, 0.1, 0.1, 0.05",
           "0, 0, 0, 0, 0, 0", "0.0, 0, 0"]
        + sph("water", 4, 5)
        + ["*MERGE", '"tie"', "-9, 4, 6, 2",
           "*CURVE", "9", "0.0, 0.0", "1.0, %.1f" % ACCELERATION,
           "*BC_MOTION", "6, 2, 5, 0", "1, 1, 9, 1.0", "*END"]) + "\n"


def pair_tie_deck(glued=True, p0=1.0e6):
    return "\n".join(
        ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1.0e-3", "*OUTPUT", "1.0, 1.0e-4, 1.0"]
        + WATER + ["*FUNCTION", "         5", "%.6e" % -p0]
        + box("left", 5, (-0.05, -0.05, 0.0), (0.0, 0.05, 0.005))
        + box("right", 6, (-0.01, -0.05, 0.0), (0.0475, 0.05, 0.005))
        + ["*PARTICLE_DOMAIN", "0, 0, 400", "-0.1, -0.1, -0.05, 0.1, 0.1, 0.05",
           "1, 1, 1, 1, 1, 1", "0.0, 0, 0"]
        + sph("left", 4, 5) + sph("right", 8, 6)
        + (["*MERGE", '"glue"', "-9, 4, -9, 8"] if glued else [])
        + ["*INITIAL_STRESS_FUNCTION",
           "        -9         4         5         5         5         0         0         0",
           "         0", "*END"]) + "\n"


def run_both(exe, text, folder, names):
    """The run at 1 and at 4 threads; the named history files byte for byte alike."""
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "tie.k", threads=threads)
        files[threads] = {n: open(os.path.join(sub, n)).read() for n in names}
    for n in names:
        check(files[1][n] == files[4][n], "%s differs at 1 and 4 threads" % n)
    return os.path.join(folder, "t4")


def face_tie(exe, folder):
    out = run_both(exe, face_tie_deck(), folder,
                   ("merge.out", "particle_domain.out", "particle_sub_domain.out"))
    ties = [r for r in rows(os.path.join(out, "merge.out")) if int(r[1]) == 1]
    mass = rows(os.path.join(out, "particle_sub_domain.out"))[-1][2]
    later = [r for r in ties if r[0] >= 0.5 * T_END]
    check(len(later) > 5, "only %d tie rows after the transient" % len(later))
    mean = sum(r[2] for r in later) / len(later)
    expected = -mass * ACCELERATION
    print("mean tie force %.5g, M a %.5g" % (mean, expected))
    check(abs(mean - expected) <= 0.05 * abs(expected),
          "mean tie force %.5g, M a gives %.5g (M = %.5g)" % (mean, expected, mass))
    for r in later:
        check(abs(r[3]) <= 0.01 * abs(expected) and abs(r[4]) <= 0.01 * abs(expected),
              "t = %g: tie force off the x axis (%g, %g)" % (r[0], r[3], r[4]))


def pair_tie(exe, folder):
    out = run_both(exe, pair_tie_deck(), folder, ("particle_domain.out", "particle_sub_domain.out"))
    domain = rows(os.path.join(out, "particle_domain.out"))
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    left = [r[6] for r in sub if int(r[1]) == 4]
    right = [r[6] for r in sub if int(r[1]) == 8]
    scale = max(abs(v) for v in left + right)
    check(scale > 1e-5, "the slabs took no momentum (%g)" % scale)
    for r in domain:
        check(abs(r[25]) <= 1e-6 * scale,
              "t = %g: total x momentum %.3e of %.3e" % (r[0], r[25], scale))
    free = os.path.join(folder, "free")
    run_deck_ok(exe, pair_tie_deck(glued=False), free, "free.k")
    loose = [r[6] for r in rows(os.path.join(free, "particle_sub_domain.out")) if int(r[1]) == 8]
    check(abs(loose[-1] - right[-1]) > 0.1 * abs(right[-1]),
          "the tie changed nothing: %.4e glued, %.4e free" % (right[-1], loose[-1]))


if __name__ == "__main__":
    sys.exit(scratch_runs.main({"face_tie": face_tie, "pair_tie": pair_tie}, "sph_tie"))
