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
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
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
    def position(i, j, k):
        f = (i * sizes[0] / counts[0], j * sizes[1] / counts[1], k * sizes[2] / counts[2])
        return [corner[a] + sum(f[b] * axes[b][a] for b in range(3)) for a in range(3)]
    nodes, elements, _ = scratch_runs.hex_block(counts, position, part, first_node, first_element,
                                                digits=15)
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


def pivot(part=1, size=0.1, lift=0.05, first_node=1, first_element=1):
    nodes, elements = hexa_block((-0.5 * size, lift, -0.5 * size),
                                 ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)),
                                 (1, 1, 1), (size, size, size), part, first_node, first_element)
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


def deck(t_end, dt, ascii_dt, body, update=None, dump_dt=None):
    lines = ["*KEYWORD", "*TIME", "%.9g, 0.0, 0.0, %.9g" % (t_end, dt),
             "*OUTPUT", "1.0, %.9g, %.9g" % (ascii_dt, dump_dt or 10 * t_end)]
    if update is not None:
        lines += ["*RIGID_BODY_UPDATE", "%d" % update]
    return "\n".join(lines + body + ["*END", ""])


def real_words(folder, name):
    """The values of a named real array in the last dump of a folder."""
    import compare_dumps
    dumps = sorted(f for f in os.listdir(folder)
                   if f.startswith("kestrom_database") and f.endswith(".bin"))
    check(dumps, "no dump in %s" % folder)
    dump = compare_dumps.Dump(os.path.join(folder, dumps[-1]))
    names = compare_dumps.slot_names()["r"]
    raw = compare_dumps.content(dump, "r", names.index(name), len(names))
    return struct.unpack("<%dd" % (len(raw) // 8), raw)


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


# ---- Ball joint -----------------------------------------------------------------------------
def rotate(theta, x):
    """x turned by the rotation vector theta (Rodrigues)."""
    angle = math.sqrt(sum(v * v for v in theta))
    if angle == 0.0:
        return list(x)
    n = [v / angle for v in theta]
    c, s = math.cos(angle), math.sin(angle)
    nx = [n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]]
    nd = sum(n[a] * x[a] for a in range(3))
    return [x[a] * c + nx[a] * s + n[a] * nd * (1 - c) for a in range(3)]


def ball(exe, work):
    """A ball joint (translations locked, rotations free) swings the bar in
    a vertical plane at 45 degrees to the x and z axes."""
    T = pendulum_period()
    p = (math.sqrt(0.5), 0.0, math.sqrt(0.5))
    body = pivot() + bar(L, W, N, THETA0, plane=p) + CSYS + gravity(G) + joint_card(7, 0)
    run_ok(exe, deck(2.2 * T, 2e-5, 2e-3, body), work)
    out = joint_rows(work)
    theta = [(r[TIME], THETA0 + sum(r[THETA + a] * p[a] for a in range(3))) for r in out]
    period = period_of(theta)
    check(near(period, T, 0.01), "period %.6g, expected %.6g" % (period, T))
    c, s = math.cos(THETA0), math.sin(THETA0)
    side = (p[1] * 0.0 - p[2] * -1.0, 0.0, p[0] * -1.0 - 0.0)
    axis = [c * [0.0, -1.0, 0.0][a] + s * side[a] for a in range(3)]
    worst = 0.0
    for r in out:
        b = rotate([r[THETA + a] for a in range(3)], axis)
        worst = max(worst, abs(math.asin(max(-1.0, min(1.0, sum(b[a] * p[a] for a in range(3)))))))
    check(worst < 1e-4, "out-of-plane angle %g" % worst)
    print("ball: period %.6g (%.6g), out of plane %.2g rad" % (period, T, worst))


# ---- Energy balance ------------------------------------------------------------------------
def balance(exe, work):
    """Over 12 periods the hinge and the ball joint hold the energy balance
    within 0.1 % of the largest kinetic energy: the work of the joint's
    force on the turning bar is what its spring stores. At this step an arm
    taken at the end of the turn gained 1.5 % of it, growing linearly."""
    T = pendulum_period()
    for name, tcode, rcode, plane in (("hinge", 7, 4, (0.0, 0.0, 1.0)),
                                      ("ball", 7, 0, (math.sqrt(0.5), 0.0, math.sqrt(0.5)))):
        folder = os.path.join(work, name)
        body = pivot() + bar(L, W, N, THETA0, plane=plane) + CSYS + gravity(G) + \
            joint_card(tcode, rcode)
        run_ok(exe, deck(12.0 * T, 1e-4, T / 50.0, body), folder)
        lines = [l.split() for l in data_lines(folder, "energy.out")]
        rigid_kinetic = [float(l[6]) for l in lines]
        drift = [abs(float(l[-1]) - float(lines[0][-1])) for l in lines]
        k_max = max(rigid_kinetic)
        # The swing reaches the kinetic energy m g L/2 (1 - cos theta0).
        lift = RHO * L * W * W * G * 0.5 * L * (1.0 - math.cos(THETA0))
        check(near(k_max, lift, 0.01), "%s: largest kinetic energy %g, expected %g" %
              (name, k_max, lift))
        check(max(drift) <= 1e-3 * k_max, "%s: balance off by %g, %.3g %% of the largest "
              "kinetic energy %g" % (name, max(drift), 100.0 * max(drift) / k_max, k_max))
        print("balance %s: within %.3g %% of the largest kinetic energy over 12 periods" %
              (name, 100.0 * max(drift) / k_max))


# ---- Friction -------------------------------------------------------------------------------
def friction(exe, work):
    """Stick-slide friction tau = 0.02 m g d about the hinge axis: each half
    swing loses 2 tau / (m g d) of amplitude, and the bar stops within
    tau / (m g d) of the vertical."""
    T = pendulum_period()
    mass = RHO * L * W * W
    ratio = 0.02
    tau = ratio * mass * G * 0.5 * L
    body = pivot() + bar(L, W, N, THETA0) + CSYS + gravity(G) + \
        joint_card(7, 4, friction=(0.0, 0.0, tau))
    run_ok(exe, deck(2.0 * T, 2e-5, 1e-3, body), work)
    out = joint_rows(work)
    angle = [THETA0 + r[THETA + 2] for r in out]
    first = -min(a for r, a in zip(out, angle) if r[TIME] < 0.75 * T)
    fall = THETA0 - first
    check(near(fall, 2 * ratio, 0.1), "half-swing loss %g, expected %g" % (fall, 2 * ratio))
    rest = angle[-len(angle) // 10:]
    spread = max(rest) - min(rest)
    check(all(abs(a) <= ratio for a in rest) and spread < 1e-3 * ratio,
          "rest angle %g .. %g, bound %g" % (min(rest), max(rest), ratio))
    dissipated = out[-1][DISSIPATED]
    check(dissipated > 0.0, "dissipated energy %g" % dissipated)
    print("friction: half-swing loss %.4g (%.4g), rest at %.3g (bound %.3g)" %
          (fall, 2 * ratio, rest[-1], ratio))


# ---- Torque curve and turning ---------------------------------------------------------------
def spin_card(part, w):
    return ["*INITIAL_VELOCITY", "6, %d, 0.0, 0.0, 0.0, 0.0, 0.0, %.17g" % (part, w),
            "0.0, 0.0, 0.0"]


def torque_curve(exe, work):
    """A torque curve T = K theta (theta in degrees) without gravity swings
    the bar about the pivot with the period 2 pi sqrt(I pi / (180 K)); a
    bar turned three times at a steady spin reports theta_z up to 6 pi."""
    mass = RHO * L * W * W
    inertia = mass * (L * L / 3.0 + W * W / 12.0)
    K = 0.01
    T = 2 * math.pi * math.sqrt(inertia * math.pi / (180.0 * K))
    w0 = 0.5
    curve = ["*CURVE", "5", "-1.0e4, %.9g" % (-1e4 * K), "1.0e4, %.9g" % (1e4 * K)]
    body = pivot() + bar(L, W, N, 0.0) + CSYS + curve + spin_card(2, w0) + \
        joint_card(7, 4, torque_curves=(0, 0, 5))
    folder = os.path.join(work, "curve")
    run_ok(exe, deck(2.2 * T, 2e-5, T / 200.0, body), folder)
    out = joint_rows(folder)
    period = period_of([(r[TIME], r[THETA + 2]) for r in out])
    check(near(period, T, 0.01), "period %.6g, expected %.6g" % (period, T))
    # Turned three times: the angle grows smoothly through +-pi.
    w = 2 * math.pi
    body = pivot() + bar(L, W, N, 0.0) + CSYS + spin_card(2, w) + joint_card(7, 4)
    folder = os.path.join(work, "turns")
    run_ok(exe, deck(3.0, 1e-5, 0.01, body), folder)
    out = joint_rows(folder)
    # Rows of the output interval (the closing row may follow within a cycle).
    angles = [r[THETA + 2] for r, q in zip(out, out[1:] + [None])
              if q is None or q[TIME] - r[TIME] > 0.005]
    steps = [b - a for a, b in zip(angles, angles[1:])]
    bad = [s for s in steps[1:] if not 0.0 < s < 2 * w * 0.01]
    check(not bad and steps[0] >= 0.0, "theta_z does not rise smoothly: %r" % bad[:5])
    check(near(angles[-1], w * out[-1][TIME], 1e-3), "theta_z %.9g at t = %g" %
          (angles[-1], out[-1][TIME]))
    check(angles[-1] > 6 * math.pi - 0.1, "theta_z ends at %g" % angles[-1])
    print("torque curve: period %.6g (%.6g); three turns end at %.6g" % (period, T, angles[-1]))


# ---- Locked joint ---------------------------------------------------------------------------
def locked(exe, work):
    """Two free cubes spinning and moving apart, locked together: the
    total linear momentum stays at its start to round-off."""
    a_nodes, a_elements = hexa_block((0.0, 0.0, 0.0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                                     (2, 2, 2), (0.2, 0.2, 0.2), 1, 1, 1)
    b_nodes, b_elements = hexa_block((0.25, 0.0, 0.0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                                     (1, 2, 1), (0.1, 0.2, 0.3), 2, 101, 101)
    body = rigid_part(1, 1000.0, "a", a_nodes, a_elements) + \
        rigid_part(2, 3000.0, "b", b_nodes, b_elements) + \
        ["*COORDINATE_SYSTEM_FIXED", "1, 0.225, 0.1, 0.1", "1.225, 0.1, 0.1, 0.225, 1.1, 0.1",
         "*INITIAL_VELOCITY", "6, 1, 1.0, 0.0, 0.5, 3.0, 0.0, 0.0", "0.1, 0.1, 0.1",
         "*INITIAL_VELOCITY", "6, 2, -2.0, 1.0, 0.0, 0.0, 5.0, 2.0", "0.3, 0.1, 0.15"] + \
        joint_card(7, 7, k=1.0e6)
    run_ok(exe, deck(0.05, 1e-5, 1e-3, body, dump_dt=0.05), work)
    words = real_words(work, "ip_rigid_rdata")
    # The centres move with the velocities given about them.
    start = [8.0 * v1 + 18.0 * v2 for v1, v2 in zip((1.0, 0.0, 0.5), (-2.0, 1.0, 0.0))]
    end = [words[0] * words[4 + a] + words[100] * words[104 + a] for a in range(3)]
    check(near(words[0], 8.0, 1e-12) and near(words[100], 18.0, 1e-12),
          "masses %r" % ((words[0], words[100]),))
    scale = 8.0 * 1.2 + 18.0 * 2.3
    drift = max(abs(e - s) for e, s in zip(end, start))
    check(drift <= 1e-12 * scale, "momentum %r, at the start %r" % (end, start))
    jr = joint_rows(work)
    check(max(abs(r[FORCE]) + abs(r[FORCE + 1]) + abs(r[FORCE + 2]) for r in jr) > 0.0,
          "the joint carries no force")
    print("locked: momentum drift %.3g of %.3g" % (drift, scale))


# ---- Stiffness curve ------------------------------------------------------------------------
def stiffness_curve(exe, work):
    """A free x translation with a linear force curve F = K d between two
    free cubes: they oscillate along x with omega^2 = K / mu (mu the reduced
    mass), while the constrained y and z hold."""
    a_nodes, a_elements = hexa_block((0.0, 0.0, 0.0), ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                                     (2, 2, 2), (0.2, 0.2, 0.2), 1, 1, 1)
    # Both centres on the joint's x line: the force turns neither body.
    b_nodes, b_elements = hexa_block((0.25, 0.0, -0.05), ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
                                     (1, 2, 1), (0.1, 0.2, 0.3), 2, 101, 101)
    K, m1, m2 = 1.0e4, 8.0, 18.0
    mu = m1 * m2 / (m1 + m2)
    T = 2 * math.pi * math.sqrt(mu / K)
    body = rigid_part(1, 1000.0, "a", a_nodes, a_elements) + \
        rigid_part(2, 3000.0, "b", b_nodes, b_elements) + \
        ["*COORDINATE_SYSTEM_FIXED", "1, 0.225, 0.1, 0.1", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
         "*CURVE", "6", "-1.0, %.9g" % -K, "1.0, %.9g" % K,
         "*INITIAL_VELOCITY", "6, 2, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0", "0.3, 0.1, 0.1"] + \
        joint_card(5, 7, k=1.0e6, stiffness_curves=(6, 0, 0))
    run_ok(exe, deck(2.2 * T, 1e-5, T / 400, body), work)
    out = joint_rows(work)
    period = period_of([(r[TIME], r[GAP]) for r in out])
    check(near(period, T, 0.01), "period %.6g, expected %.6g" % (period, T))
    amplitude = max(abs(r[GAP]) for r in out)
    check(near(amplitude, math.sqrt(mu / K) * 1.0, 0.02), "amplitude %g" % amplitude)
    side = max(abs(r[GAP + 1]) + abs(r[GAP + 2]) for r in out)
    check(side < 1e-3 * amplitude, "y, z gap %g" % side)
    print("stiffness curve: period %.6g (%.6g), amplitude %.4g" % (period, T, amplitude))


# ---- Units ----------------------------------------------------------------------------------
def rebound_deck(scale, mass_scale):
    """A hinge with stiffness k and zeta = 0.3 spun into a +-3 degree limit,
    written with lengths times `scale` and masses times `mass_scale`."""
    rho = RHO * mass_scale / scale ** 3
    k = 2.0e5 * mass_scale  # force per length: N/m -> N/mm is 1e-3
    body = pivot(size=0.1 * scale, lift=0.05 * scale) + \
        bar(L * scale, W * scale, N, 0.0, rho=rho) + \
        ["*COORDINATE_SYSTEM_FIXED", "1, 0.0, 0.0, 0.0", "%.9g, 0.0, 0.0, 0.0, %.9g, 0.0" %
         (scale, scale)] + spin_card(2, 0.5) + \
        joint_card(7, 4, limits=(0.0, 0.0, 0.0, 0.0, 3.0, 3.0), damping=0.3, k=k)
    return deck(0.5, 1e-5, 0.01, body, dump_dt=0.5)


def units(exe, work):
    """The same rebound deck in SI and in mm-tonne-s gives the same motion:
    the rotational damper scales as the units demand."""
    spins = []
    for name, scale, mass_scale in (("si", 1.0, 1.0), ("mmts", 1000.0, 1e-3)):
        folder = os.path.join(work, name)
        run_ok(exe, rebound_deck(scale, mass_scale), folder)
        words = real_words(folder, "ip_joint_rdata")
        spins.append((words[88], words[91]))  # theta_z and its rate
        out = joint_rows(folder)
        check(max(r[RPEN] for r in out) > 0.0, "%s: the bar does not reach the limit" % name)
        # What the rotational damper takes out at the limit is booked as
        # dissipated: the energy balance (last column) holds through the impact.
        balance = [float(l.split()[-1]) for l in data_lines(folder, "energy.out")]
        check(max(abs(b - balance[0]) for b in balance) <= 1e-3 * abs(balance[0]),
              "%s: energy balance from %g to %g" % (name, balance[0], balance[-1]))
    (t1, r1), (t2, r2) = spins
    check(near(t2, t1, 1e-6) and near(r2, r1, 1e-6),
          "SI: theta %.12g rate %.12g; mm-tonne-s: theta %.12g rate %.12g" % (t1, r1, t2, r2))
    print("units: rebound rate %.9g in SI, %.9g in mm-tonne-s" % (r1, r2))


# ---- Files ----------------------------------------------------------------------------------
RULER = "#" + "-" * 82 + "|--------|"
HEAD = "#" + " " * 38 + "title" + " " * 39 + "|   id   |"


def file_layout(exe, work):
    """The title table, the echo and the rows of "rigid_body_joint.out"; the
    clearance changes the reported penetration and nothing else."""
    outs = []
    for clearance in (0.0, 1.0):
        folder = os.path.join(work, "c%g" % clearance)
        body = pivot() + bar(L, W, N, THETA0) + CSYS + gravity(G) + \
            joint_card(7, 4, limits=(0.0, 0.0, 0.0, 0.0, -30.0, 45.0), clearance=clearance,
                       title="pin") + \
            joint_card(7, 0, sides=(6, 2, 6, 1), jid=12, title="")
        run_ok(exe, deck(0.05, 2e-5, 0.01, body), folder)
        with open(os.path.join(folder, "rigid_body_joint.out")) as f:
            lines = f.read().splitlines()
        at = lines.index(RULER)
        table = lines[at:at + 5]
        want = [RULER, HEAD, RULER, "#%" + "pin (1)".ljust(80) + "%10d" % 1,
                "#%" + " " * 80 + "%10d" % 12]
        check(table == want, "title table %r\nexpected %r" % (table, want))
        check(lines[0].startswith("# UNIT SYSTEM"), "first line %r" % lines[0])
        data = [l for l in lines if not l.startswith("#")]
        check(all(len(l) == 13 + 10 + 19 * 13 for l in data), "row width %r" % data[0])
        ids = [int(l[13:23]) for l in data]
        check(ids[:2] == [1, 12], "row order %r" % ids[:4])
        outs.append(joint_rows(folder))
        if clearance == 0.0:
            with open(os.path.join(folder, "kestrom.info")) as f:
                info = f.read().splitlines()
            at = info.index("[ RIGID BODY JOINTS ]")
            values = [("JOINT ID", "1"), ("TITLE", "pin"), ("First part", "1"),
                      ("Second part", "2"), ("Translational constraints", "XYZ"),
                      ("Rotational constraints", "XY"), ("First coordinate system", "1"),
                      ("Second coordinate system", "0")] + \
                [("Max rotation %s-%s" % (a, side), v) for a, pair in
                 (("x", ("0.0", "0.0")), ("y", ("0.0", "0.0")), ("z", ("-30.0", "45.0")))
                 for side, v in zip(("negative", "positive"), pair)] + \
                [("Joint clearance", "0.0"), ("Damping", "0.01"), ("Stiffness", "0.0")] + \
                [("Torque curve ID %s-axis" % a, "0") for a in "xyz"] + \
                [("Frictional torque %s-axis" % a, "0.0") for a in "xyz"] + \
                [("Stiffness curve %s-direction" % a, "0") for a in "xyz"]
            golden = ["[ RIGID BODY JOINTS ]", ""] + \
                [("  " + k).ljust(30) + v if not v.startswith("-") else ("  " + k).ljust(29) + v
                 for k, v in values] + [""]
            got = info[at:at + len(golden)]
            check(got == golden, "echo %r\nexpected %r" % (got, golden))
            check(info[at + len(golden)] == "  JOINT ID                    12" and
                  info[at + len(golden) + 2] == "  First part                  2",
                  "second joint %r" % info[at + len(golden):at + len(golden) + 3])
    plain, loose = outs
    for a, b in zip(plain, loose):
        check(a[:TPEN] == b[:TPEN], "the clearance changed a row: %r %r" % (a, b))
    check(max(r[TPEN] for r in plain) > 0.0 and max(r[TPEN] for r in loose) == 0.0,
          "penetration %g, %g with clearance" % (max(r[TPEN] for r in plain),
                                                  max(r[TPEN] for r in loose)))
    print("file layout: %d rows" % len(plain))


# ---- Restart ----------------------------------------------------------------------------
def restart_block(exe, work):
    """The keyword-deck restart writes the joints between selected parts
    with their coordinate systems, and no joint to an unselected part."""
    half = math.degrees(0.5)
    body = pivot() + bar(L, W, N, THETA0) + \
        bar(L, W, N, 0.0, part=3, first_node=3001, first_element=301, plane=(1.0, 0.0, 0.0)) + \
        CSYS + ["*COORDINATE_SYSTEM_FIXED", "2, 0.0, 0.0, 0.0", "0.0, 1.0, 0.0, -1.0, 0.0, 0.0"] + \
        gravity(G) + \
        ["*CURVE", "12345678", "-1.0e4, 0.0", "1.0e4, 0.0", "*CURVE", "2345678", "-1.0, 0.0",
         "1.0, 0.0"] + \
        joint_card(7, 0, limits=(half, 0.0, 0.0, 0.0, 0.0, 0.0), damping=0.2, k=5.0e3,
                   torque_curves=(12345678,) * 3, friction=(1.5, 2.5, 3.5),
                   stiffness_curves=(2345678,) * 3, title="pin") + \
        joint_card(7, 4, sides=(6, 1, 6, 3), jid=2, title="") + \
        joint_card(7, 7, jid=3, systems=(1, 2), title="") + \
        ["*SET_PART", '"sel"', "5", "1, 2", "*OUTPUT_STATE", "7, 5"]
    run_ok(exe, deck(0.01, 2e-5, 0.01, body, dump_dt=0.01), work)
    with open(os.path.join(work, "kestrom_state1.k")) as f:
        lines = f.read().splitlines()
    at = lines.index("*RIGID_BODY_JOINT")
    block = lines[at:lines.index("*END", at)]
    starts = [i for i, l in enumerate(block) if l == "*RIGID_BODY_JOINT"]
    check(len(starts) == 2, "%d joints written: %r" % (len(starts), block))
    first = block[:starts[1]]
    fields = lambda line: [f.strip() for f in line.split(",")]
    check(first[1] == '"pin"' and first[2] == "1", "joint head %r" % first[:3])
    check(fields(first[3]) == ["P", "1", "P", "2", "XYZ", "0", "1", "0"], "card 2 %r" % first[3])
    check(fields(first[4]) == ["-0.286E+02", "0.100E+11", "-0.100E+11", "0.100E+11", "-0.100E+11",
                               "0.100E+11", "0.000E+00", "0.200E+00", "0.500E+04"],
          "card 3 %r" % first[4])
    # Longer than 80 characters in free form: written whole.
    check(fields(first[5]) == ["12345678"] * 3 + ["0.150E+01", "0.250E+01", "0.350E+01"] +
          ["2345678"] * 3 and len(first[5]) > 80, "card 4 %r" % first[5])
    # One coordinate system: the second ID is 0.
    check(first[6:8] == ["*COORDINATE_SYSTEM_FIXED", '"pin-1"'] and len(first) == 10,
          "systems %r" % first[6:])
    check(fields(first[8])[0] == "1" and fields(first[9])[:3] == ["1.000000", "0.000000",
                                                                   "0.000000"],
          "system cards %r" % first[8:])
    second = block[starts[1]:]
    # System 1 is defined by the first joint already: a second definition of
    # the same ID would stop the reading of the deck.
    check(second[1] == "3" and second.count("*COORDINATE_SYSTEM_FIXED") == 1 and
          fields(second[6])[0] == "2", "untitled joint with two systems %r" % second)
    defined = [fields(block[i + 1 + (block[i + 1].startswith('"'))])[0]
               for i, l in enumerate(block) if l == "*COORDINATE_SYSTEM_FIXED"]
    check(sorted(defined) == ["1", "2"], "systems defined %r" % defined)
    check(fields(second[2])[4:] == ["XYZ", "XYZ", "1", "2"], "card 2 %r" % second[2])
    # The second frame turns with the bar: still two unit axes at right angles.
    axes = [float(v) for v in fields(second[-1])]
    x, y = axes[:3], axes[3:]
    check(abs(sum(v * v for v in x) - 1) < 1e-5 and abs(sum(v * v for v in y) - 1) < 1e-5 and
          abs(sum(a * b for a, b in zip(x, y))) < 1e-5, "system 2 axes %r" % second[-1])
    print("restart block: %d lines" % len(block))


# ---- Refused input --------------------------------------------------------------------------
def refusals(exe, work):
    """Faulty joint commands stop the run with their message, naming the
    command."""
    elastic = ["*MAT_ELASTIC", "9, 1000.0, 1.0e7, 0.3", "*PART", '"soft"', "9, 9", "*NODE",
               "9001, 2.0, 0.0, 0.0", "9002, 2.1, 0.0, 0.0", "9003, 2.1, 0.1, 0.0",
               "9004, 2.0, 0.1, 0.0", "9005, 2.0, 0.0, 0.1", "9006, 2.1, 0.0, 0.1",
               "9007, 2.1, 0.1, 0.1", "9008, 2.0, 0.1, 0.1", "*ELEMENT_SOLID",
               "901, 9, 9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008"]
    cases = [
        ("curve", dict(torque_curves=(0, 0, 77)), "Invalid curve/function ID"),
        ("stiffness_curve", dict(stiffness_curves=(77, 0, 0)), "Invalid curve/function ID"),
        ("entity", dict(sides=(5, 1, 6, 2)), "Invalid entity type"),
        ("csys", dict(systems=(8, 0)), "Invalid coordinate system ID"),
        ("csys2", dict(systems=(1, 8)), "Invalid coordinate system ID"),
        ("part", dict(sides=(6, 1, 6, 44)), "Invalid part ID"),
        ("connector", dict(sides=(6, 1, 41, 44)), "Invalid part ID"),
        ("not_rigid", dict(sides=(6, 1, 6, 9)), "Part must be rigid"),
        ("negative_stiffness", dict(k=-5.0), "Invalid value"),
        ("negative_damping", dict(damping=-0.5), "Invalid value"),
        ("negative_friction", dict(friction=(0.0, 0.0, -0.5)), "Invalid value"),
    ]
    for name, fields, message in cases:
        body = pivot() + bar(L, W, N, THETA0) + elastic + CSYS + joint_card(**fields)
        code, out = run(exe, deck(1e-3, 1e-4, 1e-3, body), os.path.join(work, name))
        scratch_runs.check_refused(name, code, out, message, "RIGID_BODY_JOINT")
    print("refusals: %d faulty commands stopped" % len(cases))


CASES = {
    "stiffness_curve": stiffness_curve,
    "refusals": refusals,
    "restart_block": restart_block,
    "file_layout": file_layout,
    "hinge": hinge,
    "ball": ball,
    "balance": balance,
    "friction": friction,
    "torque_curve": torque_curve,
    "locked": locked,
    "units": units,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "joints"))
