#!/usr/bin/env python3
"""Tied meshes (*MERGE): decks written here from their parameters, run in a
fresh folder and checked against known answers of mechanics. Exact values are
read from the final restart dump (full precision).

usage: run_case.py <kestrom> <case>
"""
import glob
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from scratch_runs import Failure, check, main, run_deck, run_deck_ok  # noqa: E402,F401
import compare_dumps  # noqa: E402

RHO, E = 7800.0, 2.0e11


# ---- Meshes -------------------------------------------------------------------------------
class Mesh:
    """Nodes and solid elements of boxes of hexahedra, each box its own part
    with its own nodes."""

    def __init__(self):
        self.nodes = {}      # id -> (x, y, z)
        self.elements = []   # (id, part, [node ids])
        self.parts = []

    def box(self, part, origin, counts, sizes, first_node, first_element, order=1):
        """A box of hexahedra of order 1 (8 nodes), 2 (27) or 3 (64)."""
        nx, ny, nz = counts
        m = order
        ids = {}
        n = first_node
        for k in range(m * nz + 1):
            for j in range(m * ny + 1):
                for i in range(m * nx + 1):
                    n += 1
                    ids[(i, j, k)] = n
                    self.nodes[n] = (origin[0] + i * sizes[0] / m, origin[1] + j * sizes[1] / m,
                                     origin[2] + k * sizes[2] / m)
        e = first_element
        for kz in range(nz):
            for jy in range(ny):
                for ix in range(nx):
                    e += 1
                    self.elements.append((e, part, self.hex_nodes(ids, ix, jy, kz, m)))
        self.parts.append(part)
        return ids

    @staticmethod
    def hex_nodes(ids, ix, jy, kz, m):
        corners = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1),
                   (0, 1, 1)]
        if m == 1:
            return [ids[(ix + a, jy + b, kz + c)] for (a, b, c) in corners]
        raise ValueError("higher-order boxes are written by their own cases")


def node_lines(mesh):
    return ["%d, %.17g, %.17g, %.17g" % ((n,) + mesh.nodes[n]) for n in sorted(mesh.nodes)]


def element_lines(mesh):
    return ["%d, %d, %s" % (e, p, ", ".join(str(x) for x in nodes))
            for (e, p, nodes) in mesh.elements]


def on_boundary(x, lo, hi):
    return any(abs(x[i] - lo[i]) < 1e-12 or abs(x[i] - hi[i]) < 1e-12 for i in range(3))


