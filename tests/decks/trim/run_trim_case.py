#!/usr/bin/env python3
"""Trim lines through the real executable: a plate of cubic hexahedra (4 x 2
x 1 cells, 40 x 20 x 5 mm) spinning about its corner edge is cut at
1e-5 s along the plane x = 27 mm, the seed at the spin axis.

usage: run_trim_case.py <kestrom> <case>

Cases:
  energy   the run ends at its end time; before the trim time nothing is
           booked to the free nodes, after it the kinetic energy of the
           removed column (its nodes fly on free) is; the energy balance
           stays within 1 % of the initial kinetic energy in every row; the
           result frames of the run are written.
  threads  1 and 8 threads write the same energy history and result frames,
           byte for byte.
  restart  a continuation from the dump before the trim time trims as the
           whole run did, one from the dump after it does not trim again:
           both end on the whole run's final dump bitwise, with the whole
           run's history rows.
  gpu      the element stages on the host device give the CPU run's
           energy and part histories bitwise.
  prism_threads, prism_gpu
           the same two on a plate whose far half (x > 20 mm, where the
           cut falls) is meshed with cubic prisms, two per cell: the cut
           keeps the crossed prisms with their far corners on the plane
           and removes the column beyond.
  layers   a sheet of four layers of cubic hexahedra (16 x 2 x 4 cells, 50 x
           5 x 2 mm) at rest, flat and tilted by -+6 degrees about y, trimmed
           along its side to 7/8 of its width (the crossed row kept, its far
           corners moved): an inner layer's corner on the side face was pulled
           onto the model's end or upper face (a folded element, the step
           falling to 1e-9 s); now every kept node keeps its place along the
           sheet and across it the row is scaled by 3/4, and the step stays.
  contact  a soft plate sliding on a fixed base under gravity with friction,
           cut at 40 ms: it slows down at mu g before and after the cut,
           the removed column's nodes fall free, 1 and 8 threads alike.
"""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cracks"))
from run_case import table  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import scratch_runs  # noqa: E402

TRIM_TIME, END, CUT = 1.0e-5, 2.0e-5, 0.027
# Local node grid positions (thirds of the edge from -3 to 3) of the 64
# nodes of a cubic hexahedron in element order.
HEXC = [(-3, -3, -3), (3, -3, -3), (3, 3, -3), (-3, 3, -3), (-3, -3, 3), (3, -3, 3), (3, 3, 3),
        (-3, 3, 3), (-1, -3, -3), (1, -3, -3), (3, -1, -3), (3, 1, -3), (1, 3, -3), (-1, 3, -3),
        (-3, 1, -3), (-3, -1, -3), (-1, -3, 3), (1, -3, 3), (3, -1, 3), (3, 1, 3), (1, 3, 3),
        (-1, 3, 3), (-3, 1, 3), (-3, -1, 3), (-3, -3, -1), (-3, -3, 1), (3, -3, -1), (3, -3, 1),
        (3, 3, -1), (3, 3, 1), (-3, 3, -1), (-3, 3, 1), (-3, -1, -1), (-3, -1, 1), (-3, 1, 1),
        (-3, 1, -1), (3, -1, -1), (3, 1, -1), (3, 1, 1), (3, -1, 1), (-1, -3, -1), (1, -3, -1),
        (1, -3, 1), (-1, -3, 1), (-1, 3, -1), (-1, 3, 1), (1, 3, 1), (1, 3, -1), (-1, -1, -3),
        (-1, 1, -3), (1, 1, -3), (1, -1, -3), (-1, -1, 3), (1, -1, 3), (1, 1, 3), (-1, 1, 3),
        (-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1),
        (-1, 1, 1)]


