#!/usr/bin/env python3
"""The reinforced-concrete slab example (examples/rc_slab.py) as an engineer
runs it, on a coarse copy (10 coarse cells along the quarter's half-width),
checked against what physics and the bar law say:

projectile  the run ends at its end time with exit 0; the energy balance
            stays within LIMIT_PROJECTILE of the impact energy; the bars
            under the impact point yield (plastic strain above 0 in the
            result frames' bar scalars and at the near rebar sensor) while
            the far sensor's bar stays elastic; no truss stress exceeds the
            hardening curve at its plastic strain times its rate factor
            (1 + rate / eps0)^C by more than 1e-3; a sensor that never slid
            reports slip 0 exactly; every rebar node that never slid
            stays at its host point within 1e-9 of the fine element size
            with slip 0 in the final dump; every node of the fine zone on
            the tied interface stays at its point of the coarse face (bilinear in the
            face's nodes at its starting face coordinates) within 1e-9 of the
            element size in the final dump while the elements around its
            face stand and it still belongs to one of its own; the projectile stops or leaves with a
            residual velocity between 0 and its impact velocity. The same
            deck at eight threads writes every ".out" file byte for byte the
            same (the wall clock of dt.out aside) and frames that decode to
            the same values; dumped at half the end time and continued with
            "d=", the final dump is bitwise the whole run's and rebar.out,
            sensor_rebar.out and merge.out end with the whole run's rows;
            the keyword restart with its rebar and merge files is written at
            every dump, and a new run from the first of them (with its
            velocity file) runs to its end with the written truss states, as
            many ties and the dump's part momenta and kinetic energies.
blast       the air blast on the slab with its liner: the run ends at its end
            time with exit 0; the energy balance stays within LIMIT_BLAST of
            the blast's work; the centre of the back face deflects away from
            the charge; the liner delaminates (merge.out's delaminated area
            above 0) and the delamination energy lies between G times the
            delaminated area and G times the liner's tied area (GI = GII =
            G). Threads and continuation as for the projectile. A short run
            of its first part with a row every cycle: until the load or its
            first stress wave reaches the supports, the z momentum of slab,
            bars and liner equals the time integral of the blast's force in
            "load_pressure.out" within 1 % of the impulse.
blast_concrete2021  the blast run with MAT_CONCRETE_2021: its end time, its
            energy balance within LIMIT_BLAST of the blast's work, the
            deflection and the liner's delamination as for the blast.

usage: check_rc_slab.py <kestrom> <rc_slab.py> <case>
"""
import bisect
import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from history_rows import rows  # noqa: E402
from scratch_runs import check  # noqa: E402
import zek  # noqa: E402

sys.path.insert(0, HERE)
from example_runs import Example, main  # noqa: E402

SLAB = Example("rc_slab", "slab.k", 1500)
generator_values, write_deck, run = SLAB.generator_values, SLAB.write_deck, SLAB.run

CELLS = "10"
LIMIT_PROJECTILE = 0.02
LIMIT_BLAST = 0.02
# Columns: sensor_rebar.out, node.out, merge.out.
S_ID, S_SIG, S_EPS, S_RATE, S_SLIP = 1, 8, 12, 13, 15
N_ID, N_DZ, N_VZ = 1, 7, 10
M_ID, M_AREA, M_ENERGY = 1, 6, 7
E_WORK = 11  # energy.out: external mechanical work


def bar_scalars(folder):
    """{name: [value per truss]} of the last frame's bar scalar records."""
    db = zek.Database(folder)
    last = db.frame(db.frames()[-1][0])
    return {r.name(8): r.floats(48) for r in last.records if r.kind() == 1031}


def curve_value(points, x):
    xs = [p[0] for p in points]
    k = min(max(bisect.bisect_right(xs, x) - 1, 0), len(points) - 2)
    (x0, y0), (x1, y1) = points[k], points[k + 1]
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0)


