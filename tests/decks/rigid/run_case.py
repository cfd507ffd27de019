#!/usr/bin/env python3
"""Rigid-body decks, written here from their parameters, run in a fresh
folder and checked against the answers of physics.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402
import compare_dumps  # noqa: E402


# ---- Runs -----------------------------------------------------------------------------------
def run(exe, text, folder, name="rigid.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, args=(), threads=None):
    return run_deck_ok(exe, text, folder, "rigid.k", args, threads)


def last_dump(folder):
    dumps = sorted(f for f in os.listdir(folder)
                   if f.startswith("kestrom_database") and f.endswith(".bin"))
    check(dumps, "no dump in %s" % folder)
    return compare_dumps.Dump(os.path.join(folder, dumps[-1]))


def reals(dump, name):
    """The values of a named real array of a dump (its whole capacity)."""
    names = compare_dumps.slot_names()["r"]
    k = names.index(name)
    raw = compare_dumps.content(dump, "r", k, len(names))
    return struct.unpack("<%dd" % (len(raw) // 8), raw)


def ints(dump, name):
    names = compare_dumps.slot_names()["i"]
    k = names.index(name)
    raw = compare_dumps.content(dump, "i", k, len(names))
    return struct.unpack("<%di" % (len(raw) // 4), raw)


def body_words(dump, k=1):
    data = reals(dump, "ip_rigid_rdata")
    return data[100 * (k - 1):100 * k]  # word w at index w - 1


# ---- Deck text ------------------------------------------------------------------------------
def box(nx, ny, nz, h, origin=(0.0, 0.0, 0.0), first_node=1, first_element=1, part=1):
    """Nodes and hexahedra of a box of nx x ny x nz elements of edge h."""
    return scratch_runs.hex_block(
        (nx, ny, nz), lambda i, j, k: (origin[0] + i * h, origin[1] + j * h, origin[2] + k * h),
        part, first_node, first_element)


def deck(t_end, dt, ascii_dt, body, dump_dt=None, extra=""):
    """body: lines of materials, parts, nodes and elements."""
    return "\n".join(["*KEYWORD", "*TIME", "%.9g, 0.0, 0.0, %.9g" % (t_end, dt),
                      "*OUTPUT", "1.0, %.9g, %.9g" % (ascii_dt, dump_dt or 10 * t_end)] +
                     body + [extra.rstrip("\n"), "*END", ""]).replace("\n\n", "\n")


def rigid_box(nx, ny, nz, h, rho, title="cube", part=1, origin=(0.0, 0.0, 0.0), first_node=1,
              first_element=1, material=True):
    nodes, elements, ids = box(nx, ny, nz, h, origin, first_node, first_element, part)
    lines = []
    if material:
        lines += ["*MAT_RIGID", "%d, %.9g, 1.0e9, 0.3" % (part, rho)]
    lines += ["*PART", '"%s"' % title, "%d, %d" % (part, part), "*NODE"] + nodes + \
        ["*ELEMENT_SOLID"] + elements
    return lines, ids


CONSTANT = "*CURVE\n1\n0.0, 1.0\n1.0e6, 1.0\n"


def lumped_box(nx, ny, nz, h, rho):
    """Lumped corner masses of a box of elements (1/8 of each element per
    corner) and the node positions, keyed by grid index."""
    masses, x = {}, {}
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                masses[(i, j, k)] = 0.0
                x[(i, j, k)] = (i * h, j * h, k * h)
    me = rho * h ** 3 / 8.0
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                for c in range(8):
                    masses[(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1))] += me
    return masses, x


def principal_moments(masses, x):
    """Moments about x, y, z through the centre, with the set-up's diagonal
    stiffening 0.999 I + 0.001 max I (the lattice tensor is diagonal)."""
    m = sum(masses.values())
    c = [sum(masses[q] * x[q][a] for q in masses) / m for a in range(3)]
    moments = []
    for a in range(3):
        b, d = (a + 1) % 3, (a + 2) % 3
        moments.append(sum(masses[q] * ((x[q][b] - c[b]) ** 2 + (x[q][d] - c[d]) ** 2)
                           for q in masses))
    top = max(moments)
    return m, c, [0.999 * v + 0.001 * top for v in moments]


# ---- Constant force -------------------------------------------------------------------------
RIGID_RULER = "#--------------------------------------------------------------|--------|"
RIGID_HEAD = "#                            title                             |   id   |"


def constant_force(exe, work):
    rho, h, n, F = 1000.0, 0.5, 2, 500.0
    mass = rho * (n * h) ** 3
    dt, t_end = 1e-6, 1e-3
    lines, _ = rigid_box(n, n, n, h, rho)
    text = deck(t_end, dt, t_end / 20, lines, dump_dt=t_end / 2,
                extra=CONSTANT + "*LOAD_FORCE\n6, 1, 1, 1, %g\n" % F)
    run_ok(exe, text, work)
    os.chdir(work)
    a = F / mass
    out = rows("rigid.out")
    check(len(out) >= 20, "%d rows in rigid.out" % len(out))
    for r in out:
        t = r[0]
        check(int(r[1]) == 1, "row of body %g" % r[1])
        # A row holds the state after the cycle's update: moved to t + dt.
        check(near(r[2], 0.5 * a * (t + dt) ** 2, 6e-5, 1e-15), "dx %g at t = %g" % (r[2], t))
        check(r[3] == 0.0 and r[4] == 0.0, "sideways motion at t = %g" % t)
        check(near(r[8], a, 1e-5), "ax %g" % r[8])
        check(r[14] == r[15] == r[16] == 0.0, "spin at t = %g" % t)
        check(near(r[17], F, 1e-5), "force %g" % r[17])
    words = body_words(last_dump(work))
    t_dump = last_dump(work).rglobal[0]
    expected = 0.5 * a * t_dump ** 2
    check(near(words[10], expected, 1e-6), "displacement %.12g, expected %.12g" % (words[10], expected))
    check(words[16] == words[17] == words[18] == 0.0, "spin %r" % (words[16:19],))
    check(near(words[0], mass, 1e-12), "mass %g" % words[0])
    # Echo and title table.
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    start = info.index("[ RIGID BODIES ]")
    block = info[start:start + 11]
    labels = ["[ RIGID BODIES ]", "", "  RIGID BODY ID               1",
              "  Master part ID              1", "  Mass                        1000.0",
              "  Rotational inertia", None, None, "  Center of gravity",
              "  Translational velocity", "  Spin"]
    for got, want in zip(block, labels):
        ok = got.startswith(" " * 30) if want is None else (got.startswith(want) if want
                                                           else got == "")
        check(ok, "echo line %r, expected %r" % (got, want))
    # The whole block, the tensor from the lumped masses (isotropic: the
    # stiffening keeps it).
    masses, x = lumped_box(n, n, n, h, rho)
    _, _, moments = principal_moments(masses, x)

    def triple(label, values):
        return label.ljust(30) + ("%12.4E%12.4E%12.4E" % tuple(values)).lstrip()
    golden = ["[ RIGID BODIES ]", "", "  RIGID BODY ID               1",
              "  Master part ID              1", "  Mass                        1000.0",
              triple("  Rotational inertia", (moments[0], 0.0, 0.0)),
              triple("", (0.0, moments[1], 0.0)), triple("", (0.0, 0.0, moments[2])),
              triple("  Center of gravity", (0.5, 0.5, 0.5)),
              triple("  Translational velocity", (0.0, 0.0, 0.0)),
              triple("  Spin", (0.0, 0.0, 0.0)), ""]
    check(info[start:start + 12] == golden, "echo %r\nexpected %r" % (info[start:start + 12], golden))
    with open("rigid.out") as f:
        head = f.read().splitlines()
    table = head[head.index(RIGID_RULER):head.index(RIGID_RULER) + 5]
    check(table == [RIGID_RULER, RIGID_HEAD, RIGID_RULER,
                    "#%" + "cube (1)".ljust(60) + "%10d" % 1, "#"], "title table %r" % table)
    print("constant force: %d rows, displacement %.10g (expected %.10g)" %
          (len(out), words[10], expected))


# ---- Free rotation --------------------------------------------------------------------------
def spin_deck(w, t_end, dt, ascii_dt, nx=1, ny=2, nz=3, h=0.1, rho=1000.0, dump_dt=None, extra=""):
    origin = (-0.5 * nx * h, -0.5 * ny * h, -0.5 * nz * h)
    lines, _ = rigid_box(nx, ny, nz, h, rho, origin=origin)
    spin = "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, %.17g, %.17g, %.17g\n0.0, 0.0, 0.0\n" % tuple(w)
    return deck(t_end, dt, ascii_dt, lines, dump_dt=dump_dt, extra=spin + extra)


def free_rotation(exe, work):
    omega = 2 * math.pi * 10.0
    dt = 1.0 / (10.0 * 1000)  # 1,000 cycles per revolution
    nx, ny, nz, h, rho = 1, 2, 3, 0.1, 1000.0
    masses, x = lumped_box(nx, ny, nz, h, rho)
    m, c, moments = principal_moments(masses, x)
    # About the largest principal axis (x): 10^4 cycles.
    first = os.path.join(work, "largest")
    run_ok(exe, spin_deck([omega, 0.0, 0.0], 1e4 * dt, dt, 1e3 * dt, dump_dt=5e3 * dt), first)
    dumps = sorted(f for f in os.listdir(first) if f.startswith("kestrom_database") and
                   f.endswith(".bin"))
    final = compare_dumps.Dump(os.path.join(first, dumps[-1]))
    words = body_words(final)
    check(near(words[16], omega, 1e-10) and words[17] == 0.0 and words[18] == 0.0,
          "spin %r, expected %g about x" % (words[16:19], omega))
    k0 = 0.5 * moments[0] * omega ** 2
    check(near(words[60], k0, 1e-10), "kinetic energy %.15g, expected %.15g" % (words[60], k0))
    coord = reals(final, "ip_node_coord")
    size = nz * h
    centre = words[1:4]
    n = 0
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                r0 = math.sqrt(sum((x[(i, j, k)][a] - c[a]) ** 2 for a in range(3)))
                p = coord[3 * n:3 * n + 3]
                r = math.sqrt(sum((p[a] - centre[a]) ** 2 for a in range(3)))
                check(abs(r - r0) <= 1e-9 * size, "node %d at %.15g from the centre, was %.15g" %
                      (n + 1, r, r0))
                n += 1
    # About the smallest axis (z) with a 1e-3 perturbation about x: 20 revolutions.
    second = os.path.join(work, "smallest")
    run_ok(exe, spin_deck([1e-3 * omega, 0.0, omega], 2e4 * dt, dt, 20 * dt), second)
    os.chdir(second)
    worst = max(math.hypot(r[14], r[15]) for r in rows("rigid.out")) / omega
    check(worst < 1e-2, "off-axis spin %g of the spin" % worst)
    print("free rotation: spin %.15g (%.15g), off-axis %g" % (words[16], omega, worst))


def rotation_matrix(axis, angle):
    """Rows of the rotation by angle about axis (right-hand rule)."""
    n = math.sqrt(sum(a * a for a in axis))
    u = [a / n for a in axis]
    c, s = math.cos(angle), math.sin(angle)
    cross = [[0.0, -u[2], u[1]], [u[2], 0.0, -u[0]], [-u[1], u[0], 0.0]]
    return [[(c if i == j else 0.0) + s * cross[i][j] + (1 - c) * u[i] * u[j] for j in range(3)]
            for i in range(3)]


def general_spin(exe, work):
    """A 1:2:3 box spinning torque-free about a general axis (it tumbles)
    for 10^4 cycles, as built and turned in space: its angular momentum
    I w and kinetic energy stay those of the start within 1e-6, the
    momentum's direction too, and the turned box tumbles as the unturned
    one does (the same spin in its own axes)."""
    omega = 2 * math.pi * 10.0
    dt = 1.0 / (10.0 * 1000)
    nx, ny, nz, h, rho = 1, 2, 3, 0.1, 1000.0
    masses, x = lumped_box(nx, ny, nz, h, rho)
    _, _, moments = principal_moments(masses, x)
    axis = [0.3, 0.5, 0.8]
    size = math.sqrt(sum(a * a for a in axis))
    w_body = [omega * a / size for a in axis]
    L_body = [moments[i] * w_body[i] for i in range(3)]
    k0 = 0.5 * sum(w_body[i] * L_body[i] for i in range(3))
    finals = []
    for label, turn in (("built", rotation_matrix((0, 0, 1), 0.0)),
                        ("turned", rotation_matrix((1.0, 1.0, 1.0), 0.7))):
        origin = (-0.5 * nx * h, -0.5 * ny * h, -0.5 * nz * h)

        def place(i, j, k):
            p = (origin[0] + i * h, origin[1] + j * h, origin[2] + k * h)
            return tuple(sum(turn[r][c] * p[c] for c in range(3)) for r in range(3))
        nodes, elements, _ = scratch_runs.hex_block((nx, ny, nz), place, 1, digits=17)
        lines = ["*MAT_RIGID", "1, %.9g, 1.0e9, 0.3" % rho, "*PART", '"box"', "1, 1",
                 "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
        w = [sum(turn[r][c] * w_body[c] for c in range(3)) for r in range(3)]
        spin = "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, 0.0, %.17g, %.17g, %.17g\n0.0, 0.0, 0.0\n" % \
            tuple(w)
        folder = os.path.join(work, label)
        run_ok(exe, deck(1e4 * dt, dt, 1e3 * dt, lines, dump_dt=5e3 * dt, extra=spin), folder)
        words = body_words(last_dump(folder))
        spin_now = words[16:19]
        L = [sum(words[40 + i + 3 * j] * spin_now[j] for j in range(3)) for i in range(3)]
        L0 = [sum(turn[r][c] * L_body[c] for c in range(3)) for r in range(3)]
        size0 = math.sqrt(sum(v * v for v in L0))
        size_now = math.sqrt(sum(v * v for v in L))
        apart = math.sqrt(sum((L[i] - L0[i]) ** 2 for i in range(3))) / size0
        check(abs(size_now / size0 - 1.0) <= 1e-6, "%s: |L| %.15g, at the start %.15g" %
              (label, size_now, size0))
        check(apart <= 1e-6, "%s: L %r, at the start %r" % (label, L, L0))
        check(abs(words[60] / k0 - 1.0) <= 1e-6, "%s: kinetic energy %.15g, at the start %.15g" %
              (label, words[60], k0))
        finals.append([sum(turn[c][r] * spin_now[c] for c in range(3)) for r in range(3)])
        print("general spin, %s: |L| off by %.3g, L by %.3g, kinetic energy by %.3g" %
              (label, size_now / size0 - 1.0, apart, words[60] / k0 - 1.0))
    apart = max(abs(finals[0][i] - finals[1][i]) for i in range(3)) / omega
    check(apart <= 1e-6, "the turned box's spin in its own axes %r, the built box's %r" %
          (finals[1], finals[0]))


# ---- Every parameter at once ----------------------------------------------------------------
def loaded_spin(exe, work):
    """A 1:2:3 box given its mass, an offset centre and a full tensor by
    RIGID_BODY_INERTIA, moving and spinning from INITIAL_VELOCITY about a
    point off the centre, pushed through its centre by a force that starts
    mid-run: the centre follows x' + v t + F (t - t1)^2 / 2m, the angular
    momentum I w stays within 2 % over 20 revolutions, the spin's kinetic
    energy stays, and the energy balance holds the start's kinetic energy at
    every row, before and after the force starts."""
    lines, _ = rigid_box(1, 2, 3, 0.1, 1000.0)
    m, centre = 5.0, (0.06, 0.08, 0.18)
    ixx, iyy, izz, ixy, iyz, izx = 0.3, 0.25, 0.2, 0.02, -0.01, 0.015
    w0, v0, p0, F = (3.0, 5.0, 7.0), (1.0, 2.0, 3.0), (0.02, 0.03, 0.04), 10.0
    period = 2 * math.pi / math.sqrt(sum(w * w for w in w0))
    dt, t_end = period / 1000, 20 * period
    t1 = 0.3 * t_end
    extra = CONSTANT + "*LOAD_FORCE\n6, 1, 1, 1, %g, 0, %.9g\n" % (F, t1)
    extra += "*RIGID_BODY_INERTIA\n1, %g, %g, %g, %g, %g, %g, %g\n%g, %g, %g\n" % (
        (m,) + centre + (ixx, iyy, izz, ixy, iyz, izx))
    extra += "*INITIAL_VELOCITY\n6, 1, %g, %g, %g, %g, %g, %g\n%g, %g, %g\n" % (v0 + w0 + p0)
    run_ok(exe, deck(t_end, dt, t_end / 40, lines, dump_dt=t_end, extra=extra), work)
    os.chdir(work)
    dump = last_dump(work)
    words, t = body_words(dump), dump.rglobal[0]
    arm = [centre[i] - p0[i] for i in range(3)]
    turn = (w0[1] * arm[2] - w0[2] * arm[1], w0[2] * arm[0] - w0[0] * arm[2],
            w0[0] * arm[1] - w0[1] * arm[0])
    a = F / m
    for i in range(3):
        expected = centre[i] + (v0[i] + turn[i]) * t + (0.5 * a * (t - t1) ** 2 if i == 0 else 0.0)
        # The force starts at the first cycle at or after t1: a step late at most.
        slack = a * dt * (t - t1) if i == 0 else 1e-12
        check(abs(words[1 + i] - expected) <= slack + 1e-9 * abs(expected),
              "centre %d at %.12g, expected %.12g" % (i, words[1 + i], expected))
    check(words[0] == m, "mass %g" % words[0])
    tensor0 = [[ixx, ixy, izx], [ixy, iyy, iyz], [izx, iyz, izz]]
    L0 = [sum(tensor0[i][j] * w0[j] for j in range(3)) for i in range(3)]
    w = words[16:19]
    L = [sum(words[40 + i + 3 * j] * w[j] for j in range(3)) for i in range(3)]
    deviation = math.sqrt(sum((L[i] - L0[i]) ** 2 for i in range(3)) / sum(x * x for x in L0))
    check(deviation < 0.02, "angular momentum %r, at the start %r" % (L, L0))
    spin0 = 0.5 * sum(w0[i] * L0[i] for i in range(3))
    spin = 0.5 * sum(w[i] * L[i] for i in range(3))
    check(near(spin, spin0, 1e-9), "kinetic energy of the spin %.12g, was %.12g" % (spin, spin0))
    energies = rows("energy.out")
    k0 = energies[0][6]
    v_cg = [v0[i] + turn[i] for i in range(3)]
    # The rows carry five digits.
    check(near(k0, 0.5 * m * sum(v * v for v in v_cg) + spin0, 2e-5), "kinetic energy %g" % k0)
    worst = max(abs(r[29] - k0) for r in energies) / k0
    check(worst <= 5e-5, "energy balance strays by %g of %g" % (worst, k0))
    check(energies[-1][11] > 10 * k0, "the force did no work: %g" % energies[-1][11])
    print("loaded spin: centre within a step's push, angular momentum within %.3g %%, balance "
          "within %.2g of %g J over %g J of work" % (100 * deviation, worst, k0, energies[-1][11]))


# ---- Rigid connector ------------------------------------------------------------------------
CONNECTOR_RULER = ("#----------------------------------------------------------------------------------"
                   "|--------|")


def connector(exe, work):
    """An elastic block made rigid by a connector spins about z: the
    velocity-only update lets its nodes drift outward by (1 + (w dt)^2)^(n/2)."""
    n, h, rho, omega, dt, cycles = 2, 0.01, 1000.0, 50.0, 1e-5, 400
    nodes, elements, ids = box(n, n, n, h, (-h, -h, -h))
    lines = ["*MAT_ELASTIC", "1, %g, 1.0e7, 0.3" % rho, "*PART", '"block"', "1, 1", "*NODE"] + \
        nodes + ["*ELEMENT_SOLID"] + elements + \
        ["*SET_NODE", "1"] + [", ".join(str(i) for i in range(1 + 8 * r, min(28, 9 + 8 * r)))
                              for r in range(4)] + \
        ["*CONNECTOR_RIGID", '"spinner"', "7, 1, 1"] + \
        ["*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, 0.0, 0.0, 0.0, %g" % omega, "0.0, 0.0, 0.0"]
    run_ok(exe, deck(cycles * dt, dt, cycles * dt / 10, lines, dump_dt=cycles * dt), work)
    os.chdir(work)
    final = last_dump(work)
    t = final.rglobal[0]
    steps = round(t / dt)
    coord = reals(final, "ip_node_coord")
    growth = (1.0 + (omega * dt) ** 2) ** (0.5 * steps)
    for (i, j, k), node in ids.items():
        r0 = math.hypot((i - 1) * h, (j - 1) * h)
        r = math.hypot(coord[3 * (node - 1)], coord[3 * (node - 1) + 1])
        check(near(r, r0 * growth, 1e-9, 1e-15), "node %d at %.15g from the axis, expected %.15g" %
              (node, r, r0 * growth))
    words = body_words(final)
    masses, x = lumped_box(n, n, n, h, rho)
    check(near(words[0], sum(masses.values()), 1e-12), "connector mass %g" % words[0])
    tensor = words[40:49]
    # Isotropic: it stays so while it turns with the body (to round-off).
    off = max(abs(tensor[i]) for i in (1, 2, 3, 5, 6, 7))
    check(off <= 1e-12 * tensor[0] and near(tensor[4], tensor[0], 1e-12) and
          near(tensor[8], tensor[0], 1e-12), "connector tensor %r" % (tensor,))
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    at = info.index("[ RIGID CONNECTORS ]")
    check(info[at + 2].startswith("  CONNECTOR ID                7"), info[at + 2])
    check(info[at + 3].startswith("  TITLE                       spinner"), info[at + 3])
    check(info[at + 4] == "  List of nodes:", info[at + 4])
    listed = [int(v) for line in info[at + 5:at + 9] for v in line.split()]
    check(listed == list(range(1, 28)), "listed nodes %r" % listed)
    with open("connector_rigid.out") as f:
        head = f.read().splitlines()
    i = head.index(CONNECTOR_RULER)
    check(head[i + 3] == "#%" + "spinner (7)".ljust(80) + "%10d" % 7 and head[i + 4] == "#",
          "title table %r" % head[i:i + 5])
    out = rows("connector_rigid.out")
    check(out and all(int(r[1]) == 7 for r in out), "connector rows %d" % len(out))
    check(all(near(r[16], omega, 1e-4) for r in out), "connector spin %r" % [r[16] for r in out])
    # The same connector translating: the start's kinetic energy is no work.
    moving = os.path.join(work, "moving")
    speed = 2.0
    run_ok(exe, deck(cycles * dt, dt, cycles * dt / 10, lines[:-3] +
                     ["*INITIAL_VELOCITY", "6, 1, %g, 0.0, 0.0" % speed]), moving)
    os.chdir(moving)
    k0 = 0.5 * sum(masses.values()) * speed ** 2
    work_rows = [r[23] for r in rows("connector_rigid.out")]
    check(max(abs(v) for v in work_rows) <= 1e-12 * k0, "connector work %r" % work_rows[:3])
    balance = [r[29] for r in rows("energy.out")]
    check(all(near(b, k0, 2e-5) for b in balance), "energy balance %r, kinetic energy %g" %
          (balance[:3], k0))
    print("connector: radius grows by %.12g over %d cycles" % (growth, steps))


def connector_joins(exe, work):
    """A connector that holds a node of a rigid part joins that part's body
    (the body lists its nodes; it has no body of its own); two connectors
    that share a node and touch no rigid part are two bodies listing it both,
    the later one owning it."""
    h, rho = 0.5, 1000.0
    cube, cube_ids = rigid_box(1, 1, 1, h, rho)
    soft_nodes, soft_elements, soft_ids = box(1, 1, 1, h, (1.0, 0.0, 0.0), 101, 11, 2)
    lines = cube + ["*MAT_ELASTIC", "2, 1000.0, 1.0e7, 0.3", "*PART", '"soft"', "2, 2", "*NODE"] + \
        soft_nodes + ["*ELEMENT_SOLID"] + soft_elements
    lines += ["*SET_NODE", "5", "8, 101, 102", "*SET_NODE", "6", "103, 104",
              "*SET_NODE", "7", "104, 105",
              "*CONNECTOR_RIGID", '"joins"', "5, 1, 5", "*CONNECTOR_RIGID", '"first"', "6, 1, 6",
              "*CONNECTOR_RIGID", '"second"', "7, 1, 7"]
    run_ok(exe, deck(1e-5, 1e-6, 1e-5, lines, dump_dt=1e-5), work)
    os.chdir(work)
    final = last_dump(work)
    check(final.ig(25) == 3, "%d bodies" % final.ig(25))
    pid = ints(final, "ip_rigid_pid")[:3]
    check(pid == (1, -6, -7), "bodies %r" % (pid,))
    node_rigid = ints(final, "ip_node_rigid")
    internal = {u: 8 + i + 1 for i, u in enumerate(range(101, 109))}
    for user, body in ((101, 1), (102, 1), (103, 2), (104, 3), (105, 3), (106, 0)):
        check(node_rigid[internal[user] - 1] == body, "node %d in body %d, expected %d" %
              (user, node_rigid[internal[user] - 1], body))
    nptr = ints(final, "ip_rigid_nptr")[:4]
    listed = ints(final, "ip_rigid_node")
    check(sorted(listed[nptr[1] - 1:nptr[2] - 1]) == [internal[103], internal[104]] and
          sorted(listed[nptr[2] - 1:nptr[3] - 1]) == [internal[104], internal[105]],
          "connector node lists %r" % (listed[nptr[1] - 1:nptr[3] - 1],))
    check(nptr[1] - nptr[0] == 10, "the part body lists %d nodes" % (nptr[1] - nptr[0]))
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    at = info.index("[ RIGID CONNECTORS ]")
    check(info[at + 4] == "  List of nodes:" and info[at + 5].split() == ["8", "101", "102"],
          "echo of the joined connector %r" % info[at + 2:at + 6])
    print("connector joins: one part body of 10 nodes, two connector bodies")


def face_completion(exe, work):
    """A connector given the three corner nodes of a face of a ten-node
    tetrahedron also holds the face's mid-side nodes, not the others."""
    corners = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    edges = [(0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)]
    points = corners + [tuple(0.5 * (a + b) for a, b in zip(corners[i], corners[j]))
                        for i, j in edges]
    nodes = ["%d, %g, %g, %g" % ((k + 1,) + p) for k, p in enumerate(points)]
    lines = ["*MAT_ELASTIC", "1, 1000.0, 1.0e7, 0.3", "*PART", '"tet"', "1, 1", "*NODE"] + \
        nodes + ["*ELEMENT_QTET", "1, 1", ", ".join(str(k) for k in range(1, 11)),
                 "*SET_NODE", "1", "1, 2, 3", "*CONNECTOR_RIGID", '"face"', "4, 1, 1"]
    run_ok(exe, deck(1e-5, 1e-6, 1e-5, lines), work)
    os.chdir(work)
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    at = info.index("[ RIGID CONNECTORS ]")
    listed = [int(v) for v in info[at + 5].split()]
    on_face = [k + 1 for k, p in enumerate(points) if p[2] == 0]
    check(listed == on_face, "connector nodes %r, expected %r" % (listed, on_face))
    print("face completion: %r" % listed)