# The 40 nodes of a cubic prism in element order: area coordinates times 3
# (L1, L2, L3) and the layer (0..3) along the prism's axis.
PRIC = [(3, 0, 0, 0), (0, 3, 0, 0), (0, 3, 0, 3), (3, 0, 0, 3), (0, 0, 3, 0), (0, 0, 3, 3),
        (2, 1, 0, 0), (1, 2, 0, 0), (0, 3, 0, 1), (0, 3, 0, 2), (1, 2, 0, 3), (2, 1, 0, 3),
        (3, 0, 0, 2), (3, 0, 0, 1), (0, 0, 3, 1), (0, 0, 3, 2), (2, 0, 1, 0), (1, 0, 2, 0),
        (0, 2, 1, 0), (0, 1, 2, 0), (0, 2, 1, 3), (0, 1, 2, 3), (2, 0, 1, 3), (1, 0, 2, 3),
        (2, 1, 0, 1), (2, 1, 0, 2), (1, 2, 0, 2), (1, 2, 0, 1), (0, 2, 1, 1), (0, 2, 1, 2),
        (0, 1, 2, 2), (0, 1, 2, 1), (1, 0, 2, 1), (1, 0, 2, 2), (2, 0, 1, 2), (2, 0, 1, 1),
        (1, 1, 1, 0), (1, 1, 1, 3), (1, 1, 1, 1), (1, 1, 1, 2)]


def grid_nodes(n, size):
    """The nodes at thirds of the cells of an n[0] x n[1] x n[2] grid; the
    node ID of grid point (i, j, k)."""
    g = [3 * k + 1 for k in n]
    nid = lambda i, j, k: 1 + i + g[0] * (j + g[1] * k)  # noqa: E731
    out = ["*NODE"]
    for k in range(g[2]):
        for j in range(g[1]):
            for i in range(g[0]):
                out.append("%d, %.17g, %.17g, %.17g" % (nid(i, j, k), size[0] * i / (g[0] - 1),
                                                       size[1] * j / (g[1] - 1),
                                                       size[2] * k / (g[2] - 1)))
    return out, nid


