#!/usr/bin/env python3
"""Writes a contact deck, runs it in a fresh folder at 1 and at 4 threads and
checks its histories against the answer of physics.

usage: check_contact.py <kestrom> <case>
cases:
  impact          two equal elastic blocks (nu = 0, 4 x 4 x 8 linear
                  hexahedra each, length L, no gravity, mu = 0, damping
                  coefficient 1e-3, penalty stiffness k = 10 E / h), the
                  striker at v0 onto the resting target: the contact lasts
                  2 L / c (c = sqrt(E / rho)), after which the striker is at
                  rest and the target moves at v0 (3 %); the momentum never
                  changes.
                  The first contact step is the set-up's estimate
                  2 sqrt(m_t / (A_t k)) (m_t a tenth of an element's mass,
                  A_t half an element face).
  impact_balance  the same deck at a time step scale of 0.1 (output about
                  every cycle): the energy
                  balance within 1 % of the impact energy at every output,
                  and the deepest striker face node within 10 % of the peak
                  penetration of a one-dimensional chain of the same lumped
                  masses, springs E A / h and contact spring k A. The face
                  nodes of both models bounce on the stiff contact spring
                  (elastic collisions of lumped masses), which takes the
                  penetration to about 2.2 rho c v0 / k, above the
                  quasi-static rho c v0 / (2 k); at the default scale of 0.9
                  the balance swings by a few per cent during the contact in
                  both models, and it closes as the step shrinks.
  resting         an elastic block (mu = 0) resting under gravity on a fixed
                  block, both 2 x 2 x 4 linear hexahedra, k = 10 E / h: over
                  the time after the first settling the mean summed contact
                  force is m g (1 %) and the mean penetration m g / (k A)
                  (5 %).
  resting_one_way the same with the one-way flag (the block's points on the
                  base only): the penetration is 2 m g / (k A).
  sliding         the same block (lying on its side, 4 x 2 x 2) pushed at v0
                  along a long fixed base, mu = 0.3, damping coefficient
                  1e-3 (friction follows the elastic normal force, so a
                  strong damping would carry part of the weight without
                  friction): it slows down at mu g (2 %) and stops after
                  v0^2 / (2 mu g) (3 %).
  gliding         the same with mu = 0: the speed holds (0.1 %).
  teleport        the block of the sliding deck at rest (mu = 0.3) teleported
                  10 mm along its base at 30 ms: from 20 ms after the jump the
                  mean summed contact force is m g (1 %) and the block does
                  not slide (1e-3 m/s).
  symmetric       two equal Johnson-Cook blocks, mirror images of each other
                  across z = 0, at +v0 and -v0 onto each other: the run
                  stays a mirror image (momenta and facing nodes within
                  1e-5).
  taylor          the copper Taylor rod of examples/taylor_bar.py (coarse
                  mesh 3 2 36) on an elastic steel block through a
                  frictionless contact with the automatic stiffness instead
                  of its rigid wall: the final length within the band of the
                  wall test (21.3-21.8 mm) and within 0.05 mm of the wall run,
                  the energy balance within 2 %, the rod's volume within
                  1.5 %, no contact point deeper than 4 rho c_d v0 / k (c_d
                  the copper's dilatational speed, k the smaller automatic
                  stiffness).
  taylor_radius   the same run: the mushroom radius within the wall test's
                  band (6.9-7.3 mm) and within 0.1 mm of the wall run. Not
                  met: the wall holds every impact-face node at z = 0 (a
                  two-sided constraint) while the contact lets the face
                  lift; the rim rises about 0.2 mm off the block in the
                  first 20 us as the corner rolls outward and stays there,
                  and its radius comes out 0.2 mm larger (7.32 against 7.10
                  mm).
The two thread counts must give the same "energy.out" byte for byte.

With "device" after the case the deck runs its contact search on the device
("*GPU" switch 4; host device here), at 1 and at 4 threads with "energy.out"
and "contact.out" byte for byte the same, and passes the same checks of
physics. The device path's pair takes its location from the single-precision
fine search, tries every point every cycle, scans with the triangles' size
values and keeps bonds, so it is not bitwise the CPU path: the impact's
target velocity is held within 1 % of a CPU run, the sliding distance within
2 %, and the Taylor rod's length within 0.05 mm and its radius within 0.1 mm
of the CPU contact run (in place of the wall run). The case "three_devices"
runs the impact with the contact module on device 2 of three emulated
devices: "energy.out", "contact.out" and "part.out" as on one device, byte for
byte.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from hexa_boxes import box, box_elements  # noqa: E402
from history_rows import number, rows  # noqa: E402


class Failure(Exception):
    pass


PROBLEMS = []


def check(condition, message):
    """Keeps the first failure of each kind; the case reports them all."""
    if not condition and not any(m.split(" at ")[0] == message.split(" at ")[0]
                                 for m in PROBLEMS):
        PROBLEMS.append(message)


def verdict():
    if PROBLEMS:
        raise Failure("\n  ".join([""] + PROBLEMS))


# ---- Block on block -------------------------------------------------------------------
E, RHO, L, WIDTH, NX, NZ, V0, GAP = 2.0e11, 7800.0, 0.08, 0.04, 4, 8, 10.0, 1.0e-4
H = L / NZ
K = 10.0 * E / H
C = (E / RHO) ** 0.5
MASS = RHO * WIDTH * WIDTH * L
T_END = 7.0e-5


def impact_deck(threads, scale=0.9, interval=2.5e-7):
    """Target z in [0, L], striker z in [L + GAP, 2 L + GAP] moving at -V0."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (T_END, scale), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, 1.0),
           "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E),
           "*PART", '"target"', "1, 1", "*PART", '"striker"', "2, 1", "*NODE"]
    ids = {}
    for block, z0 in ((1, 0.0), (2, L + GAP)):
        for kz in range(NZ + 1):
            for jy in range(NX + 1):
                for ix in range(NX + 1):
                    ids[(block, ix, jy, kz)] = len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (len(ids), ix * WIDTH / NX,
                                                         jy * WIDTH / NX, z0 + kz * H))
    out.append("*ELEMENT_SOLID")
    element = 0
    for block in (1, 2):
        for kz in range(NZ):
            for jy in range(NX):
                for ix in range(NX):
                    element += 1
                    corners = [ids[(block, ix + a, jy + b, kz + c)] for (a, b, c) in
                               ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                                (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                    out.append(", ".join(str(x) for x in [element, block] + corners))
    out += ["*CONTACT", '"impact"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, K),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -V0),
            "*OUTPUT_NODE"]
    # The facing nodes of both blocks, target first.
    for jy in range(NX + 1):
        for ix in range(NX + 1):
            out.append("0, %d" % ids[(1, ix, jy, NZ)])
            out.append("0, %d" % ids[(2, ix, jy, 0)])
    out.append("*END")
    return "\n".join(out) + "\n"


def impact():
    momentum_and_velocities()
    first = rows("dt.out")[0]
    expected = 2.0 * (0.1 * RHO * H ** 3 / (0.5 * H * H * K)) ** 0.5
    check(abs(first[5] - expected) <= 1e-4 * expected,
          "first contact step %g, expected %g" % (first[5], expected))


def impact_balance():
    energy_and_penetration()


def chain_penetration(dt, t_end):
    """Peak contact penetration of two one-dimensional chains of NZ bars
    (lumped masses, springs E A / h, contact spring k A on the facing end
    nodes, no tension) integrated by central differences."""
    area = WIDTH * WIDTH
    ks, kc, m = E * area / H, K * area, RHO * area * H
    n = NZ + 1
    mass = [m] * (2 * n)
    for i in (0, n - 1, n, 2 * n - 1):
        mass[i] = 0.5 * m
    x0 = [i * H for i in range(n)] + [L + GAP + i * H for i in range(n)]
    x = list(x0)
    v = [0.0] * n + [-V0] * n
    deepest = 0.0
    for _ in range(int(t_end / dt)):
        f = [0.0] * (2 * n)
        for b in (0, n):
            for i in range(b, b + NZ):
                s = ks * ((x[i + 1] - x[i]) - (x0[i + 1] - x0[i]))
                f[i] += s
                f[i + 1] -= s
        g = x[n - 1] - x[n]
        if g > 0.0:
            f[n - 1] -= kc * g
            f[n] += kc * g
        deepest = max(deepest, g)
        v = [v[i] + dt * f[i] / mass[i] for i in range(2 * n)]
        x = [x[i] + dt * v[i] for i in range(2 * n)]
    return deepest


def momentum_and_velocities():
    part = rows("part.out")
    target = [r for r in part if int(r[1]) == 1]
    striker = [r for r in part if int(r[1]) == 2]
    total = [r for r in part if int(r[1]) == 0]
    check(len(target) > 100, "part.out holds %d rows of the target" % len(target))
    momentum = MASS * V0

    # Momentum (z, column 18) of the whole model at every output.
    start = total[0][17]
    for r in total:
        check(abs(r[17] - start) <= 1e-5 * momentum,
              "momentum at t = %g: %g, at the start %g" % (r[0], r[17], start))

    # Contact from the first change of the target's momentum to its last.
    moving = [r[0] for r, q in zip(target[1:], target) if abs(r[17] - q[17]) > 1e-4 * momentum]
    check(moving, "the target never moves")
    duration = moving[-1] - moving[0]
    check(abs(duration - 2 * L / C) <= 0.05 * 2 * L / C,
          "contact from %g to %g: %g, expected 2 L / c = %g" % (moving[0], moving[-1], duration,
                                                                  2 * L / C))
    after = [i for i, r in enumerate(target) if r[0] > moving[-1]]
    check(after, "no output after the contact")
    for i in after:
        check(abs(striker[i][14]) < 0.03 * V0,
              "striker at t = %g: %g m/s" % (striker[i][0], striker[i][14]))
        check(abs(target[i][14] + V0) <= 0.03 * V0,
              "target at t = %g: %g m/s, expected %g" % (target[i][0], target[i][14], -V0))



def energy_and_penetration():
    # Energy balance (column 30) against the impact energy.
    energy = rows("energy.out")
    impact_energy = 0.5 * MASS * V0 * V0
    for r in energy:
        check(abs(r[29] - impact_energy) <= 0.01 * impact_energy,
              "energy balance at t = %g: %g, impact energy %g" % (r[0], r[29], impact_energy))

    # Penetration of the striker's face nodes below the target's facing nodes.
    per_block = (NX + 1) * (NX + 1) * (NZ + 1)
    spacing = WIDTH / NX
    # Depths from the z displacements (the coordinates carry too few digits):
    # the facing nodes start GAP apart.
    surfaces = {}  # (time, column, row) -> [target uz, striker uz + GAP]
    for r in rows("node.out"):
        key = (r[0], round(r[2] / spacing), round(r[3] / spacing))
        striker = int(r[1]) > per_block
        surfaces.setdefault(key, [None, None])[1 if striker else 0] = r[7] + (GAP if striker else 0.0)
    pairs = [z for z in surfaces.values() if None not in z]
    check(len(pairs) > 100, "node.out holds %d facing node pairs" % len(pairs))
    deepest = max(z[0] - z[1] for z in pairs)
    step = rows("dt.out")[len(rows("dt.out")) // 2][1]
    chain = chain_penetration(step, 2.0 * L / C + GAP / V0 + 5.0e-6)
    check(abs(deepest - chain) <= 0.1 * chain,
          "deepest striker node %g below the target, the lumped chain %g" % (deepest, chain))


# ---- Block resting on a fixed block ---------------------------------------------------
R_E, R_RHO, R_L, R_WIDTH, R_NX, R_NZ, R_G = 1.0e7, 1000.0, 0.04, 0.02, 2, 4, 9.81
R_K = 10.0 * R_E / (R_L / R_NZ)
R_MASS = R_RHO * R_L * R_WIDTH * R_WIDTH
R_SETTLE = 0.02


def resting_deck(threads, one_way):
    """Base z in [0, L] fixed; the block z in [L, 2 L] touching it at t = 0."""
    h = R_L / R_NZ
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (0.1, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, 1.0e-5, 1.0),
           "*CURVE", "        42", "0.0, %g" % R_G, "1.0, %g" % R_G,
           "*MAT_ELASTIC", "1, %g, %g, 0.0" % (R_RHO, R_E),
           "*PART", '"base"', "1, 1", "*PART", '"block"', "2, 1", "*NODE"]
    ids = {}
    for block, z0 in ((1, 0.0), (2, R_L)):
        for kz in range(R_NZ + 1):
            for jy in range(R_NX + 1):
                for ix in range(R_NX + 1):
                    ids[(block, ix, jy, kz)] = len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (len(ids), ix * R_WIDTH / R_NX,
                                                         jy * R_WIDTH / R_NX, z0 + kz * h))
    out.append("*ELEMENT_SOLID")
    element = 0
    for block in (1, 2):
        for kz in range(R_NZ):
            for jy in range(R_NX):
                for ix in range(R_NX):
                    element += 1
                    corners = [ids[(block, ix + a, jy + b, kz + c)] for (a, b, c) in
                               ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                                (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                    out.append(", ".join(str(x) for x in [element, block] + corners))
    out += ["*CONTACT", '"rest"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, 0.0, R_K),
            "%10d%10.3e%10d%10d" % (0, 0.0, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 1 if one_way else 0, 2),
            "*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42", "*END"]
    return "\n".join(out) + "\n"


def resting(one_way):
    """Means over the rows after the settling time (contact.out: force z in
    column 5, largest penetration in column 15)."""
    later = [r for r in rows("contact.out") if r[0] >= R_SETTLE]
    check(len(later) > 1000, "contact.out holds %d rows after the settling" % len(later))
    force = sum(r[4] for r in later) / len(later)
    penetration = sum(r[14] for r in later) / len(later)
    weight = R_MASS * R_G
    check(abs(force - weight) <= 0.01 * weight,
          "mean contact force %g, weight m g = %g" % (force, weight))
    expected = (2.0 if one_way else 1.0) * weight / (R_K * R_WIDTH * R_WIDTH)
    check(abs(penetration - expected) <= 0.05 * expected,
          "mean penetration %g, expected %g" % (penetration, expected))


# ---- Block sliding on a fixed base -------------------------------------------------------
S_V0, S_MU, S_BASE = 1.0, 0.3, 0.26






def sliding_deck(threads, mu):
    """The base: x in [-h, S_BASE], z in [-h, 0], fixed; the block x in
    [0, L], z in [0, W] touching it, moving at v0 along x."""
    h = R_L / R_NZ
    t_end = 1.2 * S_V0 / (S_MU * R_G)
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (t_end, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, 1.0e-3, 1.0),
           "*CURVE", "        42", "0.0, %g" % R_G, "10.0, %g" % R_G,
           "*MAT_ELASTIC", "1, %g, %g, 0.0" % (R_RHO, R_E),
           "*PART", '"base"', "1, 1", "*PART", '"block"', "2, 1", "*NODE"]
    ids = {}
    base = (int(round((S_BASE + h) / h)), 2, 1)
    block = (R_NZ, R_NX, R_NX)
    box(out, ids, 1, (-h, 0.0, -h), base, (h, R_WIDTH / 2, h))
    box(out, ids, 2, (0.0, 0.0, 0.0), block, (h, R_WIDTH / R_NX, R_WIDTH / R_NX))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, base, 0)
    box_elements(out, ids, 2, block, last)
    out += ["*CONTACT", '"slide"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, mu, R_K),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42",
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, S_V0, 0.0, 0.0), "*END"]
    return "\n".join(out) + "\n"