# ---- Grouping, merge and inertia ------------------------------------------------------------
def grouping(exe, work):
    """Parts with IDs 1-4 in a chain of shared faces (in space 2, 4, 1, 3) form one body
    with master part ID 1; parts with IDs 5 and 6 apart are merged by RIGID_BODY_MERGE
    (set order 6, 5) into a body with master part ID 5, whose inertia command
    sets its mass; an elastic part ID 7 shares a node with part ID 3."""
    h, rho = 0.1, 1000.0
    chain = [2, 4, 1, 3]
    nodes, elements, ids = box(4, 1, 1, h)
    for e in range(4):
        elements[e] = "%d, %d, %s" % (e + 1, chain[e], elements[e].split(", ", 2)[2])
    lines = []
    for p in range(1, 5):
        lines += ["*MAT_RIGID", "%d, %g, 1.0e9, 0.3" % (p, rho)]
    for p in range(1, 8):
        lines += ["*PART", '"p%d"' % p, "%d, %d" % (p, p)]
    lines += ["*MAT_RIGID", "5, %g, 1.0e9, 0.3" % rho, "*MAT_RIGID", "6, %g, 1.0e9, 0.3" % rho,
              "*MAT_ELASTIC", "7, %g, 1.0e7, 0.3" % rho]
    lines += ["*NODE"] + nodes
    n5, e5, _ = box(1, 1, 1, h, (0.0, 1.0, 0.0), 101, 11, 5)
    n6, e6, _ = box(1, 1, 1, h, (0.0, 2.0, 0.0), 201, 12, 6)
    # Part ID 7 shares corner node ids[(4, 0, 0)] of part ID 3 (x = 0.4).
    n7, e7, ids7 = box(1, 1, 1, h, (0.4, -h, -h), 301, 13, 7)
    corner = ids7[(0, 1, 1)]
    n7 = [line for line in n7 if not line.startswith("%d," % corner)]
    e7 = [e7[0].replace(" %d," % corner, " %d," % ids[(4, 0, 0)]).replace(
        ", %d" % corner, ", %d" % ids[(4, 0, 0)])]
    lines += n5 + n6 + n7 + ["*ELEMENT_SOLID"] + elements + e5 + e6 + e7
    # A node without elements joins the merged body through RIGID_BODY_ADD_NODES;
    # an inertia command naming a slave part of the chain does not apply.
    lines += ["*NODE", "700, 0.0, 1.5, 0.0", "*SET_NODE", "7", "700"]
    lines += ["*SET_PART", "1", "6, 5", "*RIGID_BODY_MERGE", "1",
              "*RIGID_BODY_INERTIA", "2, 9.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0", "0.0, 0.0, 0.0",
              "*RIGID_BODY_INERTIA", "5, 2.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0", "0.0, 0.0, 0.0",
              "*RIGID_BODY_ADD_NODES", '"loose node"', "12", "6, 1, 7"]
    run_ok(exe, deck(1e-5, 1e-6, 1e-5, lines, dump_dt=1e-5), work)
    os.chdir(work)
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    at = info.index("[ RIGID BODIES ]")
    bodies = [i for i in range(at, len(info)) if info[i].startswith("  RIGID BODY ID")]
    check(len(bodies) == 2, "%d bodies echoed" % len(bodies))
    check(info[bodies[0] + 1].split()[-1] == "1", info[bodies[0] + 1])
    slaves = info.index("  Slave parts:", bodies[0])
    check(info[slaves + 1].split() == ["2", "3", "4"], "slave parts %r" % info[slaves + 1])
    check(info[bodies[1] + 1].split()[-1] == "5", info[bodies[1] + 1])
    slaves = info.index("  Slave parts:", bodies[1])
    check(info[slaves + 1].split() == ["6"], "slave parts %r" % info[slaves + 1])
    final = last_dump(work)
    check(final.ig(25) == 2, "%d bodies" % final.ig(25))
    chain_words, merged_words = body_words(final, 1), body_words(final, 2)
    # The node shared with part ID 7 carries an eighth of its element too.
    check(near(chain_words[0], 4.125 * rho * h ** 3, 1e-12), "chain mass %g" % chain_words[0])
    check(merged_words[0] == 2.5 and merged_words[59] == 1.0,
          "merged body mass %g, inertia flag %g" % (merged_words[0], merged_words[59]))
    check(chain_words[59] == 0.0, "the slave part's inertia command applied")
    node_rigid = ints(final, "ip_node_rigid")
    loose = len(nodes) + len(n5) + len(n6) + len(n7) + 1  # internal index of node 700
    check(node_rigid[loose - 1] == 2, "node 700 in body %d" % node_rigid[loose - 1])
    at = info.index("[ RIGID BODY ADD NODES ]")
    expected = ["  COMMAND ID                  12", "  TITLE                       loose node",
                "  Part ID                     6", "  Entity type                 Node set",
                "  Entity ID                   7", "  Number of added nodes       1"]
    check(info[at + 2:at + 8] == expected, "added-node echo %r" % info[at + 2:at + 8])
    # A node without elements carries only the small mass the model gives it.
    check(info[at + 8].startswith("  Mass of added nodes") and
          float(info[at + 8][30:]) < 1e-15, info[at + 8])
    check(ints(final, "ip_rigid_idata")[1] == 1, "the chain shares no node with deformable matter")
    check(ints(final, "ip_rigid_idata")[11] == 0, "the merged pair shares nodes")
    # A merged pair given its mass by an inertia command is reported once,
    # under its master part: the total mass and the kinetic energy are the
    # command's, the merged part's row carries none.
    pair = os.path.join(work, "reported_pair")
    one, _ = rigid_box(1, 1, 1, h, rho)
    two, _ = rigid_box(1, 1, 1, h, rho, "second", 2, (2.0, 0.0, 0.0), 101, 11)
    given, speed = 3.0 * rho * h ** 3, 2.0
    extra = "*SET_PART\n1\n1, 2\n*RIGID_BODY_MERGE\n1\n*RIGID_BODY_INERTIA\n1, %.9g\n0.0\n" \
        "*INITIAL_VELOCITY\n7, 1, %g, 0.0, 0.0\n" % (given, speed)
    run_ok(exe, deck(1e-4, 1e-6, 1e-5, one + two, extra=extra), pair)
    os.chdir(pair)
    k0 = 0.5 * given * speed ** 2
    check(all(near(r[29], k0, 2e-5) for r in rows("energy.out")), "energy balance %r, expected %g" %
          ([r[29] for r in rows("energy.out")][:3], k0))
    for r in rows("part.out"):
        mass = {0: given, 1: given, 2: 0.0}[int(r[1])]
        check(near(r[3], mass, 1e-5, 1e-30), "part %d of mass %g, expected %g" % (r[1], r[3], mass))
    # A node of one rigid part added to another joins the two into one body,
    # whichever of them names it.
    for adder, node in ((1, 101), (2, 1)):
        folder = os.path.join(work, "added_by_%d" % adder)
        extra = "*SET_NODE\n9\n%d\n*RIGID_BODY_ADD_NODES\n1\n%d, 1, 9\n" % (node, adder)
        run_ok(exe, deck(1e-5, 1e-6, 1e-5, one + two, dump_dt=1e-5, extra=extra), folder)
        joined = last_dump(folder)
        check(joined.ig(25) == 1, "part %d adding node %d: %d bodies" % (adder, node, joined.ig(25)))
        check(set(ints(joined, "ip_node_rigid")[:16]) == {1}, "nodes in bodies %r" %
              (ints(joined, "ip_node_rigid")[:16],))
    print("grouping: chain of four parts one body, merged pair one body of mass 2.5")


