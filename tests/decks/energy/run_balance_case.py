#!/usr/bin/env python3
"""Energy balance of small elastic models against conservation.

usage: run_balance_case.py <kestrom> <case>

Each case writes its deck into a scratch folder, runs it and reads
"energy.out". Cases:
  jump_bar       a free steel bar whose left half moves at 10 m/s and whose
                 right half is at rest: no work is done on it, so kinetic
                 plus internal energy stays at its start value 1/2 M v^2
                 (that of the moving half) from the first cycle on.
  jump_bar_sms   the same bar under selective mass scaling (factor 3): the
                 energy of the scaled mass matrix, physical plus
                 non-physical kinetic plus internal energy, stays at its
                 start value (the front of the jump gives the coupling terms
                 some energy from the start).
  ramp_linear    a steel bar held at x = 0 and pulled at x = L by a prescribed
                 displacement rising linearly over 100 us and then held: the
                 work of the prescription equals the kinetic plus internal
                 energy of the bar at every row, the velocity jumps at the
                 start and the end of the ramp included.
  ramp_cosine    the same with the smooth ramp u = u0 (1 - cos(pi t / T)) / 2.
  block_unstable a free elastic steel block in flight at 3 m/s with a time
                 step scale of 1.8: its energy balance runs away and the run
                 stops with the run-time error naming the time and cycle.
  block_stable   the same block at a step scale of 0.9: the run ends
                 normally and the balance keeps its start value.
  jump_bar_mass_scaled
                 the jump bar with a minimum step of 1.2e-6 s, twice the
                 step of its end elements: element mass scaling holds the
                 step at 0.9 of it, every element scaled as the bar's end
                 elements are (their lone-element size, 0.72 h), so the
                 added mass is (f - 1) M with f = (dt_min c / (0.72 h))^2,
                 and the scaled bar keeps its energy instead of running away.
  added_mass_loads
                 a soft free block of mass M = 1 kg carrying A = 3 kg of
                 ADD_MASS falls from rest, on the CPU and with the nodal
                 stages on the device: under gravity on the added mass too
                 the work is 1/2 (M + A) (g t)^2, under gravity on its own
                 mass only 1/2 M^2 (g t)^2 / (M + A), and the kinetic energy
                 of M + A moving at a = F / (M + A), measured as
                 v(n-1/2).v(n+1/2), is 1/2 (M + A) a^2 (t^2 - dt^2 / 4); a
                 pressure on its top face sets it vibrating as it goes, and
                 its balance keeps its start value.
  added_mass_prescribed
                 the same block carrying ADD_MASS driven along z by a
                 prescribed velocity ramping from 0 to 1 m/s over 10 ms:
                 the work of the prescription is the kinetic energy of the
                 whole moving mass at every row, 1/2 (M + A) at the end, the
                 added mass's share A / M of the physical one.
  eroded_flight  a free bar of four steel cubes in flight at 10 m/s whose end
                 cube (a part of its own with an erosion step of 1 s) erodes
                 in the first cycle: its nodes' shares of 1/2 m v^2 (m the
                 cube's mass) are eroded kinetic energy from then on, the
                 other three cubes' 3/2 m v^2 stay physical kinetic energy,
                 and the balance keeps 2 m v^2.
  eroded_flight_sms
                 the same with selective mass scaling (factor 3) on the
                 eroding part: a rigid translation gives the coupling terms
                 nothing, so the same figures hold.
  eroded_impact  the same bar, its end element five cubes long, whose end
                 face moves 20 m/s faster than the rest, so that the end
                 element is squeezed over several cycles and erodes at a
                 volumetric strain of 0.1 %, holding strain energy: that
                 energy stays internal energy and its nodes' kinetic energy
                 becomes eroded kinetic energy, so the balance keeps its start
                 value 1/2 sum m v^2 before and after the erosion (1 %).
  breathing_cube_strong
                 the hexahedron breathing a thousand times harder (v = 1.2e4/s
                 (x - c), its volume swinging by some percent) over 2e-4 s at
                 step scales 0.1 and 0.2: each step's old stress works over
                 the volume before the step, so kinetic plus internal energy
                 keeps its start value within 1e-3 at 0.1, and the spread of
                 the balance falls with the square of the step (with the end
                 volume for both halves of the trapezoid it spread 0.3 % at
                 0.1 and fell only linearly).
  breathing_cube one free elastic hexahedron breathing about its centre
                 (v = 50/s (x - c)), its stiffest mode, whose last step is
                 cut short to meet the end time: kinetic plus internal
                 energy stays at the start value 1/2 sum m |v|^2 at every
                 row, the last one included.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

RHO, E, NU = 7800.0, 2.0e11, 0.3
TOLERANCE = 1.0e-3  # of the largest energy of the run


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def block_mesh(nx, ny, nz, h):
    """Nodes and hexahedra of a block of nx x ny x nz cubes of side h."""
    def node(i, j, k):
        return 1 + i + (nx + 1) * (j + (ny + 1) * k)
    nodes = [(node(i, j, k), i * h, j * h, k * h)
             for k in range(nz + 1) for j in range(ny + 1) for i in range(nx + 1)]
    cells = []
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                cells.append((node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                              node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                              node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)))
    return nodes, cells


def deck(title, t_end, scale, ascii_dt, nodes, cells, extra):
    lines = ["*KEYWORD", "$ " + title, "*TIME", "%g, %g, 0.0, 0.0" % (t_end, scale),
             "*OUTPUT", "1.0, %g, 1.0" % ascii_dt, "*PART", '"steel"', "1, 1",
             "*MAT_ELASTIC", "1, %g, %g, %g" % (RHO, E, NU), "*NODE"]
    lines += ["%d, %.17g, %.17g, %.17g" % n for n in nodes]
    lines.append("*ELEMENT_SOLID")
    lines += ["%d, 1, %s" % (e + 1, ", ".join(str(n) for n in c)) for e, c in enumerate(cells)]
    lines += extra
    lines.append("*END")
    return "\n".join(lines) + "\n"


JUMP_DT_MIN = 1.2e-6


def jump_bar(selective=False, dt_min=0.0):
    nodes, cells = block_mesh(40, 1, 1, 0.005)
    extra = ["*SMS", "6, 1, 3.0, 0.0, 0.0"] if selective else []
    for n, x, _, _ in nodes:
        if x < 0.1 - 1e-9:
            extra += ["*INITIAL_VELOCITY", "0, %d, 10.0, 0.0, 0.0" % n,
                      "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    text = deck("free bar, left half at 10 m/s", 6.0e-5, 0.9, 1.0e-7, nodes, cells, extra)
    return text.replace("*TIME\n6e-05, 0.9, 0.0, 0.0", "*TIME\n6e-05, 0.9, %g, 0.0" % dt_min)


RAMP_TIME, RAMP_U = 1.0e-4, 2.0e-5


def ramp_bar(shape):
    nodes, cells = block_mesh(20, 1, 1, 0.01)
    extra = ["*CURVE", "42"]
    if shape == "linear":
        extra += ["0.0, 0.0", "%g, %g" % (RAMP_TIME, RAMP_U), "10.0, %g" % RAMP_U]
    else:
        for k in range(201):
            t = RAMP_TIME * k / 200
            extra.append("%.10g, %.10g" % (t, 0.5 * RAMP_U * (1.0 - math.cos(math.pi * t / RAMP_TIME))))
        extra.append("10.0, %g" % RAMP_U)
    for n, x, _, _ in nodes:
        if x < 1e-9:
            extra += ["*BC_MOTION", "0, %d, 7, 0, 0, 0, 0.0, 0.0" % n]
        elif x > 0.2 - 1e-9:
            extra += ["*BC_MOTION", "0, %d, 0, 0, 0, 0, 0.0, 0.0" % n, "2, 1, 42, 1.0, 0"]
    return deck("bar pulled by a %s displacement ramp" % shape, 1.5e-4, 0.9, 1.0e-6, nodes,
                cells, extra)


def moving_block(scale):
    nodes, cells = block_mesh(5, 5, 5, 0.004)
    # 3 m/s of flight and a stretch about the centre, so that it vibrates.
    extra = ["*INITIAL_VELOCITY", "6, 1, 3.0, 0.0, 0.0", "0.01, 0.01, 0.01, 50.0, 0.0, 0.0"]
    return deck("free steel block at 3 m/s, step scale %g" % scale, 2.0e-5, scale, 1.0e-7,
                nodes, cells, extra)


def breathing(rate):
    """One 10 mm hexahedron, its nodes moving at rate (x - c): nodes, cells and
    the velocity commands."""
    nodes, cells = block_mesh(1, 1, 1, 0.01)
    extra = []
    for n, x, y, z in nodes:
        extra += ["*INITIAL_VELOCITY", "0, %d, %g, %g, %g" % (
            n, rate * (x - 0.005), rate * (y - 0.005), rate * (z - 0.005)),
            "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    return nodes, cells, extra


def breathing_cube():
    return deck("one hexahedron breathing", 2.0e-5, 0.9, 1.0e-7, *breathing(50.0))


def check_breathing_strong(exe):
    nodes, cells, extra = breathing(1.2e4)
    start = 0.5 * RHO * 1.0e-6 * (1.2e4 * 0.005) ** 2 * 3.0
    spread = {}
    for scale in (0.1, 0.2):
        label = "breathing at step scale %g" % scale
        run_in_folder(exe, label, deck(label, 2.0e-4, scale, 1.0e-6, nodes, cells, extra))
        rows = energy_rows()
        check(max(r[1] for r in rows) > 0.5 * start, "%s: no strain energy taken up" % label)
        spread[scale] = max(abs(total(r) - start) for r in rows) / start
        os.chdir("..")
    check(spread[0.1] <= 1e-3, "kinetic plus internal energy spreads by %g of the start energy "
          "at step scale 0.1" % spread[0.1])
    check(spread[0.2] >= 3.0 * spread[0.1], "the spread %g at step scale 0.2 against %g at 0.1: "
          "not of second order in the step" % (spread[0.2], spread[0.1]))
    print("breathing hexahedron: balance spread %.3g at step scale 0.1, %.3g at 0.2" %
          (spread[0.1], spread[0.2]))


ERODE_H, ERODE_V, ERODE_PUSH, ERODE_STRAIN = 0.005, 10.0, 20.0, 1.0e-3


ERODE_LENGTH = 5.0  # the end element's length on impact, in cube sides


def eroding_bar(impact, selective):
    """Four elements along x, cubes but the first on impact, ERODE_LENGTH
    cubes long; the first is in the part of ID 2, which erodes: at once by
    its erosion step of 1 s in flight, at a volumetric strain of
    ERODE_STRAIN on impact."""
    nodes, cells = block_mesh(4, 1, 1, ERODE_H)
    if impact:
        stretch = (ERODE_LENGTH - 1.0) * ERODE_H
        nodes = [(n, x + stretch if x > 1e-9 else x, y, z) for n, x, y, z in nodes]
    criteria = "0.0, 0.0, %g" % ERODE_STRAIN if impact else "1.0, 0.0, 0.0"
    extra = ["*PART", '"eroding end"', "2, 1, 0, 0.0, 0.0, " + criteria]
    if selective:
        extra += ["*SMS", "6, 2, 3.0, 0.0, 0.0"]
    for n, x, _, _ in nodes:
        v = ERODE_V + (ERODE_PUSH if impact and x < 1e-9 else 0.0)
        extra += ["*INITIAL_VELOCITY", "0, %d, %g, 0.0, 0.0" % (n, v),
                  "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    text = deck("eroding end of a bar in flight", 2.0e-5, 0.9, 5.0e-7, nodes, cells, extra)
    # The end element belongs to the part of ID 2.
    return text.replace("*ELEMENT_SOLID\n1, 1,", "*ELEMENT_SOLID\n1, 2,")


def eroded_rows(rows):
    """The rows after the erosion: those with eroded kinetic energy."""
    after = [r for r in rows if r[10] > 0.0]
    check(after, "no row has eroded kinetic energy: the end element never eroded")
    return after


def check_eroded_flight(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    m = RHO * ERODE_H ** 3
    start = 0.5 * 4.0 * m * ERODE_V ** 2
    check(abs(rows[0][7] - start) <= 1e-5 * start,
          "kinetic energy %g at the start, expected %g" % (rows[0][7], start))
    after = eroded_rows(rows)
    check(len(after) == len(rows) - 1, "the end cube did not erode in the first cycle")
    for r in after:
        eroded, physical = 0.5 * m * ERODE_V ** 2, 0.5 * 3.0 * m * ERODE_V ** 2
        check(abs(r[10] - eroded) <= 1e-4 * start,
              "eroded kinetic energy %g at t = %g, expected 1/2 m v^2 = %g" % (r[10], r[0], eroded))
        check(abs(r[7] - physical) <= 1e-4 * start,
              "physical kinetic energy %g at t = %g, expected 3/2 m v^2 = %g" % (r[7], r[0],
                                                                                 physical))
    for r in rows:
        check(abs(r[29] - start) <= 1e-4 * start,
              "balance %g at t = %g, expected 2 m v^2 = %g" % (r[29], r[0], start))
    print("eroded %g and physical %g kinetic energy, balance %g of %g" %
          (rows[-1][10], rows[-1][7], rows[-1][29], start))


def check_eroded_impact(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    m = RHO * ERODE_H ** 3
    # The four nodes of the end face carry an eighth of the end element each.
    end = 0.5 * ERODE_LENGTH * m
    start = 0.5 * (3.0 * m + end) * ERODE_V ** 2 + 0.5 * end * (ERODE_V + ERODE_PUSH) ** 2
    # Five digits in the row.
    check(abs(rows[0][7] - start) <= 5e-5 * start,
          "kinetic energy %g at the start, expected 1/2 sum m v^2 = %g" % (rows[0][7], start))
    after = eroded_rows(rows)
    check(len(after) < len(rows) - 1, "the end element eroded before it was squeezed")
    # The strain energy the elastic element held when it eroded goes with it
    # into the eroded column: the plastic work stays what it was (none).
    before = rows[len(rows) - len(after) - 1]
    check(before[1] > 1e-2 * start, "the end element held no strain energy")
    check(abs(after[0][2] - before[2]) <= 1e-3 * start,
          "plastic work %g after the erosion, %g before" % (after[0][2], before[2]))
    # The cycle of the erosion books no second half of the work of the
    # stress the element last held (some 0.3 % here); 1 % of the energy holds.
    for r in rows:
        check(abs(r[29] - start) <= 1e-2 * start,
              "balance %g at t = %g, expected %g" % (r[29], r[0], start))
    print("balance %g to %g of %g, eroded kinetic energy %g, internal energy %g at the end" %
          (min(r[29] for r in rows), max(r[29] for r in rows), start, rows[-1][10],
           rows[-1][1] + rows[-1][2]))


def check_breathing(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    # Eight nodes of 1/8 of the mass, each at 50/s * sqrt(3) * 5 mm.
    start = 0.5 * RHO * 1.0e-6 * (50.0 * 0.005) ** 2 * 3.0
    check(abs(rows[0][7] - start) <= 1e-5 * start,
          "kinetic energy %g at the start, expected %g" % (rows[0][7], start))
    check(max(r[1] for r in rows) > start, "the cube never takes up strain energy")
    # The step follows the deforming element, so the balance drifts a little
    # at the stability limit; a last step cut short must not add to that.
    for r in rows:
        check(abs(total(r) - start) <= 1e-2 * start,
              "kinetic plus internal energy %g at t = %g, expected %g" % (total(r), r[0], start))


def energy_rows(least=6):
    rows = []
    with open("energy.out") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rows.append([float(line[13 * i:13 * (i + 1)]) for i in range(30)])
    check(len(rows) >= least, "energy.out has %d rows" % len(rows))
    return rows


def total(row):
    """Kinetic plus internal energy of a row (columns 2, 3, 8, 9)."""
    return row[1] + row[2] + row[7] + row[8]


def balance_kept(rows, scale):
    b0 = rows[0][29]
    worst = max(abs(r[29] - b0) for r in rows)
    print("balance drift %g against %g" % (worst, scale))
    check(worst <= TOLERANCE * scale,
          "the balance moves by %g, more than %g of %g" % (worst, TOLERANCE, scale))


def check_jump_bar(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    # Mass of the moving half: the nodes at x < 0.1 carry 20 of the 40
    # elements' node shares minus half a layer: 19.5 / 40 of the mass.
    mass = RHO * 0.2 * 0.005 * 0.005
    start = 0.5 * mass * 19.5 / 40.0 * 10.0 ** 2
    check(abs(rows[0][7] - start) <= 1e-5 * start,
          "kinetic energy %g at the start, expected %g" % (rows[0][7], start))
    check(abs(total(rows[1]) - start) <= TOLERANCE * start,
          "first cycle: kinetic plus internal energy %g, expected %g" % (total(rows[1]), start))
    check(max(r[1] for r in rows) > 0.3 * start, "the bar never takes up strain energy")
    balance_kept(rows, start)


def check_jump_bar_sms(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    start = total(rows[0])
    check(rows[0][8] > 0.0, "no non-physical kinetic energy at the start")
    worst = max(abs(total(r) - start) for r in rows)
    print("kinetic plus internal energy drifts by %g of %g" % (worst, start))
    check(worst <= 2.0 * TOLERANCE * start,
          "kinetic plus internal energy drifts by %g from %g" % (worst, start))
    balance_kept(rows, 2.0 * start)


def check_jump_bar_mass_scaled(run, screen):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    check("Termination at time" in screen and "unstable" not in screen,
          "the mass-scaled bar did not end normally")
    shear, bulk = E / (2.0 * (1.0 + NU)), E / (3.0 * (1.0 - 2.0 * NU))
    speed = math.sqrt((1.333333 * shear + bulk) / RHO)  # 0.2 K / G < 1
    factor = (JUMP_DT_MIN * speed / (0.72 * 0.005)) ** 2
    mass = RHO * 0.2 * 0.005 * 0.005
    with open("part.out") as f:
        part = [l.split() for l in f if not l.startswith("#") and l.strip()]
    added = float(part[0][4])
    check(abs(added - (factor - 1.0) * mass) <= 1e-4 * added,
          "added mass %g, expected (f - 1) M = %g (f = %g)" % (added, (factor - 1.0) * mass,
                                                               factor))
    with open("dt.out") as f:
        steps = [float(l.split()[1]) for l in f if not l.startswith("#") and l.strip()]
    for dt in steps[:-1]:
        check(abs(dt - 0.9 * JUMP_DT_MIN) <= 1e-6 * JUMP_DT_MIN, "step %g" % dt)
    rows = energy_rows()
    start = total(rows[0])
    worst = max(abs(total(r) - start) for r in rows)
    print("f = %.5g, kinetic plus internal energy drifts by %g of %g" % (factor, worst, start))
    check(worst <= 5e-3 * start, "kinetic plus internal energy drifts by %g from %g" %
          (worst, start))


def check_ramp(run):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    rows = energy_rows()
    work = [r[11] for r in rows]
    scale = max(max(abs(w) for w in work), max(total(r) for r in rows))
    # Work equals energy: the held bar stores 1/2 k u0^2 at the end at least
    # in the mean (k = E A / L).
    stored = 0.5 * E * 0.01 * 0.01 / 0.2 * RAMP_U ** 2
    check(0.5 * stored < work[-1] < 2.0 * stored,
          "external work %g at the end, static strain energy %g" % (work[-1], stored))
    for r in rows:
        check(abs(total(r) - r[11] - r[29]) <= 5e-5 * scale,
              "the balance is not energy minus work at t = %g" % r[0])
    balance_kept(rows, scale)


def check_unstable(run, screen):
    check(run.returncode == 1, "exit code %d, expected 1" % run.returncode)
    check("Termination at time" not in screen, "the unstable run ended normally")
    m = re.search(r"The energy balance runs away at time (\S+), cycle (\d+): the run is unstable", screen)
    check(m is not None, "no line names the runaway")
    check(0 < int(m.group(2)) < 200, "stopped at cycle %s" % m.group(2))
    check("Automatic termination of simulation" in screen, "no run-time error")
    check(os.path.exists("kestrom.err") and "#E#" in open("kestrom.err").read(),
          "no error record in kestrom.err")
    rows = energy_rows(3)
    # The balance grows some hundredfold a cycle (a row a cycle here): the
    # run stops at the row after the first whose created energy passes ten
    # times the energy the block had, the row where it has grown tenfold more.
    b0 = rows[0][29]
    past = [i for i, r in enumerate(rows) if abs(r[29] - b0) > 10.0 * b0]
    check(past != [] and past[0] >= 2, "the balance ran away at once or never: %s" %
          [r[29] for r in rows])
    check(len(rows) - 1 == past[0] + 1, "the run stopped %d rows after the balance passed "
          "ten times its energy" % (len(rows) - 1 - past[0]))
    check(abs(rows[-1][29]) < 1e6 * b0, "the run went on long after the runaway")


def check_stable(run, screen):
    check(run.returncode == 0, "exit code %d" % run.returncode)
    check("Termination at time" in screen, "the run did not end normally")
    check("unstable" not in screen, "a stable run is called unstable")
    rows = energy_rows()
    start = rows[0][7]
    check(start > 0.0, "no kinetic energy")
    balance_kept(rows, start)


def soft_block_lines():
    """A soft free block of 1 kg carrying 3 kg of ADD_MASS, and curve 42 at 1."""
    nodes, cells = block_mesh(1, 1, 1, 0.1)
    lines = ["*KEYWORD", "*TIME", "0.02, 0.9, 0.0, 0.0", "*OUTPUT", "1.0, 2.0e-3, 1.0",
             "*PART", '"soft"', "1, 1", "*MAT_ELASTIC", "1, 1000.0, 1.0e7, 0.3", "*NODE"]
    lines += ["%d, %.17g, %.17g, %.17g" % n for n in nodes]
    lines.append("*ELEMENT_SOLID")
    lines += ["%d, 1, %s" % (e + 1, ", ".join(str(n) for n in c)) for e, c in enumerate(cells)]
    lines += ["*CURVE", "42", "0.0, 1.0", "1.0, 1.0", "*ADD_MASS", "1, 6, 1, %g, 0" % ADDED]
    return lines


GPU_NODES = ["*GPU", "1, 0, 0, 0, 0, 0, 0, 0"]


def added_mass_loads():
    """The decks of added_mass_loads: (label, deck text, force)."""
    lines = soft_block_lines()
    top = ["*SET_FACE", "1", "5, 6, 8, 7", "*LOAD_PRESSURE", "3, 1, 42, %g, 0.0, 0.0, 0, 0" %
           PRESSURE, "0, 0.0"]
    table = [("gravity on added mass", ["*LOAD_GRAVITY", "3, 42, 0, 0, %g" % GRAVITY],
              (BLOCK + ADDED) * GRAVITY),
             ("gravity on own mass", ["*LOAD_GRAVITY", "3, 42, 1, 0, %g" % GRAVITY],
              BLOCK * GRAVITY),
             ("top pressure", top, None)]
    return [("%s (%s)" % (label, path), "\n".join(lines + load + switch + ["*END", ""]), F)
            for label, load, F in table for path, switch in (("cpu", []), ("gpu", GPU_NODES))]


BLOCK, ADDED, GRAVITY, PRESSURE = 1.0, 3.0, 9.81, 1000.0


def run_in_folder(exe, label, text):
    """Runs the deck text in a fresh folder named after the label, left as
    the working folder."""
    folder = os.path.abspath(label.replace(" ", "_").replace("(", "").replace(")", ""))
    os.makedirs(folder)
    os.chdir(folder)
    with open("case.k", "w") as f:
        f.write(text)
    run = subprocess.run([exe, "i=case.k"], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
    check(run.returncode == 0, "%s: exit code %d" % (label, run.returncode))


def check_added_mass_loads(exe):
    for label, text, F in added_mass_loads():
        run_in_folder(exe, label, text)
        rows = energy_rows()
        work = max(abs(r[11]) for r in rows)
        check(work > 0.0, "%s: no work" % label)
        for r in rows:
            check(abs(r[29]) <= TOLERANCE * work, "%s: balance %g at t = %g, work %g" %
                  (label, r[29], r[0], work))
        if F is None:
            os.chdir("..")
            continue
        with open("dt.out") as f:
            dt = float([l for l in f if not l.startswith("#") and l.strip()][0].split()[1])
        a = F / (BLOCK + ADDED)
        for r in rows[1:]:
            t = r[0]
            expected = 0.5 * F * a * t * t
            check(abs(r[11] - expected) <= 1e-4 * expected,
                  "%s: work %g at t = %g, expected %g" % (label, r[11], t, expected))
            # Physical kinetic energy and that of the added mass.
            kinetic = 0.5 * (BLOCK + ADDED) * a * a * (t * t - 0.25 * dt * dt)
            check(abs(r[7] + r[10] - kinetic) <= 1e-4 * kinetic,
                  "%s: kinetic energy %g + %g at t = %g, expected %g" % (label, r[7], r[10], t,
                                                                       kinetic))
        os.chdir("..")
    print("added mass loads: work and kinetic energy of the whole moving mass")


CASES = {
    "jump_bar": (jump_bar, lambda run, screen: check_jump_bar(run)),
    "jump_bar_sms": (lambda: jump_bar(True), lambda run, screen: check_jump_bar_sms(run)),
    "jump_bar_mass_scaled": (lambda: jump_bar(dt_min=JUMP_DT_MIN), check_jump_bar_mass_scaled),
    "ramp_linear": (lambda: ramp_bar("linear"), lambda run, screen: check_ramp(run)),
    "ramp_cosine": (lambda: ramp_bar("cosine"), lambda run, screen: check_ramp(run)),
    "block_unstable": (lambda: moving_block(1.8), check_unstable),
    # No change of the step is asked: 0.9 is the default scale.
    "block_stable": (lambda: moving_block(0.9), check_stable),
    "breathing_cube": (breathing_cube, lambda run, screen: check_breathing(run)),
    "eroded_flight": (lambda: eroding_bar(False, False), lambda run, screen: check_eroded_flight(run)),
    "eroded_flight_sms": (lambda: eroding_bar(False, True),
                          lambda run, screen: check_eroded_flight(run)),
    "eroded_impact": (lambda: eroding_bar(True, False), lambda run, screen: check_eroded_impact(run)),
}

def check_added_mass_prescribed(exe):
    ramp = ["*CURVE", "44", "0.0, 0.0", "0.01, 1.0", "1.0, 1.0",
            "*BC_MOTION", "6, 1, 0, 0, 0, 0, 0.0, 0.0", "1, 3, 44, 1.0, 0"]
    for path, switch in (("cpu", []), ("gpu", GPU_NODES)):
        label = "prescribed velocity (%s)" % path
        run_in_folder(exe, label, "\n".join(soft_block_lines() + ramp + switch + ["*END", ""]))
        rows = energy_rows()
        for r in rows:
            kinetic = r[7] + r[10]
            check(abs(r[11] - kinetic) <= 1e-4 * (BLOCK + ADDED),
                  "%s: work %g at t = %g, kinetic energy %g" % (label, r[11], r[0], kinetic))
            check(abs(r[10] - ADDED / BLOCK * r[7]) <= 1e-4 * r[10] + 1e-12,
                  "%s: added mass kinetic energy %g at t = %g, physical %g" % (label, r[10],
                                                                             r[0], r[7]))
        final = 0.5 * (BLOCK + ADDED)
        check(abs(rows[-1][11] - final) <= 1e-4 * final,
              "%s: work %g at the end, expected %g" % (label, rows[-1][11], final))
        os.chdir("..")
    print("added mass prescribed: the work is the kinetic energy of the whole moving mass")


# Cases that run several decks of their own.
MULTI = {"breathing_cube_strong": check_breathing_strong,
         "added_mass_loads": check_added_mass_loads,
         "added_mass_prescribed": check_added_mass_prescribed}


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_energy_%d_" % os.getpid())
    if case in MULTI:
        try:
            os.chdir(work)
            MULTI[case](exe)
        except (Failure, OSError, ValueError, IndexError) as fault:
            print("FAILED: %s" % fault)
            print("work folder:", work)
            return 1
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
        return 0
    build, judge = CASES[case]
    try:
        os.chdir(work)
        with open("case.k", "w") as f:
            f.write(build())
        run = subprocess.run([exe, "i=case.k"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
        screen = run.stdout.decode(errors="replace")
        try:
            judge(run, screen)
        except (Failure, OSError, ValueError, IndexError) as fault:
            print("FAILED: %s" % fault)
            lines = [l for l in screen.replace("\r", "\n").split("\n") if l.strip()]
            print("\n".join(lines[-20:]))
            return 1
    finally:
        os.chdir("/")
        if os.environ.get("KEEP_ENERGY_CASE") is None:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