def block_rows():
    return [r for r in rows("part.out") if int(r[1]) == 2]


def sliding():
    """Velocity (part.out column 13) against time: a straight line of slope
    -mu g until it reaches 0; the distance is its integral."""
    block = block_rows()
    decel = S_MU * R_G
    t_stop = S_V0 / decel
    fit = [r for r in block if 0.1 * t_stop <= r[0] <= 0.8 * t_stop]
    check(len(fit) > 50, "part.out holds %d rows while the block slides" % len(fit))
    n = len(fit)
    mt = sum(r[0] for r in fit) / n
    mv = sum(r[12] for r in fit) / n
    slope = sum((r[0] - mt) * (r[12] - mv) for r in fit) / sum((r[0] - mt) ** 2 for r in fit)
    check(abs(-slope - decel) <= 0.02 * decel,
          "deceleration %g, expected mu g = %g" % (-slope, decel))
    distance = sum(0.5 * (a[12] + b[12]) * (b[0] - a[0]) for a, b in zip(block, block[1:]))
    expected = S_V0 * S_V0 / (2 * decel)
    check(abs(distance - expected) <= 0.03 * expected,
          "distance %g, expected v0^2 / (2 mu g) = %g" % (distance, expected))
    check(abs(block[-1][12]) <= 0.01 * S_V0, "still moving at %g m/s" % block[-1][12])