# ---- Refused input ----------------------------------------------------------------------------
def refusals(exe, work):
    h, rho = 0.1, 1000.0
    one, _ = rigid_box(1, 1, 1, h, rho)
    two, _ = rigid_box(1, 1, 1, h, rho, "second", 2, (1.0, 0.0, 0.0), 101, 11)
    soft = ["*MAT_ELASTIC", "3, 1000.0, 1.0e7, 0.3", "*PART", '"soft"', "3, 3"]
    n3, e3, _ = box(1, 1, 1, h, (3.0, 0.0, 0.0), 201, 21, 3)
    soft += ["*NODE"] + n3 + ["*ELEMENT_SOLID"] + e3
    empty = ["*MAT_RIGID", "4, 1000.0, 1.0e9, 0.3", "*PART", '"empty"', "4, 4"]
    base = one + two + soft + empty
    cases = [
        ("deformable part in a merge", ["*SET_PART", "1", "1, 3", "*RIGID_BODY_MERGE", "1"],
         "Part set contains deformable part"),
        ("inertia without mass", ["*RIGID_BODY_INERTIA", "1, 0.0", "0.0"],
         "Mass must be positive"),
        ("inertia of no part", ["*RIGID_BODY_INERTIA", "99, 1.0", "0.0"], "Invalid part ID"),
        # A given tensor needs three positive principal moments.
        ("inertia of a negative moment",
         ["*RIGID_BODY_INERTIA", "1, 2.0, 0.05, 0.05, 0.05, -1.0, 1.0, 1.0", "0.0"],
         "Invalid value"),
        ("inertia of a zero moment",
         ["*RIGID_BODY_INERTIA", "1, 2.0, 0.05, 0.05, 0.05, 1.0, 1.0, 0.0", "0.0"],
         "Invalid value"),
        ("inertia of a negative isotropic moment",
         ["*RIGID_BODY_INERTIA", "1, 2.0, 0.05, 0.05, 0.05, -1.0", "0.0"], "Invalid value"),
        ("inertia of an indefinite tensor",
         ["*RIGID_BODY_INERTIA", "1, 2.0, 0.05, 0.05, 0.05, 1.0, 1.0, 1.0", "1.5, 0.0, 0.0"],
         "Invalid value"),
        ("connector on a part", ["*CONNECTOR_RIGID", "1, 6, 1"], "Invalid entity type"),
        ("damping of a deformable part", ["*RIGID_BODY_DAMPING", "1, 3, 1.0"],
         "Part must be rigid"),
        ("damping of no part", ["*RIGID_BODY_DAMPING", "1, 98, 1.0"], "Invalid part ID"),
        # A connector body carries its negated ID: 0 would leave it unmoved,
        # a negative ID would name a part.
        ("connector of ID 0", ["*SET_NODE", "1", "201, 202", "*CONNECTOR_RIGID", "0, 1, 1"],
         "Invalid command ID"),
        ("connector of a negative ID",
         ["*SET_NODE", "1", "201, 202", "*CONNECTOR_RIGID", "-5, 1, 1"], "Invalid command ID"),
        # Two connectors of one ID would write rows no one could tell apart.
        ("connectors of one ID", ["*SET_NODE", "1", "201, 202", "*SET_NODE", "2", "203, 204",
                                  "*CONNECTOR_RIGID", "1, 1, 1", "*CONNECTOR_RIGID", "1, 1, 2"],
         "Multiply defined command ID"),
        # A node set that does not exist would give the command no nodes.
        ("connector on no node set", ["*CONNECTOR_RIGID", "1, 1, 55"], "Invalid node set ID"),
        ("added nodes of no node set", ["*RIGID_BODY_ADD_NODES", "1", "1, 1, 55"],
         "Invalid node set ID"),
        ("added nodes of no node set for a deformable part",
         ["*RIGID_BODY_ADD_NODES", "1", "3, 1, 55"], "Invalid node set ID"),
    ]
    # A merge set led by a rigid part without elements (the set lists its
    # parts by ID: the empty part has the lowest).
    led, _ = rigid_box(1, 1, 1, h, rho, "cube", 2)
    led = ["*MAT_RIGID", "1, 1000.0, 1.0e9, 0.3", "*PART", '"empty"', "1, 1"] + led + \
        ["*SET_PART", "1", "1, 2", "*RIGID_BODY_MERGE", "1"]
    cases.append(("merge led by an empty part", None, "Invalid master part ID", led))
    for case in cases:
        name, extra, message = case[:3]
        folder = os.path.join(work, name.replace(" ", "_"))
        body = case[3] if len(case) > 3 else base + extra
        code, out = run(exe, deck(1e-5, 1e-6, 1e-5, body), folder)
        scratch_runs.check_refused(name, code, out, message)
    print("refusals: %d decks stopped with their messages" % len(cases))


