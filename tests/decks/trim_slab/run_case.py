#!/usr/bin/env python3
"""Slab cuts through the real executable, on a block of 10 x 10 x 10 linear
hexahedra of 0.1 m (the block [0, 1]^3).

stressed_cut: the block under a uniform stress, cut at x = 0.55 in the first
cycle: the kept volume is 1 x 0.55, the sensor left in place and the sensor
whose element went both read the uniform stress, the moved sensor lies in
the kept block, the cut creates no kinetic energy, and 1 and 8 threads give
the same outputs byte for byte.

flat_face: the unloaded block cut by an oblique plane, the dump after the
cut: no kept node beyond the plane (1e-9 h) but rim nodes that went back
onto the old surface, and no kept element with more than four corners on the
plane (the clean-up and its cascade).

tolerance: a node layer just inside h of the plane is kept, one just beyond
it fails every element around it (h = 1.8 times the cube root of the element
volume).

triggers: two blocks, a command on each: one whose system moves through the
block cuts once, where the system is at the cut time; one over all parts
with a plane through the second block acts at the start; a command whose
function never turns positive never cuts.

pulled_section: the block pulled apart in y, sectioned mid-run: the volume,
the frames, the balance through the cut (within 1 % of the start kinetic
energy, none other coming in) and after it, 1 and 8 threads.

stressed_midrun: the block under the uniform stress, free and unloaded,
sectioned mid-run: the run goes on through the cut, and the balance stays
within 1e-3 of the stored energy of the closed form through it.

tetrahedra: a block of linear tetrahedra cut: only the elements reaching
beyond h fail (no cascade), no kept node beyond the plane.

restart: a continuation from a dump before the cut cuts as the whole run
did, one from a dump after it does not cut again (the final dumps bitwise
equal).

gpu: the stressed cut with the element stages and the stress update on the
host device gives the CPU run's outputs.

cubic_cuts: a sheet of 4 x 2 x 1 cubic hexahedra cut by planes that leave a
kept element at half its length or less (a rim corner once went from the
plane to the opposite face, the element folded and the step collapsed): at
rest, exactly the elements beyond h go, every kept node lies on the kept side
(1e-9 h) and the new face on the plane, every integration point of a kept
element keeps a positive volume and the step stays; translating, the mass
before the cut is the kept mass plus the failed, and the kept nodes'
momentum is unchanged by it (1e-12); stressed, the cut creates no kinetic
energy (below 1e-9 of the elastic energy).

cubic_threads: the stressed cubic sheet cut at x = 31 mm and left to move:
1 and 8 threads write the same outputs byte for byte, and the element stages
with the stress update on the host device give the CPU run's histories.

cubic_tilted: a sheet of 4 x 2 x 4 cubic hexahedra (four 0.5 mm layers)
tilted by -+6 degrees about y and cut across: a rim node moved back onto the
tilted lower face passes the corners of the layer above (an element folded
at some integration points kept its step at 1e-9 of the uncut one); every
kept element keeps positive point volumes, the step stays above a quarter
of the uncut sheet's and the mass before is the kept plus the failed mass.

moving_gpu: the stressed sheet of cubic_cuts translating, cut in mid-run
(cubic and linear): the element stages and the stress update on the host
device give the CPU run's histories byte for byte. The device once kept the
rotations and inverse Jacobians of the cycle where the cut formed the moved
elements' forces from stale host copies, and the rows departed from the cut.

rigid_grip: the sheet of cubic_cuts in linear hexahedra with a rigid jaw
sharing the top nodes of its last column, translating, cut at x = 31 mm
(the jaw's nodes 6.5 and 19 mm beyond the plane): the jaw's element stays,
its nodes stay where the body carries them (its shape unchanged, 1e-12),
the sheet's elements with a jaw node beyond the plane fail, no kept node lies
beyond the plane, the kept plus the failed mass is the mass before and the
kept momentum is unchanged (1e-12). The cut once failed the jaw's element
and moved its nodes at 37.5 mm onto the plane.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import (check, data_lines, dump_array, dumps_equal, hex_block,  # noqa: E402
                          main, rows_of_whole_run, run_deck_ok, run_threads,
                          thread_free_contents)

N, A = 10, 0.1
H = 1.8 * A  # the trim tolerance of the block
SIGMA = (1.0e8, -5.0e7, 3.0e7, 2.0e7, -1.0e7, 4.0e6)


def block(part, y0=0.0, first_node=1, first_element=1, ax=A, nx=N):
    return hex_block((nx, N, N), lambda i, j, k: (ax * i, y0 + A * j, A * k), part, first_node,
                     first_element)


def deck(end_time, body, parts=1, stressed=False, gpu="", ax=A, nx=N, dump=0.0):
    nodes, elements = [], []
    for p in range(1, parts + 1):
        n, e, _ = block(p, 2.0 * (p - 1), 1 + (N + 1) ** 3 * (p - 1), 1 + N ** 3 * (p - 1), ax, nx)
        nodes += n
        elements += e
    lines = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % end_time, "*OUTPUT",
             "1.0e-5, 1.0e-6, %g" % dump, "*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e11, 0.3"]
    for p in range(1, parts + 1):
        lines += ["*PART", '"block %d"' % p, "%d, 1" % p]
    lines += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    if stressed:
        for k, s in enumerate(SIGMA):
            lines += ["*FUNCTION", str(70 + k), "%g" % s]
        lines += ["*INITIAL_STRESS_FUNCTION", "6, 1, 70, 71, 72, 73, 74, 75", "0"]
    return "\n".join(lines) + "\n" + gpu + body + "*END\n"


def system(sid, origin, axis, other=(0.0, 0.0, 1.0)):
    return "*COORDINATE_SYSTEM_FIXED\n%d, %r, %r, %r\n%r, %r, %r, %r, %r, %r\n" % (
        (sid,) + tuple(origin) + tuple(axis) + tuple(other))


def function(fid, text):
    return "*FUNCTION\n%d\n%s\n" % (fid, text)


def slab(cid, entity_type, entity, csys, fcn, title=None):
    head = '"%s"\n' % title if title else ""
    return "*TRIM_SLAB\n%s%d\n%d, %d, %d, %d\n" % (head, cid, entity_type, entity, csys, fcn)


def rows(folder, name):
    return [[float(v) for v in line.split()] for line in data_lines(folder, name)]


def part_rows(folder, t):
    """part.out rows at time t: {part: row}."""
    return {int(r[1]): r for r in rows(folder, "part.out") if r[0] == t}


STRESSED_BODY = (system(5, (0.55, 0.3, 0.2), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) +
                 function(8, "1.0") + slab(1, 6, 1, 5, 8, "section") +
                 '*OUTPUT_SENSOR\n"stays"\n3, 1, 0.25, 0.45, 0.35\n'
                 '*OUTPUT_SENSOR\n"moves"\n4, 1, 0.85, 0.45, 0.35\n')


def check_stressed(folder):
    first = part_rows(folder, 0.0)[1]
    check(abs(first[2] - 0.55) <= 1e-6, "kept volume %.7g, the closed form 0.55" % first[2])
    sensors = {int(r[1]): r for r in rows(folder, "sensor.out") if r[0] == 0.0}
    for sid in (3, 4):
        stress = sensors[sid][13:19]
        for got, want in zip(stress, SIGMA):
            check(abs(got - want) <= 1e-4 * abs(want),
                  "sensor %d reads %r, the uniform stress %r" % (sid, stress, SIGMA))
    # The sensor of a kept element moves with its element's smoothed nodes.
    check(0.2 < sensors[3][2] < 0.3, "the sensor of a kept element lies at x = %g" % sensors[3][2])
    check(sensors[4][2] <= 0.55 + 1e-9 * H, "the moved sensor lies at x = %g" % sensors[4][2])
    energy = rows(folder, "energy.out")[0]
    check(energy[0] == 0.0 and energy[5] == 0.0 and energy[6] == 0.0,
          "the cut created kinetic energy: %r" % energy[:8])


def same_outputs(one, eight):
    for name in sorted(os.listdir(one)):
        if name.endswith(".out"):
            check(thread_free_contents(os.path.join(one, name)) ==
                  thread_free_contents(os.path.join(eight, name)),
                  "%s differs at 1 and 8 threads" % name)


def stressed_cut(exe, work):
    text = deck(2.0e-5, STRESSED_BODY, stressed=True)
    one = run_threads(exe, text, 1, "trim_slab_1")
    eight = run_threads(exe, text, 8, "trim_slab_8")
    try:
        check_stressed(one)
        same_outputs(one, eight)
    finally:
        for folder in (one, eight):
            shutil.rmtree(folder, ignore_errors=True)


def gpu(exe, work):
    text = deck(2.0e-5, STRESSED_BODY, stressed=True)
    device = deck(2.0e-5, STRESSED_BODY, stressed=True,
                  gpu="*GPU\n0, 1, 0, 0, 0, 0, 0, 0\n")
    cpu = run_threads(exe, text, 4, "trim_slab_cpu")
    dev = run_threads(exe, device, 4, "trim_slab_gpu")
    try:
        check_stressed(dev)
        for name in ("part.out", "sensor.out", "energy.out"):
            check(thread_free_contents(os.path.join(cpu, name)) ==
                  thread_free_contents(os.path.join(dev, name)),
                  "%s differs between the CPU and the host-device element stages" % name)
    finally:
        for folder in (cpu, dev):
            shutil.rmtree(folder, ignore_errors=True)


def coordinates(folder):
    x = dump_array(folder, "r", "ip_node_coord")
    return [tuple(x[3 * n:3 * n + 3]) for n in range(len(x) // 3)]


def kept_nodes(folder, count, ax=A, nx=N):
    """Internal indices (0-based) of the corners of non-failed elements."""
    fail = dump_array(folder, "i", "ip_hexl_fail")[:count]
    _, elements, _ = block(1, ax=ax, nx=nx)
    kept = set()
    for e, line in enumerate(elements):
        if fail[e] == 0:
            kept.update(int(v) - 1 for v in line.split(",")[2:])
    return kept, sum(1 for f in fail if f != 0)


def flat_face(exe, work):
    axis = (1.0, 0.2, 0.1)
    length = math.sqrt(sum(a * a for a in axis))
    e = [a / length for a in axis]
    origin = (0.55, 0.5, 0.5)
    body = (system(5, origin, axis, (0.0, 1.0, -2.0)) + function(8, "1.0") +
            slab(1, 6, 1, 5, 8))
    folder = run_threads(exe, deck(1.0e-9, body), 1, "trim_slab_flat")
    try:
        x = coordinates(folder)
        kept, failed = kept_nodes(folder, N ** 3)
        check(failed > 0, "nothing was cut")

        def distance(p):
            return sum((p[i] - origin[i]) * e[i] for i in range(3))

        def on_old_surface(p):
            return any(abs(p[i] - b) <= 1e-9 * H for i in range(3) for b in (0.0, 1.0))

        face = 0
        for n in kept:
            d = distance(x[n])
            check(d <= 1e-9 * H or on_old_surface(x[n]),
                  "kept node %d lies %g beyond the plane off the old surface" % (n + 1, d))
            face += abs(d) <= 1e-9 * H
        check(face >= (N + 1) ** 2 // 2, "only %d kept nodes on the plane" % face)
        # The clean-up leaves no element with more than four corners on the
        # cut boundary (here: on the plane).
        fail = dump_array(folder, "i", "ip_hexl_fail")[:N ** 3]
        _, elements, _ = block(1)
        for k, line in enumerate(elements):
            corners = [int(v) - 1 for v in line.split(",")[2:]]
            on_plane = sum(1 for c in corners if abs(distance(x[c])) <= 1e-9 * H)
            check(fail[k] != 0 or on_plane <= 4,
                  "kept element %d has %d corners on the plane" % (k + 1, on_plane))
        print("%d failed elements, %d kept nodes on the plane" % (failed, face))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def tolerance(exe, work):
    # Layers 0.3 apart in x, farther than h = 1.8 (0.3 x 0.1 x 0.1)^(1/3):
    # the layer x = 0.6 at d = h (1 -+ 1e-9) is the only one above the plane.
    h = 1.8 * (0.3 * A * A) ** (1.0 / 3.0)
    counts = []
    for side in (-1.0, 1.0):
        x0 = 0.6 - h * (1.0 + side * 1e-9)
        body = (system(5, (x0, 0.3, 0.3), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) +
                function(8, "1.0") + slab(1, 6, 1, 5, 8))
        folder = run_threads(exe, deck(1.0e-9, body, ax=0.3, nx=3), 1, "trim_slab_tol")
        try:
            counts.append(kept_nodes(folder, 3 * N * N, 0.3, 3)[1])
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    # Kept at d = h: only the elements reaching 0.9 go; beyond h: those
    # reaching 0.6 too.
    check(counts == [N * N, 2 * N * N], "failed elements %r, expected %r" %
          (counts, [N * N, 2 * N * N]))


def triggers(exe, work):
    # Command 1: a system moving along -x through block 1, at x = 0.6 at the
    # start (a cut there would take 3 layers) and at 0.55 when its function
    # turns positive at 1e-5 s (4 layers); a second cut at the end would take 5.
    # Command 2: all parts, a plane through block 2 (y = 2.55) at the start.
    # Command 3: a function never positive.
    body = ("*COORDINATE_SYSTEM_FUNCTION\n6, fcn(20), 0.3, 0.2\n1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n" +
            function(20, "0.6-5.0e3*t") + function(21, "t-1.0e-5") +
            system(7, (0.4, 2.55, 0.3), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)) +
            function(22, "1.0") + function(23, "-1.0") +
            slab(1, 6, 1, 6, 21, "moving") + slab(2, 100, 0, 7, 22, "all parts") +
            system(8, (0.05, 0.5, 0.5), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) +
            slab(3, 6, 1, 8, 23, "never"))
    folder = run_threads(exe, deck(2.0e-5, body, parts=2), 1, "trim_slab_trig")
    try:
        fail = dump_array(folder, "i", "ip_hexl_fail")[:2 * N ** 3]
        first, second = sum(1 for f in fail[:N ** 3] if f), sum(1 for f in fail[N ** 3:] if f)
        check(first == 4 * N * N, "block 1 lost %d elements, the cut at 0.55 %d" %
              (first, 4 * N * N))
        check(second == 4 * N * N, "block 2 lost %d elements, the cut at 2.55 %d" %
              (second, 4 * N * N))
        start = part_rows(folder, 0.0)
        check(abs(start[1][2] - 1.0) <= 1e-6 and abs(start[2][2] - 0.55) <= 1e-6,
              "volumes at the start %g and %g" % (start[1][2], start[2][2]))
        islab = dump_array(folder, "i", "ip_trim_islab")
        check([islab[0], islab[100], islab[200]] == [-1, -1, 3],
              "command marks %r" % [islab[0], islab[100], islab[200]])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def pulled(trigger):
    """The block pulled apart in y by its two y faces (5 m/s each way),
    cut at x = 0.55 when `trigger` turns positive."""
    _, _, ids = block(1)

    def node_set(sid, members):
        rows_ = [", ".join(str(m) for m in members[r:r + 8]) for r in range(0, len(members), 8)]
        return "*SET_NODE\n%d\n%s\n" % (sid, "\n".join(rows_))
    faces = [[ids[(i, j, k)] for k in range(N + 1) for i in range(N + 1)] for j in (0, N)]
    return (system(5, (0.55, 0.3, 0.2), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) +
            function(8, trigger) + slab(1, 6, 1, 5, 8) + node_set(1, faces[0]) +
            node_set(2, faces[1]) + "*INITIAL_VELOCITY\n1, 1, 0.0, -5.0, 0.0\n"
            "*INITIAL_VELOCITY\n1, 2, 0.0, 5.0, 0.0\n")


def restart(exe, work):
    # A dump at 5e-5 s (steps of about 1.4e-5 s) before the cut (after 7e-5
    # s) and one after it (the cut at the start): each continuation ends on
    # the uninterrupted run's final dump.
    for trigger in ("t-7.0e-5", "1.0"):
        text = deck(1.0e-4, pulled(trigger), dump=5.0e-5)
        whole = os.path.join(work, "whole")
        cont = os.path.join(work, "continued")
        for folder in (whole, cont):
            shutil.rmtree(folder, ignore_errors=True)
        run_deck_ok(exe, text, whole, "deck.k", threads=1)
        os.makedirs(cont)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(whole, name), cont)
        run_deck_ok(exe, None, cont, "deck.k", args=["d=kestrom_database1.bin"], threads=1)
        final = "kestrom_database2.bin"
        dumps_equal(os.path.join(whole, final), os.path.join(cont, final))
        rows_of_whole_run(whole, cont, "part.out")
        volumes = [r[2] for r in rows(cont, "part.out") if int(r[1]) == 1]
        check(abs(volumes[-1] - 0.55) < 0.01, "the continued block's volume %g" % volumes[-1])


def pulled_section(exe, work):
    # The pulled block sectioned mid-run: the volume drops to 1 x 0.55 at the
    # cut, the result frames go on, the balance holds after the cut (the cut
    # books the removed elements' energies once), and 1 and 8 threads agree.
    text = deck(1.5e-4, pulled("t-7.0e-5"))
    one = run_threads(exe, text, 1, "trim_slab_pull_1")
    eight = run_threads(exe, text, 8, "trim_slab_pull_8")
    try:
        volume = [(r[0], r[2]) for r in rows(one, "part.out") if int(r[1]) == 1]
        before = [v for t, v in volume if t < 7.0e-5]
        after = [v for t, v in volume if t >= 7.0e-5]
        check(all(abs(v - 1.0) < 1e-3 for v in before) and after and
              all(abs(v - 0.55) < 1e-3 for v in after),
              "volumes before and after the cut: %r" % volume)
        frames = [n for n in os.listdir(one) if n.startswith("kestrom_0") and n.endswith(".zek")]
        check(len(frames) >= 2, "result frames %r" % frames)
        balance = [(r[0], r[-1]) for r in rows(one, "energy.out")]
        start = balance[0][1]
        worst = max(abs(b - start) for _, b in balance)
        check(worst <= 0.01 * start, "the energy balance leaves %g J by %g J through the cut: %r" %
              (start, worst, balance))
        settled = [b for t, b in balance if t > 8.0e-5]
        check(len(settled) >= 3 and max(settled) - min(settled) <= 1e-3 * abs(settled[0]),
              "the energy balance drifts after the cut: %r" % balance)
        same_outputs(one, eight)
    finally:
        for folder in (one, eight):
            shutil.rmtree(folder, ignore_errors=True)


def stored_energy(sigma, young=2.1e11, poisson=0.3, volume=1.0):
    """Strain energy of a uniform stress (Voigt order, tensor shears) in an
    isotropic elastic volume."""
    s11, s22, s33, s12, s23, s31 = sigma
    normal = (s11 ** 2 + s22 ** 2 + s33 ** 2 -
              2.0 * poisson * (s11 * s22 + s22 * s33 + s33 * s11)) / (2.0 * young)
    shear = (s12 ** 2 + s23 ** 2 + s31 ** 2) * (1.0 + poisson) / young
    return (normal + shear) * volume


def stressed_midrun(exe, work):
    # The block released from its uniform stress (no support, no load) and
    # sectioned at x = 0.55 after 7e-5 s: the cut neither creates nor
    # destroys energy, so the energy watch lets the run go on and the balance
    # stays where the release put it (the stored energy turns into motion).
    body = (system(5, (0.55, 0.3, 0.2), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) +
            function(8, "t-7.0e-5") + slab(1, 6, 1, 5, 8))
    folder = run_threads(exe, deck(1.5e-4, body, stressed=True), 1, "trim_slab_midrun")
    try:
        volume = [(r[0], r[2]) for r in rows(folder, "part.out") if int(r[1]) == 1]
        check(volume[-1][0] > 1.4e-4 and abs(volume[-1][1] - 0.55) < 1e-3,
              "the run's last volume %r" % (volume[-1],))
        stored = stored_energy(SIGMA)
        balance = [(r[0], r[-1]) for r in rows(folder, "energy.out")]
        check(any(t >= 7.0e-5 for t, _ in balance[:-2]), "no rows after the cut: %r" % balance)
        worst = max(abs(b - balance[0][1]) for _, b in balance)
        check(worst <= 1.0e-3 * stored,
              "the balance moves by %g J through the cut, the stored energy %g J: %r" %
              (worst, stored, balance))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def tetrahedra(exe, work):
    # The block's cubes split into six tetrahedra each (Kuhn), cut at x =
    # 0.55 in the first cycle: the corner rule never removes a tetrahedron,
    # and every kept node lies at x <= 0.55.
    n = 6
    a = 1.0 / n
    ids = {}
    nodes = []
    for k in range(n + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                ids[(i, j, k)] = len(ids) + 1
                nodes.append("%d, %r, %r, %r" % (ids[(i, j, k)], a * i, a * j, a * k))
    kuhn = [(0, 1, 3, 7), (0, 1, 5, 7), (0, 2, 3, 7), (0, 2, 6, 7), (0, 4, 5, 7), (0, 4, 6, 7)]
    tets = []
    for k in range(n):
        for j in range(n):
            for i in range(n):
                corner = [ids[(i + (b & 1), j + (b >> 1 & 1), k + (b >> 2 & 1))] for b in range(8)]
                for t in kuhn:
                    p = [[a * (i + (b & 1)), a * (j + (b >> 1 & 1)), a * (k + (b >> 2 & 1))]
                         for b in t]
                    u = [[p[m][c] - p[0][c] for c in range(3)] for m in (1, 2, 3)]
                    det = (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                           u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                           u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]))
                    q = [corner[b] for b in t]
                    if det < 0:
                        q[2], q[3] = q[3], q[2]
                    tets.append("%d, 1, %s" % (len(tets) + 1, ", ".join(map(str, q))))
    body = (system(5, (0.55, 0.3, 0.2), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) + function(8, "1.0") +
            slab(1, 6, 1, 5, 8))
    text = "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1e-9", "*OUTPUT", "1.0e-5, 1.0e-6",
                      "*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e11, 0.3", "*PART", '"tets"', "1, 1",
                      "*NODE"] + nodes + ["*ELEMENT_LTET"] + tets) + "\n" + body + "*END\n"
    folder = run_threads(exe, text, 1, "trim_slab_tets")
    try:
        x = coordinates(folder)
        fail = dump_array(folder, "i", "ip_tetl_fail")[:len(tets)]
        # h = 1.8 (a^3 / 6)^(1/3) < a: the layers from x = 5/6 on are beyond
        # it, so the cubes from 4/6 on go and nothing else (no cascade).
        failed = sum(1 for f in fail if f != 0)
        check(failed == 2 * 6 * n * n, "%d tetrahedra failed, expected %d" % (failed, 12 * n * n))
        worst = max(x[int(v) - 1][0] for e, line in enumerate(tets) if fail[e] == 0
                    for v in line.split(",")[2:])
        check(worst <= 0.55 + 1e-9 * H, "a kept tetrahedron reaches x = %r" % worst)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def sheet_at_rest(exe, work):
    """A flat sheet of 4 x 4 x 1 hexahedra (50 x 10 x 2 mm, origin at a
    corner) at rest, cut at x = 25 mm: every node farther than one element
    from the plane keeps its coordinates exactly (the far rim's corners once
    slid off the sheet), and the kept mass is the mass before less the
    removed elements' mass."""
    size, counts = (12.5, 2.5, 2.0), (4, 4, 1)
    nodes, elements, _ = hex_block(counts, lambda i, j, k: (size[0] * i, size[1] * j,
                                                            size[2] * k), 1)
    text = "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "MMTONS", "*TIME", "1e-9", "*OUTPUT",
                      "1.0e-5, 1.0e-6, 0", "*MAT_ELASTIC", '"steel"', "1, 7.85e-9, 2.1e5, 0.3",
                      "*PART", '"sheet"', "1, 1", "*NODE"] + nodes + ["*ELEMENT_SOLID"] +
                     elements) + "\n"
    cut = 25.0
    text += system(5, (cut, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) + function(8, "1.0")
    text += slab(1, 6, 1, 5, 8) + "*END\n"
    folder = run_threads(exe, text, 1, "trim_slab_sheet")
    try:
        x = coordinates(folder)
        start = [tuple(float(v) for v in line.split(",")[1:]) for line in nodes]
        moved = [(n + 1, p, x[n]) for n, p in enumerate(start)
                 if abs(p[0] - cut) > size[0] * (1.0 + 1e-9) and x[n] != p]
        check(not moved, "nodes far from the plane moved: %r" % moved)
        fail = dump_array(folder, "i", "ip_hexl_fail")[:len(elements)]
        removed = sum(1 for f in fail if f != 0)
        check(removed == 8, "%d elements were cut, expected the 8 beyond x = 37.5" % removed)
        # The part's mass in part.out (column 4, six digits) after the cut.
        element = 7.85e-9 * size[0] * size[1] * size[2]
        kept = element * (len(elements) - removed)
        mass = [r[3] for r in rows(folder, "part.out") if int(r[1]) == 1][-1]
        check(abs(mass - kept) <= 1e-6 * kept,
              "the kept mass is %r, the mass before less the removed %r" % (mass, kept))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

# The sheet of cubic_cuts: 4 x 2 x 1 hexahedra of 12.5 x 2.5 x 2 mm raised
# to cubic order, h = 1.8 (12.5 x 2.5 x 2)^(1/3) mm.
CUBIC_SIZE, CUBIC_COUNTS = (12.5, 2.5, 2.0), (4, 2, 1)
CUBIC_H = 1.8 * (12.5 * 2.5 * 2.0) ** (1.0 / 3.0)


def cubic_sheet(cut, trigger, end, extra="", dump=0.0):
    size = CUBIC_SIZE
    nodes, elements, _ = hex_block(CUBIC_COUNTS, lambda i, j, k: (size[0] * i, size[1] * j,
                                                                  size[2] * k), 1)
    text = "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "MMTONS", "*TIME", "%g" % end, "*OUTPUT",
                      "%g, 1.0e-8, %g" % (end, dump), "*MAT_ELASTIC", '"steel"',
                      "1, 7.85e-9, 2.1e5, 0.3", "*PART", '"sheet"', "1, 1", "*NODE"] + nodes +
                     ["*ELEMENT_SOLID"] + elements + ["*CHANGE_P-ORDER", "6, 1, 3, 0"]) + "\n"
    text += system(5, (cut, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) + function(8, trigger)
    return text + slab(1, 6, 1, 5, 8) + extra + "*END\n"


def hexc_state(folder, dump="kestrom_database1.bin"):
    fail = dump_array(folder, "i", "ip_hexc_fail", dump)
    node = dump_array(folder, "i", "ip_hexc_node", dump)
    kept = [e for e, f in enumerate(fail) if f == 0]
    nodes = sorted({n - 1 for e in kept for n in node[64 * e:64 * e + 64]})
    return fail, kept, nodes


def dumps_in_time_order(folder):
    """The interval dumps 2, 3, ... then the final dump 1."""
    names = [n for n in os.listdir(folder) if n.startswith("kestrom_database") and n.endswith(".bin")]
    order = sorted(int(n[16:-4]) for n in names)
    return ["kestrom_database%d.bin" % k for k in order[1:] + order[:1]]


def cubic_at_rest(exe, cut):
    folder = run_threads(exe, cubic_sheet(cut, "1.0", 2.0e-6), 1, "trim_slab_cubic")
    try:
        fail, kept, nodes = hexc_state(folder)
        x = dump_array(folder, "r", "ip_node_coord")
        # The closed count: every element with a corner farther than h beyond
        # the plane (the corner layers at multiples of 12.5 mm) goes.
        gone = [i for i in range(CUBIC_COUNTS[0]) if CUBIC_SIZE[0] * (i + 1) - cut > CUBIC_H]
        expected = len(gone) * CUBIC_COUNTS[1] * CUBIC_COUNTS[2]
        check(sum(1 for f in fail if f) == expected,
              "cut at %g: %d elements failed, expected %d" % (cut, sum(1 for f in fail if f),
                                                              expected))
        worst = max(x[3 * n] - cut for n in nodes)
        check(worst <= 1e-9 * CUBIC_H, "cut at %g: a kept node lies %g beyond the plane" %
              (cut, worst))
        # The new face's 7 x 4 nodes (thirds of the elements) on the plane.
        face = sum(1 for n in nodes if abs(x[3 * n] - cut) <= 1e-9 * CUBIC_H)
        check(face == (3 * CUBIC_COUNTS[1] + 1) * (3 * CUBIC_COUNTS[2] + 1),
              "cut at %g: %d kept nodes on the plane" % (cut, face))
        volume = dump_array(folder, "r", "ip_hexc_volume")
        smallest = min(volume[64 * e + q] for e in kept for q in range(64))
        check(smallest > 0.0, "cut at %g: a kept integration point's volume is %g" %
              (cut, smallest))
        # The kept elements' smallest node spacing (a third of the 2 mm
        # thickness) is the uncut one: the step cannot fall by half.
        steps = [r[1] for r in rows(folder, "dt.out")]
        check(min(steps[:-1]) >= 0.5 * steps[0], "cut at %g: the step falls from %g to %g" %
              (cut, steps[0], min(steps[:-1])))
        print("cut at %g: %d elements failed, %d nodes on the plane, smallest point volume %.4g" %
              (cut, expected, face, smallest))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def cubic_moving(exe, cut):
    # Translating at v, free of load, cut at 1e-6 s; interval dumps every
    # 1.5e-7 s, the last before the cut compared with the final one.
    text = cubic_sheet(cut, "t-1.0e-6", 2.0e-6, "*INITIAL_VELOCITY\n6, 1, 1000.0, 500.0, -300.0\n",
                       dump=1.5e-7)
    folder = run_threads(exe, text, 1, "trim_slab_cubic_moving")
    try:
        dumps = dumps_in_time_order(folder)
        before = [d for d in dumps if not any(hexc_state(folder, d)[0])][-1]
        fail, kept, nodes = hexc_state(folder, dumps[-1])
        check(any(fail), "cut at %g: nothing was cut" % cut)
        mass_before = sum(dump_array(folder, "r", "ip_hexc_mass", before))
        mass = dump_array(folder, "r", "ip_hexc_mass", dumps[-1])
        kept_mass = sum(mass[e] for e in kept)
        failed_mass = sum(m for m, f in zip(mass, fail) if f)
        check(abs(kept_mass + failed_mass - mass_before) <= 1e-12 * mass_before,
              "cut at %g: kept %r + failed %r is not the mass before %r" %
              (cut, kept_mass, failed_mass, mass_before))

        def momentum(dump):
            m = dump_array(folder, "r", "ip_node_mass", dump)
            v = dump_array(folder, "r", "ip_node_velo", dump)
            return [sum(m[n] * v[3 * n + a] for n in nodes) for a in range(3)]
        p0, p1 = momentum(before), momentum(dumps[-1])
        size = math.sqrt(sum(a * a for a in p0))
        change = math.sqrt(sum((a - b) ** 2 for a, b in zip(p0, p1)))
        check(change <= 1e-12 * size, "cut at %g: the kept momentum %r became %r" % (cut, p0, p1))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def cubic_stressed(exe, cut):
    stress = "".join(function(70 + k, "%g" % (s * 1e-6)) for k, s in enumerate(SIGMA))
    stress += "*INITIAL_STRESS_FUNCTION\n6, 1, 70, 71, 72, 73, 74, 75\n0\n"
    folder = run_threads(exe, cubic_sheet(cut, "1.0", 1.0e-9, stress), 1, "trim_slab_cubic_stressed")
    try:
        # The row of the cut's cycle against the energy the uniform stress
        # stores in the kept sheet (cut x 5 x 2 mm).
        energy = rows(folder, "energy.out")[0]
        stored = stored_energy([s * 1e-6 for s in SIGMA], 2.1e5, 0.3, cut * 5.0 * 2.0)
        kinetic = max(abs(v) for v in energy[6:11])
        check(energy[0] == 0.0 and kinetic <= 1e-9 * stored, "cut at %g: the cut created kinetic "
              "energy %g, the stored energy %g: %r" % (cut, kinetic, stored, energy[:11]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def tilted_sheet(cut, angle, trigger):
    a = math.radians(angle)
    size = (12.5, 2.5, 0.5)

    def position(i, j, k):
        x, z = size[0] * i, size[2] * k
        return (x * math.cos(a) - z * math.sin(a), size[1] * j, x * math.sin(a) + z * math.cos(a))
    nodes, elements, _ = hex_block((4, 2, 4), position, 1)
    text = "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "MMTONS", "*TIME", "2e-6", "*OUTPUT",
                      "2e-6, 1.0e-8, 0", "*MAT_ELASTIC", '"steel"', "1, 7.85e-9, 2.1e5, 0.3",
                      "*PART", '"sheet"', "1, 1", "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements +
                     ["*CHANGE_P-ORDER", "6, 1, 3, 0"]) + "\n"
    text += system(5, (cut, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) + function(8, trigger)
    return text + slab(1, 6, 1, 5, 8) + "*END\n"


def cubic_tilted(exe, work):
    for angle in (6.0, -6.0):
        uncut = run_threads(exe, tilted_sheet(31.0, angle, "-1.0"), 1, "trim_slab_tilted_uncut")
        folder = run_threads(exe, tilted_sheet(31.0, angle, "1.0"), 1, "trim_slab_tilted")
        try:
            fail, kept, _ = hexc_state(folder)
            check(any(fail) and kept, "tilted %g: failed %r" % (angle, fail))
            volume = dump_array(folder, "r", "ip_hexc_volume")
            smallest = min(volume[64 * e + q] for e in kept for q in range(64))
            check(smallest > 0.0, "tilted %g: a kept point's volume is %g" % (angle, smallest))
            steps = [r[1] for r in rows(folder, "dt.out")][:-1]
            reference = rows(uncut, "dt.out")[0][1]
            check(min(steps) >= 0.25 * reference, "tilted %g: the step %g after the cut, %g uncut" %
                  (angle, min(steps), reference))
            before = sum(dump_array(uncut, "r", "ip_hexc_mass"))
            mass = dump_array(folder, "r", "ip_hexc_mass")
            check(abs(sum(mass[e] for e in kept) + sum(m for m, f in zip(mass, fail) if f) - before)
                  <= 1e-12 * before, "tilted %g: the masses do not add up" % angle)
            print("tilted %g: %d of %d elements kept, smallest point volume %.4g, step %.4g "
                  "against %.4g uncut" % (angle, len(kept), len(fail), smallest, min(steps),
                                          reference))
        finally:
            for f in (uncut, folder):
                shutil.rmtree(f, ignore_errors=True)


def cubic_threads(exe, work):
    stress = "".join(function(70 + k, "%g" % (s * 1e-6)) for k, s in enumerate(SIGMA))
    stress += "*INITIAL_STRESS_FUNCTION\n6, 1, 70, 71, 72, 73, 74, 75\n0\n"
    text = cubic_sheet(31.0, "1.0", 2.0e-6, stress)
    device = text.replace("*END\n", "*GPU\n0, 1, 0, 0, 0, 0, 0, 0\n*END\n")
    folders = [run_threads(exe, text, 1, "trim_slab_cubic_1"),
               run_threads(exe, text, 8, "trim_slab_cubic_8"),
               run_threads(exe, text, 4, "trim_slab_cubic_cpu"),
               run_threads(exe, device, 4, "trim_slab_cubic_gpu")]
    try:
        same_outputs(folders[0], folders[1])
        check(os.path.exists(os.path.join(folders[3], "gpu.info")), "the device run wrote no gpu.info")
        for name in ("part.out", "energy.out"):
            check(thread_free_contents(os.path.join(folders[2], name)) ==
                  thread_free_contents(os.path.join(folders[3], name)),
                  "%s differs between the CPU and the host-device element stages" % name)
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


def moving_gpu(exe, work):
    stress = "".join(function(70 + k, "%g" % (s * 1e-6)) for k, s in enumerate(SIGMA))
    stress += "*INITIAL_STRESS_FUNCTION\n6, 1, 70, 71, 72, 73, 74, 75\n0\n"
    cubic = cubic_sheet(31.0, "t-1.0e-6", 2.0e-6,
                        "*INITIAL_VELOCITY\n6, 1, 1000.0, 0.0, -300.0\n" + stress)
    linear = cubic.replace("*CHANGE_P-ORDER\n6, 1, 3, 0\n", "")
    check(linear != cubic, "no order change to drop")
    os.environ["KESTROM_HOST_DEVICES"] = "1"
    for label, text in (("cubic", cubic), ("linear", linear)):
        device = text.replace("*END\n", "*GPU\n0, 1\n*END\n")
        folders = [run_threads(exe, text, 2, "trim_slab_moving_cpu"),
                   run_threads(exe, device, 2, "trim_slab_moving_gpu")]
        try:
            fail = dump_array(folders[0], "i", "ip_hexc_fail" if label == "cubic" else "ip_hexl_fail")
            check(any(fail), "%s: nothing was cut" % label)
            check(os.path.exists(os.path.join(folders[1], "gpu.info")), "the device run wrote no gpu.info")
            for name in ("part.out", "energy.out"):
                check(thread_free_contents(os.path.join(folders[0], name)) ==
                      thread_free_contents(os.path.join(folders[1], name)),
                      "%s: %s differs between the CPU and the host device" % (label, name))
        finally:
            for folder in folders:
                shutil.rmtree(folder, ignore_errors=True)


def rigid_grip(exe, work):
    size, counts, cut, v = (12.5, 2.5, 2.0), (4, 2, 1), 31.0, (1000.0, 0.0, -300.0)
    nodes, elements, ids = hex_block(counts, lambda i, j, k: (size[0] * i, size[1] * j,
                                                              size[2] * k), 1)
    # The jaw on the last column: its lower nodes are the sheet's upper ones.
    jaw_nodes, jaw = [], {}
    for j in range(counts[1] + 1):
        for i in (3, 4):
            jaw[(i, j, 1)] = ids[(i, j, 1)]
            n = len(nodes) + len(jaw_nodes) + 1
            jaw[(i, j, 2)] = n
            jaw_nodes.append("%d, %r, %r, %r" % (n, size[0] * i, size[1] * j, 2 * size[2]))
    jaw_elements = ["%d, 2, %s" % (len(elements) + 1 + j, ", ".join(
        str(jaw[q]) for q in ((3, j, 1), (4, j, 1), (4, j + 1, 1), (3, j + 1, 1), (3, j, 2),
                              (4, j, 2), (4, j + 1, 2), (3, j + 1, 2)))) for j in range(counts[1])]
    text = "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "MMTONS", "*TIME", "2e-6", "*OUTPUT",
                      "2e-6, 1.0e-8, 1.5e-7", "*MAT_ELASTIC", '"steel"', "1, 7.85e-9, 2.1e5, 0.3",
                      "*MAT_RIGID", "2, 7.85e-9, 2.1e5, 0.3", "*PART", '"sheet"', "1, 1",
                      "*PART", '"jaw"', "2, 2", "*NODE"] + nodes + jaw_nodes + ["*ELEMENT_SOLID"] +
                     elements + jaw_elements) + "\n"
    for part in (1, 2):
        text += "*INITIAL_VELOCITY\n6, %d, %r, %r, %r\n" % ((part,) + v)
    text += system(5, (cut, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)) + function(8, "t-1.0e-6")
    text += slab(1, 6, 1, 5, 8) + "*END\n"
    folder = run_threads(exe, text, 1, "trim_slab_rigid_grip")
    try:
        # The interval dumps in time order, the final one last.
        dumps = sorted((n for n in os.listdir(folder) if n.startswith("kestrom_database") and
                        n.endswith(".bin")), key=lambda n: int(n[16:-4]))
        sheet = len(elements)
        fails = [dump_array(folder, "i", "ip_hexl_fail", d) for d in dumps]
        before = [d for d, f in zip(dumps, fails) if not any(f)][-1]
        fail = fails[-1]
        check(not any(fail[sheet:]), "the jaw's elements failed: %r" % fail[sheet:])
        # The columns with a jaw node beyond the plane (x = 37.5 and 50) go.
        gone = [e for e in range(sheet) if fail[e]]
        check(gone == [e for e in range(sheet) if e % counts[0] >= 2],
              "failed sheet elements %r, expected the last two columns" % gone)
        x0 = [tuple(float(v) for v in line.split(",")[1:]) for line in nodes + jaw_nodes]
        x = dump_array(folder, "r", "ip_node_coord", dumps[-1])
        body = sorted(set(jaw.values()))
        worst = 0.0
        for a in body:
            for b in body:
                d0 = math.dist(x0[a - 1], x0[b - 1])
                d1 = math.dist(x[3 * a - 3:3 * a], x[3 * b - 3:3 * b])
                worst = max(worst, abs(d1 - d0))
        check(worst <= 1e-12 * size[0], "the jaw's shape changed by %g mm" % worst)
        node = dump_array(folder, "i", "ip_hexl_node", dumps[-1])
        kept_nodes = sorted({n - 1 for e in range(sheet) if not fail[e]
                             for n in node[8 * e:8 * e + 8]})
        # Fixed plane, cut at t >= 1e-6 s: since then the sheet moved at most
        # vx (2e-6 - 1e-6) along x.
        beyond = max(x[3 * n] for n in kept_nodes) - (cut + v[0] * 1.0e-6)
        check(beyond <= 1e-9 * CUBIC_H, "a kept node lies %g mm beyond the plane" % beyond)
        mass = dump_array(folder, "r", "ip_hexl_mass", dumps[-1])
        mass_before = sum(dump_array(folder, "r", "ip_hexl_mass", before)[:sheet])
        kept = sum(m for e, m in enumerate(mass[:sheet]) if not fail[e])
        failed = sum(m for e, m in enumerate(mass[:sheet]) if fail[e])
        check(abs(kept + failed - mass_before) <= 1e-12 * mass_before,
              "kept %r + failed %r is not the mass before %r" % (kept, failed, mass_before))

        def momentum(dump):
            m = dump_array(folder, "r", "ip_node_mass", dump)
            vel = dump_array(folder, "r", "ip_node_velo", dump)
            return [sum(m[n] * vel[3 * n + a] for n in kept_nodes) for a in range(3)]
        p0, p1 = momentum(before), momentum(dumps[-1])
        size_p = math.sqrt(sum(a * a for a in p0))
        change = math.sqrt(sum((a - b) ** 2 for a, b in zip(p0, p1)))
        check(change <= 1e-12 * size_p, "the kept momentum %r became %r" % (p0, p1))
        print("rigid grip: %d sheet elements failed, the jaw kept (shape within %.2g mm), "
              "kept + failed mass = mass before, momentum change %.2g of %.4g" %
              (len(gone), worst, change, size_p))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def cubic_cuts(exe, work):
    # Planes leaving the last kept column at 6.5, 6 and 11.5 of its 12.5 mm.
    for cut in (19.0, 31.0, 36.5):
        cubic_at_rest(exe, cut)
        cubic_moving(exe, cut)
        cubic_stressed(exe, cut)


if __name__ == "__main__":
    sys.exit(main({"stressed_cut": stressed_cut, "flat_face": flat_face, "tolerance": tolerance,
                   "triggers": triggers, "gpu": gpu, "restart": restart,
                   "pulled_section": pulled_section, "stressed_midrun": stressed_midrun,
                   "tetrahedra": tetrahedra, "sheet_at_rest": sheet_at_rest,
                   "cubic_cuts": cubic_cuts, "cubic_tilted": cubic_tilted,
                   "cubic_threads": cubic_threads, "rigid_grip": rigid_grip,
                   "moving_gpu": moving_gpu}, "trim_slab"))
