#!/usr/bin/env python3
"""Rigid-body joint decks, written here from their parameters, run in a
fresh folder and checked against the answers of physics.

The pendulum: a pivot cube held by BC_MOTION and a rigid bar of length L
hanging from the origin, where the joint's coordinate system sits; gravity
pulls towards minus y and the hinge axis is z.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="joint.k", args=(), threads=2):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="joint.k", args=(), threads=2):
    return run_deck_ok(exe, text, folder, name, args, threads)


# Columns of "rigid_body_joint.out" rows.
TIME, ID, POS, GAP, THETA, FORCE, TORQUE, DISSIPATED, ELASTIC, TPEN, RPEN = \
    0, 1, 2, 5, 8, 11, 14, 17, 18, 19, 20


# ---- Deck text ------------------------------------------------------------------------------
def hexa_block(corner, axes, counts, sizes, part, first_node, first_element):
    """Nodes and hexahedra of a block spanned from `corner` along the three
    unit `axes` by counts[i] elements of sizes[i] / counts[i]."""
    nodes, elements, ids = [], [], {}
    n = first_node
    nx, ny, nz = counts
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                f = (i * sizes[0] / nx, j * sizes[1] / ny, k * sizes[2] / nz)
                x = [corner[a] + sum(f[b] * axes[b][a] for b in range(3)) for a in range(3)]
                ids[(i, j, k)] = n
                nodes.append("%d, %.15g, %.15g, %.15g" % (n, x[0], x[1], x[2]))
                n += 1
    e = first_element
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]]
                elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
                e += 1
    return nodes, elements


def rigid_part(part, rho, title, nodes, elements):
    return ["*MAT_RIGID", "%d, %.9g, 1.0e9, 0.3" % (part, rho), "*PART", '"%s"' % title,
            "%d, %d" % (part, part), "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements


def bar(L, w, n, theta0, plane=(0.0, 0.0, 1.0), rho=2500.0, part=2, first_node=1001,
        first_element=101):
    """A bar of n elements hanging from the origin, turned by theta0 about
    the unit normal `plane` of its swing plane (which holds minus y)."""
    down = (0.0, -1.0, 0.0)
    p = plane
    side = (p[1] * down[2] - p[2] * down[1], p[2] * down[0] - p[0] * down[2],
            p[0] * down[1] - p[1] * down[0])
    c, s = math.cos(theta0), math.sin(theta0)
    axis = tuple(c * down[a] + s * side[a] for a in range(3))
    across = tuple(-s * down[a] + c * side[a] for a in range(3))
    corner = tuple(-0.5 * w * across[a] - 0.5 * w * p[a] for a in range(3))
    nodes, elements = hexa_block(corner, (axis, across, p), (n, 1, 1), (L, w, w), part,
                                 first_node, first_element)
    return rigid_part(part, rho, "bar", nodes, elements)


def pivot(part=1, size=0.1, lift=0.05):
    nodes, elements = hexa_block((-0.5 * size, lift, -0.5 * size),
                                 ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
                                 (1, 1, 1), (size, size, size), part, 1, 1)
    return rigid_part(part, 2500.0, "pivot", nodes, elements) + ["*BC_MOTION", "6, %d, 7, 7" % part]


def joint_card(tcode=7, rcode=4, limits=(0.0,) * 6, clearance=0.0, damping=0.0, k=0.0,
               torque_curves=(0, 0, 0), friction=(0.0, 0.0, 0.0), stiffness_curves=(0, 0, 0),
               sides=(6, 1, 6, 2), systems=(1, 0), jid=1, title="hinge"):
    return ["*RIGID_BODY_JOINT"] + (['"%s"' % title] if title else []) + ["%d" % jid,
            "%d, %d, %d, %d, %d, %d, %d, %d" % (sides + (tcode, rcode) + systems),
            ", ".join("%.9g" % v for v in tuple(limits) + (clearance, damping, k)),
            "%d, %d, %d, %.9g, %.9g, %.9g, %d, %d, %d" % (tuple(torque_curves) + tuple(friction) +
                                                      tuple(stiffness_curves))]


CSYS = ["*COORDINATE_SYSTEM_FIXED", "1, 0.0, 0.0, 0.0", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0"]


def gravity(g):
    return ["*CURVE", "91", "0.0, %.9g" % g, "1.0e6, %.9g" % g, "*LOAD_GRAVITY", "2, 91"]


def deck(t_end, dt, ascii_dt, body, update=None):
    lines = ["*KEYWORD", "*TIME", "%.9g, 0.0, 0.0, %.9g" % (t_end, dt),
             "*OUTPUT", "1.0, %.9g, %.9g" % (ascii_dt, 10 * t_end)]
    if update is not None:
        lines += ["*RIGID_BODY_UPDATE", "%d" % update]
    return "\n".join(lines + body + ["*END", ""])


def joint_rows(folder, jid=1):
    old = os.getcwd()
    os.chdir(folder)
    try:
        return [r for r in rows("rigid_body_joint.out") if int(r[ID]) == jid]
    finally:
        os.chdir(old)


def crossings(samples):
    """Times at which the angle passes 0 (linear interpolation)."""
    out = []
    for (t0, a0), (t1, a1) in zip(samples, samples[1:]):
        if (a0 < 0.0) != (a1 < 0.0):
            out.append(t0 + (t1 - t0) * (-a0) / (a1 - a0))
    return out


def period_of(samples):
    both = crossings(samples)
    check(len(both) >= 3, "%d crossings" % len(both))
    return 2.0 * (both[-1] - both[0]) / (len(both) - 1)


# ---- Hinge pendulum -------------------------------------------------------------------------
L, W, N, RHO, G, THETA0 = 1.0, 0.02, 20, 2500.0, 9.81, math.radians(5.0)


def pendulum_period(theta0=THETA0):
    return 2 * math.pi * math.sqrt(2 * L / (3 * G)) * (1 + theta0 ** 2 / 16)


def hinge(exe, work):
    T = pendulum_period()
    dt = 2e-5
    mass = RHO * L * W * W
    # Largest pivot force: weight plus the centripetal and tangential terms
    # of the swing through the bottom, m g (1 + 3/2 (1 - cos theta0)).
    f_max = mass * G * (1.0 + 1.5 * (1.0 - math.cos(THETA0))) * 1.01
    for U in (0, 2):
        folder = os.path.join(work, "u%d" % U)
        body = pivot() + bar(L, W, N, THETA0) + CSYS + gravity(G) + joint_card(7, 4)
        run_ok(exe, deck(2.2 * T, dt, 2e-3, body, update=U), folder)
        out = joint_rows(folder)
        # The joint measures the turn from the start: the bar's angle from
        # the vertical is theta0 + theta_z.
        theta = [(r[TIME], THETA0 + r[THETA + 2]) for r in out]
        period = period_of(theta)
        check(near(period, T, 0.01), "U = %d: period %.6g, expected %.6g" % (U, period, T))
        amplitude = max(abs(a) for _, a in theta)
        check(near(amplitude, THETA0, 0.02), "amplitude %g" % amplitude)
        # The spring in use: k = 0.1 m_e / dt^2 with m_e the bar's smallest
        # moment over (L/2)^2, bounded by k_r / |d|^2.
        lam = mass * 2 * W * W / 12.0
        m_e = min(mass, lam / (0.5 * L) ** 2)
        k = 0.1 * m_e / dt ** 2
        gap = max(math.sqrt(sum(r[GAP + a] ** 2 for a in range(3))) for r in out)
        check(gap <= 2 * f_max / k, "gap %g, bound %g" % (gap, 2 * f_max / k))
        tilt = max(max(abs(r[THETA]), abs(r[THETA + 1])) for r in out)
        check(tilt <= 1e-6, "theta x, y %g" % tilt)
        print("hinge U = %d: period %.6g (%.6g), gap %.3g (bound %.3g), tilt %.2g" %
              (U, period, T, gap, 2 * f_max / k, tilt))


CASES = {
    "hinge": hinge,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "joints"))
