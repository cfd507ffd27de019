#!/usr/bin/env python3
"""Eroded solids turned into particles, run at 1 and at 4 threads: the two
"particle_domain.out" and "particle_sub_domain.out" must be the same byte for
byte.

usage: run_conversion_case.py <kestrom> <case>

soil_block: a free 2 x 2 x 2 block of linear hexahedra (edge 20 mm, density
  2000) translating at V0, whose part turns eroded elements into soil
  particles; CLEANUP_ELEMENT removes every element at T0. From the first row
  after T0 on, the part's particles hold the block's mass M and momentum
  M V0 and kinetic energy 1/2 M |V0|^2 (to the rows' five digits); before it
  they hold nothing; in the last frame the block's nodes are at rest. A soil
  sub-domain at rest fills a far corner of the domain.
explosive_device: the block at rest with an explosive conversion (a
  negative particle count) squeezed by an inward initial velocity, so that
  its elements hold internal energy when they are removed; with the stress
  update on the host device (and the CPU's arithmetic) the particles and the
  energy balance are the CPU run's byte for byte, which needs the element
  energies fetched from the device before the conversion; the balance after
  the conversion is that of the deck without particles (1e-4): the energy
  the particles take leaves the part's internal work.
small_pool: the squeezed block of explosive_device with a pool of one
  slot: the one element that finds it is turned into a particle; the next
  finds the pool without a free slot, and rather than let its mass fly on as
  free nodes the run stops at the cycle's end, naming the part's particle
  count on its PART command and the count its eight elements need (at least
  eight), at 1 and at 4 threads alike.
perforation: an elastic steel block at 600 m/s strikes the middle of a free
  8 x 8 x 2 plate whose part erodes at a geometric strain of 0.4 into soil
  particles, and goes through. A converted element's lumped mass leaves the
  nodes it shared with standing elements, and the energy balance counts
  each node by the shares of the elements that stand: with a row every
  cycle, in each cycle that converts elements the particles gain the
  momentum the elements' count loses (P_e of the converted elements; eroded
  elements that made no particles keep theirs), within the cycle's contact
  force on the shared nodes (0.5 % of the striker's momentum). The model's
  z momentum (elements, eroded mass, particles) stays the striker's (1 %)
  and the energy balance within 5 % of the impact energy. The striker ends
  below the plate; the pool's live flags in the result frames (record 1050)
  grow from none and match the particle count of the rows.
perforation_restart: the perforation dumped at half its end time, with
  elements converted before and after the dump, continued with "d=" in a
  fresh folder: the last rows of "particle_sub_domain.out", "part.out" and
  "energy.out" and every real array of the final dumps are the
  uninterrupted run's, bitwise.
perforation_sms_device: the perforation with selective mass scaling on the
  striker only, its node stage on the host device (switch 1 of *GPU): the
  plate's converted elements take their lumped shares out of the scaled
  mass matrix, which the device must receive although no scaled element
  changed; every column of "energy.out" follows the host run's within 1e-4
  of the impact energy, row by row.
powder_gas: two ignited propellant bricks whose part asks for 500 gas
  particles burn back in a closed particle domain: the gas released into
  the part's pool weighs what the grains lost in "slowburn.out" (within one
  particle's mass), and the run ends normally although its energy sits in
  the gas and the unburned propellant rather than in the structure; the
  energy balance stays at its start (1e-3, less than one particle's share).
"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from deck_case import Failure, check, print_failure  # noqa: E402
import zek  # noqa: E402

H, RHO = 0.01, 2000.0
V0 = (20.0, -10.0, 5.0)
T0 = 5.0e-5
MASS = RHO * (2 * H) ** 3


def block_deck(particles, velocity):
    nodes, ids = [], {}
    for k in range(3):
        for j in range(3):
            for i in range(3):
                ids[(i, j, k)] = len(nodes) + 1
                nodes.append((i * H, j * H, k * H))
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "2.0e-4", "*OUTPUT", "1.0e-5, 2.0e-5, 0.0",
            "*MAT_ELASTIC", "1, %g, 1.0e8, 0.3" % RHO,
            "*PART", '"block"', "1, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, %g, 0.001, 1.0" % particles,
            "*NODE"]
    text += ["%d, %g, %g, %g" % ((n + 1,) + x) for n, x in enumerate(nodes)]
    text.append("*ELEMENT_SOLID")
    e = 0
    for k in range(2):
        for j in range(2):
            for i in range(2):
                e += 1
                corners = [(i, j, k), (i + 1, j, k), (i + 1, j + 1, k), (i, j + 1, k),
                           (i, j, k + 1), (i + 1, j, k + 1), (i + 1, j + 1, k + 1), (i, j + 1, k + 1)]
                text.append("%d, 1, %s" % (e, ", ".join(str(ids[c]) for c in corners)))
    text += velocity(nodes)
    text += ["*CURVE", "7", "0.0, 1.0", "1.0, 1.0", "*FUNCTION", "8", "t-%g" % T0,
             "*CLEANUP_ELEMENT", '"all"', "3", "6, 1, 7, 8, 1",
             "*PARTICLE_DOMAIN", "0, 0, 2000", "-0.1, -0.1, -0.1, 0.2, 0.2, 0.2",
             "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
             "*GEOMETRY_BOX", '"far"', "9, 0", "-0.1, -0.1, -0.1, -0.06, -0.06, -0.06",
             "*PARTICLE_SOIL", '"far"', "5, 0", "%-20s%10d" % ("DRY", 9), "0.0", "0.0",
             "*END", ""]
    return "\n".join(text)


def translating(nodes):
    return ["*INITIAL_VELOCITY", "6, 1, %g, %g, %g" % V0]


def squeezed(nodes):
    lines = []
    for n, x in enumerate(nodes):
        v = [-50.0 * (c - H) / H for c in x]
        lines += ["*INITIAL_VELOCITY", "0, %d, %g, %g, %g" % ((n + 1,) + tuple(v))]
    return lines


GPU_ELEMENTS = "*GPU\n" + "".join("%10d" % v for v in (0, 1, 0, 0, 0, 0, 0, 0)) + "\n"
DEVICE = {"KESTROM_HOST_DEVICES": "1", "KESTROM_GPU_CPU_ARITHMETIC": "1"}


def run(exe, deck, threads, extra_env=None):
    folder = tempfile.mkdtemp(prefix="kestrom_particle_conversion_%d_" % os.getpid())
    with open(os.path.join(folder, "deck.k"), "w") as out:
        out.write(deck)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), **(extra_env or {}))
    done = subprocess.run([exe, "i=deck.k"], cwd=folder, stdin=subprocess.DEVNULL, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170)
    return folder, done.returncode, done.stdout.decode(errors="replace")


def rows(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [[float(v) for v in l.split()] for l in f if l.strip() and not l.startswith("#")]


def part_rows(folder):
    """(t, mass, momentum, kinetic, internal, count) of the part's particles."""
    return [(r[0], r[2], r[6:9], r[9], r[10], r[13])
            for r in rows(folder, "particle_sub_domain.out") if r[1] == 1]