def gliding():
    block = block_rows()
    check(len(block) > 100, "part.out holds %d rows of the block" % len(block))
    for r in block:
        check(abs(r[12] - S_V0) <= 1e-3 * S_V0, "speed at t = %g: %g" % (r[0], r[12]))


# ---- A resting block teleported along its base ---------------------------------------------
T_JUMP, T_DX, T_END_JUMP = 0.03, 0.01, 0.1


def teleport_deck(threads):
    """The block of the sliding deck at rest on its base (mu = 0.3), moved
    by 10 mm along the base at 30 ms, keeping its velocity."""
    deck = sliding_deck(threads, S_MU)
    t_end = 1.2 * S_V0 / (S_MU * R_G)
    deck = deck.replace("%10.3e%10.3e\n*OUTPUT\n%10.3e%10.3e%10.3e" % (t_end, 0.9, 1.0, 1.0e-3, 1.0),
                        "%10.3e%10.3e\n*OUTPUT\n%10.3e%10.3e%10.3e" % (T_END_JUMP, 0.9, 1.0, 1.0e-5,
                                                                       1.0), 1)
    jump = "\n".join(["*BC_TELEPORT", '"along"', "%10d" % 5,
                      "%10d%10d%10d%10.3e%10d%10d" % (6, 2, 0, T_JUMP, 0, 1),
                      "%10.3e" % T_DX + "%10.3e" % 0.0 * 8])
    start = deck.index("*INITIAL_VELOCITY")
    return deck[:start] + jump + "\n*END\n"