def dump_reals(path, name, pool="r", kind="d"):
    """The values of one named array of a dump (doubles of the real pool, or
    with pool "i" and kind "i" the integers of the integer pool)."""
    restart = os.path.join(HERE, "..", "restart")
    if restart not in sys.path:
        sys.path.insert(0, restart)
    import struct
    import compare_dumps
    dump, names = compare_dumps.Dump(path), compare_dumps.slot_names()[pool]
    raw = compare_dumps.content(dump, pool, names.index(name), len(names))
    width = struct.calcsize(kind)
    return struct.unpack("<%d%s" % (len(raw) // width, kind), raw)


# Words of a rebar node's records (1-based, 100 per node): the host element
# (0 once released) and the bond state (1 sliding) of the integer record;
# the host point, the node's position, both at the last force transfer, and
# the slip measure of the real record.
R_WORDS, R_HOST, R_SLIDING, R_HOST_POINT, R_POINT, R_SLIP = 100, 3, 6, 34, 37, 44


def bonded_offsets(folder, size):
    """Largest distance, over the rebar nodes that never slid and still have
    a host, of the node from its host point in the final dump, over the
    element size; the largest |slip| of those nodes; their number."""
    path = os.path.join(folder, "kestrom_database2.bin")
    ints = dump_reals(path, "ip_rebar_inode", "i", "i")
    reals = dump_reals(path, "ip_rebar_rnode")
    worst, slip, count = 0.0, 0.0, 0
    for r in range(len(ints) // R_WORDS):
        i = lambda f: ints[R_WORDS * r + f - 1]
        x = lambda f: reals[R_WORDS * r + f - 1]
        if i(R_HOST) == 0 or i(R_SLIDING) != 0:
            continue
        gap = math.dist([x(R_HOST_POINT + c) for c in range(3)], [x(R_POINT + c) for c in range(3)])
        worst, slip, count = max(worst, gap / size), max(slip, abs(x(R_SLIP))), count + 1
    return worst, slip, count


def check_bonded(slab, folder, cells):
    """Every bonded rebar node at its host point within 1e-9 of the fine
    element size, with slip 0."""
    size = 0.5 * slab.HALF / cells
    worst, slip, count = bonded_offsets(folder, size)
    check(count > 0, "no bonded rebar node")
    check(worst <= 1e-9, "a bonded rebar node is %.3g element sizes off its host point" % worst)
    check(slip == 0.0, "a bonded rebar node has slip %g" % slip)
    return worst, count


def deck_mesh(folder):
    """Node coordinates {id: (x, y, z)}, the node IDs of each part and the
    node IDs of every element {id: (part, nodes)}."""
    nodes, parts, elements, block = {}, {}, {}, None
    for line in open(os.path.join(folder, "slab.k")):
        if line.startswith("*"):
            block = line.strip()
            continue
        if line.startswith("$"):
            continue
        if block == "*NODE":
            nodes[int(line[0:8])] = tuple(float(line[8 + 16 * a:24 + 16 * a]) for a in range(3))
        elif block == "*ELEMENT_SOLID":
            fields = [int(line[8 * a:8 * a + 8]) for a in range(10)]
            parts.setdefault(fields[1], set()).update(fields[2:])
            elements[fields[0]] = (fields[1], fields[2:])
    return nodes, parts, elements


def eroded_nodes(folder, elements, part):
    """Nodes of the part's eroded elements, and its nodes left without a
    standing element."""
    eroded = set()
    for line in open(os.path.join(folder, "eroded_elements.info")):
        fields = line.split()
        if line.startswith("#") or len(fields) < 4 or int(fields[1]) != part:
            continue
        eroded.add(int(fields[0]))
    touched, standing = set(), set()
    for e, (p, corners) in elements.items():
        if p == part:
            (touched if e in eroded else standing).update(corners)
    return touched, touched - standing


def tied_offsets(slab, folder, cells):
    """Largest distance, over the fine zone's nodes on the tied interface
    that still belong to a standing element and whose master face touches no
    eroded element, of the node from its point on the coarse
    face (bilinear in the face's four nodes at the node's starting face
    coordinates) in the final dump, over the coarse element size; and the
    number of nodes."""
    nodes, parts, elements = deck_mesh(folder)
    gone, _ = eroded_nodes(folder, elements, slab.COARSE)
    _, free = eroded_nodes(folder, elements, slab.FINE)
    x = dump_reals(os.path.join(folder, "kestrom_database2.bin"), "ip_node_coord")
    ids = sorted(nodes)
    index = {n: k for k, n in enumerate(ids)}
    c = slab.HALF / cells
    key = lambda p: tuple(int(round(v / (0.5 * c))) for v in p)
    coarse = {key(nodes[n]): n for n in parts[slab.COARSE]}
    worst, count = 0.0, 0
    for n in parts[slab.FINE]:
        p = nodes[n]
        for a, b in ((0, 1), (1, 0)):
            if abs(p[a] - slab.ZONE) > 1e-9 * c or p[b] > slab.ZONE + 1e-9 * c:
                continue
            j = min(int(p[b] / c), int(round(slab.ZONE / c)) - 1)
            k = min(int(p[2] / c), int(round(slab.H / c)) - 1)
            s, u = p[b] / c - j, p[2] / c - k
            corners = []
            for (dj, dk, w) in ((0, 0, (1 - s) * (1 - u)), (1, 0, s * (1 - u)),
                                (0, 1, (1 - s) * u), (1, 1, s * u)):
                q = [0.0, 0.0, 0.0]
                q[a], q[b], q[2] = slab.ZONE, (j + dj) * c, (k + dk) * c
                corners.append((coarse[key(q)], w))
            if n in free or any(m in gone for m, _ in corners):
                continue  # free, or next to an eroded master element
            at = [sum(w * x[3 * index[m] + d] for m, w in corners) for d in range(3)]
            own = [x[3 * index[n] + d] for d in range(3)]
            worst = max(worst, math.dist(at, own) / c)
            count += 1
    return worst, count


def check_projectile_run(slab, folder, speed, end):
    energy = rows(os.path.join(folder, "energy.out"))
    e0 = energy[0][-1]
    e_impact, _ = slab.impact_energy(speed)
    check(abs(e0 - e_impact) <= 0.05 * e_impact,
          "initial energy %g J, the quarter projectile's %g J" % (e0, e_impact))
    check(abs(energy[-1][0] - end) <= 1e-3 * end, "the run ended at %g s" % energy[-1][0])
    worst = max(abs(r[-1] - e0) for r in energy)
    check(worst <= LIMIT_PROJECTILE * e0, "energy balance moves by %.4g J of %.4g J" % (worst, e0))
    sensors = rows(os.path.join(folder, "sensor_rebar.out"))
    near = [r for r in sensors if int(r[S_ID]) == slab.NEAR_SENSOR]
    far = [r for r in sensors if int(r[S_ID]) == slab.FAR_SENSOR]
    check(near and far, "no rows of both rebar sensors")
    check(near[-1][S_EPS] > 0.0, "the bar under the impact point did not yield: %s" % near[-1])
    check(all(r[S_EPS] == 0.0 for r in far), "the far bar yielded: %s" % far[-1])
    check(all(r[S_SLIP] == 0.0 for r in far), "the far bar slid: %s" % far[-1])
    fy = slab.BAR_CURVE[0][1]
    c, eps0 = slab.BAR_RATE
    for r in sensors:
        top = curve_value(slab.BAR_CURVE, r[S_EPS]) * (1.0 + max(r[S_RATE], 0.0) / eps0) ** c
        check(abs(r[S_SIG]) <= top * (1.0 + 1e-3),
              "sensor %d stress %g above the curve %g at %g" % (r[S_ID], r[S_SIG], top, r[0]))
        if r[S_EPS] == 0.0:
            check(abs(r[S_SIG]) <= fy * (1.0 + 1e-3), "elastic stress %g above fy" % r[S_SIG])
    scalars = bar_scalars(folder)
    eps, sig = scalars["Effective plastic strain"], scalars["Axial stress"]
    check(max(eps) > 0.0, "no truss yielded in the last frame")
    # The frames keep no rate: the stress may stand above the curve by the
    # rate factor of the fastest plastic flow a bar sees here (1e4 /s).
    factor = (1.0 + 1.0e4 / eps0) ** c
    bad = [(k, s, e) for k, (s, e) in enumerate(zip(sig, eps))
           if abs(s) > curve_value(slab.BAR_CURVE, e) * factor * (1.0 + 1e-3)]
    check(not bad, "trusses above their curve: %s" % bad[:3])
    projectile = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == slab.PROJECTILE]
    vz = projectile[-1][14]
    check(-speed <= vz <= 1e-6 * speed,
          "projectile velocity %g m/s at the end, impact %g m/s" % (vz, speed))
    yielded = sum(1 for e in eps if e > 0.0)
    return dict(energy=e0, worst=worst, residual=-vz, yielded=yielded, peak_eps=max(eps),
                near_eps=near[-1][S_EPS])


def threads_and_continuation(exe, one, eight, cont, continued):
    outs, frames = SLAB.threads_and_continuation(exe, one, eight, 8, cont, continued)
    for n in (1, 2):
        for kind in ("", "_rebar", "_merge"):
            check(os.path.isfile(os.path.join(one, "kestrom_state%s%d.k" % (kind, n))),
                  "no keyword restart kestrom_state%s%d.k" % (kind, n))
    return outs, frames


def tied_count(cells):
    """Nodes of the fine zone on the tied interface: the planes x = ZONE and
    y = ZONE of the fine block, (2 nz + 1) x (2 nt + 1) nodes each, their
    common edge once."""
    nz = nt = int(round(0.3 * cells))
    return (2 * nt + 1) * (4 * nz + 1)


def keyword_restart_run(exe, one, folder, tied, dump_time):
    """A new run from the keyword restart of the first dump (the state deck
    with its rebar and merge files, after the deck's material, part and
    command cards; the bars and the fine zone's tie come from the files): it
    runs to its end; its first frame's bars
    carry the written truss states, whose diameters, lengths, damage and
    plastic strains are the dumped ones to the three digits of the file; it
    ties as many nodes as the whole run did."""
    blocks, block = [], None
    for line in open(os.path.join(one, "slab.k")):
        if line.startswith("*"):
            block = [line.rstrip("\n")]
            blocks.append(block)
        elif block is not None:
            block.append(line.rstrip("\n"))
    left_out = ("*MERGE", "*COMPONENT_REBAR", "*INITIAL_VELOCITY", "*NODE", "*ELEMENT_SOLID",
                "*OUTPUT_NODE", "*END")
    lines = [l for b in blocks if b[0].strip() not in left_out for l in b]
    restart = {}
    for kind in ("", "_rebar", "_merge"):
        with open(os.path.join(one, "kestrom_state%s1.k" % kind)) as f:
            restart[kind] = [l.rstrip("\n") for l in f if l.strip() != "*END"]
        lines += restart[kind]
    # The node velocities, written beside the state deck, are read back by
    # naming their file.
    lines += ["*INCLUDE_BINARY", "kestrom_state_velo1.bin"]
    os.makedirs(folder)
    for name in os.listdir(one):
        if name.startswith("kestrom_state") and name.endswith("1.bin"):
            shutil.copy(os.path.join(one, name), folder)
    with open(os.path.join(folder, "again.k"), "w") as f:
        f.write("\n".join(lines + ["*END", ""]))
    run(exe, folder, 1, ["i=again.k"])
    states, on = [], False
    for line in restart["_rebar"]:
        if line.startswith("*"):
            on = line.startswith("*INITIAL_STATE_REBAR")
        elif on:
            states.append([float(v) for v in line.split(",")])
    check(states, "the rebar file holds no truss state")
    db = zek.Database(folder)
    first = db.frame(db.frames()[0][0])
    bars = {r.name(8): r.floats(48) for r in first.records if r.kind() == 1031}
    for name, column in (("Diameter", 1), ("Damage", 3), ("Effective plastic strain", 4),
                         ("Axial stress", 5)):
        got = bars[name]
        check(len(got) == len(states), "%d trusses in the new run, %d written" %
              (len(got), len(states)))
        bad = [(k, g, w[column]) for k, (g, w) in enumerate(zip(got, states))
               if abs(g - w[column]) > 1e-6 * abs(w[column]) + 1e-30]
        check(not bad, "%s of the new run's trusses differs from the file: %s" % (name, bad[:3]))
    dumped = dump_reals(os.path.join(one, "kestrom_database1.bin"), "ip_rebar_rtruss")
    ids = dump_reals(os.path.join(one, "kestrom_database1.bin"), "ip_rebar_itruss", "i", "i")
    by_id = {ids[100 * t + 11]: t for t in range(len(ids) // 100)}
    for row in states:
        t = by_id[int(row[0])]
        # The state deck is written in the cycle after the dump, whose force
        # update has moved the stresses on: diameter, length, damage and
        # plastic strain are compared.
        for column, word in ((1, 4), (2, 5), (3, 8), (4, 9)):
            want = dumped[100 * t + word - 1]
            check(abs(row[column] - want) <= 5e-3 * abs(want) + 1e-30,
                  "truss %d word %d written as %g, dumped %g" % (row[0], word, row[column], want))
    ties = sum(1 for l in restart["_merge"] if l.strip() and not l.startswith("*"))
    check(ties == tied, "the merge file ties %d nodes, the whole run %d" % (ties, tied))
    moved = start_motion(one, folder, dump_time)
    return len(states), ties, moved


def start_motion(one, folder, dump_time):
    """The new run starts with the node velocities of the dump: the
    momentum of every solid part in its first part.out row is the whole
    run's at the dump (the state deck is written in the cycle after it,
    so within 2e-3 of the model's momentum), and the kinetic energy of the
    bars the whole run's within 2 %. Returns the largest relative
    difference of the kinetic energies."""
    whole = rows(os.path.join(one, "part.out"))
    at = min((r[0] for r in whole), key=lambda t: abs(t - dump_time))
    before = {int(r[1]): r for r in whole if r[0] == at}
    after = {int(r[1]): r for r in rows(os.path.join(folder, "part.out")) if r[0] == 0.0}
    check(sorted(before) == sorted(after), "parts %s and %s" % (sorted(before), sorted(after)))
    total = math.sqrt(sum(v * v for v in before[0][15:18]))
    check(total > 0.0, "the model stands still at the dump")
    worst = 0.0
    for part, r in before.items():
        a = after[part]
        gap = math.dist(r[15:18], a[15:18])
        check(gap <= 2e-3 * total, "part %d starts with momentum %s, the dump's %s" %
              (part, a[15:18], r[15:18]))
        if r[6] > 0.0:
            worst = max(worst, abs(a[6] - r[6]) / r[6])
            check(abs(a[6] - r[6]) <= 2e-2 * r[6], "part %d starts with kinetic energy %g, "
                  "the dump's %g" % (part, a[6], r[6]))
    return worst


def projectile(exe, generator, work):
    slab = generator_values(generator)
    end = slab.T_END[False]
    one, eight, cont = (os.path.join(work, n) for n in ("one", "eight", "continued"))
    for folder in (one, eight):
        write_deck(generator, folder, ["--cells", CELLS, "--dump", "%.6g" % (0.5 * end)])
    run(exe, one, 1)
    facts = check_projectile_run(slab, one, slab.SPEED, end)
    offset, tied = tied_offsets(slab, one, int(CELLS))
    check(tied > 0 and offset <= 1e-9, "a tied node is %.3g element sizes off its face" % offset)
    bonded, bars = check_bonded(slab, one, int(CELLS))
    outs, frames = threads_and_continuation(
        exe, one, eight, cont, ("rebar.out", "sensor_rebar.out", "merge.out"))
    trusses, ties, moved = keyword_restart_run(exe, one, os.path.join(work, "again"),
                                               tied_count(int(CELLS)), 0.5 * end)
    print("projectile: a new run from the keyword restart starts with the %d written truss "
          "states, %d ties and the dump's motion (kinetic energies within %.2g); %d bonded rebar nodes within %.2g element sizes of their host points; "
          "%d tied nodes within %.2g element sizes of their faces; "
          "impact energy %.0f J, balance within %.2f %%; residual velocity %.0f m/s; "
          "%d trusses yielded, peak plastic strain %.4f (near sensor %.2e); "
          "%d .out files and %d frames alike at 1 and 8 threads; continued run bitwise" %
          (trusses, ties, moved, bars, bonded, tied, offset, facts["energy"], 100 * facts["worst"] / facts["energy"],
           facts["residual"],
           facts["yielded"], facts["peak_eps"], facts["near_eps"], outs, frames))


def check_blast_run(slab, folder, end):
    energy = rows(os.path.join(folder, "energy.out"))
    check(abs(energy[-1][0] - end) <= 1e-3 * end, "the run ended at %g s" % energy[-1][0])
    work_ext = max(abs(r[E_WORK]) for r in energy)
    check(work_ext > 0.0, "the blast did no work")
    worst = max(abs(r[-1] - energy[0][-1]) for r in energy)
    check(worst <= LIMIT_BLAST * work_ext,
          "energy balance moves by %.4g J of the blast's %.4g J" % (worst, work_ext))
    nodes = rows(os.path.join(folder, "node.out"))
    centre = [r for r in nodes if int(r[N_ID]) == int(nodes[0][N_ID])]
    deflection = min(r[N_DZ] for r in centre)
    check(deflection < 0.0 and max(r[N_DZ] for r in centre) <= 1e-6,
          "the back face's centre moved towards the charge")
    merge = [r for r in rows(os.path.join(folder, "merge.out")) if int(r[M_ID]) == 2]
    area, work_d = merge[-1][M_AREA], merge[-1][M_ENERGY]
    check(area > 0.0, "the liner did not delaminate")
    tied = slab.HALF * slab.HALF
    low, high = slab.BOND_G * area * (1 - 1e-4), slab.BOND_G * tied * (1 + 1e-4)
    check(low <= work_d <= high, "delamination energy %g outside [%g, %g]" % (work_d, low, high))
    return dict(work=work_ext, worst=worst, deflection=-deflection, area=area, tied=tied,
                delamination=work_d)


def blast_momentum(exe, generator, slab, folder):
    """The first part of the blast on its own, a row every cycle: until the
    load or its first stress wave reaches the supports, the z momentum of
    slab, bars and liner (part.out's all-parts row) equals the time integral
    of the blast's z force (its row in "load_pressure.out") within 1 % of
    the impulse by then. The load reaches the face next to the supports at
    the arrival time of the free-field front ("load_air_blast_1.out") at
    that face's distance from the charge, and its wave crosses the slab at
    c = sqrt((K + 4 G / 3) / rho) of the concrete (K = pc / uc); the wave
    from the centre, loaded first, runs HALF at c to them. Returns the
    impulse, the end of the window and the largest difference."""
    write_deck(generator, folder, ["--blast", "--cells", CELLS, "--end", "2e-4"])
    run(exe, folder, 2)
    c = slab.HJC
    speed = math.sqrt((c["pc"] / c["uc"] + 4.0 * c["G"] / 3.0) / c["rho"])
    h = slab.HALF / int(CELLS)
    near = math.hypot(math.hypot(slab.HALF - 0.5 * h, 0.5 * h), slab.STANDOFF)
    front = rows(os.path.join(folder, "load_air_blast_1.out"))
    arrival = next(r[0] for r in front if r[1] >= near) - front[0][0]
    window = min(arrival + slab.H / speed, slab.HALF / speed)
    loads = rows(os.path.join(folder, "load_pressure.out"))
    momentum = {r[0]: r[17] for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 0}
    integral, pairs = 0.0, []
    for before, now in zip(loads, loads[1:]):
        integral += 0.5 * (before[5] + now[5]) * (now[0] - before[0])
        if now[0] <= window and now[0] in momentum:
            pairs.append((now[0], momentum[now[0]], integral))
    check(len(pairs) >= 20, "only %d rows before the supports feel the load" % len(pairs))
    impulse = pairs[-1][2]
    check(impulse < 0.0, "the blast pushes the slab towards the charge: %g N s" % impulse)
    worst = max(abs(p - i) for _, p, i in pairs)
    bad = [(t, p, i) for t, p, i in pairs if abs(p - i) > 0.01 * abs(impulse)]
    check(not bad, "z momentum against the force integral (t, P, I): %s" % bad[:3])
    return impulse, window, worst


def blast(exe, generator, work):
    slab = generator_values(generator)
    end = slab.T_END[True]
    one, eight, cont = (os.path.join(work, n) for n in ("one", "eight", "continued"))
    for folder in (one, eight):
        write_deck(generator, folder,
                   ["--blast", "--cells", CELLS, "--dump", "%.6g" % (0.5 * end)])
    run(exe, one, 1)
    facts = check_blast_run(slab, one, end)
    offset, tied = tied_offsets(slab, one, int(CELLS))
    check(tied > 0 and offset <= 1e-9, "a tied node is %.3g element sizes off its face" % offset)
    bonded, bars = check_bonded(slab, one, int(CELLS))
    outs, frames = threads_and_continuation(
        exe, one, eight, cont, ("rebar.out", "sensor_rebar.out", "merge.out"))
    impulse, window, worst = blast_momentum(exe, generator, slab, os.path.join(work, "impulse"))
    print("blast: z momentum follows the blast force's integral within %.3g of %.4g N s up to "
          "%.3g s; %d bonded rebar nodes within %.2g element sizes of their host points; "
          "external work %.1f J, balance within %.2f %%; centre deflection %.2f mm; "
          "delaminated %.4f m^2 of %.4f, energy %.2f J; %d .out files and %d frames alike at "
          "1 and 8 threads; continued run bitwise" %
          (worst, -impulse, window, bars, bonded, facts["work"], 100 * facts["worst"] / facts["work"], 1e3 * facts["deflection"],
           facts["area"], facts["tied"], facts["delamination"], outs, frames))


def blast_concrete2021(exe, generator, work):
    """The blast run with MAT_CONCRETE_2021: it ends at its end time, its
    energy balance stays within LIMIT_BLAST of the blast's work with the
    bars' bending counted, and the liner delaminates within the energies of
    its bond."""
    slab = generator_values(generator)
    end = slab.T_END[True]
    write_deck(generator, work, ["--blast", "--concrete2021", "--cells", CELLS])
    run(exe, work, 2)
    facts = check_blast_run(slab, work, end)
    print("blast_concrete2021: external work %.1f J, balance within %.2f %%; centre deflection "
          "%.2f mm; delaminated %.4f m^2, energy %.2f J" %
          (facts["work"], 100 * facts["worst"] / facts["work"], 1e3 * facts["deflection"],
           facts["area"], facts["delamination"]))


CASES = {"projectile": projectile, "blast": blast, "blast_concrete2021": blast_concrete2021}




if __name__ == "__main__":
    sys.exit(main(CASES, lambda case: "rc_slab_%s_" % case))