def close(a, b, tolerance):
    return abs(a - b) <= tolerance * max(abs(b), 1e-300)


def judge_soil(folder):
    table = part_rows(folder)
    after = [r for r in table if r[0] > T0 + 2e-6]
    before = [r for r in table if r[0] < T0]
    check(len(after) >= 5 and before, "%d rows after the conversion" % len(after))
    check(all(r[1] == 0.0 and r[5] == 0 for r in before), "particles before the conversion")
    kinetic = 0.5 * MASS * sum(v * v for v in V0)
    for t, m, p, k, _, count in after:
        check(count > 100, "t = %g: %d particles" % (t, count))
        check(close(m, MASS, 1e-5), "t = %g: mass %g, %g expected" % (t, m, MASS))
        for c in range(3):
            check(close(p[c], MASS * V0[c], 1e-5),
                  "t = %g: momentum %s, %g %s expected" % (t, p, MASS, V0))
        check(close(k, kinetic, 1e-5), "t = %g: kinetic energy %g, %g expected" % (t, k, kinetic))
    db = zek.Database(folder)
    last = db.frame(list(db.frames())[-1][0])
    velocity = last.array("Velocity")
    check(velocity and all(c == 0.0 for v in velocity for c in v), "the freed nodes move")
    print("%d particles carry M = %g, M V0 and 1/2 M V0^2 from t = %g" % (after[0][5], MASS, after[0][0]))


