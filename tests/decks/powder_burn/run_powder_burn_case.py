#!/usr/bin/env python3
"""Runs a powder-burn deck in a fresh folder and checks its outputs: the grain
echo and grain table, the burn-back of an ignited grain (the surface recedes
at the burn rate, the elements collapse with erosion code 3), the grains
found from shared nodes, the chemical energy of the propellant, a grain
without stiffness moving as a rigid body under a constant force, and a
yielding grain with its plastic strain in element.out.

usage: run_powder_burn_case.py <kestrom> <case> <deck>
"""
import math
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402
import scratch_runs  # noqa: E402

RATE = 5.0  # burn rate of the decks' curve 5
IGNITION = 2.0e-4  # ignition time of the burn-back deck

TABLE_HEAD = [
    "#--------------------------------------------------------------|--------|",
    "#                            title                             |   id   |",
    "#--------------------------------------------------------------|--------|",
]


def grain_table(grains):
    lines = TABLE_HEAD[:]
    for g in range(1, grains + 1):
        lines.append("#%" + str(g).ljust(60) + "%10d" % g)
    lines.append("#%" + "TOTAL".ljust(60) + "%10d" % 0)
    lines.append("#")
    return lines


def check_table(grains):
    with open("slowburn.out") as f:
        lines = f.read().split("\n")
    check(lines[0] == "# UNIT SYSTEM: undefined" and lines[1] == "#", "unit lines: %s" % lines[:2])
    expected = grain_table(grains)
    check(lines[2:2 + len(expected)] == expected, "grain table:\n%s" % "\n".join(lines[2:12]))
    check(lines[2 + len(expected)] == "#. Time {Time}", "column header after the table")


def check_echo(grains):
    with open("kestrom.info") as f:
        text = f.read()
    block = ("[ POWDER BURN ]\n\n"
             "  Part ID                     1\n"
             "  Number of grains            %d\n"
             "  Number of particles         0\n\n" % grains)
    check(block in text, "powder-burn echo missing")


def half_unit(printed):
    """Half a unit of the last printed digit of an "e13.5" value."""
    if printed == 0.0:
        return 0.0
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(printed))) + 1 - 5)


def eroded():
    if not os.path.exists("eroded_elements.info"):
        return []
    with open("eroded_elements.info") as f:
        return [line.split() for line in f if not line.startswith("#") and line.strip()]


def burn_back():
    check_echo(1)
    check_table(1)
    burning = 0
    for r in rows("slowburn.out"):
        t, grain, rate = r[0], r[1], r[6]
        check(grain in (0, 1), "grain number %s" % grain)
        if t < IGNITION:
            check(rate == 0.0 and r[3] == 1.0e-3, "burning before ignition: %s" % r)
        elif r[3] > 0.0:
            check(rate == RATE, "rate %s at t = %g" % (rate, t))
            burning += 1
    check(burning > 6, "too few burning rows")
    # The edge node y = z = 0 in the middle of the block moves along the
    # bisector of its two faces: y and z recede by r dt per step, x stays.
    node = [r for r in rows("node.out") if r[1] == 5]
    for r in node:
        check(abs(r[2] - 0.01) <= 1e-12, "edge node moved along x: %s" % r[2])
        if r[0] < IGNITION:
            check(abs(r[3]) < 1e-12 and abs(r[4]) < 1e-12, "moved before ignition at %g" % r[0])
    # Exactly while the faces around it stay flat; within 1 % once the
    # corners, which recede along their own normals, tilt them.
    moving = [r for r in node if r[0] > IGNITION + 2.0e-5 and r[3] < 3.9e-3]
    check(len(moving) > 5, "too few rows of the moving edge")
    for a, b in zip(moving, moving[1:]):
        expected = RATE * (b[0] - a[0])
        for k in (3, 4):
            tolerance = half_unit(a[k]) + half_unit(b[k]) + 1e-10
            if a[0] > 6.0e-4:
                tolerance = 0.01 * expected
            check(abs((b[k] - a[k]) - expected) <= tolerance,
                  "edge recession %g against %g between t = %g and %g" %
                  (b[k] - a[k], expected, a[0], b[0]))
    # Rows as written: the first row of the grain and the total; after the
    # collapse (no area) the total row holds the plain sums.
    with open("slowburn.out") as f:
        data = [line.rstrip("\n") for line in f if not line.startswith("#")]
    check(data[0] == " 0.000000E+00         1  0.320000E-02  0.10000E-02  0.00000E+00"
                     "  0.00000E+00  0.00000E+00", "first row: %r" % data[0])
    check(data[1] == data[0][:13] + "         0" + data[0][23:], "total row: %r" % data[1])
    table = rows("slowburn.out")
    collapsed = [(a, b) for a, b in zip(table[0::2], table[1::2]) if a[3] == 0.0]
    check(collapsed, "no row after the collapse")
    for a, b in collapsed:
        check(b[1] == 0 and b[2:] == a[2:], "total row at zero area: %s %s" % (a, b))
    codes = sorted((int(e[0]), int(e[3])) for e in eroded())
    check(codes == [(1, 3), (2, 3)], "erosions: %s" % codes)