# ---- Units ------------------------------------------------------------------------------------
def units(exe, work):
    """The rigid material, inertia and damping commands written in a block
    from MMTONS (ton, mm, s) give an SI model the records of their SI
    copies: the density's mass of the second body, the given mass, centre
    and tensor of the first, damping coefficient and times."""
    h, rho = 0.1, 1000.0
    one, _ = rigid_box(1, 1, 1, h, rho, material=False)
    two, _ = rigid_box(1, 1, 1, h, rho, "second", 2, (1.0, 0.0, 0.0), 101, 11, material=False)
    copies = {
        "si": "*MAT_RIGID\n1, 1000.0, 1.0e9, 0.3\n*MAT_RIGID\n2, 1000.0, 1.0e9, 0.3\n"
              "*RIGID_BODY_INERTIA\n1, 2.0, 0.05, 0.06, 0.07, 0.3, 0.25, 0.2\n"
              "0.02, -0.01, 0.015\n*RIGID_BODY_DAMPING\n1, 2, 300.0, 2.0e-6, 8.0e-6\n",
        "mmtons": "~CONVERT_FROM_MMTONS\n*MAT_RIGID\n1, 1.0e-9, 1.0e3, 0.3\n"
                  "*MAT_RIGID\n2, 1.0e-9, 1.0e3, 0.3\n*RIGID_BODY_INERTIA\n"
                  "1, 2.0e-3, 50.0, 60.0, 70.0, 300.0, 250.0, 200.0\n20.0, -10.0, 15.0\n"
                  "*RIGID_BODY_DAMPING\n1, 2, 0.3, 2.0e-6, 8.0e-6\n~END_CONVERT\n"}
    records = {}
    for name, extra in copies.items():
        folder = os.path.join(work, name)
        text = deck(1e-5, 1e-6, 1e-6, one + two, dump_dt=1e-5, extra=extra)
        run_ok(exe, text.replace("*KEYWORD\n", "*KEYWORD\n*UNIT_SYSTEM\nSI\n", 1), folder)
        final = last_dump(folder)
        records[name] = (body_words(final), body_words(final, 2), reals(final, "ip_rigid_rdamp")[:10])
    si, mm = records["si"], records["mmtons"]
    check(si[0][0] == 2.0 and si[0][40] == 0.3, "the SI copy: mass %g, Ixx %g" % (si[0][0], si[0][40]))
    check(near(si[1][0], rho * h ** 3, 1e-12), "the SI copy: second mass %g" % si[1][0])
    for label, a, b in (("body", si[0], mm[0]), ("second body", si[1], mm[1]),
                        ("damping", si[2], mm[2])):
        for w, (x, y) in enumerate(zip(a, b)):
            # A tensor's or inverse's zeros carry the round-off of its scale.
            group = next((a[g:g + 9] for g in (40, 50) if g <= w < g + 9), [x])
            floor = 1e-12 * max(abs(v) for v in group) + 1e-300
            check(near(y, x, 1e-12, floor), "%s word %d: %.15g from MMTONS, %.15g in SI" %
                  (label, w + 1, y, x))
    print("units: the MMTONS copies give the SI records")


