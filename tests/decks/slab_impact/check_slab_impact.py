#!/usr/bin/env python3
"""Runs a coarse copy of the slab impact example (examples/slab_impact.py):
a rigid (petrified) steel cylinder strikes a free concrete slab that cracks
by node splitting, quarter model, slab refined at level 2.

usage: check_slab_impact.py <kestrom> <slab_impact.py> physics|fracture|threads

physics: one run, checked against what conservation says of it:
  - the slab's "Crack area" in "part.out" starts at 0 and grows; nothing
    erodes (every frame's eroded-element list is empty);
  - elements apart in two fragments at one frame are never in one fragment
    at a later frame;
  - the last frame's fragment records (1053) weigh the model's mass within
    1e-6, and the slab alone has broken into at least two of them;
  - the energy balance stays within 2 % of the impact energy in every row,
    its fracture column ends above 0 and below the impact energy;
  - the slab is free and the symmetry planes act across the shot line only,
    so the z momentum of the model keeps its start value within 0.5 %;
  - the contact keeps the projectile out: no penetration deeper than a
    tenth of the refined slab's element thickness;
  - the projectile's node distances at the end are those at the start
    (1e-12), since it is petrified from the start;
  - every node that starts on a symmetry plane (refined nodes and node
    copies among them) carries that plane's code and ends on it exactly.
fracture: the same deck with a concrete's own fracture energy (100 J/m^2)
  on its crack faces: the energy balance still within 2 % of the impact
  energy in every row, the fracture column above 0 and below the impact
  energy.
threads: the same deck at 1 and 8 threads gives the same ".out" files and
  result frames; continued with "d=" from the dump at half the end time,
  after the first cracks have opened, it ends with a dump bitwise equal to
  the uninterrupted run's (real pools and the split, copy and fragment
  arrays of the integer pool), and its last frame's fragment records are
  the uninterrupted run's.
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from example_runs import Example, main  # noqa: E402
from scratch_runs import check  # noqa: E402
import compare_dumps  # noqa: E402
import zek  # noqa: E402

SPEED = 100.0
ACROSS, THROUGH = 6, 2  # coarse slab cells: refined to 12 x 12 x 4
END = 36.0e-6
ARGS = [str(SPEED), str(ACROSS), str(THROUGH), "%.6e" % END, "%.6e" % (0.5 * END)]
REALISTIC_KC = 100.0  # J/m^2, a concrete's fracture energy
FRAGMENT = 1053
HEAD_WORDS = 24  # words of a fragment record before its member list
FRACTURE = "Internal - dissipated fracture and delamination energy"
# Integer arrays of the dump that hold the cracks' state and the fragments.
CRACK_STATE = ("ip_split_", "ip_frag_", "ip_node_copy")

EXAMPLE = Example("slab_impact", "slab_impact.k", 300)


def table(path):
    """Column names and rows of an ASCII history file."""
    names, rows = [], []
    with open(path) as f:
        for line in f:
            if line[:2] in ("#.", "#$", "#!"):
                names.append(line[3:].split("{")[0].strip())
            elif not line.startswith("#") and line.strip():
                rows.append([float(v) for v in line.split()])
    return names, rows


def dump_array(path, name, pool="r", kind="d"):
    dump, names = compare_dumps.Dump(path), compare_dumps.slot_names()[pool]
    raw = compare_dumps.content(dump, pool, names.index(name), len(names))
    width = struct.calcsize(kind)
    return struct.unpack("<%d%s" % (len(raw) // width, kind), raw)


def fragments(folder, number):
    """(mass, members) of the fragment records of frame `number`."""
    db = zek.Database(folder)
    return [(r.real(4), r.ints(4 * HEAD_WORDS))
            for r in db.frame(number).records if r.kind() == FRAGMENT]


def deck_nodes(path):
    """{node ID: (x, y, z)} of the deck's fixed-format *NODE lines."""
    nodes, inside = {}, False
    with open(path) as f:
        for line in f:
            if line.startswith("*"):
                inside = line.startswith("*NODE")
                continue
            if inside and not line.startswith("$") and line.strip():
                nodes[int(line[:8])] = tuple(float(line[8 + 16 * a:24 + 16 * a]) for a in range(3))
    return nodes


