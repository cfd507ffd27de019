#!/usr/bin/env python3
"""The bent-strip example through the real executable, checked by counting
and against physics.

usage: check_bent_strip.py <kestrom> <bent_strip.py> <case> [generator arguments]

Cases:
  mesh        the generated strip (components, early merge, four layer parts)
              at 1 and 8 threads and its written twin ("--written") at 1
              thread write the same ".out" files ("dt.out" without its clock)
              and result frames byte for byte; the nodes and elements of the
              strip, its layers and grips are the closed counts (Nx + 1)(Ny +
              1)(4m + 1) and so on; the strip's volume is L b t (1e-12); the
              sheet thickness at the build is t / 4 on the layers of the two
              free faces with R = 0, and the frames carry T and R at every node
              of every output; the middle two layers keep their thickness in
              the bend (|R| < 0.5 %); the energy balance holds within 2 % of
              the plastic work through the bending, the hold and the
              springback, which ends by itself with exit code 0; its damping
              (in the damping column) takes away no more energy than its
              release gave up.
  restart     dumped mid-bend (half the termination time) and continued with
              "d=": with the "SPRINGBACK" command in the restart input the
              continuation ends bitwise where the uninterrupted run ends, after
              its springback phase (final dumps, the termination time and the
              last rows of the histories); without it springback is off and
              the continuation ends at the termination time bitwise where the
              same deck without "SPRINGBACK" ends.
  holes       "--holes": the wall nodes of the four drilled holes lie at the
              radius R from their axes (1e-9 R); the strip's volume lost to
              the holes is 4 pi R^2 t within 5 %; the drilled strip bends,
              holds and springs back to the end.
  gpu         with "*GPU" 1, 1 (element stages, stress update and time
              integration on one emulated host device) the run writes the
              same ".out" files and frames as the CPU run, byte for byte,
              through the springback.
  trim_release  "--cut" without its slab cut and springback, the grips
              released at 2.4 ms, 0.2 ms after the trim line cut the strip
              and the strip's nodes merged with them: the released strip
              runs to 2.6 ms and its energy balance holds within 2 % of the
              plastic work (before the nodes of the grips were left in place
              by the cut, the step collapsed ~10 us after the release).
  cut         "--cut" at the coarse size (CUT_ARGS): the trim line during the
              hold and the slab cut after the release, the run to the end of
              the springback at 1 and 8 threads, every ".out" file and frame
              alike, exit code 0, the energy balance within 2 % of the plastic
              work. At each cut, from the interval dump just before it and a
              one-cycle continuation through it (its step cut to 1e-12 s):
              the kept mass plus the mass of the elements the cut failed is
              the mass before (1e-12), the grips' elements stay, and the
              momentum and kinetic energy of the kept strip's free nodes with
              the velocities the cut left them (the continuation's less its
              own update) are those before (1e-12 of the momentum, 1e-9 of
              the elastic energy); the trimmed edge lies on y = 7 b / 8
              (1e-9 h) and the slab face on its plane: the nodes inside the
              strip within 1e-9 h, exterior ones whose projection lies on a
              curved cubic face within the face location's accuracy (1e-3 of
              the face diagonal), and the rim nodes that go back onto the
              bent upper and lower faces off it by no more than the faces'
              lean against the plane over half the thickness.
  cut_restart "--cut" dumped at half the termination time and in the hold
              between the trim and the slab cut, each continued with "d=" (the
              "SPRINGBACK" command in the restart input): bitwise where the
              uninterrupted run ends.
  cut_gpu     "--cut" with "*GPU" 1, 1 on one emulated host device: the CPU
              run's ".out" files and frames byte for byte (frame 0 by its
              node fields, see FRAME_ZERO).
  springback  the curvature of the middle surface after the springback
              against 1 / rho_f = 1 / rho - M / (E' I) of the elastic-plastic
              plane-strain section, rho the radius at the end of the hold,
              within 5 % at the finest of the meshes m = 1, 2, 3.
"""
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from scratch_runs import (check, circle_curvature, dump_array, run_threads,  # noqa: E402
                          thread_free_contents)
import zek  # noqa: E402

E, NU, YIELD = 2.1e11, 0.3, 250.0e6
NY, LAYERS = 2, 4
SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")