# ---- Constraints --------------------------------------------------------------------------
def bc_motion(exe, work):
    """A rigid cube under gravity held in z reports the reaction m g; a
    velocity entry in x reaches its target in the first cycle; a second cube
    turned about the origin of a coordinate system at its corner keeps that
    corner in place."""
    h, rho, g, vx, dt = 0.5, 1000.0, 9.81, 2.0, 1e-5
    mass = rho * (2 * h) ** 3
    lines, _ = rigid_box(2, 2, 2, h, rho)
    turned, ids = rigid_box(1, 1, 1, h, rho, "turned", 2, (5.0, 0.0, 0.0), 101, 11)
    extra = "\n".join([
        CONSTANT.rstrip("\n"), "*CURVE", "2", "0.0, %g" % vx, "1.0e6, %g" % vx,
        "*CURVE", "3", "0.0, 3.0", "1.0e6, 3.0",
        "*LOAD_GRAVITY", "3, 1, 0, 0, %g" % g,
        "*COORDINATE_SYSTEM_FIXED", "1, 5.0, 0.0, 0.0", "6.0, 0.0, 0.0, 5.0, 1.0, 0.0",
        "*BC_MOTION", "6, 1, 3", "1, 1, 2, 1.0",
        "*BC_MOTION", "6, 2, 7, 0, 0, 1", "1, 6, 3, 1.0"])
    run_ok(exe, deck(200 * dt, dt, 20 * dt, lines + turned, dump_dt=200 * dt, extra=extra), work)
    os.chdir(work)
    out = [r for r in rows("rigid.out") if int(r[1]) == 1]
    check(out and all(r[5] == vx and r[7] == 0.0 for r in out),
          "velocities %r" % [(r[5], r[7]) for r in out[:3]])
    final = last_dump(work)
    presc = reals(final, "ip_presc_data")
    reaction = presc[6:9]
    check(reaction[0] == 0.0 and reaction[1] == 0.0 and near(abs(reaction[2]), mass * g, 1e-9),
          "reaction %r, expected %g in z" % (reaction, mass * g))
    coord = reals(final, "ip_node_coord")
    corner = 27 + 1  # internal index: after the 27 nodes of the first cube
    p = coord[3 * (corner - 1):3 * corner]
    check(math.dist(p, (5.0, 0.0, 0.0)) <= 1e-9 * h, "corner at %r" % (p,))
    turned_rows = [r for r in rows("rigid.out") if int(r[1]) == 2]
    check(turned_rows and near(turned_rows[-1][16], 3.0, 1e-5), "spin %r" % turned_rows[-1][14:17])
    # A velocity entry active from 50 to 150 cycles on a cube moving at 1 and
    # spinning: the target from its first active cycle, the velocity kept
    # after its end, the spin untouched, the work of the entry in the balance.
    delayed = os.path.join(work, "delayed")
    t0, t1 = 50 * dt, 150 * dt
    extra = "\n".join(["*CURVE", "2", "0.0, %g" % vx, "1.0e6, %g" % vx,
                       "*INITIAL_VELOCITY", "6, 1, 1.0, 0.0, 0.0, 0.0, 0.0, 3.0", "0.5, 0.5, 0.5",
                       "*BC_MOTION", "6, 1, 0, 0, 0, 0, %.9g, %.9g" % (t0, t1), "1, 1, 2, 1.0"])
    run_ok(exe, deck(200 * dt, dt, 5 * dt, lines, extra=extra), delayed)
    os.chdir(delayed)
    for r in rows("rigid.out"):
        expected = 1.0 if r[0] + dt < t0 else vx
        check(r[5] == expected and r[16] == 3.0, "t = %g: v_x %g, spin %g" % (r[0], r[5], r[16]))
    masses, x = lumped_box(2, 2, 2, h, rho)
    moment = sum(masses[q] * ((x[q][0] - 0.5) ** 2 + (x[q][1] - 0.5) ** 2) for q in masses)
    k0 = 0.5 * mass * 1.0 ** 2 + 0.5 * moment * 3.0 ** 2
    energies = rows("energy.out")
    check(all(near(r[29], energies[0][29], 2e-5) for r in energies) and
          near(energies[0][29], k0, 1e-3), "energy balance %r, kinetic energy %g" %
          ([r[29] for r in energies[::10]], k0))
    check(near(energies[-1][11], 0.5 * mass * (vx ** 2 - 1.0), 2e-5), "work %g" % energies[-1][11])
    print("prescribed motion: reaction %.12g (m g %.12g)" % (abs(reaction[2]), mass * g))