def judge_device(exe, folder):
    """The same deck with the stress update on the device."""
    deck = open(os.path.join(folder, "deck.k")).read()
    device, rc, screen = run(exe, deck.replace("*END", GPU_ELEMENTS + "*END"), 2, DEVICE)
    try:
        check(rc == 0, "exit code %d on the device" % rc)
        info = open(os.path.join(device, "kestrom.info")).read()
        check(re.search(r"Stress update +on", info), "the stress update is not on the device")
        # The particles' internal energy column of the energy balance.
        internal = [r[17] for r in rows(folder, "energy.out")]
        check(max(internal) > 0.0, "the particles took no internal energy")
        for name in ("particle_sub_domain.out", "energy.out"):
            check(filecmp.cmp(os.path.join(folder, name), os.path.join(device, name),
                              shallow=False), "%s differs on the device" % name)
        print("device run equal to the CPU run; particle internal energy %g" % max(internal))
    finally:
        shutil.rmtree(device, ignore_errors=True)
    # The energy the particles take leaves the part's internal work: the
    # balance after the conversion is that of the same deck whose eroded
    # elements make no particles (counted twice, it would grow by it).
    plain, rc, _ = run(exe, deck.replace("0.0, 0.0, 0.0, 0.0, 0.0, -2000,",
                                         "0.0, 0.0, 0.0, 0.0, 0.0, 0,"), 2)
    try:
        check(rc == 0, "exit code %d without particles" % rc)
        a, b = balance(folder), balance(plain)
        check(close(a, b, 1e-4), "energy balance %g, %g without particles" % (a, b))
        print("energy balance %g, %g without particles" % (a, b))
    finally:
        shutil.rmtree(plain, ignore_errors=True)


def balance(folder):
    return rows(folder, "energy.out")[-1][29]


def judge_small_pool(exe):
    """A pool that runs out stops the run with its message."""
    deck = block_deck(-1, squeezed)
    line = deck.split("\n").index('"block"') + 2
    needed = []
    for threads in (1, 4):
        folder, rc, screen = run(exe, deck, threads)
        try:
            check(rc == 1, "exit code %d at %d threads" % (rc, threads))
            check(" Error in command *PART at line %d,9 in file deck.k" % line in screen,
                  "the stop does not name the particle count of the PART command:\n" + screen[-1500:])
            m = re.search(r"^ Invalid number of particles \(([0-9]+)\)$", screen, re.M)
            check(m is not None and int(m.group(1)) >= 8,
                  "no count needed in the message:\n" + screen[-1500:])
            needed.append(int(m.group(1)))
            check("Termination at time" not in screen, "the run went on")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    check(needed[0] == needed[1], "counts needed %s at 1 and 4 threads" % needed)
    print("the run stops asking for %d particles" % needed[0])


def powder_deck():
    with open(os.path.join(HERE, "..", "powder_burn", "with_particles.k")) as f:
        text = f.read()
    domain = "\n".join(["*PARTICLE_DOMAIN", "0, 0, 2000", "-0.1, -0.1, -0.1, 0.2, 0.2, 0.2",
                         "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
                         "*GEOMETRY_BOX", '"far"', "9, 0", "-0.1, -0.1, -0.1, -0.06, -0.06, -0.06",
                         "*PARTICLE_SOIL", '"far"', "5, 0", "%-20s%10d" % ("DRY", 9), "0.0", "0.0",
                         "*END"])
    return (text.replace("*KEYWORD\n", "*KEYWORD\n*UNIT_SYSTEM\nSI\n")
            .replace("1.0, 1.0e-4, 1.0", "1.0e-4, 1.0e-4, 1.0").replace("*END", domain))


def judge_powder(folder):
    table = part_rows(folder)
    grains = [r for r in rows(folder, "slowburn.out") if int(r[1]) == 0]
    check(len(table) >= 5 and len(grains) == len(table), "%d and %d rows" % (len(table), len(grains)))
    start = grains[0][2]
    burnt = start - grains[-1][2]
    check(burnt > 0.5 * start, "the grains lost %g of %g" % (burnt, start))
    particle = max(r[1] / r[5] for r in table if r[5] > 0)
    for (t, m, _, _, _, count), grain in zip(table, grains):
        check(abs(m - (start - grain[2])) <= particle * 1.001,
              "t = %g: gas %g, the grains lost %g" % (t, m, start - grain[2]))
    # The gas takes its energy from the unburned powder: the balance stays
    # (to the rows' five digits, below the energy of one particle).
    energy = rows(folder, "energy.out")
    start = energy[0][29]
    drift = max(abs(r[29] - start) for r in energy)
    check(start > 0.0 and drift <= 1e-3 * start,
          "the energy balance moves by %g from %g" % (drift, start))
    print("gas %g kg in %d particles for %g kg burnt; balance within %g of %g" %
          (table[-1][1], table[-1][5], burnt, drift, start))