def teleport():
    """After the jump the block rests as before: the mean summed contact
    force from 20 ms after the jump to the end is m g (1 %), and the block
    does not move along the base (the jump is not taken for a slide)."""
    later = [r for r in rows("contact.out") if r[0] >= T_JUMP + 0.02]
    check(len(later) > 1000, "contact.out holds %d rows after the jump" % len(later))
    force = sum(r[4] for r in later) / len(later)
    weight = R_MASS * R_G
    check(abs(force - weight) <= 0.01 * weight,
          "mean contact force after the jump %g, weight m g = %g" % (force, weight))
    block = block_rows()
    jumped = [r for r in block if r[0] > T_JUMP]
    check(jumped, "no output after the jump")
    for r in jumped:
        check(abs(r[12]) <= 1e-3, "block speed along the base at t = %g: %g" % (r[0], r[12]))


# ---- Symmetric impact of two plastic blocks ---------------------------------------------
M_V0, M_GAP = 50.0, 1.0e-4
M_RHO = 7850.0


def symmetric_deck(threads):
    """The upper block z in [GAP/2, GAP/2 + L] at -v0; the lower block its
    mirror image, with the corner order mirrored so that it keeps a positive
    volume."""
    h = R_L / R_NZ
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (3.0e-5, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, 5.0e-7, 1.0),
           "*MAT_JC", '"jc steel"', "1, %g, 2.1e11, 0.3" % M_RHO,
           "2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0",
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    ids = {}
    for block, sign in ((1, -1.0), (2, 1.0)):
        for kz in range(R_NZ + 1):
            for jy in range(R_NX + 1):
                for ix in range(R_NX + 1):
                    ids[(block, ix, jy, kz)] = len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (len(ids), ix * R_WIDTH / R_NX,
                                                         jy * R_WIDTH / R_NX,
                                                         sign * (0.5 * M_GAP + kz * h)))
    out.append("*ELEMENT_SOLID")
    element = 0
    for block in (1, 2):
        # Layer kz + 1 of the upper block is above kz; of the lower, below.
        below, above = (1, 0) if block == 1 else (0, 1)
        for kz in range(R_NZ):
            for jy in range(R_NX):
                for ix in range(R_NX):
                    element += 1
                    corners = [ids[(block, ix + a, jy + b, kz + c)] for (a, b, c) in
                               ((0, 0, below), (1, 0, below), (1, 1, below), (0, 1, below),
                                (0, 0, above), (1, 0, above), (1, 1, above), (0, 1, above))]
                    out.append(", ".join(str(x) for x in [element, block] + corners))
    out += ["*CONTACT", '"mirror"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, 10.0 * 2.1e11 / h),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 1, 0.0, 0.0, M_V0),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -M_V0),
            "*OUTPUT_NODE"]
    for kz in (0, R_NZ):
        for jy in range(R_NX + 1):
            for ix in range(R_NX + 1):
                out.append("0, %d" % ids[(1, ix, jy, kz)])
                out.append("0, %d" % ids[(2, ix, jy, kz)])
    out.append("*END")
    return "\n".join(out) + "\n"