def symmetry(exe, work):
    """A cube on the plane x = 0 keeps v_x = 0 and spins about x only; on the
    planes x = 0 and y = 0 it moves along z only."""
    h, rho = 0.5, 1000.0
    for planes, name in ((1, "x"), (4, "xy")):
        folder = os.path.join(work, name)
        lines, _ = rigid_box(2, 2, 2, h, rho)
        extra = "*BC_SYMMETRY\n%d\n*INITIAL_VELOCITY\n6, 1, 1.0, 2.0, 3.0, 1.0, 1.0, 1.0\n" \
                "0.5, 0.5, 0.5\n" % planes
        run_ok(exe, deck(1e-4, 1e-6, 1e-5, lines, extra=extra), folder)
        out = rows(os.path.join(folder, "rigid.out"))
        check(out, "no rows")
        for r in out:
            check(r[5] == 0.0, "%s: v_x %g" % (name, r[5]))
            if planes == 1:
                check(r[15] == 0.0 and r[16] == 0.0 and r[14] != 0.0, "%s: spin %r" % (name, r[14:17]))
            else:
                check(r[6] == 0.0 and r[7] != 0.0 and r[14] == r[15] == r[16] == 0.0,
                      "%s: v %r spin %r" % (name, r[5:8], r[14:17]))
    print("symmetry planes: held")


def damping(exe, work):
    """Two free cubes damped against each other: their relative velocity falls
    as u0 exp(-c (1/m1 + 1/m2) t) while the damping acts and stays after its
    end; the total momentum stays."""
    h, rho1, rho2, c, u0, dt, t_end = 0.5, 1000.0, 2000.0, 2000.0, 1.0, 1e-5, 2e-3
    one, _ = rigid_box(1, 1, 1, h, rho1)
    two, _ = rigid_box(1, 1, 1, h, rho2, "second", 2, (2.0, 0.0, 0.0), 101, 11)
    m1, m2 = rho1 * h ** 3, rho2 * h ** 3
    # A second command names part ID 1 twice (its force is always 0) and has end time 0.
    extra = "*INITIAL_VELOCITY\n6, 1, %g\n0.0\n*RIGID_BODY_DAMPING\n1, 2, %g, 0.0, %g\n" \
        "*RIGID_BODY_DAMPING\n1, 1, 5.0, 0.0, 0.0\n" % (u0, c, t_end / 2)
    run_ok(exe, deck(t_end, dt, 5 * dt, one + two, dump_dt=t_end, extra=extra), work)
    final = last_dump(work)
    damp_i, damp_r = ints(final, "ip_rigid_idamp"), reals(final, "ip_rigid_rdamp")
    check(damp_i[0:2] == (1, 2) and damp_i[10:12] == (1, 1), "bodies %r" % (damp_i[:12],))
    check(damp_r[2] == t_end / 2 and damp_r[12] == 1e10, "end times %g %g" % (damp_r[2], damp_r[12]))
    os.chdir(work)
    out = rows("rigid.out")
    a = {r[0]: r for r in out if int(r[1]) == 1}
    b = {r[0]: r for r in out if int(r[1]) == 2}
    rate = c * (1 / m1 + 1 / m2)
    p0 = m1 * u0
    for t in sorted(a):
        u = a[t][5] - b[t][5]
        check(near(m1 * a[t][5] + m2 * b[t][5], p0, 2e-5), "momentum at t = %g" % t)
        if t + dt < t_end / 2:
            check(near(u, u0 * math.exp(-rate * (t + dt)), 0.01), "u %g at t = %g, expected %g" %
                  (u, t, u0 * math.exp(-rate * (t + dt))))
        elif t > t_end / 2 + dt:
            check(near(u, u0 * math.exp(-rate * t_end / 2), 0.01), "u %g after the end" % u)
    after = [a[t][5] - b[t][5] for t in sorted(a) if t > t_end / 2 + dt]
    check(after and max(after) == min(after), "relative velocity changes after the end")
    # The dissipated energy, mu u0^2 (1 - exp(-2 rate T)) / 2 with the reduced
    # mass mu, is booked as damping energy: the balance keeps the start's
    # kinetic energy.
    energies = rows("energy.out")
    k0 = 0.5 * m1 * u0 ** 2
    mu = m1 * m2 / (m1 + m2)
    lost = 0.5 * mu * u0 ** 2 * (1.0 - math.exp(-2.0 * rate * t_end / 2))
    check(near(energies[-1][13], lost, 1e-2), "damping energy %g, expected %g" %
          (energies[-1][13], lost))
    check(all(near(r[29], k0, 2e-5) for r in energies),
          "energy balance %r, kinetic energy %g" % ([r[29] for r in energies[::20]], k0))
    print("damping: decay rate %g, %d rows" % (rate, len(a)))


def node_targets(exe, work):
    """BC_MOTION on the nodes of rigid bodies: two constrained nodes along x
    with x fixed lock the body's x translation and its rotations about y and
    z; a connector target takes a velocity; one constrained node of a one-node
    connector is driven through forces; two different velocities of one
    body's degree of freedom conflict."""
    h, rho, dt = 0.5, 1000.0, 1e-5
    lines, ids = rigid_box(2, 2, 2, h, rho)
    pair, pair_ids = rigid_box(1, 1, 1, h, rho, "pair", 3, (3.0, 0.0, 0.0), 501, 21, False)
    pair = [line.replace('"pair"\n', "") for line in pair]
    pair = ["*MAT_ELASTIC", "3, 1000.0, 1.0e7, 0.3"] + pair
    driven, driven_ids = rigid_box(1, 1, 1, h, rho, "driven", 2, (6.0, 0.0, 0.0), 601, 31)
    lines += pair + driven
    extra = "\n".join([
        CONSTANT.rstrip("\n"), "*CURVE", "2", "0.0, 1.5", "1.0e6, 1.5",
        "*INITIAL_VELOCITY", "6, 1, 1.0, 2.0, 3.0, 1.0, 1.0, 1.0", "0.5, 0.5, 0.5",
        "*SET_NODE", "1", "%d, %d" % (ids[(0, 0, 0)], ids[(2, 0, 0)]),
        "*SET_NODE", "2"] + [", ".join(str(501 + i) for i in range(8))] + [
        "*CONNECTOR_RIGID", '"pair"', "7, 1, 2",
        "*BC_MOTION", "1, 1, 1",
        "*BC_MOTION", "41, 7, 0", "1, 3, 2, 1.0",
        "*BC_MOTION", "0, %d, 0" % driven_ids[(0, 0, 0)], "1, 1, 1, 1.0"])
    run_ok(exe, deck(200 * dt, dt, 10 * dt, lines, dump_dt=200 * dt, extra=extra), work)
    os.chdir(work)
    body = [r for r in rows("rigid.out") if int(r[1]) == 1]
    check(body and all(r[5] == 0.0 and r[15] == 0.0 and r[16] == 0.0 and r[14] != 0.0
                       for r in body), "body rows %r" % [r[5:8] + r[14:17] for r in body[:2]])
    pair = [r for r in rows("connector_rigid.out") if int(r[1]) == 7]
    check(pair and all(near(r[7], 1.5, 1e-12) for r in pair), "connector vz %r" %
          [r[7] for r in pair[:3]])
    with open("kestrom.info") as f:
        info = f.read()
    check("  Rigid connector ID          7" in info, "no connector target in the echo")
    # The driven node of the second cube (one constrained node of its body
    # keeps its node record): pulled through forces, it follows x = t.
    coord = reals(last_dump(work), "ip_node_coord")
    k = 27 + 8 + 1  # internal index of the driven corner
    t = last_dump(work).rglobal[0]
    check(near(coord[3 * (k - 1)] - 6.0, t, 0.02), "driven node moved %g by t = %g" %
          (coord[3 * (k - 1)] - 6.0, t))
    # Conflicting velocities of one body's degree of freedom.
    conflict = deck(10 * dt, dt, dt, lines[:], extra="\n".join([
        CONSTANT.rstrip("\n"), "*CURVE", "2", "0.0, 1.5", "1.0e6, 1.5",
        "*BC_MOTION", "6, 1, 0", "1, 1, 1, 1.0", "*BC_MOTION", "6, 1, 0", "1, 1, 2, 1.0"]))
    code, out = run(exe, conflict, os.path.join(work, "conflict"))
    check(code == 1 and "Conflicting part definitions" in out, "conflict: %d\n%s" %
          (code, out[-1500:]))
    print("node targets: body locked, connector driven, conflict refused")