CELL = 2.5e-3
PLATE, STRIKER = (8, 8, 2), (2, 2, 2)
RHO_STRIKER, SPEED = 7800.0, 600.0
PLATE_END = 4.0e-5
TOLERANCE = 0.005
MOMENTUM_KEPT, ENERGY_KEPT = 0.01, 0.05
# The perforation converts elements from 1.7 to 8.3 us: a run to 10 us
# dumped at 5 us has conversions on both sides of the dump.
RESTART_END = 1.0e-5


def hexa_block(nodes, elements, part, counts, origin):
    nx, ny, nz = counts
    first = len(nodes) + 1
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                nodes.append((origin[0] + CELL * i, origin[1] + CELL * j, origin[2] + CELL * k))
    at = lambda i, j, k: first + i + (nx + 1) * (j + (ny + 1) * k)
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                elements.append((part, [at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k),
                                        at(i, j + 1, k), at(i, j, k + 1), at(i + 1, j, k + 1),
                                        at(i + 1, j + 1, k + 1), at(i, j + 1, k + 1)]))


def plate_deck(dump=None, end=PLATE_END):
    """A free plate (part ID 1: soil conversion, erosion at a geometric strain
    of 0.4) struck at its middle by an elastic steel block (part ID 2) until
    `end`; dumped every `dump` seconds when given."""
    nodes, elements = [], []
    hexa_block(nodes, elements, 1, PLATE, (0.0, 0.0, -CELL * PLATE[2]))
    side = CELL * (PLATE[0] - STRIKER[0]) / 2
    hexa_block(nodes, elements, 2, STRIKER, (side, side, 0.1e-3))
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % end, "*OUTPUT",
            "%g, 1.0e-9, %g" % (end / 8, dump or 0.0),
            "*MAT_ELASTIC", "1, %g, 1.0e9, 0.3" % RHO, "*MAT_ELASTIC", "2, %g, 2.0e11, 0.3" % RHO_STRIKER,
            "*PART", '"plate"', "1, 1, 0, 0.0, 0.0, 0.0, 0.4, 0.0, 20000, 0.0005, 1.0",
            "*PART", '"striker"', "2, 2",
            "*CONTACT", '"striker on the plate"', "1, 0, 0", "6, 2, 6, 1, 0.0, 0.0",
            "*INITIAL_VELOCITY", "6, 2, 0.0, 0.0, %g" % -SPEED, "*NODE"]
    text += ["%d, %.9e, %.9e, %.9e" % ((n + 1,) + x) for n, x in enumerate(nodes)]
    text.append("*ELEMENT_SOLID")
    text += ["%d, %d, %s" % (e + 1, part, ", ".join(map(str, c)))
             for e, (part, c) in enumerate(elements)]
    text += ["*PARTICLE_DOMAIN", "0, 0, 2000", "-0.1, -0.1, -0.1, 0.2, 0.2, 0.2",
             "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
             "*GEOMETRY_BOX", '"far"', "9, 0", "-0.1, -0.1, -0.1, -0.06, -0.06, -0.06",
             "*PARTICLE_SOIL", '"far"', "5, 0", "%-20s%10d" % ("DRY", 9), "0.0", "0.0",
             "*END", ""]
    return "\n".join(text)


def model_momentum(folder):
    """{t: momentum of the elements and of the eroded mass left on nodes}
    from the all-parts rows of "part.out"."""
    return {r[0]: [r[15 + c] + r[18 + c] for c in range(3)]
            for r in rows(folder, "part.out") if int(r[1]) == 0}


