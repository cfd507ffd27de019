#!/usr/bin/env python3
"""Runs a physics deck in a fresh folder and checks its histories against the
answer of physics (analytic solutions, conservation, symmetry).

usage: run_physics_case.py <kestrom> <case> <deck>
cases: free_fall, wave_bar, patch_test, spinning_block
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import number, rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402


def half_unit(printed):
    """Half a unit of the last printed digit of an "e13.5" value (0.dddddE+xx)."""
    if printed == 0.0:
        return 0.0
    exponent = math.floor(math.log10(abs(printed))) + 1
    return 0.5 * 10.0 ** (exponent - 5)


def near_printed(printed, exact, slack=0.0, floor=0.0):
    """printed is exact rounded to its five printed digits, plus a relative
    slack and an absolute floor for round-off around zero."""
    return abs(printed - exact) <= 1.0001 * half_unit(exact) + slack * abs(exact) + floor


# ---- Free fall -----------------------------------------------------------------------
# A 0.1 m steel cube under gravity 9.81 m/s^2 along -z, nothing else acting.
G = 9.81
FALL_MASS = 7800.0 * 0.1**3


def free_fall():
    nodes = rows("node.out")
    check(len(nodes) >= 8 * 20, "node.out holds %d rows" % len(nodes))
    for r in nodes:
        t, nid = r[0], int(r[1])
        x0 = [0.1 if nid in (2, 3, 6, 7) else 0.0, 0.1 if nid in (3, 4, 7, 8) else 0.0,
              1.1 if nid >= 5 else 1.0]
        drop = G * t * t / 2.0
        # The time is printed to six digits: the drop may differ by g t dt.
        late = G * t * 0.5 * 10.0 ** (math.floor(math.log10(t)) - 5) if t > 0.0 else 0.0
        # Central differences integrate a constant acceleration exactly: every
        # node is at z0 - g t^2 / 2 and keeps x and y, to the printed digits.
        check(near_printed(r[2], x0[0], 0.0, 1e-12) and near_printed(r[3], x0[1], 0.0, 1e-12),
              "node %d at t = %g left its x, y: %s" % (nid, t, r[2:4]))
        check(near_printed(r[4], x0[2] - drop, 0.0, late), "node %d at t = %g: z = %g, expected %.6g" %
              (nid, t, r[4], x0[2] - drop))
        check(near_printed(r[7], -drop, 0.0, late), "node %d at t = %g: dz = %g, expected %.6g" %
              (nid, t, r[7], -drop))
        check(t == 0.0 or near_printed(r[13], -G), "node %d at t = %g: az = %g" % (nid, t, r[13]))
    # No strain: what round-off leaves is far below the strain that gravity
    # would cause if it acted as a surface load (rho g L / E ~ 4e-8).
    for r in rows("element.out"):
        check(all(abs(e) < 1e-12 for e in r[9:15]), "strain in free fall at t = %g: %s" %
              (r[0], r[9:15]))
        check(all(abs(s) < 1.0 for s in r[3:9]), "stress in free fall at t = %g: %s" %
              (r[0], r[3:9]))
    # Energy balance: the kinetic energy stands at the nodes' time, as
    # v(t - dt/2).v(t + dt/2) = g^2 (t^2 - dt^2 / 4) per unit mass, against the
    # work g^2 t^2 / 2 per unit mass; the -m g^2 dt^2 / 8 between them is the
    # change of the step from none to the first, which the balance books at
    # the start, so it holds at 0, within a hundredth of that term.
    dt = rows("dt.out")[1][1]
    energy = rows("energy.out")
    check(len(energy) >= 20, "energy.out holds %d rows" % len(energy))
    for r in energy:
        t = r[0]
        kinetic, work, balance = r[7], r[11], r[29]
        if t < dt:
            continue
        check(near_printed(kinetic, FALL_MASS * G * G * (t * t - dt * dt / 4.0) / 2.0, 1e-4),
              "kinetic energy at t = %g: %g" % (t, kinetic))
        check(near_printed(work, FALL_MASS * G * G * t * t / 2.0, 1e-4),
              "external work at t = %g: %g" % (t, work))
        start = FALL_MASS * G * G * dt * dt / 8.0
        # The last row stands before the step shortened to the end time, where
        # the measure of the kinetic energy weighs the two steps apart.
        slack = 0.01 * start if t < energy[-1][0] else 2.0 * start
        check(abs(balance) <= slack + half_unit(start),
              "energy balance at t = %g: %g, the start's step change %g" % (t, balance, -start))
    print("free fall: %d node rows, %d energy rows, step %g" % (len(nodes), len(energy), dt))


# ---- Wave in a bar -------------------------------------------------------------------
BAR_E, BAR_RHO, BAR_L, BAR_H, BAR_A, DRIVE = 2.0e11, 7800.0, 0.5, 0.01, 1.0e-4, 1.0


def wave_bar():
    c = math.sqrt(BAR_E / BAR_RHO)
    arrival, transit = BAR_L / c, BAR_H / c
    far = [r for r in rows("node.out") if int(r[1]) == 201]
    check(len(far) > 100, "node.out holds %d rows of node 201" % len(far))
    t_end = far[-1][0]
    # With nu = 0 an axial wave moves nothing sideways.
    for r in far:
        check(abs(r[6]) < 1e-12 and abs(r[7]) < 1e-12,
              "the far end moves sideways at t = %g: %s" % (r[0], r[6:8]))
    check(t_end > arrival + 10 * transit, "the run ends at %g" % t_end)
    # At rest until the front is three element transits away; the front (half
    # the final velocity) passes within three transits of L/c.
    for r in far:
        if r[0] <= arrival - 3 * transit:
            check(abs(r[8]) < 0.1 * DRIVE and abs(r[5]) < 0.1 * DRIVE * transit,
                  "the far end moves at t = %g before the wave: v = %g" % (r[0], r[8]))
    front = next((r[0] for r in far if r[8] >= DRIVE), None)
    check(front is not None and abs(front - arrival) <= 3 * transit,
          "the front reaches the far end at %s, expected %g within %g" % (front, arrival,
                                                                         3 * transit))
    # Then the far end moves at twice the drive velocity: its mean velocity
    # from three transits after the front to the end, and its displacement.
    start = next(r for r in far if r[0] >= arrival + 3 * transit)
    mean = (far[-1][5] - start[5]) / (far[-1][0] - start[0])
    check(abs(mean - 2 * DRIVE) <= 0.03 * 2 * DRIVE,
          "the far end moves at %g after the wave, expected %g" % (mean, 2 * DRIVE))
    expected = 2 * DRIVE * (t_end - arrival)
    check(abs(far[-1][5] - expected) <= 2 * DRIVE * 3 * transit,
          "the far end is displaced by %g at %g, expected %g" % (far[-1][5], t_end, expected))
    # The driven end pushes with rho c v A once the front has left its first
    # few elements, until the reflection comes back at 2 L/c.
    force = BAR_RHO * c * DRIVE * BAR_A
    reaction = [r for r in rows("prescribed.out") if 5 * transit <= r[0] < 2 * arrival]
    check(len(reaction) > 50, "prescribed.out holds %d rows" % len(reaction))
    for r in reaction:
        check(abs(abs(r[6]) - force) <= 0.03 * force and abs(r[2] - abs(r[6])) <= 1e-4 * force,
              "reaction at t = %g: %g, expected %g within 3 %%" % (r[0], r[6], force))
    # Nothing dissipates: the balance stays within 1 % of the work done.
    energy = rows("energy.out")
    work = max(abs(r[11]) for r in energy)
    check(work > 0.0, "no external work in energy.out")
    for r in energy:
        check(abs(r[29]) <= 0.01 * work, "energy balance at t = %g: %g, work %g" %
              (r[0], r[29], work))
    print("wave in a bar: front at %g (L/c = %g), far end at %g m/s, reaction %g..%g N "
          "(rho c v A = %g)" % (front, arrival, mean, min(abs(r[6]) for r in reaction),
                                max(abs(r[6]) for r in reaction), force))


# ---- Patch test ----------------------------------------------------------------------
# Velocity gradient of the deck (1/s; row i holds dv_i/dx_j).
PATCH_G = [[1.0e-4, 0.4e-4, -0.2e-4], [0.3e-4, -0.5e-4, 0.6e-4], [0.1e-4, 0.2e-4, 0.8e-4]]
PATCH_E, PATCH_NU = 2.0e11, 0.3
PATCH_INNER = (0.57, 0.45, 0.54)


def patch_test():
    g = PATCH_G
    lam = PATCH_E * PATCH_NU / ((1 + PATCH_NU) * (1 - 2 * PATCH_NU))
    mu = PATCH_E / (2 * (1 + PATCH_NU))
    points = rows("element.out")
    times = sorted(set(r[0] for r in points))
    check(len(times) >= 3 and len(points) == 64 * len(times),
          "element.out holds %d rows at %d times" % (len(points), len(times)))
    # G t stays near 1e-6: the small-strain answer is exact far below the
    # five printed digits (2e-6 relative allows for the terms of order G t).
    for r in points:
        t = r[0]
        eps = [g[0][0] * t, g[1][1] * t, g[2][2] * t,
               (g[0][1] + g[1][0]) * t, (g[1][2] + g[2][1]) * t, (g[2][0] + g[0][2]) * t]
        trace = eps[0] + eps[1] + eps[2]
        sig = [lam * trace + 2 * mu * eps[0], lam * trace + 2 * mu * eps[1],
               lam * trace + 2 * mu * eps[2], mu * eps[3], mu * eps[4], mu * eps[5]]
        for k in range(6):
            check(near_printed(r[9 + k], eps[k], 2e-6, 1e-15),
                  "element %d point %d at t = %g: strain %d is %g, expected %.6g" %
                  (int(r[1]), int(r[2]), t, k + 1, r[9 + k], eps[k]))
            check(near_printed(r[3 + k], sig[k], 2e-6, 1e-15 * PATCH_E),
                  "element %d point %d at t = %g: stress %d is %g, expected %.6g" %
                  (int(r[1]), int(r[2]), t, k + 1, r[3 + k], sig[k]))
    # The free inner node follows the homogeneous motion: it keeps its start
    # velocity G x and is displaced by G x t.
    inner = rows("node.out")
    check(len(inner) >= 3, "node.out holds %d rows" % len(inner))
    for r in inner:
        t = r[0]
        v = [sum(g[i][j] * PATCH_INNER[j] for j in range(3)) for i in range(3)]
        for i in range(3):
            check(near_printed(r[5 + i], v[i] * t, 2e-6, 1e-15) and near_printed(r[8 + i], v[i], 2e-6),
                  "inner node at t = %g: displacement %s, velocity %s" % (t, r[5:8], r[8:11]))
    print("patch test: %d integration point rows at %d times, %d inner node rows" %
          (len(points), len(times), len(inner)))


# ---- Spinning block ------------------------------------------------------------------
SPIN_MASS = 7800.0 * 0.06**3
SPIN_V = (2.0, -1.0, 0.5)
SPIN_W = (300.0, -200.0, 400.0)
SPIN_CENTRE = (0.03, 0.03, 0.03)


def spinning_block():
    energy = rows("energy.out")
    check(len(energy) >= 20, "energy.out holds %d rows" % len(energy))
    total0 = energy[0][1] + energy[0][7]
    check(total0 > 0.0, "no energy at the start")
    worst = 0.0
    for r in energy:
        total = r[1] + r[7]
        worst = max(worst, abs(total - total0) / total0)
        check(abs(total - total0) <= 0.01 * total0,
              "total energy at t = %g: %g, at the start %g" % (r[0], total, total0))
        check(abs(r[29] - energy[0][29]) <= 0.01 * total0,
              "energy balance at t = %g: %g" % (r[0], r[29]))
    part = [r for r in rows("part.out") if int(r[1]) == 1]
    check(len(part) >= 20, "part.out holds %d rows of part 1" % len(part))
    check(part[-1][0] >= 4.9e-3, "the run ends at %g" % part[-1][0])
    for r in part:
        t = r[0]
        for i in range(3):
            # Linear momentum m v (written in single precision).
            p = SPIN_MASS * SPIN_V[i]
            check(abs(r[15 + i] - p) <= 1e-5 * abs(p) + half_unit(p),
                  "momentum %d at t = %g: %g, expected %g" % (i + 1, t, r[15 + i], p))
            # The centre of gravity moves at v.
            cg = SPIN_CENTRE[i] + SPIN_V[i] * t
            check(abs(r[21 + i] - cg) <= 1e-5 * 0.06, "centre of gravity %d at t = %g: %g, "
                  "expected %g" % (i + 1, t, r[21 + i], cg))
            # The spin of a cube, whose inertia is the same about every axis.
            w = SPIN_W[i]
            check(abs(r[24 + i] - w) <= 0.01 * abs(w),
                  "spin %d at t = %g: %g, expected %g" % (i + 1, t, r[24 + i], w))
    print("spinning block: %d energy rows, total energy within %.2e of %g" %
          (len(energy), worst, total0))


CASES = {"free_fall": free_fall, "wave_bar": wave_bar, "patch_test": patch_test,
         "spinning_block": spinning_block}


def main():
    return run_case(sys.argv, CASES, "kestrom_physics_")


if __name__ == "__main__":
    sys.exit(main())
