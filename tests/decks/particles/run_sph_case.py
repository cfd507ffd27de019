#!/usr/bin/env python3
"""SPH sub-domains of the particle domain in whole runs, written here from
their parameters and checked against the answers of physics.

fluid_column: a MAT_FLUID column in a tall box, compressed to p0 and
released against the box face z = 0 (the particles next to the box faces
are held in their normal direction, so the floor and the side faces act as
rigid walls and the column moves as in one dimension). The release wave runs
down from the free top at c = sqrt(K/rho) (rho the column's mass over its
volume); until it reaches the floor the
floor pushes with p0 A, and when it arrives the whole column moves up at
p0/(rho c) with no pressure left, so the momentum stops growing at L/c and
the stored energy p0^2 V/(2K) has turned into kinetic energy. The energy of
the particles (kinetic, elastic, viscous damping and what the box faces took)
stays that of the start, and the history files are alike at 1 and 4 threads.

Columns of "particle_domain.out" (0-based): 0 time, ..., 10 SPH kinetic
energy (with the velocities of held particles before they are held), 11 SPH
elastic energy, 12 SPH damping work, 13 SPH plastic work, 15 Wcont, 25..27
SPH momentum. Columns of "particle_sub_domain.out": 0 time, 1 id, 2 mass,
..., 6..8 momentum, 9 kinetic energy (after holding).

usage: run_sph_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

RHO, BULK = 1000.0, 2.2e9


def column_deck(p0=1.0e6, width=0.05, length=0.5, count=6000, termination=4.5e-4):
    """Water filling z < length of a width x width x 2 length box, every face
    reflecting, under the uniform pressure p0 (an initial stress function)."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
        "*MAT_FLUID", '"water"', "1, %.1f, %.4e, 0.0, 0.0, 0, 0" % (RHO, BULK), "0.0",
        "*GEOMETRY_BOX", '"column"', "         2         0",
        "-1.0, -1.0, -1.0, 1.0, 1.0, %.4f" % length,
        "*PARTICLE_DOMAIN", "0, 0, %d" % count,
        "0.0, 0.0, 0.0, %.4f, %.4f, %.4f" % (width, width, 2 * length),
        "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
        "*PARTICLE_SPH", '"water"', "1, 0", "1                            2", "0.0", "0.0",
        "*FUNCTION", "         5", "%.6e" % -p0,
        "*INITIAL_STRESS_FUNCTION",
        "        -9         1         5         5         5         0         0         0",
        "         0",
        "*END"]) + "\n"


def run_both(exe, text, folder):
    """The run at 1 and at 4 threads; both history files byte for byte alike."""
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "sph.k", threads=threads)
        files[threads] = {name: open(os.path.join(sub, name)).read()
                          for name in ("particle_domain.out", "particle_sub_domain.out")}
    for name in files[1]:
        check(files[1][name] == files[4][name], "%s differs at 1 and 4 threads" % name)
    return os.path.join(folder, "t4")


def fluid_column(exe, folder):
    p0, width, length = 1.0e6, 0.05, 0.5
    out = run_both(exe, column_deck(p0, width, length), folder)
    domain = rows(os.path.join(out, "particle_domain.out"))
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    check(len(domain) == len(sub) and len(domain) > 100, "%d and %d rows" % (len(domain), len(sub)))
    # Energy of the particles: kinetic (after holding), elastic, damping, box faces.
    energy = [s[9] + d[11] + d[12] + d[13] + d[15] for d, s in zip(domain, sub)]
    e0 = energy[0]
    stored = p0 * p0 * sub[0][2] / RHO / (2.0 * BULK)
    check(abs(e0 - stored) < 0.25 * stored, "stored %.4e, expected about %.4e" % (e0, stored))
    for d, e in zip(domain, energy):
        check(abs(e - e0) <= 0.03 * e0, "t = %g: energy %.5e, at start %.5e" % (d[0], e, e0))
    # The momentum stops growing when the release wave reaches the floor.
    momentum = [s[8] for s in sub]
    top = max(range(len(momentum)), key=lambda k: momentum[k])
    # The wave speed sqrt(K/rho) with rho the column's mass over its volume
    # (the particles' masses, not the material density, carry the inertia).
    c = length / sub[top][0]
    expected = math.sqrt(BULK * width * width * length / sub[0][2])
    check(abs(c - expected) <= 0.05 * expected, "wave speed %.1f, expected %.1f" % (c, expected))
    # Until then the floor pushes with p0 A.
    half = [k for k in range(top) if sub[k][0] <= 0.5 * sub[top][0]][-1]
    force = momentum[half] / sub[half][0]
    check(abs(force - p0 * width * width) <= 0.05 * p0 * width * width,
          "floor force %.1f, expected %.1f" % (force, p0 * width * width))
    # The column leaves with most of the stored energy as kinetic energy.
    check(sub[top][9] > 0.85 * e0, "kinetic energy %.4e of %.4e" % (sub[top][9], e0))


CASES = {"fluid_column": fluid_column}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "sph"))