def judge_perforation(folder):
    table = part_rows(folder)
    structure = model_momentum(folder)
    striker = RHO_STRIKER * CELL ** 3 * STRIKER[0] * STRIKER[1] * STRIKER[2]
    p0 = striker * SPEED
    check(len(table) >= 100 and all(r[0] in structure for r in table),
          "%d rows of the pool, %d of the parts" % (len(table), len(structure)))
    check(table[0][5] == 0 and table[-1][5] > 100,
          "%d particles at the start, %d at the end" % (table[0][5], table[-1][5]))
    # In every cycle that converts elements the particles gain their momentum
    # P_e, which leaves the elements' count: the contact force of one cycle
    # on the nodes the converted elements shared is all that may differ.
    conversions, worst = 0, 0.0
    for a, b in zip(table, table[1:]):
        if b[5] == a[5]:
            continue
        conversions += 1
        gained = [b[2][c] - a[2][c] for c in range(3)]
        lost = [structure[a[0]][c] - structure[b[0]][c] for c in range(3)]
        miss = max(abs(g - l) for g, l in zip(gained, lost))
        worst = max(worst, miss)
        check(miss <= TOLERANCE * p0,
              "t = %g: %d new particles gained %s, the elements lost %s" %
              (b[0], b[5] - a[5], gained, lost))
    check(conversions >= 3, "%d cycles with conversions" % conversions)
    # The striker went through and flies on below the plate.
    last = [r for r in rows(folder, "part.out") if int(r[1]) == 2][-1]
    check(last[23] + CELL < -CELL * PLATE[2], "the striker's middle at z = %g" % last[23])
    # Pool slots turn live in the result frames as the particles appear.
    rows_at = {r[0]: r[5] for r in table}
    db = zek.Database(folder)
    seen = []
    for number, time in db.frames():
        live = [r for r in db.frame(number).records if r.kind() == 1050 and r.word(2) == 1]
        check(len(live) == 1, "frame %d: %d live-flag records of the pool" % (number, len(live)))
        flags = live[0].data[20:]
        check(sum(flags) == live[0].word(4), "frame %d: %d flags set, %d counted" %
              (number, sum(flags), live[0].word(4)))
        # The row of the frame's cycle (the last frame's time has none).
        near = max(t for t in rows_at if t <= time * (1.0 + 1e-9))
        check(rows_at[near] == sum(flags),
              "t = %g: %d live slots in the frame, %d particles in the row at %g" %
              (time, sum(flags), rows_at[near], near))
        seen.append(sum(flags))
    check(len(seen) >= 5 and seen[0] == 0 and seen[-1] > 100 and seen == sorted(seen),
          "live pool slots in the frames: %s" % seen)
    print("%d particles in %d conversions; the particles' gain and the elements' loss within "
          "%.2g %% of the striker's momentum" % (table[-1][5], conversions, 100.0 * worst / p0))
    # The converted elements' mass leaves their nodes with the particles: the
    # model's momentum (elements, eroded mass and particles) stays the
    # striker's, and the energy balance holds the impact energy.
    end = table[-1]
    total = structure[end[0]][2] + end[2][2]
    drift = abs(total + p0) / p0
    energy = rows(folder, "energy.out")
    start = energy[0][29]
    moved = max(abs(r[29] - start) for r in energy) / start
    check(drift <= MOMENTUM_KEPT, "the model's z momentum ends at %g, %g at the start" % (total, -p0))
    check(moved <= ENERGY_KEPT, "the energy balance moves by %.3g %% of %g J" % (100 * moved, start))
    print("z momentum kept within %.3g %%, energy balance within %.3g %% of %g J" %
          (100 * drift, 100 * moved, start))


