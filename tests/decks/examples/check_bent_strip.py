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
from scratch_runs import check, circle_curvature, run_threads, thread_free_contents  # noqa: E402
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


def gpu(exe, generator, args):
    text = generate(generator, args)
    device = text.replace("\n*END\n", "\n*GPU\n1, 1\n*END\n")
    check(device != text, "no end of the deck")
    os.environ["KESTROM_HOST_DEVICES"] = "1"
    runs = {"CPU": run_threads(exe, text, 2, "bent_strip_cpu"),
            "host device": run_threads(exe, device, 2, "bent_strip_gpu")}
    try:
        cpu, dev = runs["CPU"], runs["host device"]
        check(os.path.exists(os.path.join(dev, "gpu.info")), "the device run wrote no gpu.info")
        names = [n for n in compared(cpu) if n != "gpu.info"]
        for name in names:
            check(thread_free_contents(os.path.join(cpu, name)) ==
                  thread_free_contents(os.path.join(dev, name)), f"{name} differs on the device")
        print(f"gpu: {len(names)} files alike on the CPU and on the host device")
    finally:
        for work in runs.values():
            shutil.rmtree(work, ignore_errors=True)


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


def restart(exe, generator, args):
    text = generate(generator, args)
    check(("\n%s\n" % OUTPUT_CARD) in text, "the deck has no output card to add the dump to")
    dumped = text.replace("\n%s\n" % OUTPUT_CARD, "\n%s, 1.25e-3\n" % OUTPUT_CARD)
    start = dumped.index("*SPRINGBACK")
    without = dumped[:start] + dumped[dumped.index("*", start + 1):]
    first = run_threads(exe, dumped, 2, "bent_strip_first")
    plain = run_threads(exe, without, 2, "bent_strip_plain")
    folders = [first, plain]
    try:
        for with_command in (True, False):
            cont = os.path.join(first, "continued%d" % with_command)
            os.makedirs(cont)
            for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
                os.link(os.path.join(first, name), os.path.join(cont, name))
            command = [exe] + (["i=restart.k"] if with_command else []) + ["d=kestrom_database1.bin"]
            with open(os.path.join(cont, "restart.k"), "w") as f:
                f.write(RESTART_DECK)
            with open(os.path.join(cont, "screen.txt"), "w") as screen:
                done = subprocess.run(command, cwd=cont, stdout=screen, stderr=subprocess.STDOUT,
                                      env=dict(os.environ, OMP_NUM_THREADS="2"), timeout=600)
            check(done.returncode == 0, f"the continuation ended with {done.returncode}")
            reference = first if with_command else plain
            check(termination(cont) == termination(reference),
                  f"the continuation ends at {termination(cont)}, not at {termination(reference)}")
            for name in ("node.out", "energy.out", "rigid.out", "part.out"):
                with open(os.path.join(cont, name)) as a, open(os.path.join(reference, name)) as b:
                    check(a.read().splitlines()[-1] == b.read().splitlines()[-1],
                          f"the last row of {name} differs")
            # Without the command the continuation carries the dumped, idle
            # springback state, which the deck without it never had.
            dumps_alike(last_dump(reference), last_dump(cont),
                        "with SPRINGBACK" if with_command else "without SPRINGBACK",
                        () if with_command else ("ip_sback_data", "ip_sback_coord"))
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


def main():
    exe, generator, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    args = sys.argv[4:] or ["0.0625", "0.0078125", "0.0078125", "0.2", "1"]
    try:
        {"mesh": mesh, "restart": restart, "holes": holes, "gpu": gpu,
         "springback": springback, "trim_release": trim_release}[case](exe, generator, args)
    except Exception as fault:  # noqa: BLE001 - every fault fails the test
        print(f"FAILED: {fault}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