def grains():
    check_echo(2)
    check_table(2)
    for r in rows("slowburn.out"):
        if r[1] == 2:
            # The second sphere only touches node 20: the grain never burns.
            check(r[6] == 0.0 and r[3] == 5.0e-4, "second grain burns: %s" % r)
            check(r[2] == 1.6e-3, "second grain mass (propellant only): %s" % r[2])
        if r[1] == 1 and r[0] > 1.0e-4:
            check(r[6] == RATE, "first grain rate %s" % r[6])
    # Chemical energy: the three propellant bricks only, 3 x 1.6e-3 kg x 4e6 J/kg.
    for r in rows("energy.out"):
        check(abs(r[19] - 19200.0) <= half_unit(19200.0), "unburned energy %s" % r[19])
    # The steel neighbour keeps its own history (plastic strain 0, not T0).
    for r in rows("element.out"):
        check(r[16] == 0.0, "steel history changed: %s" % r[16])
    check(eroded() == [], "erosions in the grain deck")


def rigid_grain():
    mass, force = 1.6e-3, 4.0
    accel = force / mass
    nodes = {1: [], 7: []}
    for r in rows("node.out"):
        nodes[int(r[1])].append(r)
    dt = 1.0e-5
    for k in (1, 7):
        for r in nodes[k]:
            t = r[0]
            # Velocities at the half steps of the central difference.
            check(abs(r[8] - accel * t) <= accel * dt + half_unit(r[8]),
                  "vx %g at t = %g, expected %g" % (r[8], t, accel * t))
            check(abs(r[9] - 2.0) <= 1e-12 and abs(r[10]) < 1e-9, "vy, vz %s" % r[9:11])
    for a, b in zip(nodes[1], nodes[7]):
        t = a[0]
        centre = 0.5 * (a[2] + b[2])
        expected = 0.005 + 0.5 * accel * t * t
        check(abs(centre - expected) <= accel * t * dt + 1e-9,
              "centre %g at t = %g, expected %g" % (centre, t, expected))
        check(abs(0.5 * (a[3] + b[3]) - (0.005 + 2.0 * t)) <= half_unit(b[3]) + 1e-12,
              "centre y at t = %g" % t)
        check(abs(b[2] - a[2] - 0.01) <= half_unit(a[2]) + half_unit(b[2]),
              "grain deformed at t = %g" % t)


def no_grains():
    check_echo(0)
    check_table(0)
    data = rows("slowburn.out")
    check(data and all(r[1] == 0 and r[2:] == [0.0] * 5 for r in data),
          "rows of a model without grains: %s" % data[:2])
    for r in rows("energy.out"):
        check(r[19] == 0.0, "unburned energy %s without grains" % r[19])


