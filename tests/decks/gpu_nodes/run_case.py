#!/usr/bin/env python3
"""The nodal stages on the GPU (switch 1 of *GPU) against the CPU path.

usage: run_case.py <kestrom> <case> [host_bits]

Each case writes a deck into a scratch folder and runs it with the nodal
stages on one emulated host device at 1 and at 4 threads: the two runs
give the same files byte for byte (the clock column of dt.out aside), and
the physics checks of the case hold. With "host_bits" the CPU runs come
beside them: the device's nodal kernels call the CPU path's per-node bodies,
so the files are equal byte for byte where no sum is taken in single
precision (the device's work sums are floats). The conjugate-gradient solve
of the selectively scaled masses iterates on all three directions at once
and is compared with the CPU solve within a tolerance in every run.
"""
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")


def gpu_card(*switches):
    """*GPU with the given module switches (1-based: value) set."""
    values = [0] * 8
    for s, v in switches:
        values[s - 1] = v
    return "*GPU\n" + "".join("%10d" % v for v in values) + "\n"


NODAL = gpu_card((1, 1))
# With "host_bits" after the case, the device runs are also compared with
# the CPU runs byte for byte.
HOST_BITS = False
NODAL_AND_ELEMENTS = gpu_card((1, 1), (2, 1))


def run(exe, work, text, threads, env=None, expect=0):
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    full = dict(os.environ, OMP_NUM_THREADS=str(threads))
    full.update(dict({"KESTROM_HOST_DEVICES": "1"}, **(env or {})))
    p = subprocess.run([exe, "i=deck.k"], cwd=work, env=full, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=900)
    if p.returncode != expect:
        raise AssertionError("run in %s ended with %d:\n%s%s" % (work, p.returncode,
                                                                 p.stdout[-3000:], p.stderr))
    return p.stdout