def symmetric():
    part = rows("part.out")
    lower = [r for r in part if int(r[1]) == 1]
    upper = [r for r in part if int(r[1]) == 2]
    momentum = M_RHO * R_WIDTH * R_WIDTH * R_L * M_V0
    check(len(lower) > 40, "part.out holds %d rows of the lower block" % len(lower))
    check(max(r[10] for r in lower) > 0.0, "the blocks never yield")  # plastic work
    for a, b in zip(lower, upper):
        check(abs(a[17] + b[17]) <= 1e-5 * momentum,
              "momenta at t = %g: %g and %g" % (a[0], a[17], b[17]))
    per_block = (R_NX + 1) * (R_NX + 1) * (R_NZ + 1)
    nodes = {}
    for r in rows("node.out"):
        nodes.setdefault((r[0], int(r[1]) % per_block), []).append(r)
    pairs = [v for v in nodes.values() if len(v) == 2]
    check(len(pairs) > 100, "node.out holds %d mirrored node pairs" % len(pairs))

    def apart(u, w):
        # The device path's pairs are not bitwise mirror images (single-
        # precision locations): a difference far below 1e-5 L may still
        # round to one unit of the five printed digits.
        unit = 0.0
        if DEVICE[0] and max(abs(u), abs(w)) > 0.0:
            unit = 1.01 * 10.0 ** (math.floor(math.log10(max(abs(u), abs(w)))) - 4)
        return abs(u - w) <= 1e-5 * R_L + unit

    for a, b in pairs:
        check(apart(a[4], -b[4]) and apart(a[2], b[2]) and apart(a[3], b[3]),
              "nodes %d and %d at t = %g: (%g, %g, %g), (%g, %g, %g)" %
              (a[1], b[1], a[0], a[2], a[3], a[4], b[2], b[3], b[4]))