def physics(exe, generator, work):
    gen = EXAMPLE.generator_values(generator)
    EXAMPLE.write_deck(generator, work, ARGS)
    EXAMPLE.run(exe, work, 1)
    speed = SPEED
    names, rows = table(os.path.join(work, "part.out"))
    crack, pz = names.index("Crack area"), names.index("Momentum in Z-direction")
    mass_column = names.index("Physical mass")
    # The projectile's mesh: its section's straight-edged quadrilaterals
    # (a little less than the round section) times its length.
    points, quads = gen.cross_section(*gen.PROJECTILE_MESH[:2], gen.RP)
    area = 0.0
    for q in quads:
        for a, b in zip(q, q[1:] + q[:1]):
            area += 0.5 * (points[a][0] * points[b][1] - points[b][0] * points[a][1])
    m_projectile = gen.RHO_S * area * gen.LP
    mass = m_projectile + gen.slab_mass()
    start = next(r[mass_column] for r in rows if int(r[1]) == 0)
    check(abs(start - mass) <= 1e-5 * mass, "the model weighs %.6e, its mesh %.6e" % (start, mass))
    impact = 0.5 * m_projectile * speed ** 2
    slab = [r for r in rows if int(r[1]) == 2]
    check(slab[0][crack] == 0.0 and slab[-1][crack] > 0.0,
          "the slab's crack area goes from %.4e to %.4e" % (slab[0][crack], slab[-1][crack]))
    whole = [r for r in rows if int(r[1]) == 0]
    p0 = -m_projectile * speed
    check(abs(whole[0][pz] - p0) <= 1e-5 * abs(p0),
          "start z momentum %.6e, expected %.6e" % (whole[0][pz], p0))
    for r in whole:
        check(abs(r[pz] - p0) <= 0.005 * abs(p0),
              "z momentum %.6e at %.4e, at the start %.6e" % (r[pz], r[0], p0))

    names, rows = table(os.path.join(work, "energy.out"))
    check(FRACTURE in names, "energy.out has no fracture column")
    balance, fracture = names.index("Energy balance"), names.index(FRACTURE)
    drift = max(abs(r[balance] - rows[0][balance]) for r in rows)
    check(drift <= 0.02 * impact,
          "the energy balance moves by %.4e J, the impact energy is %.4e J" % (drift, impact))
    final = rows[-1][fracture]
    check(0.0 < final < impact, "fracture energy %.4e J, impact energy %.4e J" % (final, impact))

    names, rows = table(os.path.join(work, "contact.out"))
    depth = next(k for k, n in enumerate(names) if "penetration" in n.lower())
    deepest = max(r[depth] for r in rows)
    bound = 0.1 * gen.H / (gen.LEVEL * THROUGH)
    check(deepest <= bound, "contact penetration %.3e m, bound %.3e m" % (deepest, bound))

    db = zek.Database(work)
    frames = db.frames()
    for number, time in frames:
        eroded = db.frame(number).eroded()
        check(not eroded, "frame at %.4e lists eroded elements %s" % (time, eroded[:5]))
    # Cracks only open: elements in different fragments at one frame are
    # never in one fragment at a later frame.
    apart = set()
    for number, time in frames:
        home = {e: k for k, (_, members) in enumerate(fragments(work, number)) for e in members}
        for (a, b) in apart:
            check(home.get(a) is None or home.get(a) != home.get(b),
                  "elements %d and %d, apart before, share a fragment at %.4e" % (a, b, time))
        seeds = {}
        for e, k in sorted(home.items()):
            seeds.setdefault(k, e)
        for k1, a in seeds.items():
            for k2, b in seeds.items():
                if k1 < k2:
                    apart.add((a, b))
    last = fragments(work, frames[-1][0])
    total = sum(m for m, _ in last)
    check(abs(total - mass) <= 1e-6 * mass,
          "the fragments weigh %.9e, the model %.9e" % (total, mass))
    n_projectile = gen.PROJECTILE_MESH[2] * len(quads)
    shards = [members for _, members in last if min(members) > n_projectile]
    check(len(shards) >= 2 and len(shards) == len(last) - 1,
          "%d fragments in the last frame, %d of them of the slab alone" % (len(last), len(shards)))

    final_dump = os.path.join(work, "kestrom_database2.bin")
    x = dump_array(final_dump, "ip_node_coord")
    x0 = dump_array(final_dump, "ip_node_ini_coord")
    ids = dump_array(final_dump, "ip_node_i2u", "i", "i")
    codes = dump_array(final_dump, "ip_node_bc", "i", "i")
    start = deck_nodes(os.path.join(work, EXAMPLE.deck))
    per_layer = len(points)
    projectile = [k for k, u in enumerate(ids) if 1 <= u <= (gen.PROJECTILE_MESH[2] + 1) * per_layer]
    check(len(projectile) == (gen.PROJECTILE_MESH[2] + 1) * per_layer,
          "%d projectile nodes in the dump" % len(projectile))
    worst = 0.0
    for a, i in enumerate(projectile):
        pi = start[ids[i]]
        for j in projectile[:a]:
            pj = start[ids[j]]
            d0 = math.dist(pi, pj)
            d1 = math.dist(x[3 * i:3 * i + 3], x[3 * j:3 * j + 3])
            worst = max(worst, abs(d1 - d0) / d0)
    check(worst <= 1e-12, "a projectile node distance changes by %.3e relative" % worst)
    moved = [k for k in projectile if x[3 * k + 2] > x0[3 * k + 2] - 1e-9]
    check(not moved, "the projectile did not move")
    on_plane = 0
    # Axis flags of the codes: 1 x, 2 y, 4 x and y (the codes the deck uses).
    fixed = {1: (1, 0), 2: (0, 1), 4: (1, 1)}
    for k in range(len(ids)):
        for axis in range(2):
            if x0[3 * k + axis] != 0.0:
                continue
            on_plane += 1
            check(fixed.get(codes[k], (0, 0))[axis] == 1,
                  "node %d on the plane %s = 0 has code %d" % (ids[k], "xy"[axis], codes[k]))
            check(x[3 * k + axis] == 0.0, "node %d leaves the plane %s = 0 for %.3e" %
                  (ids[k], "xy"[axis], x[3 * k + axis]))
    cracked = [r for r in slab if r[crack] > 0.0]
    print("crack area %.4e m^2 (first at %.4e s), %d fragments of the slab, fracture energy "
          "%.4e J of %.4e J, balance within %.3f %%, deepest contact point %.2e m, %d nodes on "
          "the planes" % (slab[-1][crack], cracked[0][0], len(shards), final, impact,
                          100.0 * drift / impact, deepest, on_plane))


