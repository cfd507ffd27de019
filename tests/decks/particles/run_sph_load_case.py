#!/usr/bin/env python3
"""A pressure load (LOAD_PRESSURE on an SPH sub-domain) on the free surface
of a fluid sphere of radius R, at 1 and 4 threads with "load_pressure_sph.out"
alike, checked against the answers of physics:

- the load's curve value p times its scale factor 2 acts from its start time
  to its end time, nothing before or after (average pressure column), and
  no work is done outside that window;
- the pressure on a closed surface has no resultant: the net force stays
  below 1 % of p times the loaded area;
- the sphere is squeezed: the mean distance of the surface from its centre
  falls and the load's work is positive; the work W = -p sum(A dd) with dd
  the change of the mean-distance column, summed over the rows of the window
  (10 %: the mean distance also jumps when particles enter or leave the
  surface set, which finer spheres do more often);
- the first row (t = 0) already has the loaded area of the start positions;
- the loaded area and the enclosed volume of the first row against 4 pi R^2
  and 4 pi R^3 / 3 (printed; within 10 % and 15 %, the surface particles
  lying half a spacing inside the sphere).

Columns of "load_pressure_sph.out" (0-based): 0 time, 1 id, 2..4 force,
5 average pressure, 6..8 centre, 9 mean distance, 10 area, 11 volume, 12 work.

usage: run_sph_load_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

R, P, SCALE, START, END, T_END = 0.05, 1.0e6, 2.0, 1.0e-5, 2.0e-4, 3.0e-4


def sphere_deck():
    """A soft fluid (K = 2.2e7) sphere of water density; the curve gives P."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % T_END, "*OUTPUT", "1.0, 5.0e-6, 0.0",
        "*MAT_FLUID", '"soft water"', "1, 1000.0, 2.2e7, 0.0, -1.0, 0, 0", "0.0",
        "*GEOMETRY_SPHERE", '"ball"', "2, 0", "0.0, 0.0, 0.0, %.4f" % R,
        "*PARTICLE_DOMAIN", "0, 0, 4000", "-0.1, -0.1, -0.1, 0.1, 0.1, 0.1",
        "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
        "*PARTICLE_SPH", '"water"', "1, 0", "1                            2", "0.0", "0.0",
        "*CURVE", "9", "0.0, %.4e" % P, "1.0, %.4e" % P,
        "*LOAD_PRESSURE", '"squeeze"', "7", "-9, 1, 9, %.1f, %.4e, %.4e" % (SCALE, START, END),
        "*END"]) + "\n"


def sphere(exe, folder):
    texts = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, sphere_deck(), sub, "sphere.k", threads=threads)
        texts[threads] = open(os.path.join(sub, "load_pressure_sph.out")).read()
    check(texts[1] == texts[4], "load_pressure_sph.out differs at 1 and 4 threads")
    check_sphere(os.path.join(folder, "t4"))


def check_sphere(out):
    """The load rows of the sphere run in `out` against the answers above."""
    data = [r for r in rows(os.path.join(out, "load_pressure_sph.out")) if int(r[1]) == 7]
    check(len(data) > 10, "only %d rows" % len(data))
    p = SCALE * P
    inside = [r for r in data if START <= r[0] <= END]
    for r in data:
        expected = p if START <= r[0] <= END else 0.0
        check(abs(r[5] - expected) <= 1e-5 * p, "t = %g: pressure %g, expected %g" % (r[0], r[5],
                                                                                       expected))
        if r[0] < START:
            check(r[12] == 0.0, "t = %g: work %g before the start" % (r[0], r[12]))
        if START <= r[0] <= END:
            force = math.sqrt(r[2] ** 2 + r[3] ** 2 + r[4] ** 2)
            check(force <= 0.01 * p * r[10], "t = %g: net force %g of p A %g" % (r[0], force,
                                                                               p * r[10]))
    after = [r for r in data if r[0] > END]
    check(after and all(r[12] == after[0][12] for r in after), "work after the end time")
    first, last = inside[0], inside[-1]
    check(last[9] < first[9], "the sphere was not squeezed: %g to %g" % (first[9], last[9]))
    work = last[12] - first[12]
    check(work > 0.0, "work %g" % work)
    expected = -p * sum(0.5 * (a[10] + b[10]) * (b[9] - a[9]) for a, b in zip(inside, inside[1:]))
    print("work %.5g, -p sum(A dd) %.5g" % (work, expected))
    check(abs(work - expected) <= 0.1 * abs(expected), "work %g, -p sum(A dd) %g" % (work, expected))
    # The first cycle already finds the surface of the start positions.
    check(data[0][0] == 0.0 and abs(data[0][10] - first[10]) <= 0.05 * first[10],
          "area %g at t = %g, %g at the start time" % (data[0][10], data[0][0], first[10]))
    area, volume = first[10], first[11]
    a_sphere, v_sphere = 4.0 * math.pi * R * R, 4.0 / 3.0 * math.pi * R ** 3
    print("area %.5g against 4 pi R^2 %.5g; volume %.5g against 4 pi R^3 / 3 %.5g" %
          (area, a_sphere, volume, v_sphere))
    check(abs(area - a_sphere) <= 0.1 * a_sphere, "area %g, 4 pi R^2 %g" % (area, a_sphere))
    check(abs(volume - v_sphere) <= 0.15 * v_sphere, "volume %g, 4/3 pi R^3 %g" % (volume,
                                                                                 v_sphere))


if __name__ == "__main__":
    sys.exit(scratch_runs.main({"sphere": sphere}, "sph_load"))