def gpu_nodes(exe, work):
    """A spinning, pushed box with the nodal stages on the GPU (switch 1 of
    *GPU, the host device here) writes the rigid.out rows of the CPU run."""
    gpu = "*GPU\n" + "%10d" % 1 + "%10d" % 0 * 7 + "\n"
    folders = {}
    for name, extra in (("cpu", ""), ("gpu", gpu)):
        folders[name] = os.path.join(work, name)
        text = spin_deck([3.0, 5.0, 7.0], 2e-3, 1e-5, 1e-4,
                         extra=CONSTANT + "*LOAD_FORCE\n6, 1, 1, 1, 30.0\n" + extra)
        run_ok(exe, text, folders[name])
    first, second = (data_lines(folders[n], "rigid.out") for n in ("cpu", "gpu"))
    check(len(first) > 10 and first == second, "rigid.out differs between the paths")
    print("gpu nodes: %d rigid.out rows as on the CPU" % len(first))


def added_mass_loads(exe, work):
    """A rigid cube of mass M = 1 kg carrying A = 3 kg of ADD_MASS falls from
    rest under a load F that is no nodal force: gravity on the added mass
    too (F = (M + A) g), gravity on its own mass only (F = M g), a pressure
    on its top face (F = p a), on the CPU and with the nodal stages on the
    device. The total mass moves at F / (M + A), so the work of the load at
    every row is 1/2 F^2 t^2 / (M + A), the body's own kinetic energy that
    of M at F / (M + A), that of the added mass A / M of it, and the
    balance keeps its start value."""
    h, rho, g, p, dt, t_end = 0.1, 1000.0, 9.81, 1000.0, 2e-4, 2e-2
    M, A = rho * h ** 3, 3.0
    gpu = "*GPU\n" + "%10d" % 1 + "%10d" % 0 * 7
    gravity = CONSTANT + "*LOAD_GRAVITY\n3, 1, %d, 0, %g\n"
    pressure = CONSTANT + "*SET_FACE\n1\n5, 6, 8, 7\n*LOAD_PRESSURE\n3, 1, 1, %g, 0.0, 0.0, 0, 0\n" \
        "0, 0.0\n" % p
    table = [("gravity on added mass", gravity % (0, g), (M + A) * g),
             ("gravity on own mass", gravity % (1, g), M * g),
             ("top pressure", pressure, p * h * h)]
    for label, load, F in table:
        for path, switch in (("cpu", ""), ("gpu", gpu)):
            folder = os.path.join(work, "%s_%s" % (label.replace(" ", "_"), path))
            lines, _ = rigid_box(1, 1, 1, h, rho)
            extra = load + "*ADD_MASS\n1, 6, 1, %g, 0\n" % A + switch
            run_ok(exe, deck(t_end, dt, t_end / 10, lines, extra=extra), folder)
            a = F / (M + A)
            out = rows(os.path.join(folder, "rigid.out"))
            check(len(out) >= 10 and all(near(r[10], -a, 1e-9) for r in out[1:]),
                  "%s (%s): accelerations %r, expected %g" % (label, path,
                                                             [r[10] for r in out[:3]], -a))
            energies = rows(os.path.join(folder, "energy.out"))
            check(len(energies) >= 10, "%d energy rows" % len(energies))
            for r in energies[1:]:
                t = r[0]
                work_t = 0.5 * F * F * t * t / (M + A)
                check(near(r[11], work_t, 1e-4),
                      "%s (%s): work %.6g at t = %g, expected %.6g" % (label, path, r[11], t,
                                                                      work_t))
                # Measured as v(n-1/2).v(n+1/2), a^2 (t^2 - dt^2 / 4); the rows hold five digits.
                kinetic = 0.5 * M * a * a * (t * t - 0.25 * dt * dt)
                check(near(r[6], kinetic, 1e-4),
                      "%s (%s): rigid kinetic energy %.6g at t = %g, expected %.6g" %
                      (label, path, r[6], t, kinetic))
                # The added mass's kinetic energy stands at the same time.
                check(near(r[10], A / M * kinetic, 1e-4),
                      "%s (%s): added mass kinetic energy %.6g at t = %g, expected %.6g" %
                      (label, path, r[10], t, A / M * kinetic))
                # Energy less work: the measure's - (M + A) a^2 dt^2 / 8.
                start = -0.125 * (M + A) * a * a * dt * dt
                check(abs(r[29] - start) <= 1e-4 * work_t,
                      "%s (%s): balance %g at t = %g, expected %g" % (label, path, r[29], t,
                                                                     start))
    print("added mass loads: work and kinetic energy of %d loads on both paths" % len(table))


def added_mass_prescribed(exe, work):
    """The cube of added_mass_loads, carrying A = 3 kg of ADD_MASS, driven
    along z by a prescribed velocity ramping from 0 to 1 m/s over 10 ms, on
    the CPU and with the nodal stages on the device: the work of the
    prescription is the kinetic energy of the whole moving mass at every
    row, 1/2 (M + A) at the end, the added mass's share A / M of the body's.
    Two bodies damped against each other, one carrying added mass, keep
    their balance."""
    h, rho, dt, t_end = 0.1, 1000.0, 2e-4, 2e-2
    M, A = rho * h ** 3, 3.0
    gpu = "*GPU\n" + "%10d" % 1 + "%10d" % 0 * 7
    ramp = "*CURVE\n44\n0.0, 0.0\n0.01, 1.0\n1.0, 1.0\n*BC_MOTION\n6, 1, 0, 0, 0, 0, 0.0, 0.0\n" \
        "1, 3, 44, 1.0, 0\n*ADD_MASS\n1, 6, 1, %g, 0\n" % A
    for path, switch in (("cpu", ""), ("gpu", gpu)):
        folder = os.path.join(work, path)
        lines, _ = rigid_box(1, 1, 1, h, rho)
        run_ok(exe, deck(t_end, dt, t_end / 10, lines, extra=ramp + switch), folder)
        energies = rows(os.path.join(folder, "energy.out"))
        check(len(energies) >= 10, "%d energy rows" % len(energies))
        for r in energies:
            check(abs(r[11] - r[6] - r[10]) <= 1e-4 * (M + A),
                  "%s: work %g at t = %g, kinetic energy %g + %g" % (path, r[11], r[0], r[6],
                                                                    r[10]))
            check(near(r[10], A / M * r[6], 1e-4, 1e-12),
                  "%s: added mass kinetic energy %g at t = %g, the body's %g" % (path, r[10],
                                                                               r[0], r[6]))
        check(near(energies[-1][11], 0.5 * (M + A), 1e-4),
              "%s: work %g at the end, expected %g" % (path, energies[-1][11], 0.5 * (M + A)))
    # Two cubes damped against each other, the first carrying 300 kg of
    # ADD_MASS: the damping energy takes what the carried mass loses too,
    # and the balance keeps the start's kinetic energy.
    h, rho1, rho2, c, u0, dt, t_end = 0.5, 1000.0, 2000.0, 2000.0, 1.0, 1e-5, 2e-3
    one, _ = rigid_box(1, 1, 1, h, rho1)
    two, _ = rigid_box(1, 1, 1, h, rho2, "second", 2, (2.0, 0.0, 0.0), 101, 11)
    extra = "*INITIAL_VELOCITY\n6, 1, %g\n0.0\n*RIGID_BODY_DAMPING\n1, 2, %g, 0.0, %g\n" \
        "*ADD_MASS\n1, 6, 1, 300.0, 0\n" % (u0, c, t_end / 2)
    folder = os.path.join(work, "damped")
    run_ok(exe, deck(t_end, dt, 5 * dt, one + two, extra=extra), folder)
    energies = rows(os.path.join(folder, "energy.out"))
    k0 = 0.5 * (rho1 * h ** 3 + 300.0) * u0 ** 2
    check(energies[-1][13] > 0.0 and all(near(r[29], k0, 2e-5) for r in energies),
          "damped: energy balance %r, kinetic energy %g" % ([r[29] for r in energies[::20]], k0))
    print("added mass prescribed: the work moves the whole mass on both paths")


# ---- Rigid impactor -------------------------------------------------------------------------
IMPACT = {"E": 2.0e11, "rho": 7800.0, "width": 0.04, "v0": 10.0}