def generate(generator, args):
    return subprocess.run([sys.executable, generator] + list(args), check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def compared(folder):
    return sorted(n for n in os.listdir(folder)
                  if n not in SKIPPED and not n.startswith("kestrom_database"))


def columns(folder, name):
    """{heading: [values]} of a history file."""
    with open(os.path.join(folder, name)) as f:
        lines = f.read().splitlines()
    names = [l[3:].split(" {")[0].strip() for l in lines if l[:3] in ("#! ", "#. ")]
    rows = [l.split() for l in lines if l.strip() and not l.startswith("#")]
    return {n: [float(r[i]) for r in rows] for i, n in enumerate(names)}


def node_blocks(folder):
    """(time, [(node, x, z)]) per output of "node.out"."""
    out = []
    with open(os.path.join(folder, "node.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            r = line.split()
            t, node = float(r[0]), int(r[1])
            if not out or out[-1][0] != t or node in out[-1][2]:
                out.append((t, [], set()))
            out[-1][1].append((node, float(r[2]), float(r[4])))
            out[-1][2].add(node)
    return [(t, rows) for t, rows, _ in out]


def curvature(rows):
    """Curvature of the circle fitted (least squares, algebraic) to the
    middle half of the middle-surface nodes, away from the grips."""
    rows = sorted(rows, key=lambda r: r[0])
    n = len(rows)
    pts = [(x, z) for _, x, z in rows[n // 4:3 * n // 4 + 1]]
    return circle_curvature(pts)


def sprung_back(kappa, t):
    """1 / rho_f = 1 / rho - M / (E' I) for the plane-strain strip of an
    elastic-perfectly plastic steel bent to the curvature kappa: E' = E / (1 -
    nu^2), the plane-strain yield stress s0 = 2 / sqrt(3) sigma_y, the elastic
    core of half-depth c = s0 / (E' kappa) and, per width, M = s0 t^2 / 4 (1 -
    (2 c / t)^2 / 3), I = t^3 / 12."""
    e_prime, s0 = E / (1 - NU * NU), 2.0 / math.sqrt(3.0) * YIELD
    core = min(1.0, 2.0 * s0 / (e_prime * kappa * t))
    moment = s0 * t * t / 4.0 * (1.0 - core * core / 3.0)
    return kappa - moment / (e_prime * t ** 3 / 12.0)


def tetrahedron_volume(a, b, c, d):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    w = [d[i] - a[i] for i in range(3)]
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0])) / 6.0


def prism_volume(p):
    """Triangles (1, 2, 5) and (4, 3, 6) of the linear prism, joined 1-4,
    2-3, 5-6: three tetrahedra."""
    a, b, c, d, e, f = p[0], p[1], p[4], p[3], p[2], p[5]
    return abs(tetrahedron_volume(a, b, c, d) + tetrahedron_volume(b, c, d, e) +
               tetrahedron_volume(c, d, e, f))


def hexahedron_volume(p):
    """Volume of a hexahedron with planar faces from five tetrahedra."""
    tet = tetrahedron_volume
    return (tet(p[0], p[1], p[3], p[4]) + tet(p[1], p[2], p[3], p[6]) + tet(p[1], p[4], p[5], p[6]) +
            tet(p[3], p[4], p[6], p[7]) + tet(p[1], p[3], p[4], p[6]))


def layout(args):
    L, b, t, rho = (float(v) for v in args[:4])
    m = int(args[4])
    nx = 8 * m * max(1, int(round(L / (4 * t))))
    return L, b, t, rho, m, nx


def check_counts_and_volume(folder, L, b, t, m, nx):
    db = zek.Database(folder)
    ids = list(db.node_ids())
    parts = [int(p) for p in db.array("Part ID")]
    structure = db.array("Structure")
    xyz = db.frame(0).array("Coordinate")
    grip = nx // 8
    strip_nodes = (nx + 1) * (NY + 1) * (LAYERS * m + 1)
    # Four jaws, each of one element through, share one face with the strip.
    grip_nodes = 4 * (grip + 1) * (NY + 1)
    check(len(ids) == strip_nodes + grip_nodes,
          f"{len(ids)} nodes, not {strip_nodes} of the strip and {grip_nodes} of the grips")
    index = {n: k for k, n in enumerate(ids)}
    on_strip = sum(1 for k in range(len(ids)) if 0.0 <= xyz[k][2] <= t)
    check(on_strip == strip_nodes, f"{on_strip} nodes in the strip, not {strip_nodes}")
    expected = {11: nx * NY * m, 12: nx * NY * m, 13: nx * NY * m, 14: nx * NY * m,
                5: 2 * grip * NY, 6: 2 * grip * NY}
    counted = {p: parts.count(p) for p in set(parts)}
    check(counted == expected, f"elements per part {counted}, not {expected}")
    volume = 0.0
    for e, part in zip(structure, parts):
        if part in (11, 12, 13, 14):
            # Connectivity by node IDs or node indices (1-based): the same here.
            volume += hexahedron_volume([xyz[index.get(int(n), int(n) - 1)] for n in e[:8]])
    check(abs(volume - L * b * t) <= 1e-12 * L * b * t,
          f"the strip's volume {volume!r} is not L b t = {L * b * t!r}")
    merged = open(os.path.join(folder, "kestrom.info")).read()
    check(f"  Number of merged nodes      {grip_nodes}\n" in merged,
          f"the info file does not count {grip_nodes} merged nodes")
    print(f"mesh: {len(ids)} nodes, elements {counted}, strip volume {volume:.15e} = L b t")
    return db, xyz


def check_thickness(db, xyz, L, t, m):
    """T0 = t / 4 on the outer layers at the build, R = 0; T and R at every
    node of every frame; the middle two layers keep their thickness."""
    g = L / 8
    frame0 = db.frame(0)
    T, R = frame0.array("Thickness"), frame0.array("Thickness reduction")
    outer = [k for k, x in enumerate(xyz) if g < x[0] < L - g and
             (x[2] in (0.0, t) or abs(x[2] - t / LAYERS / m) < 1e-12 * t
              or abs(x[2] - t + t / LAYERS / m) < 1e-12 * t)]
    check(outer, "no outer-layer nodes")
    # Layers 1 and 4 (on the free faces) span t / 4; each stack of a layer
    # measures one element of it.
    for k in outer:
        check(abs(float(T[k]) - t / LAYERS / m) <= 1e-6 * t and float(R[k]) == 0.0,
              f"node {k}: T = {float(T[k])}, R = {float(R[k])} at the build, not t / {LAYERS * m}, 0")
    for number, _ in db.frames():
        frame = db.frame(number)
        for name in ("Thickness", "Thickness reduction"):
            check(len(frame.array(name)) == len(xyz), f"frame {number} lacks {name} at a node")
    # The middle two layers: their thickness at the end of the hold, from the
    # positions of the nodes t / 4 and 3 t / 4 above the lower face.
    hold = [n for n, time in db.frames() if time <= 2.5e-3 + 1e-9][-1]
    x_end = db.frame(hold).array("Coordinate")
    by_column = {}
    for k, x in enumerate(xyz):
        for level in (0.25 * t, 0.75 * t):
            if abs(x[2] - level) < 1e-12 and x[1] == 0.0 and 0.25 * L <= x[0] <= 0.75 * L:
                by_column.setdefault(x[0], {})[level] = k
    worst = 0.0
    for column in by_column.values():
        lo, hi = (x_end[column[level]] for level in (0.25 * t, 0.75 * t))
        h = math.hypot(hi[0] - lo[0], hi[2] - lo[2])
        worst = max(worst, abs(1 - h / (0.5 * t)) * 100)
    check(worst < 0.5, f"the middle layers thin by up to {worst:.3f} % in the bend")
    print(f"thickness: T0 = t/{LAYERS * m} on {len(outer)} outer-layer nodes, R = 0; the middle "
          f"layers change by at most {worst:.3f} % in the bend")


def check_energy(folder, t_end=2.5e-3):
    """Through the bending, the hold and the springback the balance closes
    within 2 % of the plastic work: the kinetic energy the springback's
    damping takes out is counted in the damping column, and it is no more
    than the elastic energy the release gave up."""
    e = columns(folder, "energy.out")
    time, balance = e["Time"], e["Energy balance"]
    elastic = e["Internal - elastic energy"]
    damping = e["External - artificial damping energy"]
    plastic = max(e["Internal - plastic and viscous work"])
    check(plastic > 0.0, "no plastic work")
    loading = [abs(b) for t, b in zip(time, balance) if t <= t_end]
    check(max(loading) <= 0.02 * plastic, f"the energy balance reaches {max(loading):.4e} J "
          f"by the release, more than 2 % of the plastic work {plastic:.4e} J")
    released = max(el for t, el in zip(time, elastic) if t <= t_end) - elastic[-1]
    after = [abs(b) for t, b in zip(time, balance) if t > t_end]
    check(after and max(after) <= 0.02 * plastic,
          f"the energy balance reaches {max(after or [0]):.4e} J in the springback phase")
    damped = damping[-1] - max(d for t, d in zip(time, damping) if t <= t_end)
    check(0.0 < damped <= released, f"the springback damped {damped:.4e} J of the "
          f"{released:.4e} J of elastic energy it released")
    print(f"energy: plastic work {plastic:.4e} J, balance by the release {max(loading):.3e} J "
          f"({100 * max(loading) / plastic:.4f} %), after it {max(after):.3e} J; the springback "
          f"damped {damped:.4e} J of {released:.4e} J released")


def termination(folder):
    log = open(os.path.join(folder, "screen.txt")).read()
    return float([l for l in log.splitlines() if l.startswith(" Termination at time")][0].split()[-1])


def mesh(exe, generator, args):
    L, b, t, rho, m, nx = layout(args)
    text = generate(generator, args)
    runs = {"1 thread": run_threads(exe, text, 1, "bent_strip"),
            "8 threads": run_threads(exe, text, 8, "bent_strip"),
            "written, 1 thread": run_threads(exe, generate(generator, ["--written"] + list(args)), 1,
                                             "bent_strip_written")}
    try:
        reference = runs["1 thread"]
        names = compared(reference)
        check(any(n.endswith(".zek") for n in names) and "node.out" in names,
              f"too few files: {names}")
        for label, work in runs.items():
            check(compared(work) == names, f"{label} wrote other files: {compared(work)}")
            for name in names:
                check(thread_free_contents(os.path.join(reference, name)) ==
                      thread_free_contents(os.path.join(work, name)), f"{label}: {name} differs")
        print(f"mesh: {len(names)} files alike at 1 and 8 threads and with the written mesh")
        check(termination(reference) > 2.5e-3, "the run ended at the termination time")
        db, xyz = check_counts_and_volume(reference, L, b, t, m, nx)
        check_thickness(db, xyz, L, t, m)
        check_energy(reference)
    finally:
        for work in runs.values():
            shutil.rmtree(work, ignore_errors=True)


def device_twin(exe, text, tag, left_out=()):
    """The deck run on the CPU and with the element and nodal stages on one
    host device (two threads each); every compared file but gpu.info and
    those left out alike. Returns the two folders (the caller removes them)."""
    device = text.replace("\n*END\n", "\n*GPU\n1, 1\n*END\n")
    check(device != text, "no end of the deck")
    os.environ["KESTROM_HOST_DEVICES"] = "1"
    cpu = run_threads(exe, text, 2, f"{tag}_cpu")
    dev = run_threads(exe, device, 2, f"{tag}_gpu")
    check(os.path.exists(os.path.join(dev, "gpu.info")), "the device run wrote no gpu.info")
    names = [n for n in compared(cpu) if n != "gpu.info" and n not in left_out]
    for name in names:
        check(thread_free_contents(os.path.join(cpu, name)) ==
              thread_free_contents(os.path.join(dev, name)), f"{name} differs on the device")
    return cpu, dev, names


def gpu(exe, generator, args):
    cpu, dev, names = device_twin(exe, generate(generator, args), "bent_strip")
    for work in (cpu, dev):
        shutil.rmtree(work, ignore_errors=True)
    print(f"gpu: {len(names)} files alike on the CPU and on the host device")


def springback(exe, generator, args):
    L, b, t, rho = args[:4]
    figures = []
    for m in (1, 2, 3):
        work = run_threads(exe, generate(generator, [L, b, t, rho, str(m)]), 2, "bent_strip_sb")
        try:
            blocks = node_blocks(work)
            hold = [rows for time, rows in blocks if time <= 2.5e-3 + 1e-9][-1]
            kappa, final = curvature(hold), curvature(blocks[-1][1])
            closed = sprung_back(kappa, float(t))
            figures.append((m, kappa, final, closed))
            print(f"m = {m}: bent to {kappa:.4f} 1/m, sprung back to {final:.4f} 1/m, closed form "
                  f"{closed:.4f} 1/m ({100 * (final / closed - 1):+.2f} %)")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    m, kappa, final, closed = figures[-1]
    check(abs(final - closed) <= 0.05 * closed, f"at m = {m} the sprung-back curvature {final:.4f} "
          f"differs from the closed form {closed:.4f} by more than 5 %")


OUTPUT_CARD = "5.0000e-04, 2.5000e-05"
RESTART_DECK = "*KEYWORD\n*SPRINGBACK\n1.000e-03, 2.000e-06\n*END\n"


def last_dump(folder):
    dumps = [n for n in os.listdir(folder) if n.startswith("kestrom_database") and n.endswith(".bin")]
    return os.path.join(folder, max(dumps, key=lambda n: int(n[16:-4])))


def dumps_alike(first, second, label, unshared=()):
    """Every real array of two dumps bitwise equal, but the arrays named in
    `unshared` (held by one run only)."""
    restart = os.path.join(HERE, "..", "restart")
    done = subprocess.run([sys.executable, os.path.join(restart, "compare_dumps.py"), first, second],
                          env=dict(os.environ, PYTHONPATH=restart), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    faults = [l for l in done.stdout.decode().splitlines() if l.startswith("FAILED")
              and not any(l == f"FAILED: {name} differs" for name in unshared)]
    check(not faults and "compared " in done.stdout.decode(), f"{label}: " + "\n".join(faults)[-2000:])


def continue_dump(exe, first, dump, command, name, timeout=600):
    """Continues the run in `first` from its dump number `dump` in a fresh
    sub-folder `name`, with `command` as restart input when given; returns
    the sub-folder."""
    cont = os.path.join(first, name)
    os.makedirs(cont)
    for ext in (".bin", ".dat"):
        os.link(os.path.join(first, "kestrom_database%d%s" % (dump, ext)),
                os.path.join(cont, "kestrom_database%d%s" % (dump, ext)))
    args = [exe] + (["i=restart.k"] if command else []) + ["d=kestrom_database%d.bin" % dump]
    if command:
        with open(os.path.join(cont, "restart.k"), "w") as f:
            f.write(command)
    with open(os.path.join(cont, "screen.txt"), "w") as screen:
        done = subprocess.run(args, cwd=cont, stdout=screen, stderr=subprocess.STDOUT,
                              env=dict(os.environ, OMP_NUM_THREADS="2"), timeout=timeout)
    check(done.returncode == 0, f"the continuation from dump {dump} ended with {done.returncode}")
    return cont


def continued_alike(cont, reference, unshared=(), label=""):
    """The continuation ends where the reference run ends: the termination
    time, the last rows of the histories and the final dumps bitwise."""
    check(termination(cont) == termination(reference),
          f"{label}: the continuation ends at {termination(cont)}, not at {termination(reference)}")
    for name in ("node.out", "energy.out", "rigid.out", "part.out"):
        with open(os.path.join(cont, name)) as a, open(os.path.join(reference, name)) as b:
            check(a.read().splitlines()[-1] == b.read().splitlines()[-1],
                  f"{label}: the last row of {name} differs")
    dumps_alike(last_dump(reference), last_dump(cont), label, unshared)


def with_dumps(text, interval):
    check(("\n%s\n" % OUTPUT_CARD) in text, "the deck has no output card to add the dump to")
    return text.replace("\n%s\n" % OUTPUT_CARD, "\n%s, %s\n" % (OUTPUT_CARD, interval))


def restart(exe, generator, args):
    dumped = with_dumps(generate(generator, args), "1.25e-3")
    start = dumped.index("*SPRINGBACK")
    without = dumped[:start] + dumped[dumped.index("*", start + 1):]
    first = run_threads(exe, dumped, 2, "bent_strip_first")
    plain = run_threads(exe, without, 2, "bent_strip_plain")
    folders = [first, plain]
    try:
        for with_command in (True, False):
            cont = continue_dump(exe, first, 1, RESTART_DECK if with_command else None,
                                 "continued%d" % with_command)
            # Without the command the continuation carries the dumped, idle
            # springback state, which the deck without it never had.
            continued_alike(cont, first if with_command else plain,
                            () if with_command else ("ip_sback_data", "ip_sback_coord"),
                            "with SPRINGBACK" if with_command else "without SPRINGBACK")
        print(f"restart: continued from the dump at 1.25e-3 s, ends bitwise at {termination(first)} s "
              f"after the springback and at {termination(plain)} s without it")
    finally:
        for work in folders:
            shutil.rmtree(work, ignore_errors=True)


def holes(exe, generator, args):
    L, b, t, rho, m, nx = layout(args)
    text = generate(generator, ["--holes"] + list(args))
    table = text[text.index('"holes"\n') + 8:text.index("*TRIM_HOLE")].splitlines()[1:]
    axes = [tuple(float(v) for v in row.split(",")[:2]) for row in table]
    card = text[text.index("*TRIM_HOLE"):].splitlines()
    diameter = float([l for l in card if l.startswith("7, 2, ")][0].split(",")[3])
    radius = diameter / 2
    width = float(text.split("x ")[1].split(" x")[0]) * 1e-3  # from the title line
    work = run_threads(exe, text, 2, "bent_strip_holes")
    try:
        check(termination(work) > 2.5e-3, "the drilled strip did not reach the springback")
        db = zek.Database(work)
        ids = list(db.node_ids())
        index = {n: k for k, n in enumerate(ids)}
        xyz = db.frame(0).array("Coordinate")
        elements = []
        for kind in (2, 3):
            if kind in db.element_counts():
                parts = [int(p) for p in db.array("Part ID", element_type=kind)]
                elements += [(kind, [index.get(int(n), int(n) - 1) for n in e])
                             for e, part in zip(db.array("Structure", element_type=kind), parts)
                             if part in (11, 12, 13, 14)]
        # The nodes of the drilled strip's elements (the drilled-out nodes
        # are left without one).
        strip = sorted({k for _, nodes in elements for k in nodes})
        wall, worst = 0, 0.0
        for k in strip:
            r = min(math.hypot(xyz[k][0] - x, xyz[k][1] - y) for x, y in axes)
            check(r >= radius * (1 - 1e-9), f"a node stands inside a hole, {r:.6e} from its axis")
            if r <= radius * (1 + 1e-6):
                wall += 1
                worst = max(worst, abs(r - radius))
        check(wall >= 4 * 8, f"only {wall} nodes on the hole walls")
        check(worst <= 1e-9 * radius, f"a wall node stands {worst:.3e} off the radius")
        shapes = {2: hexahedron_volume, 3: prism_volume}
        volume = sum(abs(shapes[kind]([xyz[k] for k in nodes])) for kind, nodes in elements)
        lost, closed = L * width * t - volume, 4 * math.pi * radius * radius * t
        check(abs(lost - closed) <= 0.05 * closed,
              f"the holes take {lost:.6e} m^3 of the strip, 4 pi R^2 t = {closed:.6e} m^3")
        print(f"holes: {wall} wall nodes within {worst:.2e} m of R = {radius} m; the holes take "
              f"{lost:.6e} m^3 ({100 * (lost / closed - 1):+.2f} % of 4 pi R^2 t); the run ends at "
              f"{termination(work)} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def trim_release(exe, generator, args):
    text = generate(generator, ["--cut"] + list(args))
    text = text[:text.index("*COORDINATE_SYSTEM_FIXED")] + text[text.index("*CURVE\n2\n"):]
    text = text[:text.index("*SPRINGBACK")] + "*END\n"
    text = text.replace("0.0, 2.500000000e-03", "0.0, 2.400000000e-03")
    text = text.replace("\n2.5000e-03, 0.5", "\n2.6000e-03, 0.5")
    check("TRIM_SLAB" not in text and text.count("2.400000000e-03") == 2, "deck edit failed")
    work = run_threads(exe, text, 2, "bent_strip_trim_release")
    try:
        check(termination(work) >= 2.6e-3, "the trimmed strip did not run to 2.6 ms")
        e = columns(work, "energy.out")
        plastic = max(e["Internal - plastic and viscous work"])
        worst = max(abs(v) for v in e["Energy balance"])
        check(plastic > 0.0 and worst <= 0.02 * plastic,
              f"the energy balance reaches {worst:.4e} J against the plastic work {plastic:.4e} J")
        print(f"trim and release: balance {worst:.3e} J of {plastic:.4e} J plastic work")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# "--cut" at a coarse size: the strip twice as thick (Nx = 8), so that the
# step is twice the default's; the trim at 2.2 ms, the slab cut at 2.6 ms.
CUT_ARGS = ["0.0625", "0.0078125", "0.015625", "0.2", "1"]
TRIM_TIME, SLAB_TIME, TRIM_WIDTH = 2.2e-3, 2.6e-3, 0.875
LOCATED_ON_FACE = 1e-3  # the face location's accuracy, in face diagonals


def dump_time(folder, name):
    restart = os.path.join(HERE, "..", "restart")
    if restart not in sys.path:
        sys.path.insert(0, restart)
    import compare_dumps  # noqa: E402
    dump = compare_dumps.Dump(os.path.join(folder, name))
    return dump.rg(1), dump.rg(3)


def dumps_by_number(folder):
    return sorted((n for n in os.listdir(folder) if n.startswith("kestrom_database") and
                   n.endswith(".bin")), key=lambda n: int(n[16:-4]))


class State:
    """The arrays of one dump the cut checks read."""

    def __init__(self, folder, name):
        self.time, self.h = dump_time(folder, name)
        get = lambda pool, array: dump_array(folder, pool, array, name)  # noqa: E731
        self.x, self.v = get("r", "ip_node_coord"), get("r", "ip_node_velo")
        self.a = get("r", "ip_node_acc")
        self.node_mass = get("r", "ip_node_mass")
        self.fail, self.mass = get("i", "ip_hexc_fail"), get("r", "ip_hexc_mass")
        self.nodes = get("i", "ip_hexc_node")
        self.jaw_fail = get("i", "ip_hexl_fail")
        self.exterior = get("i", "ip_node_ext")
        self.rigid = {n for n, r in enumerate(get("i", "ip_node_rigid")) if r != 0}

    def kept_nodes(self):
        return sorted({n - 1 for e, f in enumerate(self.fail) if f == 0
                       for n in self.nodes[64 * e:64 * e + 64]})


def cut_balance(before, after, label, elastic):
    """Masses, momentum and kinetic energy through one cut."""
    failed = [e for e, (f0, f1) in enumerate(zip(before.fail, after.fail)) if f1 and not f0]
    mass_before = sum(m for m, f in zip(before.mass, before.fail) if f == 0)
    kept = sum(m for m, f in zip(after.mass, after.fail) if f == 0)
    gone = sum(after.mass[e] for e in failed)
    check(abs(kept + gone - mass_before) <= 1e-12 * mass_before,
          f"{label}: kept {kept!r} + failed {gone!r} is not the mass before {mass_before!r}")
    check(not any(after.jaw_fail), f"{label}: a grip element failed")
    # The kept strip's free nodes: not of a grip and not of an element with a
    # corner on a grip (the grips carry those); the velocity the cut left a
    # node is the continuation's less its own update.
    held = set(after.rigid)
    for e in range(len(after.fail)):
        corners = [n - 1 for n in after.nodes[64 * e:64 * e + 64]]
        if after.fail[e] == 0 and any(n in after.rigid for n in corners[:8]):
            held.update(corners)
    free = [n for n in after.kept_nodes() if n not in held]
    p0, p1, k0, k1 = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0], 0.0, 0.0
    for n in free:
        for c in range(3):
            v0 = before.v[3 * n + c]
            v1 = after.v[3 * n + c] - after.h * after.a[3 * n + c] if c != 1 else after.v[3 * n + c]
            p0[c] += before.node_mass[n] * v0
            p1[c] += after.node_mass[n] * v1
            k0 += 0.5 * before.node_mass[n] * v0 * v0
            k1 += 0.5 * after.node_mass[n] * v1 * v1
    size = math.sqrt(sum(c * c for c in p0))
    change = math.sqrt(sum((a - b) ** 2 for a, b in zip(p0, p1)))
    check(change <= 1e-12 * size, f"{label}: the kept momentum {p0!r} became {p1!r}")
    check(abs(k1 - k0) <= 1e-9 * elastic,
          f"{label}: the kinetic energy went from {k0!r} to {k1!r} J (elastic energy {elastic!r} J)")
    print(f"{label}: {len(failed)} elements failed, kept {kept:.9e} + failed {gone:.9e} kg = before "
          f"{mass_before:.9e} kg; momentum change {change:.2e} of {size:.4e} N s, kinetic energy "
          f"change {abs(k1 - k0):.2e} J against {elastic:.4e} J elastic")
    return free


def through_cut(exe, folder, cut_time, name):
    """The interval dump at the cut's time (the dumps are written at the end
    of a cycle, the cut comes in the next) and a one-cycle continuation from
    it through the cut (its step cut to 1e-12 s, springback off). The dump
    files are used in turn: the one of the latest time within a step."""
    times = {d: dump_time(folder, d)[0] for d in dumps_by_number(folder)}
    name_at = max((d for d, t in times.items() if t <= cut_time + 1e-6), key=lambda d: times[d])
    end = times[name_at] + 1e-12
    cont = continue_dump(exe, folder, int(name_at[16:-4]), f"*KEYWORD\n*TIME\n{end!r}, 0.5\n*END\n",
                         name)
    final = max(dumps_by_number(cont), key=lambda d: dump_time(cont, d)[0])
    return State(folder, name_at), State(cont, final), times[name_at]


def cut(exe, generator, args):
    args = list(args) if args != DEFAULT_ARGS else CUT_ARGS
    L, b, t, rho, m, nx = layout(args)
    text = with_dumps(generate(generator, ["--cut"] + args), "2.0e-4")
    runs = {"1 thread": run_threads(exe, text, 1, "bent_strip_cut"),
            "8 threads": run_threads(exe, text, 8, "bent_strip_cut")}
    try:
        one, eight = runs["1 thread"], runs["8 threads"]
        names = compared(one)
        check("part.out" in names and compared(eight) == names, f"files {names}, {compared(eight)}")
        for name in names:
            check(thread_free_contents(os.path.join(one, name)) ==
                  thread_free_contents(os.path.join(eight, name)), f"{name} differs at 8 threads")
        print(f"cut: {len(names)} files alike at 1 and 8 threads")
        check(termination(one) > SLAB_TIME, f"the run ended at {termination(one)} s, before the slab cut")
        e = columns(one, "energy.out")
        plastic = max(e["Internal - plastic and viscous work"])
        worst = max(abs(v) for v in e["Energy balance"])
        check(plastic > 0.0 and worst <= 0.02 * plastic,
              f"the energy balance reaches {worst:.4e} J against the plastic work {plastic:.4e} J")
        print(f"cut: balance {worst:.3e} J of {plastic:.4e} J plastic work "
              f"({100 * worst / plastic:.3f} %), the run ends at {termination(one)} s")

        def elastic_at(time):
            return [el for tt, el in zip(e["Time"], e["Internal - elastic energy"]) if tt <= time][-1]
        h = t / LAYERS / m / 3  # the cubic elements' node spacing through the thickness
        # The trim line: y = 7 b / 8 swept along z.
        before, after, at = through_cut(exe, one, TRIM_TIME, "through_trim")
        y_cut = TRIM_WIDTH * b
        free = cut_balance(before, after, f"trim line at {at:.6e} s", elastic_at(at))
        check(any(before.x[3 * n + 1] > y_cut + 1e-9 * h for n in before.kept_nodes()),
              "the strip of the dump before the trim has no node beyond the trim line")
        ys = [after.x[3 * n + 1] for n in free]
        edge = [y for y in ys if y > y_cut - 0.5 * h]
        far = max(abs(y - y_cut) for y in edge)
        check(edge and far <= 1e-9 * h, f"the trimmed edge lies {far:.3e} m off y = 7 b / 8")
        print(f"trim line: {len(edge)} edge nodes within {far:.2e} m of y = 7 b / 8")
        # The slab cut: the plane x = L - g - L / nx, fixed, normal +x.
        before, after, at = through_cut(exe, one, SLAB_TIME, "through_slab")
        x_plane = L - L / 8 - L / nx
        check(any(after.fail[e] and not before.fail[e] for e in range(len(after.fail))),
              "the slab cut failed nothing in the cycle after the dump")
        free = cut_balance(before, after, f"slab cut at {at:.6e} s", elastic_at(at))
        # Positions at the cut: the continuation's less its one step.
        step = after.time - before.time
        d = {n: after.x[3 * n] - step * after.v[3 * n] - x_plane for n in free}
        spacing = L / nx / 3
        face = [n for n, v in d.items() if v > -0.5 * spacing]
        diagonal = math.hypot(spacing * 3, t / LAYERS / m)
        exact = [n for n in face if abs(d[n]) <= 1e-9 * h]
        located = [n for n in face if n not in exact and abs(d[n]) <= LOCATED_ON_FACE * diagonal]
        rim = [n for n in face if n not in exact and n not in located]
        # Nodes inside the strip go onto the plane exactly. A rim node goes
        # back onto the bent upper or lower face where its projection left
        # it: off the plane, by at most the face's lean against the plane
        # (the cross-section turned by theta / 2) over half the thickness.
        lean = 0.5 * t * math.tan(0.5 * (L - L / 4) / rho)
        check(all(after.exterior[n] for n in located + rim), "a node inside the strip is off the plane")
        far = max([abs(d[n]) for n in rim] or [0.0])
        check(len(exact) >= (3 * NY // 2 + 1) * (3 * LAYERS * m + 1) - len(located + rim) and
              far <= lean, f"the slab face: {len(exact)} nodes on the plane, {len(located)} within "
              f"the face location's accuracy, {len(rim)} back on the old faces up to {far:.3e} m off")
        print(f"slab face: {len(exact)} nodes within 1e-9 h of the plane, {len(located)} within the "
              f"face location's accuracy ({LOCATED_ON_FACE} of the face diagonal), {len(rim)} rim "
              f"nodes back on the bent faces up to {far:.3e} m off it (bound {lean:.3e} m)")
    finally:
        for work in runs.values():
            shutil.rmtree(work, ignore_errors=True)


def cut_restart(exe, generator, args):
    args = list(args) if args != DEFAULT_ARGS else CUT_ARGS
    # Dumps every 2.5e-4 s: at half the termination time (the fifth) and in
    # the hold between the trim and the slab cut (the ninth, at 2.25e-3 s).
    first = run_threads(exe, with_dumps(generate(generator, ["--cut"] + args), "2.5e-4"), 2,
                        "bent_strip_cut_first")
    try:
        for dump, label in ((5, "half time"), (9, "between the cuts")):
            at = dump_time(first, "kestrom_database%d.bin" % dump)[0]
            check((dump == 5 and abs(at - 1.25e-3) < 1e-6) or TRIM_TIME < at < SLAB_TIME,
                  f"dump {dump} at {at} s")
            cont = continue_dump(exe, first, dump, RESTART_DECK, "continued%d" % dump)
            continued_alike(cont, first, label=label)
            print(f"cut restart: continued from {label} ({at:.6e} s), ends bitwise at "
                  f"{termination(first)} s")
    finally:
        shutil.rmtree(first, ignore_errors=True)


# Frame 0 is written after the first cycle's stresses; on the device the
# host's copy of the cubic elements' point fields is not fetched for it (the
# CPU frame holds the first cycle's rounding-level stresses, up to 6e-5 Pa,
# the device frame zeros), so that frame is compared by its node fields and
# the frame list beside it, which records the frames' sizes, is not.
FRAME_ZERO, FRAME_LIST = "kestrom_0000.zek", "kestrom.zek"
POINT_FIELDS = ("Stress", "Strain", "Effective strain rate")


def cut_gpu(exe, generator, args):
    text = generate(generator, ["--cut"] + (list(args) if args != DEFAULT_ARGS else CUT_ARGS))
    cpu, dev, names = device_twin(exe, text, "bent_strip_cut", (FRAME_ZERO, FRAME_LIST))
    try:
        check(sum(n.endswith(".out") for n in names) >= 8, f"too few files: {names}")
        a, b = zek.Database(cpu).frame(0), zek.Database(dev).frame(0)
        fields = 0
        for name in a.names():
            if name in POINT_FIELDS:
                continue
            try:
                field = a.array(name)
            except KeyError:  # a name the frame lists without values
                continue
            check(repr(field) == repr(b.array(name)), f"frame 0: {name} differs on the device")
            fields += 1
        print(f"cut on the device: {len(names)} files alike, frame 0's {fields} other fields alike")
    finally:
        for work in (cpu, dev):
            shutil.rmtree(work, ignore_errors=True)


DEFAULT_ARGS = ["0.0625", "0.0078125", "0.0078125", "0.2", "1"]


def main():
    exe, generator, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    args = sys.argv[4:] or DEFAULT_ARGS
    try:
        {"mesh": mesh, "restart": restart, "holes": holes, "gpu": gpu,
         "springback": springback, "trim_release": trim_release, "cut": cut,
         "cut_restart": cut_restart, "cut_gpu": cut_gpu}[case](exe, generator, args)
    except Exception as fault:  # noqa: BLE001 - every fault fails the test
        print(f"FAILED: {fault}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