def judge_perforation_restart(exe, folder):
    """The perforation dumped at half its end time, with elements converted
    on both sides of the dump, and continued with "d=" in a fresh folder
    ends bitwise where the uninterrupted run ends."""
    first = os.path.join(folder, "kestrom_database2.bin")
    check(os.path.exists(first), "the run wrote no dump at its end")
    before = [r for r in part_rows(folder) if r[0] <= RESTART_END / 2]
    after = [r for r in part_rows(folder) if r[0] > RESTART_END / 2]
    check(before and after and 0 < before[-1][5] < after[-1][5],
          "particles %s before the dump, %s at the end" %
          (before[-1][5] if before else None, after[-1][5] if after else None))
    continued = tempfile.mkdtemp(prefix="kestrom_particle_conversion_%d_" % os.getpid())
    try:
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(folder, name), continued)
        done = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=continued,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=170,
                              env=dict(os.environ, OMP_NUM_THREADS="4"))
        screen = done.stdout.decode(errors="replace")
        check(done.returncode == 0 and "Termination at time" in screen,
              "the continued run ended with %d: %s" % (done.returncode, screen[-600:]))
        for name in ("particle_sub_domain.out", "part.out", "energy.out"):
            last = [open(os.path.join(f, name)).read().rstrip("\n").rsplit("\n", 1)[-1]
                    for f in (folder, continued)]
            check(last[0] == last[1], "the last row of %s differs after the restart" % name)
        compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
        done = subprocess.run([sys.executable, compare, first,
                               os.path.join(continued, "kestrom_database2.bin")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env=dict(os.environ, PYTHONPATH=os.path.join(HERE, "..", "restart")))
        check(done.returncode == 0, "the final dumps differ: %s" % done.stdout.decode()[-600:])
        print("%d particles at the dump, %d at the end; the continued run ends bitwise" %
              (before[-1][5], after[-1][5]))
    finally:
        shutil.rmtree(continued, ignore_errors=True)


NODAL_DEVICE = "*GPU\n" + "".join("%10d" % v for v in (1, 0, 0, 0, 0, 0, 0, 0)) + "\n"
SMS_STRIKER = "*SMS\n%10d%10d%10.1f%10.1f%10.1f\n" % (6, 2, 10.0, 0.0, 0.0)


def sms_plate_deck():
    return plate_deck().replace("*END", SMS_STRIKER + "*END")


def judge_sms_device(exe, folder):
    """The same deck with the node stage on the host device."""
    deck = open(os.path.join(folder, "deck.k")).read()
    device, rc, screen = run(exe, deck.replace("*END", NODAL_DEVICE + "*END"), 2,
                             {"KESTROM_HOST_DEVICES": "1"})
    try:
        check(rc == 0, "exit code %d on the device: %s" % (rc, screen[-600:]))
        info = open(os.path.join(device, "gpu.info")).read()
        check("Selective mass scaling: " in info, "gpu.info names no device SMS solve")
        check(part_rows(device)[-1][5] > 100, "the device run converted no elements")
        host, dev = rows(folder, "energy.out"), rows(device, "energy.out")
        scale = host[0][29]
        check(len(host) == len(dev), "%d rows on the host, %d on the device" % (len(host), len(dev)))
        for a, b in zip(host, dev):
            worst = max(abs(x - y) for x, y in zip(a[1:], b[1:]))
            check(worst <= 1e-4 * scale, "t = %g: the device's energies differ by %g J" % (a[0], worst))
        print("device node stage with SMS follows the host over %d rows" % len(host))
    finally:
        shutil.rmtree(device, ignore_errors=True)


CASES = {"powder_gas": (powder_deck, judge_powder),
         "soil_block": (lambda: block_deck(2000, translating), judge_soil),
         "explosive_device": (lambda: block_deck(-2000, squeezed), judge_device),
         "small_pool": (lambda: block_deck(-1, squeezed), judge_small_pool),
         "perforation": (plate_deck, judge_perforation),
         "perforation_restart": (lambda: plate_deck(RESTART_END / 2, RESTART_END),
                                 judge_perforation_restart),
         "perforation_sms_device": (sms_plate_deck, judge_sms_device)}


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    make, judge = CASES[case]
    folders, screen = [], ""
    if case == "small_pool":
        try:
            judge(exe)
        except (Failure, OSError, ValueError, IndexError, KeyError) as fault:
            print_failure(fault, screen, case, tail=15)
            return 1
        return 0
    try:
        for threads in (1, 4):
            folder, rc, screen = run(exe, make(), threads)
            folders.append(folder)
            check(rc == 0, "exit code %d at %d threads" % (rc, threads))
            check("Termination at time" in screen, "the run did not end normally")
        for name in ("particle_domain.out", "particle_sub_domain.out"):
            a, b = (os.path.join(f, name) for f in folders)
            check(filecmp.cmp(a, b, shallow=False), "%s differs at 1 and 4 threads" % name)
        if case in ("explosive_device", "perforation_restart",
                    "perforation_sms_device"):
            judge(exe, folders[0])
        else:
            judge(folders[0])
    except (Failure, OSError, ValueError, IndexError, KeyError) as fault:
        print_failure(fault, screen, case, tail=15)
        return 1
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