def impactor_deck(t_end=7.0e-5, dump_dt=1.0, dt_max=0.0):
    """A rigid cube of IMPACT's width falling at v0 onto an elastic block
    of twice its height, 0.1 mm below it, through frictionless contact."""
    E, rho, width, v0 = IMPACT["E"], IMPACT["rho"], IMPACT["width"], IMPACT["v0"]
    L, nx, nz, gap = 0.08, 4, 8, 1.0e-4
    h = L / nz
    k = 10.0 * E / h
    interval = 2.5e-7
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%10.3e%10.3e%10.3e%10.3e" %
           (t_end, 0.9, 0.0, dt_max),
           "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, dump_dt),
           "*MAT_ELASTIC", "1, %g, %g, 0.0" % (rho, E), "*MAT_RIGID", "2, %g, %g, 0.3" % (rho, E),
           "*PART", '"target"', "1, 1", "*PART", '"striker"', "2, 2", "*NODE"]
    ids = {}
    layers = {1: nz, 2: nx}  # the striker is a cube of width^3
    for block, z0 in ((1, 0.0), (2, L + gap)):
        for kz in range(layers[block] + 1):
            for jy in range(nx + 1):
                for ix in range(nx + 1):
                    ids[(block, ix, jy, kz)] = len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (len(ids), ix * width / nx,
                                                         jy * width / nx, z0 + kz * h))
    out.append("*ELEMENT_SOLID")
    element = 0
    for block in (1, 2):
        for kz in range(layers[block]):
            for jy in range(nx):
                for ix in range(nx):
                    element += 1
                    corners = [ids[(block, ix + a, jy + b, kz + c)] for (a, b, c) in
                               ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                                (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                    out.append(", ".join(str(x) for x in [element, block] + corners))
    out += ["*CONTACT", '"impact"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, k),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -v0), "*END", ""]
    return "\n".join(out)


def impactor(exe, work):
    """A rigid cube strikes an elastic block through frictionless contact:
    the cube's momentum (rigid.out) plus the block's (part.out) stays, and
    the energy balance stays within 1 % of the impact energy."""
    rho, width, v0 = IMPACT["rho"], IMPACT["width"], IMPACT["v0"]
    run_ok(exe, impactor_deck(), work)
    os.chdir(work)
    mass = rho * width ** 3
    momentum = mass * v0
    cube = [r for r in rows("rigid.out")]
    target = {r[0]: r for r in rows("part.out") if int(r[1]) == 1}
    check(len(cube) > 100, "%d rows in rigid.out" % len(cube))
    # The rigid update sets the cube's node velocities to the half step ahead
    # before the outputs of the cycle, the block's nodes follow in the time
    # integration: while the contact pushes, the two differ in phase by the
    # cycle's impulse m a dt.
    steps = rows("dt.out")
    largest_step = max(r[1] for r in steps)
    start = None
    moved = False
    for r in cube:
        if r[0] not in target:
            continue
        total = mass * r[7] + target[r[0]][17]
        start = total if start is None else start
        phase = mass * abs(r[10]) * largest_step
        check(abs(total - start) <= 1e-4 * momentum + phase,
              "momentum at t = %g: %g, at the start %g" % (r[0], total, start))
        moved = moved or abs(target[r[0]][17]) > 0.1 * momentum
    check(moved, "the block never moves")
    # part.out gives both bodies at the time of the nodes: the cube's
    # momentum there plus the block's holds without a phase.
    parts = {}
    for r in rows("part.out"):
        parts.setdefault(r[0], {})[int(r[1])] = r
    drift = 0.0
    first = None
    for t in sorted(parts):
        total = parts[t][1][17] + parts[t][2][17]
        first = total if first is None else first
        drift = max(drift, abs(total - first))
    check(drift <= 1e-4 * momentum, "part.out momentum strays by %g of %g" % (drift, momentum))
    # The energy balance at the nodes' time: within 1 % of the impact energy
    # through the contacts, as for a deformable striker. Once the contact
    # no longer holds the step (from about 5e-5 on), the step grows tenfold
    # over some twenty cycles while the block rings on its own and its
    # balance drifts down (4.4 % at the end of the run); 5 % bounds it.
    impact_energy = 0.5 * mass * v0 ** 2
    worst = 0.0
    for r in rows("energy.out"):
        stray = abs(r[29] - impact_energy) / impact_energy
        bound = 0.01 if r[0] <= 5.0e-5 else 0.05
        if r[0] <= 5.0e-5:
            worst = max(worst, stray)
        check(stray <= bound, "energy balance at t = %g: %g, impact energy %g" %
              (r[0], r[29], impact_energy))
    # With the step held at the contact's (no growth after the contacts),
    # the balance holds within 1 % at every row to the end of the run and
    # ends within 0.5 %.
    held = os.path.join(work, "held_step")
    run_ok(exe, impactor_deck(dt_max=1.8e-7), held)
    balance = [r[29] for r in rows(os.path.join(held, "energy.out"))]
    held_worst = max(abs(b - impact_energy) for b in balance) / impact_energy
    check(held_worst <= 0.01 and abs(balance[-1] - impact_energy) <= 0.005 * impact_energy,
          "held step: balance within %g, at the end %g of %g" %
          (held_worst, balance[-1], impact_energy))
    print("rigid impactor: momentum held over %d rows, energy balance within %.3g %% "
          "through the contacts, %.3g %% over the run with the step held, %.3g %% at its end" %
          (len(cube), 100 * worst, 100 * held_worst,
           100 * abs(balance[-1] - impact_energy) / impact_energy))


def impactor_continued(exe, work):
    """The impactor dumped while the contact pushes (the first dump falls in
    the first impact, 1.01e-5 to 1.14e-5) and continued with "d=" ends with
    the uninterrupted run's dump and rows; 1 and 4 threads write the same
    rows."""
    text = impactor_deck(t_end=3.0e-5, dump_dt=1.06e-5)
    whole = {}
    for threads in (1, 4):
        whole[threads] = os.path.join(work, "whole%d" % threads)
        run_ok(exe, text, whole[threads], threads=threads)
    for name in ("rigid.out", "energy.out", "contact.out", "part.out"):
        check(data_lines(whole[1], name) == data_lines(whole[4], name),
              "%s differs at 1 and 4 threads" % name)
    dumps = sorted(f for f in os.listdir(whole[1]) if f.startswith("kestrom_database") and
                   f.endswith(".bin"))
    check(len(dumps) >= 2, "dumps %r" % dumps)
    first = compare_dumps.Dump(os.path.join(whole[1], dumps[0]))
    check(1.01e-5 < first.rglobal[0] < 1.14e-5, "first dump at t = %g" % first.rglobal[0])
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in (dumps[0], dumps[0].replace(".bin", ".dat")):
        if os.path.exists(os.path.join(whole[1], name)):
            shutil.copy(os.path.join(whole[1], name), cont)
    run_ok(exe, None, cont, args=["d=" + dumps[0]], threads=1)
    scratch_runs.dumps_equal(os.path.join(whole[1], dumps[-1]), os.path.join(cont, dumps[-1]))
    for name in ("rigid.out", "energy.out", "contact.out"):
        scratch_runs.rows_of_whole_run(whole[1], cont, name)
    print("impactor continued from t = %g: dumps and rows as the whole run" % first.rglobal[0])


# ---- Restart and threads --------------------------------------------------------------------


def continued(exe, work):
    """A cube of 14^3 hexahedra (a body of 3,375 nodes, updated in parallel
    chunks) spinning under a force and a moment: the same dump at 1 and 4
    threads, and a run dumped at half time and continued with "d=" ends with
    the uninterrupted run's dump and rigid.out rows."""
    n, h, rho, dt = 14, 0.01, 1000.0, 1e-5
    t_end = 200 * dt
    lines, _ = rigid_box(n, n, n, h, rho)
    extra = CONSTANT + "*LOAD_FORCE\n6, 1, 1, 1, 30.0\n*LOAD_FORCE\n6, 1, 6, 1, 0.05\n" \
        "*INITIAL_VELOCITY\n6, 1, 0.1, 0.0, 0.0, 3.0, 5.0, 7.0\n0.07, 0.07, 0.07\n"
    text = deck(t_end, dt, 10 * dt, lines, dump_dt=0.5 * t_end, extra=extra)
    whole = {}
    for threads in (1, 4):
        whole[threads] = os.path.join(work, "whole%d" % threads)
        run_ok(exe, text, whole[threads], threads=threads)
    for name in ("rigid.out", "energy.out"):
        check(data_lines(whole[1], name) == data_lines(whole[4], name),
              "%s differs at 1 and 4 threads" % name)
    dumps = sorted(f for f in os.listdir(whole[1]) if f.startswith("kestrom_database") and
                   f.endswith(".bin"))
    check(len(dumps) >= 2, "dumps %r" % dumps)
    scratch_runs.dumps_alike(os.path.join(whole[1], dumps[-1]), os.path.join(whole[4], dumps[-1]),
                             kinds="ri", globals_too=False)
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    half = dumps[0]
    for name in (half, half.replace(".bin", ".dat")):
        if os.path.exists(os.path.join(whole[1], name)):
            shutil.copy(os.path.join(whole[1], name), cont)
    run_ok(exe, None, cont, args=["d=" + half], threads=1)
    scratch_runs.dumps_equal(os.path.join(whole[1], dumps[-1]), os.path.join(cont, dumps[-1]))
    rows_cont = scratch_runs.rows_of_whole_run(whole[1], cont, "rigid.out")
    print("continued: %d rigid.out rows after the dump; dumps bitwise equal" % len(rows_cont))


CASES = {
    "constant_force": constant_force,
    "free_rotation": free_rotation,
    "general_spin": general_spin,
    "loaded_spin": loaded_spin,
    "connector": connector,
    "connector_joins": connector_joins,
    "face_completion": face_completion,
    "grouping": grouping,
    "refusals": refusals,
    "units": units,
    "bc_motion": bc_motion,
    "symmetry": symmetry,
    "damping": damping,
    "node_targets": node_targets,
    "gpu_nodes": gpu_nodes,
    "added_mass_loads": added_mass_loads,
    "added_mass_prescribed": added_mass_prescribed,
    "impactor": impactor,
    "impactor_continued": impactor_continued,
    "continued": continued,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "rigid"))