# ---- Taylor rod on an elastic block ------------------------------------------------------
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples",
                       "taylor_bar.py")
TAYLOR_MESH = ["3", "2", "36"]
EXE = [None]


def taylor_deck(threads, wall=False):
    deck = subprocess.run([sys.executable, EXAMPLE] + TAYLOR_MESH + ([] if wall else ["contact"]),
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    return deck.replace("*TIME\n", "*SMP\n%10d\n*TIME\n" % threads, 1)


def rod_shape():
    """Final length and mushroom radius (mm) from node.out: the first history
    node is the rim of the impact face, the second the free end."""
    nodes = rows("node.out")
    rim, end = int(nodes[0][1]), int(nodes[1][1])
    radius = [r[2] for r in nodes if int(r[1]) == rim][-1] * 1000.0
    length = [r[4] for r in nodes if int(r[1]) == end][-1] * 1000.0
    return length, radius


def wall_shape():
    work = tempfile.mkdtemp(prefix="kestrom_contact_wall_")
    here = os.getcwd()
    try:
        run(EXE[0], taylor_deck(1, wall=True), work)
        os.chdir(work)
        return rod_shape()
    finally:
        os.chdir(here)
        shutil.rmtree(work, ignore_errors=True)


def automatic_stiffness():
    """The smaller automatic penalty stiffness of the table in the info file."""
    with open("kestrom.info") as f:
        lines = f.read().splitlines()
    first = lines.index("[ AUTOMATIC CONTACT STIFFNESS ]") + 3
    values = []
    for line in lines[first:]:
        if not line.strip():
            break
        values.append(number(line.split()[1]))
    return min(values)


def taylor():
    length, radius = rod_shape()
    energy = rows("energy.out")
    start = energy[0][29]
    for r in energy:
        check(abs(r[29] - start) <= 0.02 * start,
              "energy balance at t = %g: %g, at the start %g" % (r[0], r[29], start))
    # No point deeper than twice the one-sided quasi-static penetration under
    # the elastic impact stress of the copper rod.
    rho, young, nu, v0 = 8930.0, 1.17e11, 0.35, 227.0
    bulk, shear = young / (3 * (1 - 2 * nu)), young / (2 * (1 + nu))
    dilatational = ((bulk + 4.0 * shear / 3.0) / rho) ** 0.5
    limit = 4.0 * rho * dilatational * v0 / automatic_stiffness()
    deepest = max(r[14] for r in rows("contact.out"))
    check(0.0 < deepest <= limit, "deepest contact point %g, limit %g" % (deepest, limit))
    # And below a tenth of the rod's smallest element size, the core's edge.
    core = 0.5 * 3.2e-3 / int(TAYLOR_MESH[0])
    check(deepest < 0.1 * core, "deepest contact point %g, a tenth of the core elements' edge %g"
          % (deepest, 0.1 * core))
    rod = [r for r in rows("part.out") if int(r[1]) == 1]
    for r in rod:
        check(abs(r[2] - rod[0][2]) <= 0.015 * rod[0][2],
              "rod volume at t = %g: %g, at the start %g" % (r[0], r[2], rod[0][2]))
    check(21.3 <= length <= 21.8, "final length %g mm outside [21.3, 21.8]" % length)
    if DEVICE[0]:
        return  # compared with the CPU contact run instead
    wall_length, _ = wall_shape()
    check(abs(length - wall_length) <= 0.05,
          "final length %g mm, on the wall %g mm" % (length, wall_length))


def taylor_radius():
    length, radius = rod_shape()
    _, wall_radius = wall_shape()
    check(6.9 <= radius <= 7.3, "mushroom radius %g mm outside [6.9, 7.3]" % radius)
    check(abs(radius - wall_radius) <= 0.1,
          "mushroom radius %g mm, on the wall %g mm" % (radius, wall_radius))


DEVICE = [False]
DEVICE_CARD = "*GPU\n0, 0, 0, 1\n"


def on_device(deck):
    """The deck with its contact search on the device."""
    return deck.replace("*TIME\n", DEVICE_CARD + "*TIME\n", 1)


def target_velocity():
    target = [r for r in rows("part.out") if int(r[1]) == 1]
    return target[-1][14]


def sliding_distance():
    block = block_rows()
    return sum(0.5 * (a[12] + b[12]) * (b[0] - a[0]) for a, b in zip(block, block[1:]))


# What a device run is compared with in a CPU run of the same deck: (figure,
# tolerance, relative); the Taylor rod's length and radius in mm.
AGAINST_CPU = {
    "impact": [("target velocity", target_velocity, 0.01, True)],
    "sliding": [("sliding distance", sliding_distance, 0.02, True)],
    "taylor": [("final length", lambda: rod_shape()[0], 0.05, False),
               ("mushroom radius", lambda: rod_shape()[1], 0.1, False)],
}


def against_cpu(case, make, device_folder):
    figures = AGAINST_CPU.get(case, [])
    if not figures:
        return
    cpu = tempfile.mkdtemp(prefix="kestrom_contact_cpu_")
    here = os.getcwd()
    try:
        run(EXE[0], make(1), cpu)
        for name, figure, tolerance, relative in figures:
            os.chdir(device_folder)
            got = figure()
            os.chdir(cpu)
            want = figure()
            bound = tolerance * abs(want) if relative else tolerance
            print("%s: device %.6g, CPU %.6g" % (name, got, want))
            check(abs(got - want) <= bound,
                  "%s %g on the device path, %g on the CPU path" % (name, got, want))
    finally:
        os.chdir(here)
        shutil.rmtree(cpu, ignore_errors=True)


def run(exe, deck, work, devices=None):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(deck)
    # Sanitizer builds run several times slower: the test sets a longer bound.
    timeout = float(os.environ.get("KESTROM_RUN_TIMEOUT", "170"))
    env = dict(os.environ)
    if devices is not None:
        env["KESTROM_HOST_DEVICES"] = str(devices)
    result = subprocess.run([exe, "i=deck.k"], cwd=work, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout, env=env)
    if result.returncode != 0:
        print(result.stdout.decode(errors="replace"))
        raise Failure("exit code %d" % result.returncode)


# The contact module alone on device 2 of three emulated devices (card 4 of
# GPU_ADVANCED).
DEVICE_2_OF_3 = "*GPU_ADVANCED\n0\n0\n0\n1, 2\n0\n"


def three_devices(exe):
    """The impact with the contact module on device 2 of three emulated
    devices gives the bits of the one-device run."""
    one = tempfile.mkdtemp(prefix="kestrom_contact_")
    three = tempfile.mkdtemp(prefix="kestrom_contact_")
    try:
        run(exe, on_device(impact_deck(2)), one, devices=1)
        run(exe, impact_deck(2).replace("*TIME\n", DEVICE_2_OF_3 + "*TIME\n", 1), three,
            devices=3)
        with open(os.path.join(three, "gpu.info")) as f:
            check("  Contact:                    4 MB [device 2]" in f.read(),
                  "the contact module is not on device 2")
        for name in ("energy.out", "contact.out", "part.out"):
            with open(os.path.join(one, name), "rb") as a, open(os.path.join(three, name), "rb") as b:
                check(a.read() == b.read(), "%s differs between one device and device 2 of three"
                      % name)
        verdict()
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(one, ignore_errors=True)
        shutil.rmtree(three, ignore_errors=True)
    return 0


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    EXE[0] = exe
    if case == "three_devices":
        return three_devices(exe)
    decks = {"impact": (impact_deck, impact), "impact_balance": (lambda n: impact_deck(n, 0.1, 2.5e-8), impact_balance),
             "resting": (lambda n: resting_deck(n, False), lambda: resting(False)),
             "resting_one_way": (lambda n: resting_deck(n, True), lambda: resting(True)),
             "sliding": (lambda n: sliding_deck(n, S_MU), sliding),
             "gliding": (lambda n: sliding_deck(n, 0.0), gliding),
             "symmetric": (symmetric_deck, symmetric),
             "teleport": (teleport_deck, teleport),
             "taylor": (taylor_deck, taylor), "taylor_radius": (taylor_deck, taylor_radius)}
    make, physics = decks[case]
    DEVICE[0] = len(sys.argv) > 3 and sys.argv[3] == "device"
    compared = ["energy.out"] + (["contact.out"] if DEVICE[0] else [])
    one = tempfile.mkdtemp(prefix="kestrom_contact_")
    four = tempfile.mkdtemp(prefix="kestrom_contact_")
    try:
        deck = (lambda n: on_device(make(n))) if DEVICE[0] else make
        run(exe, deck(1), one)
        run(exe, deck(4), four)
        for name in compared:
            with open(os.path.join(one, name), "rb") as a, \
                    open(os.path.join(four, name), "rb") as b:
                check(a.read() == b.read(), "%s differs between 1 and 4 threads" % name)
        verdict()
        os.chdir(one)
        physics()
        if DEVICE[0]:
            against_cpu(case, make, one)
        verdict()
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(one, ignore_errors=True)
        shutil.rmtree(four, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