def fracture(exe, generator, work):
    gen = EXAMPLE.generator_values(generator)
    EXAMPLE.write_deck(generator, work, ARGS[:4] + ["0", "%g" % REALISTIC_KC])
    EXAMPLE.run(exe, work, 1)
    impact = 0.5 * gen.projectile_mass() * SPEED ** 2
    names, rows = table(os.path.join(work, "energy.out"))
    balance, fractured = names.index("Energy balance"), names.index(FRACTURE)
    drift = max(abs(r[balance] - rows[0][balance]) for r in rows)
    check(drift <= 0.02 * impact,
          "at %g J/m^2 the energy balance moves by %.4e J, the impact energy is %.4e J"
          % (REALISTIC_KC, drift, impact))
    final = rows[-1][fractured]
    check(0.0 < final < impact, "fracture energy %.4e J, impact energy %.4e J" % (final, impact))
    print("cohesive energy %g J/m^2: balance within %.3f %%, fracture energy %.4e J of %.4e J"
          % (REALISTIC_KC, 100.0 * drift / impact, final, impact))


def crack_state(path):
    names = compare_dumps.slot_names()["i"]
    dump = compare_dumps.Dump(path)
    return {n: compare_dumps.content(dump, "i", k, len(names)) for k, n in enumerate(names)
            if n.startswith(CRACK_STATE)}


def threads(exe, generator, work):
    one, eight, cont = (os.path.join(work, n) for n in ("one", "eight", "continued"))
    for folder in (one, eight):
        EXAMPLE.write_deck(generator, folder, ARGS)
    EXAMPLE.run(exe, one, 1)
    names, rows = table(os.path.join(one, "part.out"))
    crack = names.index("Crack area")
    opened = [r[0] for r in rows if int(r[1]) == 2 and r[crack] > 0.0]
    check(opened and opened[0] < 0.5 * END, "no crack before the dump at %.4e" % (0.5 * END))
    outs, frames = EXAMPLE.threads_and_continuation(exe, one, eight, 8, cont,
                                                    ["energy.out", "part.out"])
    final = "kestrom_database2.bin"
    whole, continued = (crack_state(os.path.join(f, final)) for f in (one, cont))
    check(whole.keys() == continued.keys() and any(whole.values()),
          "the dumps hold different crack arrays")
    for name in whole:
        check(whole[name] == continued[name], "%s differs in the continued run's dump" % name)
    last_whole = fragments(one, zek.Database(one).frames()[-1][0])
    last_cont = fragments(cont, zek.Database(cont).frames()[-1][0])
    check(last_whole == last_cont, "the continued run's last frame lists other fragments")
    print("%d .out files and %d frames alike at 1 and 8 threads; continued from the dump at "
          "%.4e after the first crack at %.4e: dumps, %d crack arrays and %d fragments alike"
          % (outs, frames, 0.5 * END, opened[0], len(whole), len(last_whole)))


if __name__ == "__main__":
    sys.exit(main({"physics": physics, "fracture": fracture, "threads": threads},
                  lambda case: "kestrom_slab_impact_%s_%d_" % (case, os.getpid())))