def plate(n, size, hexc_columns=None):
    """A plate of n[0] x n[1] cells of one layer: cubic hexahedra in the first
    hexc_columns columns along x (all by default), in each cell beyond two
    cubic prisms split along its diagonal (corner L1 at (i, j), L3 at
    (i + 1, j), L2 at (i, j + 1), and the same turned half way round). The
    elements of both classes share the nodes at thirds of the cells and are
    numbered one after the other."""
    columns = n[0] if hexc_columns is None else hexc_columns
    out, nid = grid_nodes((n[0], n[1], 1), size)
    out.append("*ELEMENT_CHEX")
    e = 1
    for j in range(n[1]):
        for i in range(columns):
            ids = [nid(3 * i + (a + 3) // 2, 3 * j + (b + 3) // 2, (c + 3) // 2) for a, b, c in HEXC]
            out.append("%d, 1" % e)
            e += 1
            out += [", ".join(str(v) for v in ids[r:r + 10]) for r in range(0, 64, 10)]
    if columns < n[0]:
        out.append("*ELEMENT_CPRISM")
    for j in range(n[1]):
        for i in range(columns, n[0]):
            for turned in (False, True):
                if turned:
                    ids = [nid(3 * i + 3 - a3, 3 * j + 3 - a2, k) for _, a2, a3, k in PRIC]
                else:
                    ids = [nid(3 * i + a3, 3 * j + a2, k) for _, a2, a3, k in PRIC]
                out.append("%d, 1" % e)
                e += 1
                out += [", ".join(str(v) for v in ids[r:r + 10]) for r in range(0, 40, 10)]
    return out


def deck(dump=0.0, gpu=False, prisms=False):
    out = ["*KEYWORD", "*TIME", f"{END:.6e}", "*OUTPUT",
           f"{END / 4:.6e}, {END / 40:.6e}, {dump:.6e}"]
    if gpu:
        out += ["*GPU", "0, 1, 0, 0, 0, 0, 0, 0"]
    out += ["*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e11, 0.3", "*PART", '"plate"', "1, 1",
            "*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, 0.0, 0.0, 0.0, 2000.0"]
    out += plate((4, 2), (0.04, 0.02, 0.005), 2 if prisms else None)
    out += ["*TRIM", f"6, 1, 1, {TRIM_TIME:.6e}, 0.0, 0.0, 1.0",
            f"{CUT}, -0.01, 0.0025", f"{CUT}, 0.03, 0.0025", "*END"]
    return "\n".join(out) + "\n"


# A soft plate (40 x 20 x 10 mm, cut at x = 27 mm) sliding along y at v0
# on a fixed base under gravity, friction coefficient mu: it slows down at
# mu g until it stops at v0 / (mu g) = 0.102 s.
C_E, C_RHO, C_G, C_V0, C_MU = 1.0e7, 1000.0, 9.81, 0.5, 0.5
C_TRIM, C_END, C_SIZE = 0.04, 0.09, (0.04, 0.02, 0.01)
# The plate's node at x = 40 mm, y = z = 0 (removed with the column beyond
# the cut).
C_FAR_NODE = 13


def contact_deck():
    """The plate (part 1, cubic hexahedra) on a base of linear hexahedra
    (part 2, fixed), z in [-10, 0] mm, x in [-10, 50] mm, y in [-10, 110] mm;
    penalty stiffness 10 E / h of the plate's elements."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", f"{C_END:.6e}, 0.9", "*OUTPUT",
           "1.0, 1.0e-4, 1.0", "*CURVE", "        42", f"0.0, {C_G}", f"1.0, {C_G}",
           "*MAT_ELASTIC", '"soft"', f"1, {C_RHO}, {C_E}, 0.0",
           "*PART", '"plate"', "1, 1", "*PART", '"base"', "2, 1"]
    out += plate((4, 2), C_SIZE)
    first = 13 * 7 * 4 + 1
    h, counts, origin = 0.01, (6, 12, 1), (-0.01, -0.01, -0.01)
    ids = {}
    out.append("*NODE")
    for k in range(counts[2] + 1):
        for j in range(counts[1] + 1):
            for i in range(counts[0] + 1):
                ids[(i, j, k)] = first + len(ids)
                out.append("%d, %.9g, %.9g, %.9g" % (ids[(i, j, k)], origin[0] + i * h,
                                                     origin[1] + j * h, origin[2] + k * h))
    out.append("*ELEMENT_SOLID")
    element = 9
    for j in range(counts[1]):
        for i in range(counts[0]):
            corners = [ids[(i + a, j + b, c)] for a, b, c in
                       ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                        (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
            out.append(", ".join(str(v) for v in [element, 2] + corners))
            element += 1
    out += ["*CONTACT", '"slide"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, C_MU, 10.0 * C_E / 0.01),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*BC_MOTION", "6, 2, 7, 0", "*LOAD_GRAVITY", "3, 42",
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 1, 0.0, C_V0, 0.0),
            "*OUTPUT_NODE", f"0, {C_FAR_NODE}",
            "*TRIM", f"6, 1, 1, {C_TRIM:.6e}, 0.0, 0.0, 1.0",
            f"{CUT}, -1.0, 0.005", f"{CUT}, 1.0, 0.005", "*END"]
    return "\n".join(out) + "\n"


def deceleration(rows, time, speed, start, end):
    fit = [(r[time], r[speed]) for r in rows if start <= r[time] <= end]
    if len(fit) < 50:
        fail(f"{len(fit)} rows from {start} s to {end} s")
    mt = sum(t for t, _ in fit) / len(fit)
    mv = sum(v for _, v in fit) / len(fit)
    return -sum((t - mt) * (v - mv) for t, v in fit) / sum((t - mt) ** 2 for t, _ in fit)


def contact(exe):
    """The plate slides on at mu g before and after the cut (3 %): the kept
    part keeps its contact, with the normal force of its weight. The removed
    column's nodes fall through the base from the trim time on as free nodes
    (at g, 1 %): the contact no longer holds its faces. 1 and 8 threads write
    the same histories, the contact's too."""
    one, work = run(exe, 1, contact_deck()), run(exe, 8, contact_deck())
    for name in ("energy.out", "part.out", "contact.out", "node.out"):
        if not filecmp.cmp(os.path.join(one, name), os.path.join(work, name), shallow=False):
            fail(f"{name} differs between 1 and 8 threads")
    shutil.rmtree(one, ignore_errors=True)
    names, rows = table(os.path.join(work, "part.out"))
    time, part, speed = names.index("Time"), names.index("Part id"), names.index("Velocity in Y-direction")
    plate_rows = [r for r in rows if r[part] == 1.0]
    expected = C_MU * C_G
    slopes = []
    for start, end in ((0.01, C_TRIM - 0.002), (C_TRIM + 0.005, C_END - 0.005)):
        slopes.append(deceleration(plate_rows, time, speed, start, end))
        if abs(slopes[-1] - expected) > 0.03 * expected:
            fail(f"deceleration {slopes[-1]:.4f} m/s^2 from {start} s to {end} s, "
                 f"mu g = {expected:.4f}")
    names, rows = table(os.path.join(work, "node.out"))
    time, vz = names.index("Time"), names.index("Z-velocity")
    fall = deceleration(rows, time, vz, C_TRIM + 0.001, C_END)
    if abs(fall - C_G) > 0.01 * C_G:
        fail(f"the removed node {C_FAR_NODE} falls at {fall:.4f} m/s^2, g = {C_G}")
    shutil.rmtree(work, ignore_errors=True)
    print(f"contact: decelerations {slopes[0]:.4f} and {slopes[1]:.4f} m/s^2 before and after "
          f"the cut (mu g = {expected:.4f}); the removed node falls at {fall:.4f} m/s^2")


def fail(message, screen=""):
    print("FAILED:", message)
    if screen:
        print("\n".join(screen.splitlines()[-15:]))
    sys.exit(1)


def run(exe, threads, text=None):
    work = tempfile.mkdtemp(prefix=f"kestrom_trim_{os.getpid()}_{threads}_")
    with open(os.path.join(work, "trim.k"), "w") as f:
        f.write(deck() if text is None else text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    proc = subprocess.run([exe, "i=trim.k"], cwd=work, capture_output=True, text=True,
                          timeout=170, stdin=subprocess.DEVNULL, env=env)
    if proc.returncode != 0 or "Termination at time" not in proc.stdout:
        fail(f"exit code {proc.returncode} with {threads} threads", proc.stdout + proc.stderr)
    return work


def energy(exe):
    work = run(exe, 4)
    names, rows = table(os.path.join(work, "energy.out"))
    time, balance = names.index("Time"), names.index("Energy balance")
    eroded = names.index("Kinetic  - energy of free nodes and added mass")
    kinetic = names.index("Kinetic  - physical energy of deformable bodies")
    start = rows[0][kinetic]
    if not start > 0.0:
        fail("no kinetic energy at the start")
    before = [r for r in rows if r[time] < TRIM_TIME]
    after = [r for r in rows if r[time] > TRIM_TIME * 1.05]
    if not before or not after:
        fail("no rows on both sides of the trim time")
    if any(r[eroded] != 0.0 for r in before):
        fail("energy booked as eroded before the trim time")
    # The removed column (a quarter of the plate, the far one) carries well
    # over a quarter of the spin energy: I ~ r^2.
    booked = after[0][eroded]
    if not 0.3 * start < booked < 0.8 * start:
        fail(f"eroded energy {booked:.4e} against the start's {start:.4e}")
    worst = max(abs(r[balance] - rows[0][balance]) for r in rows)
    if worst > 0.01 * start:
        fail(f"the balance drifts by {worst:.4e}, {worst / start:.2%} of {start:.4e}")
    frames = sorted(glob.glob(os.path.join(work, "kestrom_*.zek")))
    if len(frames) < 4:
        fail(f"{len(frames)} result frames")
    print(f"energy: eroded {booked / start:.3f} of the spin energy; balance within "
          f"{worst / start:.2e}; {len(frames)} frames")


def threads(exe, prisms=False):
    text = deck(prisms=prisms)
    one, eight = run(exe, 1, text), run(exe, 8, text)
    # The frames, not the database head: it holds the run's date and time.
    files = ["energy.out", "part.out"] + sorted(os.path.basename(p)
                                    for p in glob.glob(os.path.join(one, "kestrom_*.zek")))
    for name in files:
        if not filecmp.cmp(os.path.join(one, name), os.path.join(eight, name), shallow=False):
            fail(f"{name} differs between 1 and 8 threads")
    print(f"threads: {len(files)} files the same")


def final_dump(folder):
    dumps = glob.glob(os.path.join(folder, "kestrom_database*.bin"))
    return max(dumps, key=lambda p: int(os.path.basename(p)[16:-4]))


def dumps_same(whole, continued):
    """Every array of the integer, real and 32-bit real pools of the two
    dumps bitwise equal (but the scratch arrays), the cubic class's state
    present, and rglobal_ but
    the output accumulators that a restart resets."""
    sys.path.insert(0, scratch_runs.RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    a, b = compare_dumps.Dump(whole), compare_dumps.Dump(continued)
    names = compare_dumps.slot_names()
    for p in "irs":
        for k, name in enumerate(names[p]):
            ca, cb = (compare_dumps.content(d, p, k, len(names[p])) for d in (a, b))
            scratch_runs.check(ca == cb or name.startswith("ip_scratch"), f"{name} differs")
            scratch_runs.check(bool(ca) or name not in ("ip_hexc_stress", "ip_hexc_fmat"),
                               f"{name} is empty")
    for word in range(1, len(a.rglobal) + 1):
        scratch_runs.check(word in compare_dumps.RESET_ON_RESTART or a.rg(word) == b.rg(word),
                           f"rglobal_ word {word}: {a.rg(word)!r} != {b.rg(word)!r}")


def restart(exe):
    # Dumps every 0.8e-5 s: the first before the trim time, the second after.
    whole = run(exe, 1, deck(dump=0.8 * TRIM_TIME))
    final = os.path.basename(final_dump(whole))
    sys.path.insert(0, scratch_runs.RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    times = [compare_dumps.Dump(os.path.join(whole, f"kestrom_database{k}.bin")).rg(1)
             for k in (1, 2)]
    if not times[0] < TRIM_TIME < times[1]:
        fail(f"the dumps at {times} do not fall on both sides of the trim time")
    try:
        for first in (1, 2):
            cont = tempfile.mkdtemp(prefix=f"kestrom_trim_{os.getpid()}_cont{first}_")
            try:
                for name in (f"kestrom_database{first}.bin", f"kestrom_database{first}.dat"):
                    shutil.copy(os.path.join(whole, name), cont)
                shutil.copy(os.path.join(whole, "trim.k"), cont)
                scratch_runs.run_deck_ok(exe, None, cont, "trim.k",
                                         args=[f"d=kestrom_database{first}.bin"], threads=1)
                dumps_same(os.path.join(whole, final), os.path.join(cont, final))
                scratch_runs.rows_of_whole_run(whole, cont, "energy.out")
            except scratch_runs.Failure as fault:
                fail(f"continued from dump {first}: {fault}")
            finally:
                shutil.rmtree(cont, ignore_errors=True)
    finally:
        shutil.rmtree(whole, ignore_errors=True)
    print(f"restart: from {times[0]:.3e} s and {times[1]:.3e} s both end on {final} bitwise")


def kept_crossed_prisms(work):
    """The part's mass after the cut is three quarters of the plate's: the
    column beyond the cut goes, the crossed prisms stay."""
    names, rows = table(os.path.join(work, "part.out"))
    time, mass = names.index("Time"), names.index("Physical mass")
    after = [r[mass] for r in rows if r[time] > TRIM_TIME * 1.05]
    if not after or abs(after[-1] / rows[0][mass] - 0.75) > 1e-4:
        fail(f"kept mass {after[-1:]} of {rows[0][mass]}, not three quarters")


def gpu(exe, prisms=False):
    cpu = run(exe, 4, deck(dump=END, prisms=prisms))
    dev = run(exe, 4, deck(dump=END, gpu=True, prisms=prisms))
    try:
        for name in ("energy.out", "part.out"):
            if scratch_runs.thread_free_contents(os.path.join(cpu, name)) != \
                    scratch_runs.thread_free_contents(os.path.join(dev, name)):
                fail(f"{name} differs between the CPU and the host-device element stages")
        names, rows = table(os.path.join(dev, "energy.out"))
        eroded = names.index("Kinetic  - energy of free nodes and added mass")
        if not any(r[eroded] > 0.0 for r in rows):
            fail("the device run did not trim")
        if prisms:
            kept_crossed_prisms(dev)
    finally:
        for folder in (cpu, dev):
            shutil.rmtree(folder, ignore_errors=True)
    print("gpu: the host-device run's histories match the CPU run's")


def layered_sheet(angle, end):
    """The sheet of "layers" in its own axes (x along, y across, z through),
    tilted by angle about y; nodes at thirds of the cells, seed at mid-length
    on y = 0."""
    import math
    n, size = (16, 2, 4), (0.05, 0.005, 0.002)
    out, nid = grid_nodes(n, size)
    a = math.radians(angle)
    for k in range(1, len(out)):
        i, x, y, z = (float(v) for v in out[k].split(","))
        out[k] = "%d, %.17g, %.17g, %.17g" % (int(i), x * math.cos(a) - z * math.sin(a), y,
                                              x * math.sin(a) + z * math.cos(a))
    out.append("*ELEMENT_CHEX")
    e = 1
    for c in range(n[2]):
        for j in range(n[1]):
            for i in range(n[0]):
                ids = [nid(3 * i + (p + 3) // 2, 3 * j + (q + 3) // 2, 3 * c + (r + 3) // 2)
                       for p, q, r in HEXC]
                out.append("%d, 1" % e)
                e += 1
                out += [", ".join(str(v) for v in ids[r:r + 10]) for r in range(0, 64, 10)]
    width = 0.875 * size[1]
    lines = ["*KEYWORD", "*TIME", f"{end:.6e}", "*OUTPUT", f"{end:.6e}, {end / 40:.6e}, 0.0",
             "*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e11, 0.3", "*PART", '"sheet"', "1, 1"]
    lines += out + ["*TRIM", f"6, 1, {nid(24, 0, 0)}, 1.0e-7, 0.0, 0.0, 1.0, 4.0",
                    f"-0.05, {width!r}, 0.001", f"0.1, {width!r}, 0.001", "*END"]
    return "\n".join(lines) + "\n", size


def layers(exe):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    from scratch_runs import dump_array  # noqa: E402
    for angle in (0.0, 6.0, -6.0):
        text, size = layered_sheet(angle, 2.0e-6)
        work = run(exe, 1, text)
        try:
            steps = [float(l.split()[1]) for l in open(os.path.join(work, "dt.out"))
                     if not l.startswith("#") and l.strip()][:-1]
            if min(steps) < 0.9 * steps[0]:
                fail(f"tilted {angle}: the step falls from {steps[0]:.4g} to {min(steps):.4g} s")
            if angle != 0.0:
                continue
            # The flat sheet, the cut taken at its end (1.2e-7 s, the
            # cycle after the trim time).
            shutil.rmtree(work, ignore_errors=True)
            text, size = layered_sheet(angle, 1.2e-7)
            work = run(exe, 1, text)
            x = dump_array(work, "r", "ip_node_coord")
            x0 = dump_array(work, "r", "ip_node_ini_coord")
            fail_flags = dump_array(work, "i", "ip_hexc_fail")
            node = dump_array(work, "i", "ip_hexc_node")
            if any(fail_flags):
                fail(f"{sum(fail_flags)} elements failed, none expected")
            half, worst = size[1] / 2, 0.0
            for n in {v for v in node}:
                p, q = x[3 * (n - 1):3 * n], x0[3 * (n - 1):3 * n]
                across = q[1] if q[1] <= half else half + 0.75 * (q[1] - half)
                worst = max(worst, abs(p[0] - q[0]), abs(p[2] - q[2]), abs(p[1] - across))
            if worst > 1e-9 * size[2]:
                fail(f"a node stands {worst:.3e} m off its place in the trimmed sheet")
            print(f"layers: every node of the trimmed flat sheet within {worst:.2e} m of its place")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("layers: the step stays after the trim, flat and tilted")


if __name__ == "__main__":
    {"energy": energy, "threads": threads, "restart": restart, "gpu": gpu, "contact": contact,
     "layers": layers,
     "prism_threads": lambda exe: threads(exe, prisms=True),
     "prism_gpu": lambda exe: gpu(exe, prisms=True)}[sys.argv[2]](os.path.abspath(sys.argv[1]))