def grain_shear():
    """Simple shear of a propellant grain past yield: the element.out plastic
    strain column carries the grain's epsp, on which the Mises stress of the
    row is A + B epsp^n and which is the plastic part of the shear,
    (gamma - tau / G) / sqrt(3); below yield tau = G gamma."""
    a, b, n, g_mod = 1.0e7, 1.0e8, 0.5, 1.0e9 / 2.6
    stress, strain, plastic_column = 3, 9, 16
    elastic = plastic = 0
    for r in rows("element.out"):
        s = r[stress:stress + 6]
        mises = math.sqrt(0.5 * ((s[0] - s[1])**2 + (s[1] - s[2])**2 + (s[2] - s[0])**2) +
                          3.0 * (s[3]**2 + s[4]**2 + s[5]**2))
        gamma, eps_p = r[strain + 5], r[plastic_column]
        if eps_p == 0.0:
            check(math.sqrt(3.0) * g_mod * gamma <= 1.001 * a,
                  "t = %g: no plastic strain at gamma %g" % (r[0], gamma))
            check(abs(s[5] - g_mod * gamma) <= 0.005 * g_mod * gamma + 1.0,
                  "t = %g: shear stress %g, G gamma %g" % (r[0], s[5], g_mod * gamma))
            elastic += 1
            continue
        flow = a + b * eps_p**n
        check(abs(mises - flow) <= 0.005 * flow,
              "t = %g: Mises stress %g at plastic strain %g, A + B epsp^n %g" %
              (r[0], mises, eps_p, flow))
        expected = (gamma - mises / (math.sqrt(3.0) * g_mod)) / math.sqrt(3.0)
        check(abs(eps_p - expected) <= 0.02 * eps_p + 1e-5,
              "t = %g: plastic strain %g, (gamma - tau/G)/sqrt(3) %g" % (r[0], eps_p, expected))
        plastic += 1
    check(elastic >= 8 * 5 and plastic >= 8 * 50, "%d elastic, %d plastic rows" % (elastic, plastic))
    print("grain in shear: %d elastic rows at G gamma, %d with the plastic strain shown, on "
          "A + B epsp^n" % (elastic, plastic))


def gas_particles():
    """The grain's burning faces release gas particles into the particle
    domain before and after the dump taken halfway: the run continued from
    that dump with "d=" ends with a dump bitwise equal to the whole run's and
    writes rows of the whole run (the particles' old coordinates, four words
    each, are part of the dump)."""
    released = [(r[0], int(r[-1])) for r in rows("particle_sub_domain.out")]
    dump_time = 6.0e-4
    before = max(n for t, n in released if t <= dump_time)
    after = released[-1][1]
    check(0 < before < after, "gas particles %d at the dump, %d at the end" % (before, after))
    exe = os.path.abspath(sys.argv[1])
    os.makedirs("continued")
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(name, "continued")
    run = subprocess.run([exe, "d=kestrom_database1.bin"], cwd="continued",
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=150)
    screen = run.stdout.decode(errors="replace")
    check(run.returncode == 0 and "Termination at time" in screen,
          "the continued run ended with %d:\n%s" % (run.returncode, screen[-2000:]))
    scratch_runs.dumps_equal("kestrom_database2.bin",
                             os.path.join("continued", "kestrom_database2.bin"))
    for name in ("slowburn.out", "particle_sub_domain.out", "energy.out"):
        scratch_runs.rows_of_whole_run(".", "continued", name)
    print("gas particles: %d at the dump, %d at the end; the continued run bitwise" %
          (before, after))


CASES = {"no_grains": no_grains, "burn_back": burn_back, "grains": grains, "rigid_grain": rigid_grain,
         "grain_shear": grain_shear, "gas_particles": gas_particles}

if __name__ == "__main__":
    sys.exit(run_case(sys.argv, CASES, prefix="kestrom_powder_"))