def field_deck(mesh, field, t_end, merges, held, title="ties", extra=()):
    """Every node starts at field(x); the nodes of `held` are driven at it."""
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0, 0.0, 0.0" % t_end,
             "*OUTPUT", "1.0, %.17g, %.17g" % (t_end, t_end),
             "*CURVE", "42", "0.0, 1.0", "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
             "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E)]
    for p in mesh.parts:
        lines += ["*PART", '"block %d"' % p, "%d, 1" % p]
    lines += ["*NODE"] + node_lines(mesh) + ["*ELEMENT_SOLID"] + element_lines(mesh)
    for n in sorted(mesh.nodes):
        v = field(mesh.nodes[n])
        lines += ["*INITIAL_VELOCITY", "0, %d, %.17g, %.17g, %.17g" % (n, v[0], v[1], v[2]),
                  "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    for n in held:
        v = field(mesh.nodes[n])
        lines += ["*BC_MOTION", "0, %d" % n]
        for d in range(3):
            lines.append("1, %d, %d, %.17g" % (d + 1, 42 if v[d] != 0.0 else 43,
                                              v[d] if v[d] != 0.0 else 1.0))
    lines += list(merges) + list(extra) + ["*END", ""]
    return "\n".join(lines)


def merge_card(slave_type, slave, master_type, master, tol=0.0, penalty=0):
    return "*MERGE\n%d, %d, %d, %d, %g, 0, 0, %d, 0.0, 0" % (slave_type, slave, master_type,
                                                          master, tol, penalty)


# ---- Dump reading -------------------------------------------------------------------------
class State:
    """Node velocities and solid stresses of the last dump of a run."""

    def __init__(self, folder):
        files = sorted(glob.glob(os.path.join(folder, "kestrom_database*.bin")),
                       key=lambda p: int(os.path.basename(p)[16:-4]))
        check(files, "no restart dump in %s" % folder)
        self.dump = compare_dumps.Dump(files[-1])
        self.slots = compare_dumps.slot_names()

    def array(self, p, name):
        k = self.slots[p].index(name)
        raw = compare_dumps.content(self.dump, p, k, len(self.slots[p]))
        fmt, width = compare_dumps.POOL_FORMATS[p]
        import struct
        return [v[0] for v in struct.iter_unpack(fmt, raw)]

    def time(self):
        return self.dump.rg(1)

    def velocities(self):
        ids = self.array("i", "ip_node_i2u")
        v = self.array("r", "ip_node_velo")
        return {ids[i]: tuple(v[3 * i:3 * i + 3]) for i in range(len(ids))}

    def stresses(self, cls="hexl"):
        s = self.array("r", "ip_%s_stress" % cls)
        return [tuple(s[6 * i:6 * i + 6]) for i in range(len(s) // 6)]


def check_uniform(folder, field, expected, label):
    """Every velocity equals its start field, every integration point carries
    the expected stress (both 1e-9 of the largest value)."""
    state = State(folder)
    t = state.time()
    v = state.velocities()
    vmax = max(max(abs(c) for c in field(x)) for x in FIELD_POINTS[0].values())
    worst_v = 0.0
    for n, x in FIELD_POINTS[0].items():
        f = field(x)
        worst_v = max(worst_v, max(abs(v[n][i] - f[i]) for i in range(3)))
    check(worst_v <= 1e-9 * vmax, "%s: a velocity is off the field by %g (largest %g)" %
          (label, worst_v, vmax))
    s = state.stresses()
    ref = s[0]
    smax = max(abs(c) for c in ref)
    worst_s = max(max(abs(p[i] - ref[i]) for i in range(6)) for p in s)
    check(worst_s <= 1e-9 * smax, "%s: stresses differ by %g of %g" % (label, worst_s, smax))
    sig = expected(t)
    for i in range(6):
        # Small strain (0.3 %): the finite-strain stress is E rate t within 1 %.
        check(abs(ref[i] - sig[i]) <= 1e-2 * smax,
              "%s: stress %d is %g, expected %g" % (label, i + 1, ref[i], sig[i]))
    print("%s: t = %g, %d points, velocity off by %.3g of %.3g, stress spread %.3g of %.3g" %
          (label, t, len(s), worst_v, vmax, worst_s, smax))


FIELD_POINTS = [None]
RATE = 0.3  # large enough that the round-off of the free lateral motion stays below 1e-9
T_END = 9.0e-3   # about 200 cycles of the 0.25 elements


def two_blocks(fine):
    """A 2 x 2 x 2 block of 0.5 elements on z in [0, 1] (part ID 1) and a
    fine x fine x fine block on z in [1, 2] (part ID 2), sharing no node."""
    mesh = Mesh()
    mesh.box(1, (0.0, 0.0, 0.0), (2, 2, 2), (0.5, 0.5, 0.5), 0, 0)
    mesh.box(2, (0.0, 0.0, 1.0), (fine, fine, fine), (1.0 / fine,) * 3, 10000, 1000)
    return mesh


def patch(exe, work, fine, field, expected, label, penalty=0):
    mesh = two_blocks(fine)
    FIELD_POINTS[0] = mesh.nodes
    held = [n for n, x in mesh.nodes.items() if on_boundary(x, (0, 0, 0), (1, 1, 2))]
    deck = field_deck(mesh, field, T_END, [merge_card(6, 2, 6, 1, 0.0, penalty)], held)
    run_ok = run_deck_ok(exe, deck, work, "patch.k")
    check_uniform(work, field, expected, label)
    return run_ok


def stretch(x):
    return (0.0, 0.0, RATE * x[2])


def shear(x):
    return (RATE * x[2], 0.0, 0.0)


def stretch_stress(t):
    return (0.0, 0.0, E * RATE * t, 0.0, 0.0, 0.0)


def shear_stress(t):
    g = E / 2.0
    # The shear component of the stress pairs x with z.
    return (0.0, 0.0, 0.0, 0.0, 0.0, g * RATE * t)


def patch_nested(exe, work):
    patch(exe, os.path.join(work, "stretch"), 4, stretch, stretch_stress, "4x4 on 2x2, stretch")


def patch_nested_shear(exe, work):
    patch(exe, os.path.join(work, "shear"), 4, shear, shear_stress, "4x4 on 2x2, shear")


def patch_nested_6(exe, work):
    patch(exe, os.path.join(work, "stretch"), 6, stretch, stretch_stress, "6x6 on 2x2, stretch")


def patch_penalty(exe, work):
    """Tied by penalty springs, the nested patch under a uniform stretch: the
    springs open only as far as their force needs, so both blocks carry the
    stress of the stretch within 1 % on the mean, every point within 2 %
    (the points beside the tie feel its opening), and the velocities stay
    on the field within 1 %."""
    mesh = two_blocks(4)
    FIELD_POINTS[0] = mesh.nodes
    held = [n for n, x in mesh.nodes.items() if on_boundary(x, (0, 0, 0), (1, 1, 2))]
    run_deck_ok(exe, field_deck(mesh, stretch, T_END, [merge_card(6, 2, 6, 1, 0.0, 1)], held),
                work, "patch.k")
    state = State(work)
    sig = stretch_stress(state.time())[2]
    zz = [p[2] for p in state.stresses()]
    coarse, fine = zz[:64], zz[64:]
    for label, points in (("coarse", coarse), ("fine", fine)):
        mean = sum(points) / len(points)
        check(abs(mean / sig - 1.0) <= 0.01, "%s block: mean axial stress %.5g of E rate t" %
              (label, mean / sig))
    worst = max(abs(z / sig - 1.0) for z in zz)
    check(worst <= 0.02, "axial stress %.5g .. %.5g of E rate t" % (min(zz) / sig, max(zz) / sig))
    # Away from the tie the velocities stay on the field; the tied nodes
    # ring in the springs' own mode (undamped), reported.
    v = state.velocities()
    vmax = max(abs(stretch(x)[2]) for x in mesh.nodes.values())
    worst_v = max(max(abs(v[n][i] - stretch(x)[i]) for i in range(3))
                  for n, x in mesh.nodes.items() if abs(x[2] - 1.0) > 1e-9)
    ringing = max(max(abs(v[n][i] - stretch(x)[i]) for i in range(3))
                  for n, x in mesh.nodes.items() if abs(x[2] - 1.0) <= 1e-9)
    check(worst_v <= 0.01 * vmax, "a velocity is off the field by %g of %g" % (worst_v, vmax))
    print("tied nodes off the field by up to %.3g of the largest velocity" % (ringing / vmax))
    print("4x4 on 2x2 by penalty springs, stretch: mean axial stress %.5f (coarse) and %.5f "
          "(fine), points %.5f .. %.5f of E rate t, velocity off by %.3g of the largest" %
          (sum(coarse) / len(coarse) / sig, sum(fine) / len(fine) / sig, min(zz) / sig,
           max(zz) / sig, worst_v / vmax))


def patch_non_nested(exe, work):
    """3 x 3 on 2 x 2 is not nested: the fine interface nodes hand their forces
    to the coarse nodes by the coarse shape functions at their points, which
    keeps the resultant but not the consistent load of each coarse node, so
    the field is not kept exactly. With only the ends held (nu = 0, free
    sides), no held node takes a share of the interface force: both blocks
    carry the same mean axial stress, and the local deviation is reported."""
    mesh = two_blocks(3)
    FIELD_POINTS[0] = mesh.nodes
    held = [n for n, x in mesh.nodes.items() if x[2] == 0.0 or x[2] == 2.0]
    run_deck_ok(exe, field_deck(mesh, stretch, T_END, [merge_card(6, 2, 6, 1)], held), work,
                "patch.k")
    state = State(work)
    sig = stretch_stress(state.time())[2]
    zz = [p[2] for p in state.stresses()]
    coarse, fine = zz[:64], zz[64:]
    check(len(fine) == 27 * 8, "%d fine points" % len(fine))
    mean_c, mean_f = sum(coarse) / len(coarse), sum(fine) / len(fine)
    check(abs(mean_f / mean_c - 1.0) <= 1e-4, "mean axial stress: fine %g, coarse %g" %
          (mean_f, mean_c))
    check(abs(mean_c / sig - 1.0) <= 0.02, "mean axial stress %g, E rate t %g" % (mean_c, sig))
    v = state.velocities()
    vmax = max(abs(stretch(x)[2]) for x in mesh.nodes.values())
    worst_v = max(max(abs(v[n][i] - stretch(x)[i]) for i in range(3))
                  for n, x in mesh.nodes.items())
    print("3x3 on 2x2, free sides: mean axial stress fine/coarse %.7f, of E rate t %.5f; points "
          "%.4f .. %.4f of E rate t; velocity off by %.3g of the largest" %
          (mean_f / mean_c, mean_c / sig, min(zz) / sig, max(zz) / sig, worst_v / vmax))


def fort_e(v, w=10, d=3):
    """A real written with the Fortran edit descriptor Ew.d (0.dddE+xx)."""
    if v == 0.0:
        text = "0." + "0" * d + "E+00"
    else:
        m, e = ("%.*e" % (d - 1, abs(v))).split("e")
        digits = m.replace(".", "")
        text = "%s0.%sE%+03d" % ("-" if v < 0 else "", digits, int(e) + 1)
    return text.rjust(w)


def reports(exe, work):
    """Three commands: the title table of merge.out (rows, TOTAL, "#"), and
    the relocation deck of the nodes that lie off their faces."""
    mesh = two_blocks(4)
    gap = 0.001
    for n in list(mesh.nodes):
        if n > 10000:
            x = mesh.nodes[n]
            mesh.nodes[n] = (x[0], x[1], x[2] + gap)
    merges = ['*MERGE\n"Tie fine on coarse"\n6, 2, 6, 1, 0.0, 0, 0, 0, 0.0, 0',
              merge_card(6, 2, 7, 5, 0.0, 1),
              merge_card(1, 7, 6, 1)]
    extra = ["*SET_PART", "5", "1", "*SET_NODE", "7", "10001"]
    deck = field_deck(mesh, lambda x: (0.0, 0.0, 0.0), 1e-5, merges, [], extra=extra)
    run_deck_ok(exe, deck, work, "reports.k")
    with open(os.path.join(work, "merge.out")) as f:
        lines = f.read().splitlines()
    ruler = "#" + "-" * 82 + "|--------|"
    head = "#" + " " * 38 + "title" + " " * 39 + "|   id   |"
    at = lines.index(ruler)
    rows = ["#%" + ("Tie fine on coarse (1)").ljust(80) + "%10d" % 1,
            "#%" + ("Slave P2 - Master PS5 (2)").ljust(80) + "%10d" % 2,
            "#%" + ("Slave NS7 - Master P1 (3)").ljust(80) + "%10d" % 3,
            "#%" + "TOTAL".ljust(80) + "%10d" % 0, "#"]
    check(lines[at:at + 3] == [ruler, head, ruler], "title table head: %s" % lines[at:at + 3])
    check(lines[at + 3:at + 8] == rows, "title table rows:\n%s" % "\n".join(lines[at + 3:at + 8]))
    with open(os.path.join(work, "_node_merge_project.k")) as f:
        reloc = f.read().splitlines()
    # The fine interface nodes, each shifted down by the gap once per tie
    # (three ties for node 10001); the shift along the nodal normals of the
    # block's edges also has an in-plane part. No other node is listed.
    check(reloc[0] == "*RELOCATE_NODE" and reloc[-1] == "*END", "relocation deck ends: %s" %
          [reloc[0], reloc[-1]])
    listed = {}
    for line in reloc[1:-1]:
        check(len(line) == 46 and line[10:12] == ", " and line[22:24] == ", " and
              line[34:36] == ", ", "relocation line %r" % line)
        listed[int(line[:10])] = line
    interface = [n for n, x in mesh.nodes.items() if n > 10000 and abs(x[2] - 1.0 - gap) < 1e-12]
    check(sorted(listed) == sorted(interface), "relocated nodes %s" % sorted(listed))
    for n, line in listed.items():
        ties = 3 if n == 10001 else 2
        check(line[36:] == fort_e(-ties * gap), "node %d: z shift %r" % (n, line[36:]))
    # Records 4001/4002 of the binary info file: per command the tied nodes
    # and their faces; the spring of command 3 on node 10001 is listed too.
    tied = {}
    for kind, c, values in bnfo_records(os.path.join(work, "kestrom.bnfo"), (4001, 4002)):
        tied.setdefault(c, {})[kind] = values
    check(sorted(tied) == [1, 2, 3], "commands in records 4001/4002: %s" % sorted(tied))
    for c, count in ((1, 25), (2, 25), (3, 1)):
        nodes, faces = tied[c].get(4001, []), tied[c].get(4002, [])
        check(len(nodes) == count and len(faces) == count, "command %d: %d nodes, %d faces" %
              (c, len(nodes), len(faces)))
        check(all(n in listed for n in nodes) and all(f > 0 for f in faces),
              "command %d: nodes %s faces %s" % (c, nodes[:4], faces[:4]))
    check(tied[3][4001] == [10001], "command 3 lists %s" % tied[3][4001])
    print("reports: title table of 3 commands, %d relocated nodes, records 4001/4002 of "
          "%d ties" % (len(reloc) - 2, sum(len(t[4001]) for t in tied.values())))


def bnfo_records(path, kinds):
    """(kind, id, 32-bit integers) of the binary info records of the kinds."""
    import struct
    data = open(path, "rb").read()
    at = 0
    while at + 4 <= len(data):
        (n,) = struct.unpack_from("<i", data, at)
        body = data[at + 4:at + 4 + n]
        at += 8 + n
        if len(body) < 8:
            continue
        kind, ident = struct.unpack_from("<2i", body, 0)
        if kind in kinds:
            yield kind, ident, list(struct.unpack_from("<%di" % ((n - 8) // 4), body, 8))


def restart_rows(exe, work):
    """The keyword restart writes every tie as a *MERGE_NODE_TO_FACE row of
    the merge file; a run with those rows in place of the *MERGE command ties
    the same nodes to the same faces with the same weights (1e-12)."""
    mesh = two_blocks(4)
    first = os.path.join(work, "first")
    deck = field_deck(mesh, stretch, 2e-5, [merge_card(6, 2, 6, 1)], [],
                      extra=["*OUTPUT_STATE", "100"])
    run_deck_ok(exe, deck, first, "tied.k")
    merge_files = sorted(glob.glob(os.path.join(first, "kestrom_state_merge*.k")))
    check(merge_files, "no merge file of the keyword restart")
    with open(merge_files[-1]) as f:
        rows = f.read().splitlines()
    check(rows[0] == "*MERGE_NODE_TO_FACE" and rows[-1] == "*END", "merge file ends %s" %
          [rows[0], rows[-1]])
    tied = []
    for line in rows[1:-1]:
        check(len(line) == 50, "row %r is not (5i10)" % line)
        ids = [int(line[10 * k:10 * k + 10]) for k in range(5)]
        check(ids[0] > 10000 and all(0 < n <= 10000 for n in ids[1:]), "row %s" % ids)
        z = [mesh.nodes[n][2] for n in ids[1:]]
        check(all(abs(v - 1.0) < 1e-12 for v in z), "row %s names a face off the interface" % ids)
        tied.append(ids[0])
    interface = sorted(n for n, x in mesh.nodes.items() if n > 10000 and abs(x[2] - 1.0) < 1e-12)
    check(sorted(tied) == interface, "tied nodes %s" % tied)
    again = os.path.join(work, "again")
    deck = field_deck(mesh, stretch, 2e-5, ["*INCLUDE", os.path.abspath(merge_files[-1])], [])
    run_deck_ok(exe, deck, again, "again.k")
    a, b = State(first), State(again)
    for name in ("ip_node_merge_face", "ip_jcon1", "ip_jcon2"):
        check(a.array("i", name) == b.array("i", name), "%s differs" % name)
    wa, wb = a.array("r", "ip_scon2"), b.array("r", "ip_scon2")
    check(len(wa) == len(wb) and max(abs(x - y) for x, y in zip(wa, wb)) <= 1e-12,
          "constraint weights differ")
    print("restart rows: %d ties written and re-created" % len(tied))


def wave_field(x):
    """A smooth start velocity that sets every element to work."""
    return (0.02 * math.sin(3.0 * x[2]), 0.01 * math.cos(2.0 * x[0] + x[2]),
            0.05 * math.sin(2.5 * x[2] + 0.5 * x[1]))


def matching(exe, work):
    """Two 2 x 2 x 2 blocks of separate nodes on matching faces, tied, move as
    the one 2 x 2 x 4 mesh: every node velocity of both runs equal within
    1e-10 of the largest."""
    tied = Mesh()
    tied.box(1, (0.0, 0.0, 0.0), (2, 2, 2), (0.5, 0.5, 0.5), 0, 0)
    tied.box(2, (0.0, 0.0, 1.0), (2, 2, 2), (0.5, 0.5, 0.5), 10000, 1000)
    one = Mesh()
    one.box(1, (0.0, 0.0, 0.0), (2, 2, 4), (0.5, 0.5, 0.5), 0, 0)
    one.parts.append(2)
    t_end = 2e-3
    run_deck_ok(exe, field_deck(tied, wave_field, t_end, [merge_card(6, 2, 6, 1)], []),
                os.path.join(work, "tied"), "tied.k")
    run_deck_ok(exe, field_deck(one, wave_field, t_end, [], []), os.path.join(work, "one"),
                "one.k")
    vt, vo = State(os.path.join(work, "tied")).velocities(), State(os.path.join(work, "one")).velocities()
    at = {tuple(round(c, 9) for c in x): n for n, x in one.nodes.items()}
    vmax = max(max(abs(c) for c in v) for v in vo.values())
    worst = 0.0
    for n, x in tied.nodes.items():
        m = at[tuple(round(c, 9) for c in x)]
        worst = max(worst, max(abs(vt[n][i] - vo[m][i]) for i in range(3)))
    check(worst <= 1e-10 * vmax, "tied and one-mesh velocities differ by %g of %g" % (worst, vmax))
    print("matching meshes: velocities equal to %.3g of %.3g" % (worst, vmax))


def continued(exe, work):
    """A tied deck dumped halfway and continued with "d=" ends with a dump
    bitwise equal to the uninterrupted run's; the uninterrupted run gives the
    same state at 1 and 4 threads."""
    import shutil
    import subprocess
    mesh = two_blocks(6)
    t_end = 2e-3
    deck = field_deck(mesh, wave_field, t_end, [merge_card(6, 2, 6, 1)], [])
    deck = deck.replace("1.0, %.17g, %.17g" % (t_end, t_end), "1.0, %.17g, %.17g" %
                        (t_end / 4.0, t_end / 2.0))
    whole = {}
    for threads in (1, 4):
        whole[threads] = os.path.join(work, "whole%d" % threads)
        run_deck_ok(exe, deck, whole[threads], "tied.k", threads=threads)
    a = compare_dumps.Dump(os.path.join(whole[1], "kestrom_database2.bin"))
    b = compare_dumps.Dump(os.path.join(whole[4], "kestrom_database2.bin"))
    slots = compare_dumps.slot_names()
    for p in "rs":
        for k, name in enumerate(slots[p]):
            if name == "ip_hexl_dxi_dx":
                continue
            check(compare_dumps.content(a, p, k, len(slots[p])) ==
                  compare_dumps.content(b, p, k, len(slots[p])),
                  "%s differs at 1 and 4 threads" % name)
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        if os.path.exists(os.path.join(whole[1], name)):
            shutil.copy(os.path.join(whole[1], name), cont)
    run_deck_ok(exe, None, cont, "", args=["d=kestrom_database1.bin"], threads=1)
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(compare))
    done = subprocess.run([sys.executable, compare, os.path.join(whole[1], "kestrom_database2.bin"),
                           os.path.join(cont, "kestrom_database2.bin")], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(done.returncode == 0, "the dump of the continued run:\n%s" % done.stdout[-2000:])
    print("continued: dumps bitwise equal after d=, and at 1 and 4 threads")


def columns(path):
    """Names of the columns of a history file, from its "#." and "#!" lines."""
    with open(path) as f:
        return [line[3:].split(" {")[0].strip() for line in f if line.startswith(("#. ", "#! "))]


def wave(exe, work, fine, reflected_limit, penalty=0):
    """A bar (nu = 0) along z: a coarse half of 2 x 2 elements of length h
    tied to a fine half of fine x fine elements. A half-sine velocity pulse
    of 20 h / c enters at the coarse end. The stress 10 h before the tie
    after the pulse has passed (the reflection) is a small share of the
    incident; 10 h behind the tie the transmitted peak equals the incident
    and arrives at z / c; the energy balance holds."""
    sys.path.insert(0, os.path.join(HERE, ".."))
    from history_rows import rows  # noqa: E402
    h = 0.5
    c = math.sqrt(E / RHO)
    coarse_count, length = 40, 40 * h
    hf = 1.0 / fine
    fine_count = int(round(length / hf))
    duration = 20.0 * h / c
    t_end = 75.0 * h / c
    v0 = 1.0
    before = 1 + 4 * (coarse_count - 10 - 1)        # element 10 h before the tie, column (0, 0)
    behind_layer = int(round(10.0 * h / hf))        # fine layer 10 h behind the tie

    def run_bar(folder, tied, step):
        mesh = Mesh()
        mesh.box(1, (0.0, 0.0, 0.0), (2, 2, coarse_count), (h, h, h), 0, 0)
        if tied:
            mesh.box(2, (0.0, 0.0, length), (fine, fine, fine_count), (hf, hf, hf), 100000,
                     100000)
        else:
            mesh.box(2, (0.0, 0.0, length), (2, 2, coarse_count), (h, h, h), 100000, 100000)
        curve = ["*CURVE", "44"]
        for k in range(41):
            curve.append("%.17g, %.17g" % (duration * k / 40.0, math.sin(math.pi * k / 40.0)))
        curve.append("%.17g, 0.0" % (10.0 * t_end))
        held = [n for n, x in mesh.nodes.items() if x[2] == 0.0]
        # Both bars step at the same time step, below the fine elements'
        # stable one, so that the coarse mesh disperses the pulse alike.
        lines = ["*KEYWORD", "*TIME", "%.17g, 0.0, 0.0, %.17g" % (t_end, step),
                 "*OUTPUT", "1.0, %.17g, %.17g" % (duration / 100.0, t_end)] + curve + [
                 "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
                 "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E)]
        for p in mesh.parts:
            lines += ["*PART", '"half %d"' % p, "%d, 1" % p]
        lines += ["*NODE"] + node_lines(mesh) + ["*ELEMENT_SOLID"] + element_lines(mesh)
        for n in held:
            lines += ["*BC_MOTION", "0, %d" % n, "1, 1, 43, 1.0", "1, 2, 43, 1.0",
                      "1, 3, 44, %.17g" % v0]
        behind = 100000 + 1 + fine * fine * behind_layer
        lines += ["*OUTPUT_ELEMENT", "4, %d" % before]
        if tied:
            lines += ["*OUTPUT_ELEMENT", "4, %d" % behind]
        lines += [merge_card(6, 2, 6, 1, 0.0, penalty), "*END", ""]
        run_deck_ok(exe, "\n".join(lines), folder, "wave.k")
        return behind

    behind = run_bar(work, True, 0.5 * hf / c)
    # The one-mesh bar steps as the tied bar did (penalty ties take their
    # own step into the run's), so that its dispersion is the same.
    reference = os.path.join(work, "one_mesh")
    run_bar(reference, False, State(work).dump.rg(8))
    out = rows(os.path.join(work, "element.out"))
    names = columns(os.path.join(work, "element.out"))
    zz = 3 + 2  # the stress columns follow time, element and point
    series = {}
    for r in out:
        series.setdefault(int(r[1]), {}).setdefault(r[0], []).append(r[zz])
    def mean_series(e):
        return sorted((t, sum(v) / len(v)) for t, v in series[e].items())
    incident = RHO * c * v0
    a = mean_series(before)
    ref_out = rows(os.path.join(reference, "element.out"))
    ref = {}
    for r in ref_out:
        if int(r[1]) == before:
            ref.setdefault(r[0], []).append(r[zz])
    ref = sorted((t, sum(v) / len(v)) for t, v in ref.items())

    def reference_at(t):
        for (t0, v0_), (t1, v1) in zip(ref, ref[1:]):
            if t0 <= t <= t1:
                return v0_ + (v1 - v0_) * (t - t0) / (t1 - t0) if t1 > t0 else v0_
        return None
    z_before = (coarse_count - 10 - 0.5) * h
    peak_in = max(abs(v) for t, v in a if t < z_before / c + duration)
    check(abs(peak_in - incident) <= 0.02 * incident, "incident peak %g, rho c v %g" %
          (peak_in, incident))
    # The pulse reflected at the tie passes the element from z / c + T (its
    # front) to z / c + 2 T. The mesh's dispersion leaves a ringing tail
    # behind the incident pulse: the reflection is what the tied bar carries
    # beyond the one-mesh bar of coarse elements throughout.
    first, last = z_before / c + duration, z_before / c + 2.0 * duration
    window = [abs(v - reference_at(t)) for t, v in a
              if first <= t <= last and reference_at(t) is not None]
    check(len(window) > 20, "%d samples of the reflection" % len(window))
    reflected = max(window)
    check(reflected <= reflected_limit * incident, "reflected stress %g of %g (limit %g)" %
          (reflected, incident, reflected_limit))
    b = mean_series(behind)
    z_behind = length + (behind_layer + 0.5) * hf
    t_peak, peak_out = max(b, key=lambda tv: abs(tv[1]))
    check(abs(abs(peak_out) - incident) <= 0.02 * incident, "transmitted peak %g of %g" %
          (abs(peak_out), incident))
    expected_t = z_behind / c + 0.5 * duration
    check(abs(t_peak - expected_t) <= 0.02 * expected_t, "transmitted peak at %g, expected %g" %
          (t_peak, expected_t))
    energy = rows(os.path.join(work, "energy.out"))
    en = columns(os.path.join(work, "energy.out"))
    ie = en.index("Internal - elastic energy")
    ke = en.index("Kinetic  - physical energy of deformable bodies")
    we = en.index("External - mechanical work")
    worst = max(abs(r[ie] + r[ke] - r[we]) for r in energy)
    scale = max(abs(r[we]) for r in energy)
    check(worst <= 0.005 * scale, "energy balance off by %g of %g" % (worst, scale))
    print("wave %dx%d on 2x2: reflected %.3g %%, transmitted peak %.4g of %.4g at %.4g (z/c + T/2 "
          "= %.4g), energy balance %.3g %%" % (fine, fine, 100 * reflected / incident,
                                                abs(peak_out), incident, t_peak, expected_t,
                                                100 * worst / scale))


def short_pulse_energy(exe, work, penalty=0):
    """A pulse of 4 h / c, entering after a delay, crosses a tie of matching
    meshes (2 x 2 on 2 x 2): the tied nodes change speed by a large share
    within a step, and the kinetic energy at the nodes' time still counts
    them as the one mesh does. The energy balance holds within 0.5 % at
    every output, and the kinetic energy equals the one-mesh run's. Tied by
    penalty springs, the springs' masses are counted at the nodes' time too:
    the balance holds as well."""
    sys.path.insert(0, os.path.join(HERE, ".."))
    from history_rows import rows  # noqa: E402
    h, count = 0.5, 10
    c = math.sqrt(E / RHO)
    length = count * h
    duration, delay = 4.0 * h / c, 1.0e-4
    t_end = delay + 3.0 * length / c
    curve = ["*CURVE", "44", "0.0, 0.0", "%.17g, 0.0" % delay]
    for k in range(1, 41):
        curve.append("%.17g, %.17g" % (delay + duration * k / 40.0, math.sin(math.pi * k / 40.0)))
    curve.append("%.17g, 0.0" % (10.0 * t_end))

    def run_bar(folder, tied):
        mesh = Mesh()
        if tied:
            mesh.box(1, (0.0, 0.0, 0.0), (2, 2, count), (h, h, h), 0, 0)
            mesh.box(2, (0.0, 0.0, length), (2, 2, count), (h, h, h), 100000, 100000)
        else:
            mesh.box(1, (0.0, 0.0, 0.0), (2, 2, 2 * count), (h, h, h), 0, 0)
        held = [n for n, x in mesh.nodes.items() if x[2] == 0.0]
        lines = ["*KEYWORD", "*TIME", "%.17g, 0.0, 0.0, 0.0" % t_end,
                 "*OUTPUT", "1.0, %.17g, 1.0" % (t_end / 200.0)] + curve + [
                 "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
                 "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E)]
        for p in mesh.parts:
            lines += ["*PART", '"half %d"' % p, "%d, 1" % p]
        lines += ["*NODE"] + node_lines(mesh) + ["*ELEMENT_SOLID"] + element_lines(mesh)
        for n in held:
            lines += ["*BC_MOTION", "0, %d" % n, "1, 1, 43, 1.0", "1, 2, 43, 1.0",
                      "1, 3, 44, 1.0"]
        if tied:
            lines.append(merge_card(6, 2, 6, 1, 0.0, penalty))
        run_deck_ok(exe, "\n".join(lines + ["*END", ""]), folder, "pulse.k")
        energy = rows(os.path.join(folder, "energy.out"))
        en = columns(os.path.join(folder, "energy.out"))
        return energy, [en.index(name) for name in (
            "Internal - elastic energy", "Kinetic  - physical energy of deformable bodies",
            "External - mechanical work")]

    tied, (ie, ke, we) = run_bar(os.path.join(work, "tied"), True)
    one, _ = run_bar(os.path.join(work, "one_mesh"), False)
    scale = max(abs(r[we]) for r in tied)
    worst = max(abs(r[ie] + r[ke] - r[we]) for r in tied)
    check(worst <= 0.005 * scale, "energy balance off by %g of %g" % (worst, scale))
    # Penalty springs step at their own step: their rows fall at other times.
    apart = 0.0
    if not penalty:
        check(len(tied) == len(one), "%d and %d energy rows" % (len(tied), len(one)))
        apart = max(abs(a[ke] - b[ke]) for a, b in zip(tied, one))
        check(apart <= 0.005 * scale, "kinetic energy %g from the one mesh's (of %g)" %
              (apart, scale))
    print("short pulse across a matching %s tie: energy balance %.3g %%, kinetic energy %.3g %% "
          "from the one mesh" % ("penalty" if penalty else "kinematic", 100 * worst / scale,
                                 100 * apart / scale))


def short_pulse_energy_penalty(exe, work):
    short_pulse_energy(exe, work, 1)


def wave_nested(exe, work):
    wave(exe, work, 4, 0.01)


def wave_nested_penalty(exe, work):
    wave(exe, work, 4, 0.01, 1)


def wave_non_nested(exe, work):
    wave(exe, work, 3, 0.03)


def attention_lines(exe, work):
    """Two commands with a tolerance of 3 against faces of side 0.5 (3 > the
    face size 0.5): one "Large tolerance" line for the run, one tolerance
    line per command; a tolerance of 0 (automatic) adds none."""
    mesh = two_blocks(4)
    merges = [merge_card(6, 2, 6, 1, 3.0), merge_card(6, 2, 6, 1, 3.0), merge_card(6, 2, 6, 1)]
    run_deck_ok(exe, field_deck(mesh, lambda x: (0.0, 0.0, 0.0), 1e-5, merges, []), work,
                "tolerance.k")
    with open(os.path.join(work, "kestrom.att")) as f:
        att = f.read().splitlines()
    heads = [l for l in att if l.strip() == "Large tolerance in *MERGE command"]
    tols = [l for l in att if l.startswith("  tolerance: ")]
    check(len(heads) == 1, "%d large-tolerance lines:\n%s" % (len(heads), "\n".join(att)))
    check(len(tols) == 2, "%d tolerance lines:\n%s" % (len(tols), "\n".join(att)))
    check(att.index(heads[0]) < att.index(tols[0]), "the tolerance line comes first")
    print("attention: %s / %s" % (heads[0].strip(), tols[0]))


def higher_order_stretch_deck(orders, rate, t_end):
    """Two 2 x 2 x 1 blocks of 0.5 x 0.5 x 1 hexahedra on z in [0, 1] (part
    ID 1) and [1, 2] (part ID 2) sharing the nodes of z = 1, raised to the
    given orders by CHANGE_P-ORDER; every node starts at v_z = rate z (the
    velocity gradient of INITIAL_VELOCITY, so that the generated nodes get
    it too), the bottom is held in z and the top driven at 2 rate: a
    uniform stretch (nu = 0)."""
    mesh = Mesh()
    mesh.box(1, (0.0, 0.0, 0.0), (2, 2, 2), (0.5, 0.5, 1.0), 0, 0)
    for k, (e, part, nodes) in enumerate(mesh.elements):
        if e > 4:
            mesh.elements[k] = (e, 2, nodes)
    mesh.parts.append(2)
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0, 0.0, 0.0" % t_end,
             "*OUTPUT", "1.0, %.17g, %.17g" % (t_end, t_end),
             "*CURVE", "42", "0.0, 1.0", "1.0, 1.0", "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
             "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E)]
    for part, order in zip((1, 2), orders):
        lines += ["*PART", '"block %d"' % part, "%d, 1" % part,
                  "*CHANGE_P-ORDER", '"order %d"' % order, "6, %d, %d" % (part, order)]
    lines += ["*NODE"] + node_lines(mesh) + ["*ELEMENT_SOLID"] + element_lines(mesh)
    for part in (1, 2):
        # Added per part by mass share: a node of both parts gets the whole.
        lines += ["*INITIAL_VELOCITY", "6, %d, 0.0, 0.0, 0.0" % part,
                  "0.0, 0.0, 0.0, 0.0, 0.0, %.17g, 0, 0, 0" % rate]
    for sid, z in ((1, 0.0), (2, 2.0)):
        nodes = sorted(n for n, x in mesh.nodes.items() if x[2] == z)
        lines += ["*SET_NODE", "%d" % sid] + [", ".join(str(n) for n in nodes[i:i + 8])
                                               for i in range(0, len(nodes), 8)]
    lines += ["*BC_MOTION", "1, 1", "1, 3, 43, 1.0",
              "*BC_MOTION", "1, 2", "1, 3, 42, %.17g" % (2.0 * rate), "*END", ""]
    return "\n".join(lines)


def hexc_on_hexq(exe, work):
    """A cubic block on a quadratic block through shared corner nodes: the
    twelve extra nodes of each cubic interface face are tied to the nine
    nodes of the quadratic face. Reference: two quadratic blocks carry the
    uniform stretch exactly (every velocity on the field and every stress
    equal, 1e-9), generated nodes included. With the cubic block every
    extra node of the cubic interface faces moves with its quadratic face:
    the blend of the face's nine nodes at its point (1e-12 of the largest
    speed),
    and the interface stays on the field within 1e-4 of it: the cubic
    nodes' augmentation rows, built with the third as 0.33333, keep even an
    untied cubic block off a linear field by some 1e-5."""
    rate, t_end = RATE, T_END
    vmax = 2.0 * rate

    def run(orders, name):
        folder = os.path.join(work, name)
        run_deck_ok(exe, higher_order_stretch_deck(orders, rate, t_end), folder, "stretch.k")
        st = State(folder)
        arrays = {k: st.array(p, k) for p, k in (("r", "ip_node_velo"),
                                                  ("r", "ip_node_ini_coord"),
                                                  ("i", "ip_node_type2"))}
        return st, arrays

    st, a = run((2, 2), "quadratic")
    v, x0 = a["ip_node_velo"], a["ip_node_ini_coord"]
    worst = max(max(abs(v[3 * i]), abs(v[3 * i + 1]), abs(v[3 * i + 2] - rate * x0[3 * i + 2]))
                for i in range(len(v) // 3))
    s = st.stresses("hexq")
    spread = max(abs(p[2] - s[0][2]) for p in s)
    check(worst <= 1e-9 * vmax and spread <= 1e-9 * abs(s[0][2]),
          "quadratic blocks: velocity off by %g, stress spread %g of %g" %
          (worst, spread, s[0][2]))
    print("quadratic blocks: %d nodes on the field within %.3g of %g, %d stresses within %.3g"
          % (len(v) // 3, worst, vmax, len(s), spread / abs(s[0][2])))

    st, a = run((2, 3), "cubic_on_quadratic")
    v, x0, kind = a["ip_node_velo"], a["ip_node_ini_coord"], a["ip_node_type2"]
    nodes = range(len(v) // 3)
    # The quadratic face nodes of z = 1 (hexq edge and face nodes, shared
    # corners) by position; the cubic face's extra nodes (hexc edge and face
    # nodes) are the slaves.
    key = lambda i: (round(x0[3 * i] * 4), round(x0[3 * i + 1] * 4))
    masters = {key(i): v[3 * i:3 * i + 3] for i in nodes
               if abs(x0[3 * i + 2] - 1.0) < 1e-12 and kind[i] not in (11, 12)}
    check(len(masters) == 25, "%d quadratic interface nodes" % len(masters))
    slaves = [i for i in nodes if abs(x0[3 * i + 2] - 1.0) < 1e-12 and kind[i] in (11, 12)]
    check(len(slaves) == 40, "%d cubic interface extra nodes" % len(slaves))

    def blending(t):
        # The non-negative blending factors of a quadratic face at the nodes
        # -1, 0, 1 of one direction, through which a tie moves its slave.
        return ((t * t - 4.0 * t + 3.0) / 8.0, (1.0 - t * t) / 4.0, (t * t + 4.0 * t + 3.0) / 8.0)

    worst_tie = 0.0
    for i in slaves:
        x, y = x0[3 * i], x0[3 * i + 1]
        fx, fy = min(int(x / 0.5), 1), min(int(y / 0.5), 1)
        lx, ly = blending(4.0 * x - 2.0 * fx - 1.0), blending(4.0 * y - 2.0 * fy - 1.0)
        want = [sum(lx[a] * ly[b] * masters[(2 * fx + a, 2 * fy + b)][c]
                    for a in range(3) for b in range(3)) for c in range(3)]
        worst_tie = max([worst_tie] + [abs(v[3 * i + c] - want[c]) for c in range(3)])
    check(worst_tie <= 1e-12 * vmax, "a cubic interface node is off its quadratic face's "
          "motion by %g" % worst_tie)
    worst = max(max(abs(v[3 * i]), abs(v[3 * i + 1]), abs(v[3 * i + 2] - rate * x0[3 * i + 2]))
                for i in slaves)
    check(worst <= 1e-4 * vmax, "the cubic interface nodes are off the field by %g" % worst)
    print("cubic on quadratic: %d cubic interface nodes follow their quadratic faces within "
          "%.3g of %g, the field within %.3g" % (len(slaves), worst_tie, vmax, worst))

CASES = {
    "hexc_on_hexq": hexc_on_hexq,
    "attention_lines": attention_lines,
    "wave_nested": wave_nested,
    "wave_nested_penalty": wave_nested_penalty,
    "wave_non_nested": wave_non_nested,
    "matching": matching,
    "continued": continued,
    "restart_rows": restart_rows,
    "reports": reports,
    "patch_nested": patch_nested,
    "patch_penalty": patch_penalty,
    "patch_nested_shear": patch_nested_shear,
    "patch_nested_6": patch_nested_6,
    "patch_non_nested": patch_non_nested,
    "short_pulse_energy": short_pulse_energy,
    "short_pulse_energy_penalty": short_pulse_energy_penalty,
}

if __name__ == "__main__":
    sys.exit(main(CASES, "ties"))