def read(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def data_lines(work, name):
    return [l for l in read(work, name).decode().splitlines() if l.strip() and
            not l.startswith("#")]


def without_clock(work):
    """dt.out without its last column, the wall clock."""
    head = [l for l in read(work, "dt.out").decode().splitlines() if l.startswith("#")]
    return head + [l.rsplit(None, 1)[0] for l in data_lines(work, "dt.out")]


def info(work):
    path = os.path.join(work, "gpu.info")
    return open(path).read() if os.path.exists(path) else ""


def check_module_placed(work, placed=True):
    """gpu.info lists the time-integration module (with its timing row) only
    when it ran."""
    text = info(work)
    row = "  Time integration:       " in text and "\n  Time integration   " in text
    if row != placed:
        raise AssertionError("gpu.info of %s %s the time-integration module:\n%s" %
                             (work, "lacks" if placed else "names", text))
    # The log's GPU report says whether the nodal stages ran on the device.
    log = os.path.join(work, "kestrom.info")
    want = "  Time integration            %s" % ("on" if placed else "off")
    if os.path.exists(log) and want not in open(log).read().splitlines():
        raise AssertionError("kestrom.info of %s lacks the row %r" % (work, want))


def scratch(name):
    slug = "".join(c if c.isalnum() else "_" for c in name)
    return tempfile.mkdtemp(prefix="kestrom_gpu_nodes_%s_%d_" % (slug, os.getpid()))


def same_files(a, b, names, what):
    for f in names:
        if read(a, f) != read(b, f):
            raise AssertionError("%s differs between %s (%s, %s)" % (f, what, a, b))
    if without_clock(a) != without_clock(b):
        raise AssertionError("dt.out differs between %s (%s, %s)" % (what, a, b))


def device_runs(exe, deck, card, names, name):
    """The device runs at 1 and 4 threads: the module placed, every file
    the same byte for byte for both thread counts."""
    base = scratch(name)
    for threads in (1, 4):
        gpu = os.path.join(base, "gpu%d" % threads)
        run(exe, gpu, deck.replace("*END\n", card + "*END\n"), threads)
        check_module_placed(gpu)
    same_files(os.path.join(base, "gpu1"), os.path.join(base, "gpu4"), names,
               "the device runs at 1 and 4 threads")
    return base


def host_runs(exe, deck, base):
    """The CPU runs beside the device runs, at 1 and 4 threads."""
    for threads in (1, 4):
        run(exe, os.path.join(base, "cpu%d" % threads), deck, threads)


def compare_exact(exe, deck, card, names, name):
    """The device runs, and with HOST_BITS the CPU runs at 1 and 4 threads
    with every file byte for byte the device's."""
    base = device_runs(exe, deck, card, names, name)
    if HOST_BITS:
        host_runs(exe, deck, base)
        for threads in (1, 4):
            same_files(os.path.join(base, "cpu%d" % threads), os.path.join(base, "gpu%d" % threads),
                       names, "the CPU and the GPU run at %d threads" % threads)
    return base


# ---- The Taylor bar --------------------------------------------------------------------

def taylor_deck(end="3.0e-05"):
    """The coarse copy of the example's copper rod (756 elements), run for
    its first 30 us."""
    text = subprocess.run([sys.executable, os.path.join(ROOT, "examples", "taylor_bar.py"), "3",
                           "2", "36"], capture_output=True, text=True, check=True).stdout
    return text.replace("8.0000e-05, 0.9", "%s, 0.9" % end)


def taylor(exe, card, name):
    base = compare_exact(exe, taylor_deck(), card, ("energy.out", "node.out", "part.out"), name)
    # The impact face spreads on the wall: the edge node moves out, the free
    # end comes down; the energy balance holds the impact energy within 2 %.
    rows = [l.split() for l in data_lines(os.path.join(base, "gpu1"), "node.out")]
    edge, end = rows[0][1], rows[1][1]
    x = [float(r[2]) for r in rows if r[1] == edge]
    z = [float(r[4]) for r in rows if r[1] == end]
    if not (x[-1] > 1.2 * x[0] and z[-1] < 0.9 * z[0]):
        raise AssertionError("the rod does not mushroom: edge x %g -> %g, end z %g -> %g" %
                             (x[0], x[-1], z[0], z[-1]))
    balance = [columns(l)[BALANCE - 1] for l in data_lines(os.path.join(base, "gpu1"),
                                                          "energy.out")]
    drift = max(abs(b - balance[0]) for b in balance)
    if not (balance[0] > 0 and drift <= 0.02 * balance[0]):
        raise AssertionError("energy balance drifts by %g of %g" % (drift, balance[0]))
    print("Taylor bar with %s%s; edge x %.3g -> %.3g mm" %
          (name, ": the device run equals the host run" if HOST_BITS else "", 1e3 * x[0],
           1e3 * x[-1]))


def taylor_nodal(exe):
    taylor(exe, NODAL, "switch 1")


def taylor_nodal_elements(exe):
    taylor(exe, NODAL_AND_ELEMENTS, "switches 1 and 2")


# ---- Symmetry planes, prescribed motion and a nodal load ----------------------------------

def block(nx, ny, nz, h, x0=0.0, y0=0.0):
    """Nodes and hexahedra of a block of nx x ny x nz cubes of side h, its
    corner at (x0, y0, 0)."""
    def nid(i, j, k):
        return 1 + i + (nx + 1) * (j + (ny + 1) * k)
    nodes = ["%d, %.7f, %.7f, %.6f" % (nid(i, j, k), x0 + i * h, y0 + j * h, k * h)
             for k in range(nz + 1) for j in range(ny + 1) for i in range(nx + 1)]
    elems, e = [], 0
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                e += 1
                c = [nid(i + a, j + b, k + d) for (a, b, d) in
                     ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                      (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                elems.append("%d, 1, %s" % (e, ", ".join(str(v) for v in c)))
    return nodes, elems, nid


# The gaps between the block and the symmetry planes x = 0 and y = 0.
GAP_X, GAP_Y = 2.0e-5, 1.0e-5


def loads_deck():
    """An aluminium block of 4 x 3 x 6 cubes, 20 and 10 um off the symmetry
    planes x = 0 and y = 0 (beyond their 1 um tolerance, so no node belongs
    to them), thrown towards them and upwards (vx -3, vy -2, vz 1.5 m/s):
    its near faces reach the planes after 7 and 5 us and the planes act as
    walls. Its top face is driven down from 0.1 us to 18 us at a velocity
    ramped in from 0.2 us, and a force on the far top corner (2 kN along x,
    1.5 kN along y, -1 kN along z, scaled 1.25, decaying to 0.6) acts from
    1.5 us to 19 us."""
    nx, ny, nz, h = 4, 3, 6, 0.005
    nodes, elems, nid = block(nx, ny, nz, h, GAP_X, GAP_Y)
    top = [nid(i, j, nz) for j in range(ny + 1) for i in range(nx + 1)]
    corner = nid(nx, ny, nz)
    return ("*KEYWORD\n*TIME\n   2.0e-05       0.8       0.0       0.0\n"
            "*OUTPUT\n   1.0e-05   2.0e-07       0.0\n"
            "*MAT_ELASTIC\n1, 2700.0, 7.0e10, 0.33\n*PART\n\"block\"\n1, 1\n"
            "*NODE\n" + "\n".join(nodes) + "\n*ELEMENT_SOLID\n" + "\n".join(elems) + "\n"
            "*SET_NODE\n1\n" + "".join(", ".join(str(k) for k in top[i:i + 8]) + "\n"
                                       for i in range(0, len(top), 8)) +
            "*BC_SYMMETRY\n         4         0         0         0    1.0e-6\n"
            "*INITIAL_VELOCITY\n       100         0      -3.0      -2.0       1.5\n"
            "*CURVE\n        11\n0.0, 0.0\n2.0e-7, 0.0\n2.0e-6, -2.5\n1.0, -2.5\n"
            "*BC_MOTION\n         1         1         0         0         0         0"
            "    1.0e-7    1.8e-5\n         1         3        11       1.2\n"
            "*CURVE\n        12\n0.0, 1.0\n1.0e-5, 0.6\n1.0, 0.6\n"
            + "".join("*LOAD_FORCE\n%10d%10d%10d%10d%10.1f%10d%10.3e%10.1f\n" %
                      (0, corner, d, 12, 1.25 * f, 0, 1.5e-6, 1.9e-5)
                      for d, f in ((1, 2000.0), (2, 1500.0), (3, -1000.0))) +
            "*OUTPUT_NODE\n0, %d\n0, %d\n0, %d\n" % (1, corner, nid(nx, 0, 0)) + "*END\n")


EXTERNAL = 12  # 13-character column (1-based, the time first) of the external work
BALANCE = 30  # the energy balance


def columns(line):
    return [float(line[k:k + 13]) for k in range(0, len(line) - 12, 13)]


def compare_with_host(exe, deck, base, scale):
    """With HOST_BITS, the CPU runs at 1 and 4 threads beside the device
    runs: node.out and part.out byte for byte, energy.out too but for the
    external work and the balance that holds it (summed in single precision
    on the device, within 1e-6 of `scale`)."""
    if not HOST_BITS:
        return
    host_runs(exe, deck, base)
    for threads in (1, 4):
        cpu, gpu = os.path.join(base, "cpu%d" % threads), os.path.join(base, "gpu%d" % threads)
        same_files(cpu, gpu, ("node.out", "part.out"), "the CPU and the GPU run at %d threads" %
                   threads)
        a, b = data_lines(cpu, "energy.out"), data_lines(gpu, "energy.out")
        if len(a) != len(b):
            raise AssertionError("energy.out: %d rows on the host, %d on the device" %
                                 (len(a), len(b)))
        for la, lb in zip(a, b):
            ca, cb = columns(la), columns(lb)
            for k, (x, y) in enumerate(zip(ca, cb)):
                if k + 1 in (EXTERNAL, BALANCE):
                    if abs(x - y) > 1e-6 * max(scale, abs(x)):
                        raise AssertionError("energy.out column %d at t = %g: %g on the host, "
                                             "%g on the device" % (k + 1, ca[0], x, y))
                elif x != y:
                    raise AssertionError("energy.out column %d at t = %g: %g on the host, %g on "
                                         "the device" % (k + 1, ca[0], x, y))


def loads(exe):
    """The histories equal the CPU run's; the external work (and the balance
    that holds it) is summed in single precision on the device, within 1e-6
    of the largest; the load did work."""
    deck = loads_deck()
    base = device_runs(exe, deck, NODAL, ("node.out", "part.out", "energy.out"), "loads")
    gpu = os.path.join(base, "gpu1")
    work = [columns(l)[EXTERNAL - 1] for l in data_lines(gpu, "energy.out")]
    scale = max(abs(w) for w in work)
    if scale <= 0.0:
        raise AssertionError("the nodal load did no work (%s)" % gpu)
    compare_with_host(exe, deck, base, scale)
    # The walls: the block's corner node 1 reaches both planes, never passes
    # them by more than a step's travel, and comes back off them.
    first = [[float(v) for v in l.split()] for l in
             data_lines(os.path.join(base, "gpu1"), "node.out") if l.split()[1] == "1"]
    for axis, gap in ((2, GAP_X), (3, GAP_Y)):
        lowest = min(r[axis] for r in first)
        if not (-1e-7 < lowest < 0.1 * gap and first[-1][axis + 6] > 0.0):
            raise AssertionError("node 1 %s: lowest %g, last speed %g: no wall (%s)" %
                                 ("xy"[axis - 2], lowest, first[-1][axis + 6], base))
    print("symmetry walls, prescribed motion and a delayed nodal load on the device%s, "
          "external work %g" % (": the host run's histories" if HOST_BITS else "", scale))


# ---- Selective mass scaling ---------------------------------------------------------------

def sms(exe):
    """The free bar of the SMS decks (factor 3), stretching from rest: the
    device's conjugate-gradient solve gives the velocities of the CPU solve
    within 1e-3 of the largest, and the energy balance of the CPU run within
    0.1 %."""
    deck = open(os.path.join(HERE, "..", "sms", "bar_sms.k")).read()
    base = scratch("sms")
    for threads in (1, 4):
        cpu, gpu = os.path.join(base, "cpu%d" % threads), os.path.join(base, "gpu%d" % threads)
        run(exe, cpu, deck, threads)
        run(exe, gpu, deck.replace("*END\n", NODAL + "*END\n"), threads)
        check_module_placed(gpu)
        if "  Selective mass scaling: " not in info(gpu):
            raise AssertionError("gpu.info names no conjugate-gradient module:\n%s" % info(gpu))
        a = [l.split() for l in data_lines(cpu, "node.out")]
        b = [l.split() for l in data_lines(gpu, "node.out")]
        if len(a) != len(b) or len(a) < 10:
            raise AssertionError("node.out: %d rows on the host, %d on the device" %
                                 (len(a), len(b)))
        largest = max(abs(float(v)) for r in a for v in r[8:11])
        for ra, rb in zip(a, b):
            for x, y in zip(ra[8:11], rb[8:11]):
                if abs(float(x) - float(y)) > 1e-3 * largest:
                    raise AssertionError("velocity at t = %s of node %s: %s on the host, %s on "
                                         "the device (largest %g)" % (ra[0], ra[1], x, y, largest))
        ea = [columns(l)[BALANCE - 1] for l in data_lines(cpu, "energy.out")]
        eb = [columns(l)[BALANCE - 1] for l in data_lines(gpu, "energy.out")]
        for x, y in zip(ea, eb):
            if abs(x - y) > 1e-3 * abs(ea[0]):
                raise AssertionError("energy balance %g on the device, %g on the host" % (y, x))
    print("selective mass scaling: the device solve follows the host solve (largest "
          "velocity %g)" % largest)


# ---- Settings that keep the nodal stages on the host ----------------------------------------

def periodic_host(exe):
    """BC_PERIODIC clears switch 1: the periodic block (with the driver made
    by switch 6) runs on the host path with the CPU's results."""
    deck = open(os.path.join(HERE, "..", "periodic", "cell.k")).read()
    expect_host_path(exe, deck, gpu_card((1, 1), (6, 1)), scratch("periodic"), "cell")
    print("BC_PERIODIC with switch 1: the host path, the CPU's results")


def expect_host_path(exe, deck, card, base, name):
    """The deck with `card` keeps the host path (the driver is made, the
    time-integration module is not) and gives the CPU's histories."""
    cpu, gpu = os.path.join(base, name + "_cpu"), os.path.join(base, name + "_gpu")
    run(exe, cpu, deck, 2)
    run(exe, gpu, deck.replace("*END\n", card + "*END\n"), 2)
    check_module_placed(gpu, False)
    if "[ INITIAL MEMORY USAGE ]" not in info(gpu):
        raise AssertionError("no driver in %s" % gpu)
    for f in ("energy.out", "node.out"):
        if read(cpu, f) != read(gpu, f):
            raise AssertionError("%s differs (%s, %s)" % (f, cpu, gpu))


def host_options(exe):
    """Mass-scaling clusters, linear and rolling mass scaling act on the
    host's working forces: with switch 1 such a model keeps the host path
    (the driver is made, the time-integration module is not) and gives the
    CPU's results."""
    base = scratch("host_options")
    for name in ("cluster_gravity", "linear_gravity", "rolling_cube"):
        deck = open(os.path.join(HERE, "..", "sms", name + ".k")).read()
        expect_host_path(exe, deck, NODAL, base, name)
    print("clusters, linear and rolling mass scaling with switch 1: the host path")


def advanced_row(exe):
    """GPU_ADVANCED card 1 names device 1 of two for the nodal stages: the
    time-integration module lives there, and the run equals the run on the
    one device of switch 1 (and with HOST_BITS the CPU run)."""
    deck = loads_deck()
    card = "*GPU_ADVANCED\n" + "%10d%10d\n" % (1, 1) + ("%10d\n" % 0) * 4
    base = scratch("advanced")
    one, two = os.path.join(base, "one"), os.path.join(base, "two")
    run(exe, one, deck.replace("*END\n", NODAL + "*END\n"), 2)
    run(exe, two, deck.replace("*END\n", card + "*END\n"), 2, {"KESTROM_HOST_DEVICES": "2"})
    rows = [l for l in info(two).splitlines() if l.startswith("  Time integration:  ")]
    if len(rows) != 1 or not rows[0].endswith(" MB [device 1]"):
        raise AssertionError("time integration not on device 1:\n%s" % info(two))
    same_files(one, two, ("node.out", "part.out", "energy.out"), "devices 0 and 1")
    if HOST_BITS:
        cpu = os.path.join(base, "cpu")
        run(exe, cpu, deck, 2)
        same_files(cpu, two, ("node.out", "part.out"), "the CPU and the device 1 run")
    print("GPU_ADVANCED card 1: the nodal stages on device 1, the results of device 0")


def remaining_refusals(exe):
    """Switch 1 runs beside switches 3 and 5 (the particle module and the gas
    module take a deck without particles or gas)."""
    deck = loads_deck()
    base = scratch("refused")
    for s in (3, 5):
        run(exe, os.path.join(base, "s%d" % s),
            deck.replace("*END\n", gpu_card((1, 1), (s, 1)) + "*END\n"), 2)
    print("switches 3 and 5 next to switch 1 run")


# ---- Boundary codes, the speed cap, mass damping and directional added mass --------------

# The speed cap of the constraints deck, below the initial speed
# |(20, -25, 35)| = 47.4 m/s.
CAP = 30.0
# Velocity factors (x, y, z) of boundary codes 0-7.
XBC = ((1, 1, 1), (0, 1, 1), (1, 0, 1), (1, 1, 0), (0, 0, 1), (1, 0, 0), (0, 1, 0), (0, 0, 0))
DAMPING = 14  # the artificial damping energy
LOAD_START = 6.5e-6


def constraints_deck():
    """A free aluminium block of 4 x 3 x 5 cubes thrown at (20, -25, 35) m/s,
    its bottom nodes 1 to 7 (and every eighth node after them) holding the
    boundary codes 1 to 7 of the node card, its speeds capped at 30 m/s,
    under mass damping (3000 1/s) and a directional added mass of 100 kg/m2
    on its faces, and a force on the far top corner that starts after
    6.5 us."""
    nx, ny, nz, h = 4, 3, 5, 0.005
    nodes, elems, nid = block(nx, ny, nz, h)
    coded = []
    for line in nodes:
        k, z = int(line.split(",")[0]), float(line.split(",")[3])
        coded.append("%s, %d" % (line, k % 8) if z == 0.0 and k % 8 else line)
    corner = nid(nx, ny, nz)
    return ("*KEYWORD\n*TIME\n   2.0e-05       0.8       0.0       0.0\n"
            "*OUTPUT\n   1.0e-05   2.0e-07       0.0\n"
            "*MAT_ELASTIC\n1, 2700.0, 7.0e10, 0.33\n*PART\n\"block\"\n1, 1\n"
            "*NODE\n" + "\n".join(coded) + "\n*ELEMENT_SOLID\n" + "\n".join(elems) + "\n"
            "*ADD_MASS\n\"faces\"\n         7         6         1     100.0         3\n"
            "*VELOCITY_CAP\n%10.3f\n" % CAP +
            "*INITIAL_VELOCITY\n       100         0      20.0     -25.0      35.0\n"
            "*CURVE\n        42\n0.0, 3000.0\n1.0, 3000.0\n"
            "*LOAD_DAMPING\n       100         0        42\n"
            "*CURVE\n        12\n0.0, 1.0\n1.0e-5, 0.6\n1.0, 0.6\n"
            + "".join("*LOAD_FORCE\n%10d%10d%10d%10d%10.1f%10d%10.3e%10.1f\n" %
                      (0, corner, d, 12, f, 0, LOAD_START, 1.9e-5)
                      for d, f in ((1, 20000.0), (2, 15000.0), (3, -10000.0))) +
            "*OUTPUT_NODE\n" + "".join("0, %d\n" % k for k in range(1, 8)) +
            "0, %d\n*END\n" % corner)


def constraints(exe):
    """The held components of the coded nodes stay 0 (velocity and
    displacement), no output node runs faster than the cap and the corner
    starts at it, the damping energy grows from 0, the external work is 0
    until the load starts and positive after; the histories equal the CPU
    run's."""
    deck = constraints_deck()
    base = device_runs(exe, deck, NODAL, ("node.out", "part.out", "energy.out"), "constraints")
    gpu = os.path.join(base, "gpu1")
    # The rows after the start: the initial velocities are set as given.
    rows = [[float(v) for v in l.split()] for l in data_lines(gpu, "node.out")]
    rows = [r for r in rows if r[0] > 0.0]
    for r in rows:
        node, disp, vel = int(r[1]), r[5:8], r[8:11]
        speed = math.sqrt(sum(v * v for v in vel))
        # Five printed digits per component.
        if speed > CAP * (1 + 1e-4):
            raise AssertionError("node %d at t = %g: speed %g above the cap" % (node, r[0], speed))
        if node <= 7 and any(XBC[node][c] == 0 and (disp[c] != 0.0 or vel[c] != 0.0)
                             for c in range(3)):
            raise AssertionError("node %d (code %d) moves along a held axis at t = %g: %s %s" %
                                 (node, node, r[0], disp, vel))
    start = [r for r in rows if int(r[1]) > 7]
    if not start or abs(math.sqrt(sum(v * v for v in start[0][8:11])) - CAP) > 1e-4 * CAP:
        raise AssertionError("the corner does not start at the cap: %s" % start)
    energy = [columns(l) for l in data_lines(gpu, "energy.out")]
    damping = [e[DAMPING - 1] for e in energy]
    if damping[0] != 0.0 or any(b < a for a, b in zip(damping, damping[1:])) or damping[-1] <= 0:
        raise AssertionError("the damping energy does not grow from 0: %s" % damping[::10])
    before = [e[EXTERNAL - 1] for e in energy if e[0] < LOAD_START]
    scale = max(abs(e[EXTERNAL - 1]) for e in energy)
    if any(w != 0.0 for w in before) or energy[-1][EXTERNAL - 1] <= 0.0:
        raise AssertionError("external work %s before the load, %g at the end" %
                             (before[-3:], energy[-1][EXTERNAL - 1]))
    compare_with_host(exe, deck, base, scale)
    print("boundary codes 1-7, the speed cap, mass damping and directional added mass on the "
          "device%s; damping energy %g" % (": the host run's histories" if HOST_BITS else "",
                                           damping[-1]))


# ---- Erosion: nodes set free ----------------------------------------------------------------

def erosion_deck():
    """One steel cube thrown at (0, 7, -3) m/s and squeezed along x between a
    held face and a face driven at 100 m/s, its part's volumetric erosion
    strain -0.05: it erodes at about 10 us and its nodes fly on free."""
    L = 0.01
    corners = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L),
               (0, L, L)]
    lines = ["*KEYWORD", "*TIME", "3.0e-5, 0.0, 0.0, 0.0", "*OUTPUT", "1.0, 5.0e-7, 1.0",
             "*CURVE", "42", "0.0, 0.0", "1.0e-5, 1.0", "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0",
             "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3",
             "*PART", '"cube"', "1, 1, 0, 0.0, 0.0, 0.0, 0.0, -0.05",
             "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    lines += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(corners)]
    for k, (x, _, _) in enumerate(corners):
        lines += ["*BC_MOTION", "%10d%10d" % (0, k + 1),
                  "%10d%10d%10d%10s" % (1, 1, 42 if x > 0 else 43, "-100" if x > 0 else "1.0")]
    lines += ["*INITIAL_VELOCITY", "       100         0       0.0       7.0      -3.0",
              "*OUTPUT_NODE", "0, 1", "0, 7", "*END", ""]
    return "\n".join(lines)


def erosion(exe):
    """The cube erodes once; from then on its nodes carry no force: zero
    acceleration across the driven axis and a speed that stays what it was;
    the histories equal the CPU run's."""
    deck = erosion_deck()
    base = device_runs(exe, deck, NODAL, ("node.out", "part.out", "energy.out"), "erosion")
    gpu = os.path.join(base, "gpu1")
    with open(os.path.join(gpu, "eroded_elements.info")) as f:
        eroded = [l.split() for l in f if l.strip() and not l.startswith("#")]
    if len(eroded) != 1 or eroded[0][0] != "1":
        raise AssertionError("eroded elements: %s" % eroded)
    t_eroded = float(eroded[0][2])
    rows = [[float(v) for v in l.split()] for l in data_lines(gpu, "node.out")]
    after = [r for r in rows if r[0] > t_eroded + 1e-6]
    if len(after) < 10:
        raise AssertionError("%d rows after the erosion at %g" % (len(after), t_eroded))
    for node in (1.0, 7.0):
        mine = [r for r in after if r[1] == node]
        if any(r[12] != 0.0 or r[13] != 0.0 for r in mine) or \
                any(r[9:11] != mine[0][9:11] for r in mine):
            raise AssertionError("node %d after the erosion: %s" % (node, mine[:3]))
    scale = max(abs(columns(l)[EXTERNAL - 1]) for l in data_lines(gpu, "energy.out"))
    compare_with_host(exe, deck, base, scale)
    print("the eroded cube's nodes fly free on the device from t = %g%s" %
          (t_eroded, ": the host run's histories" if HOST_BITS else ""))


# ---- A restart from a dump of a device run --------------------------------------------------

def restart(exe):
    """The Taylor bar with switch 1 writes a dump at 4 us and runs to 8 us;
    continued from that dump it ends with a dump bitwise equal to the
    uninterrupted run's and the same last history rows."""
    deck = taylor_deck("8.0000e-06").replace("1.0e-5, 1.0e-6\n", "1.0e-6, 1.0e-7, 4.0e-6\n")
    if "1.0e-6, 1.0e-7, 4.0e-6\n" not in deck:
        raise AssertionError("the Taylor deck has no output card to set the dump on")
    base = scratch("restart")
    first, continued = os.path.join(base, "first"), os.path.join(base, "continued")
    run(exe, first, deck.replace("*END\n", NODAL + "*END\n"), 2)
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        with open(os.path.join(first, name), "rb") as a, \
                open(os.path.join(continued, name), "wb") as b:
            b.write(a.read())
    full = dict(os.environ, OMP_NUM_THREADS="2", KESTROM_HOST_DEVICES="1")
    p = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=continued, env=full,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=900)
    if p.returncode != 0:
        raise AssertionError("the continued run ended with %d:\n%s" % (p.returncode,
                                                                      p.stdout[-3000:]))
    check_module_placed(continued)
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    q = subprocess.run([sys.executable, compare, os.path.join(first, "kestrom_database2.bin"),
                        os.path.join(continued, "kestrom_database2.bin")],
                       capture_output=True, text=True, timeout=300)
    if q.returncode != 0:
        raise AssertionError("the final dumps differ:\n%s%s" % (q.stdout[-3000:], q.stderr))
    for name in ("energy.out", "node.out", "part.out"):
        if data_lines(first, name)[-5:] != data_lines(continued, name)[-5:]:
            raise AssertionError("%s: the last rows differ (%s, %s)" % (name, first, continued))
    print("a device run continued from its dump ends as the uninterrupted run")


# ---- Selective mass scaling from its start time ---------------------------------------------

SMS_START = 1.0e-4


def sms_start(exe):
    """The free bar of the SMS decks with factor 0.2 from t = 1e-4 (a step
    the lumped masses still carry): on the device the histories equal the
    CPU run's byte for byte before the start, and those of a device run
    whose scaling starts after the end; from the start the scaled solve
    changes the velocities (by more than 1 % of the largest) and follows
    the CPU solve within 1e-3 of the largest."""
    text = open(os.path.join(HERE, "..", "sms", "bar_sms.k")).read()
    card = "         6         1       3.0       0.0       0.0\n"
    if card not in text:
        raise AssertionError("the SMS card of bar_sms.k changed")
    deck = text.replace(card, "         6         1       0.2       0.0%10.1e\n" % SMS_START)
    never = text.replace(card, "         6         1       0.2       0.0       1.0\n")
    base = scratch("sms_start")
    cpu, gpu, lumped = (os.path.join(base, n) for n in ("cpu", "gpu", "lumped"))
    run(exe, cpu, deck, 2)
    run(exe, gpu, deck.replace("*END\n", NODAL + "*END\n"), 2)
    run(exe, lumped, never.replace("*END\n", NODAL + "*END\n"), 2)
    check_module_placed(gpu)
    if "  Selective mass scaling: " not in info(gpu):
        raise AssertionError("gpu.info names no conjugate-gradient module:\n%s" % info(gpu))
    rows = {w: [l.split() for l in data_lines(w, "node.out")] for w in (cpu, gpu, lumped)}
    if not len(rows[cpu]) == len(rows[gpu]) == len(rows[lumped]) or len(rows[gpu]) < 100:
        raise AssertionError("node.out rows: %s" % [len(r) for r in rows.values()])
    largest = max(abs(float(v)) for r in rows[cpu] for v in r[8:11])
    changed = 0.0
    for a, b, c in zip(rows[cpu], rows[gpu], rows[lumped]):
        if float(b[0]) < SMS_START:
            if not a == b == c:
                raise AssertionError("before the start at t = %s: %s (CPU), %s (GPU), %s "
                                     "(lumped)" % (b[0], a, b, c))
            continue
        for x, y, z in zip(a[8:11], b[8:11], c[8:11]):
            if abs(float(x) - float(y)) > 1e-3 * largest:
                raise AssertionError("velocity at t = %s of node %s: %s on the host, %s on the "
                                     "device" % (b[0], b[1], x, y))
            changed = max(changed, abs(float(y) - float(z)))
    if changed <= 0.01 * largest:
        raise AssertionError("the scaling changes the velocities by %g only" % changed)
    print("selective mass scaling from t = %g on the device: the CPU's histories before, "
          "its solve after (velocities changed by %g)" % (SMS_START, changed))


CASES = {"taylor_nodal": taylor_nodal, "taylor_nodal_elements": taylor_nodal_elements,
         "loads": loads, "sms": sms, "periodic_host": periodic_host,
         "host_options": host_options, "advanced_row": advanced_row,
         "remaining_refusals": remaining_refusals, "constraints": constraints,
         "erosion": erosion, "restart": restart, "sms_start": sms_start}

if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv[1])
    HOST_BITS = sys.argv[3:] == ["host_bits"]
    CASES[sys.argv[2]](EXE)
