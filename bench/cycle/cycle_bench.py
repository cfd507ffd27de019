#!/usr/bin/env python3
"""Cycle benchmark: linear-hexahedron blocks run for a fixed number of cycles.

For each block size (about 1e4, 1e5, 1e6 elements) and material (MAT_ELASTIC, and
MAT_JC driven into its plastic branch by a stretching initial velocity field), the
deck is written to a scratch folder and run with output off at 1 thread and at
all cores. Printed per case: microseconds per element-cycle of the whole run and
of each stopwatch of the timing report, the peak memory (resident set) and the
model database ("Used CPU memory") per element, and the load average of the
machine when the case ended (other work on the machine slows the runs with many
threads most: OpenMP threads that spin at the barriers of the parallel
regions of a cycle then wait for descheduled peers; on a shared machine run
with OMP_WAIT_POLICY=passive in the environment, which the runs inherit, to see
the code's own scaling). Each run is repeated --repeat times and the fastest one kept.
The cycle count is read from the last row of "dt.out", so a step that the
solver shortens below the fixed step cannot skew the figures.

Then the copper Taylor rod of examples/taylor_bar.py on its rigid wall (the mesh
given by --taylor, by default 11 11 271: 98,373 fully integrated hexahedra, Johnson-Cook),
run for a --taylor-window of 10 us with output off, at the same thread counts. Its row
also gives the bytes per element-cycle that the cycle moves to and from memory,
summed from the arrays each stage reads and writes (TAYLOR_BYTES below, kept in step
with the stages), and the memory rate that this makes at the measured time.

With --device, each Taylor rod (by default the example rod of 2,160 elements,
mesh 4,3,54, and the rod of 10^5, 11,11,271: --taylor takes meshes apart by
":" and --taylor-window one window or one per mesh; materials --taylor-materials,
by default the example's Johnson-Cook) runs on two paths at each thread count:
the CPU, and the same deck with the GPU command *GPU "1, 1" (element stages,
stress update and time integration on one emulated host device,
KESTROM_HOST_DEVICES=1). The paths run alternately, --repeat times each, and
the fastest run of each path by the element stages is kept. Printed side by
side, in us per element-cycle: the whole cycle, the element rows (strains,
stress, forces and their sum) and the nodal rows (acceleration, time
integration and their sum); the bytes per element-cycle of the element stages
and of the nodal stages (the device's from TAYLOR_BYTES_DEVICE and
nodes_bench.NODE_BYTES, its per-cycle copies between host and device arrays
included); the ratios device/CPU of the element and of the nodal sums; and the
device's module timers of gpu.info (compute, send and receive per module).

Then the reinforced-concrete slab of examples/rc_slab.py (its projectile run, and
with --slab-blast its blast run; --slab-window of simulated time from the
start, output off) at the same thread counts: us per element-cycle of the
whole run and of each stopwatch (the rebar and tie stages fall in
"miscellaneous", "contact update" and "time integration"; bench/connector_bench.py
times them one by one). --slab "" leaves it out.

Then the free-air particle blast of examples/particle_blast_plate.py (a TNT
charge of discrete particles in air loading a clamped plate; --particle-blast
particles, by default the example's 10,000, for --particle-window of simulated
time from the detonation, output off) at the same thread counts: us per
particle-cycle of the whole run and of each stopwatch ("discrete particles" is
the particle step, "particle contact" the contacts with the plate and the
impulse release; bench/particles_bench.cpp times the stages inside them), and
the resident set and the model database per particle. --particle-blast ""
leaves it out.

Then the closed gas box: a TNT ball (radius 0.12) lit at the centre of a closed
box of air [-0.5, 0.5]^3 in --gas-box cells per edge (by default 60: 216,000 cells),
the gas on the GPU gas module of one emulated host device (*GPU switch 5,
KESTROM_HOST_DEVICES=1), run for --gas-window of simulated time, output off:
us per cell and gas step of the gas stopwatch ("cfd"), of the device's gas
kernels (the "Fluid mechanics" rows of gpu.info) and of the rest, the driver's
own work and its host copies ("general get/set"), with that rest as a share
of the kernels (target: at most 5 % in cycles without a due copy).
--gas-box "" leaves it out.

Then the gas blast plate of examples/cfd_blast_plate.py (a TNT charge in a gas
domain of cells of --gas-plate m, by default the example's 0.01, loading the
clamped quarter plate coupled to it; --gas-plate-window of simulated time
from the detonation, by default the example's 0.8 ms, output off) at the same
thread counts: us per cell and gas step of the gas stopwatch ("cfd") and of
each device stage (gpu.info: flux and velocity, density and energy,
advection, diffusion, the driver's copies "general get/set"), the face
loads ("external forces") in us per coupled face and gas step, and the gas
step's share of the cycle. --gas-plate "" leaves it out.

Usage: cycle_bench.py KESTROM [--sizes 10000,100000,1000000] [--cycles 100]
                      [--threads 1,N] [--materials elastic,jc] [--repeat 2]
                      [--taylor 11,11,271] [--taylor-window 1e-5] [--keep DIR]
                      [--device] [--taylor-materials jc]
                      [--slab 20] [--slab-window 1e-4] [--slab-blast]
                      [--particle-blast 10000] [--particle-window 2e-4]
                      [--gas-box 60] [--gas-window 5e-4]
                      [--gas-plate 0.01] [--gas-plate-window 8e-4]
       (--sizes "" or --taylor "" leaves those cases out)
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

H = 1.0e-3  # element edge (m)
DT = 1.0e-8  # fixed step, well below the stable step of a 1 mm steel element


def block_dims(target):
    """nx x ny x nz close to target elements, a 4:2:1 brick."""
    k = max(1, round((target / 8.0) ** (1.0 / 3.0)))
    return 4 * k, 2 * k, k


def write_deck(path, dims, material, cycles):
    nx, ny, nz = dims
    with open(path, "w") as out:
        out.write("*KEYWORD\n*TIME\n")
        out.write(f"{cycles * DT:.6e}, 0.9, 0.0, {DT:.6e}\n")
        out.write("*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n")
        if material == "elastic":
            out.write("*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n")
        else:
            # A low yield stress so the stretching block is plastic from the first cycles.
            out.write('*MAT_JC\n"plastic steel"\n1, 7850.0, 2.1e11, 0.3\n'
                      "1.0e6, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n")
        out.write('*PART\n"block"\n1, 1\n')
        # A uniform stretching rate of 100 /s along x: plastic after a few cycles for JC.
        out.write("*INITIAL_VELOCITY\n         6         1       0.0       0.0       0.0"
                  "       0.0       0.0       0.0\n"
                  "       0.0       0.0       0.0     100.0       0.0       0.0\n")
        out.write("*NODE\n")
        nid = 0
        for k in range(nz + 1):
            for j in range(ny + 1):
                for i in range(nx + 1):
                    nid += 1
                    out.write(f"{nid:8d}{i * H:16.9e}{j * H:16.9e}{k * H:16.9e}\n")
        out.write("*ELEMENT_SOLID\n")
        eid = 0
        px, pxy = nx + 1, (nx + 1) * (ny + 1)
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    eid += 1
                    a = 1 + i + j * px + k * pxy
                    c = [a, a + 1, a + 1 + px, a + px]
                    c += [v + pxy for v in c]
                    out.write(f"{eid:8d}{1:8d}" + "".join(f"{v:8d}" for v in c) + "\n")
        out.write("*END\n")
    return nx * ny * nz


HERE = os.path.dirname(os.path.abspath(__file__))
TAYLOR_SCRIPT = os.path.join(HERE, "..", "..", "examples", "taylor_bar.py")

# Bytes per element (E) and per node (N) that each stage of a Taylor rod cycle
# (hexl, 8 points, Johnson-Cook with 8 history words a point, no contact) reads
# (r) and writes (w): each array of an element once, a node's values once per
# node. Writes that bypass the caches count once; other writes of an array
# that is not also read count twice (the line is read before it is written).
TAYLOR_BYTES = {
    # One sweep per element block runs the Jacobian, strain, material and force
    # bodies (timed as "strains and rotations"); a block's inverse Jacobians,
    # volumes, F, rotations and increments stay in local arrays between them.
    "strains and rotations": [
        # node list, reference volumes, flags; coordinates and reference
        # coordinates (the reference inverse Jacobians are formed from them)
        ("E", "r", 32 + 64 + 8), ("N", "r", 24 + 24),
        # U and the strains: read and written back (U^-1 is formed from U)
        ("E", "r", 2 * 384), ("E", "w", 2 * 384),
        # streamed out: point volumes, rotations, strain increments (the
        # frames' strain rate reads them); F stays in the block, nothing else
        # of this run reads it
        ("E", "w", 64 + 576 + 384),
        # material: stresses, history, energies read and written; stiffness written
        ("E", "r", 384 + 512 + 32), ("E", "w", 384 + 512 + 32 + 2 * 48),
        # element force vectors streamed out, read back by the gather with its entries
        ("E", "w", 192), ("E", "r", 192 + 64),
        # node forces: written whole by the gather (no clearing sweep)
        ("N", "w", 2 * 24),
    ],
    "time step": [("E", "r", 32 + 8 + 48 + 16), ("N", "r", 24), ("E", "w", 2 * 8)],
    "node stages": [
        # added mass, force check, accelerations, velocities, coordinates, energy
        # sums; the integration's per-node work and step-change terms, written
        # in the node sweep and read by the block sums
        ("N", "r", 8 + 24 + 24 + 24 + 16 + 24 + 24 + 24 + 24 + 24 + 24 + 24 + 8),
        ("N", "w", 2 * (8 + 24 + 24 + 16) + 24 + 24 + 24 + 24 + 2 * 24 + 24 + 8 + 24 + 8),
    ],
}


# Below four threads the three element stages run one after the other (the
# arithmetic binds there) and the hexl inverse Jacobians are stored: the
# Jacobian pass streams them out and the force pass reads them.
TAYLOR_BYTES_APART = {
    "strains and rotations": [
        ("E", "r", 32 + 576 + 64 + 8), ("N", "r", 24),
        ("E", "r", 2 * 384), ("E", "w", 2 * 384),
        # streamed out: inverse Jacobians, point volumes, F, rotations, strain
        # increments (F and the increments to the stages' buffers where the
        # database does not keep them)
        ("E", "w", 576 + 64 + 576 + 576 + 384),
    ],
    "stress update": [
        # flags, increments, stresses, strains, history, volumes, energies
        ("E", "r", 8 + 384 + 384 + 384 + 512 + 64 + 32),
        ("E", "w", 384 + 512 + 32 + 2 * 48),
    ],
    "internal forces": [
        # flags, volumes, stresses, rotations, inverse Jacobians
        ("E", "r", 8 + 64 + 384 + 576 + 576),
        # element force buffer: written (line read first), read by the gather
        ("E", "w", 2 * 192), ("E", "r", 192 + 64),
        ("N", "w", 2 * 24),
    ],
}


# The element stages with GPU switch 2 (one emulated device, hexl, 8 points) at
# any thread count: the Jacobian, strain, force and gather kernels apart, and
# the copies between host and device arrays. A copy reads its source and
# writes its target once (memmove of arrays this size streams its stores).
# Rows marked "host" are for a material without a device model (stresses on
# the host: the device hands the increments, status and strains over and takes
# the stresses back), "device" for one with (the stress kernel and its copies);
# the rest are for both.
TAYLOR_BYTES_DEVICE = {
    "strains and rotations": [
        # status and element sizes sent
        ("E", "r", 4 + 8, ""), ("E", "w", 4 + 8, ""),
        # Jacobian kernel: status, node list, coordinates, reference inverse
        # Jacobians, reference volumes; inverse Jacobians, volumes, F written
        ("E", "r", 4 + 32 + 576 + 64, ""), ("N", "r", 24, ""),
        ("E", "w", 2 * (576 + 64 + 576), ""),
        # strain kernel: status, rigid flags, F, volumes; U, strains read
        # and written; rotations and increments written
        ("E", "r", 4 + 4 + 576 + 64 + 64 + 2 * 384, ""), ("E", "w", 2 * 384, ""),
        ("E", "w", 2 * (576 + 384), ""),
        # point volumes received
        ("E", "r", 64, ""), ("E", "w", 64, ""),
        # increments, status and strains received; status scanned twice
        ("E", "r", 384 + 4 + 384 + 2 * 4, "host"), ("E", "w", 384 + 4 + 384, "host"),
    ],
    "stress update": [
        # stress kernel: status, stresses, strains, increments, volumes, reference
        # volumes, history, element size; stresses, history, stiffness written
        ("E", "r", 4 + 384 + 384 + 384 + 64 + 64 + 640 + 8, "device"),
        ("E", "w", 384 + 640 + 2 * 48, "device"),
        # energy halves: cleared, added, summed per block; status received, scanned
        ("E", "w", 64 + 64, "device"), ("E", "r", 64 + 64, "device"),
        ("E", "r", 4 + 4, "device"), ("E", "w", 4, "device"),
        # plastic strain and damage taken out of the history for the output:
        # each kernel reads a point's history line and writes a float (line
        # read first); the damage received by the host every cycle
        ("E", "r", 2 * 512, "device"), ("E", "w", 2 * 2 * 32, "device"),
        ("E", "r", 32, "device"), ("E", "w", 32, "device"),
    ],
    "internal forces": [
        # stresses sent
        ("E", "r", 384, "host"), ("E", "w", 384, "host"),
        # node forces cleared
        ("N", "w", 24, ""),
        # force kernel: status, volumes, stresses, inverse Jacobians, rotations,
        # node list, slot places; slot forces written (line read first)
        ("E", "r", 4 + 64 + 384 + 576 + 576 + 32 + 32, ""), ("E", "w", 2 * 192, ""),
        # gather: node runs, keys and forces; slot forces
        ("N", "r", 8 + 4 + 24, ""), ("E", "r", 192, ""), ("N", "w", 24, ""),
        # no planned copies of rotations, strains and stresses: the host
        # device has no copy engine to hide them behind the force pass, so
        # the host fetches them at its outputs only
        # node forces received
        ("N", "r", 24, ""), ("N", "w", 24, ""),
    ],
}

# History bytes of an element (8 points) by material: TAYLOR_BYTES counts the
# Johnson-Cook ones (8 words a point), read and written by the material.
HISTORY_BYTES = {"jc": 512, "elastic": 640}


def stage_sums(table, elements, nodes):
    return {stage: sum(row[2] * (1.0 if row[0] == "E" else nodes / elements) for row in rows)
            for stage, rows in table.items()}


def taylor_bytes(elements, nodes, threads=4, material="jc"):
    """Bytes per element-cycle by stage and in all: TAYLOR_BYTES from four threads
    on, below with the element stages of TAYLOR_BYTES_APART."""
    table = dict(TAYLOR_BYTES)
    if threads < 4:
        del table["strains and rotations"]
        table = {**TAYLOR_BYTES_APART, **table}
    stages = stage_sums(table, elements, nodes)
    # The material reads and writes its history once.
    stages["stress update" if threads < 4 else "strains and rotations"] += \
        2 * (HISTORY_BYTES[material] - HISTORY_BYTES["jc"])
    return stages, sum(stages.values())


def taylor_device_bytes(elements, nodes, stress_on_device, material="jc"):
    """Bytes per element-cycle of the element stages on the device, by stage."""
    skip = "host" if stress_on_device else "device"
    table = {stage: [r for r in rows if r[3] != skip] for stage, rows in TAYLOR_BYTES_DEVICE.items()}
    stages = stage_sums(table, elements, nodes)
    if not stress_on_device:
        # The host material update, as the CPU stages apart run it.
        stages["stress update"] = taylor_bytes(elements, nodes, 1, material)[0]["stress update"]
    return stages


# GPU switches 1 and 2 of *GPU: time integration and the element stages on one device.
GPU_CARD = "*GPU\n1, 1\n"


def elastic_material(match):
    """*MAT_ELASTIC with the name, id, density, modulus and Poisson ratio of a
    *MAT_JC block."""
    lines = match.group(0).splitlines()[1:]
    name = next(l for l in lines if l.startswith('"'))
    first = next(l for l in lines if l.strip() and l[0] not in '$"')
    return f"*MAT_ELASTIC\n{name}\n{', '.join(f.strip() for f in first.split(',')[:4])}\n"


def write_taylor_deck(path, mesh, window, material="jc", device=False):
    """The Taylor rod deck of the given mesh with a shorter window, output off;
    an elastic rod of the same copper, the element stages on the device."""
    text = subprocess.run([sys.executable, TAYLOR_SCRIPT] + mesh.split(","), check=True,
                          capture_output=True, text=True).stdout
    text = re.sub(r"\*TIME\n(?:\$[^\n]*\n)*[^\n]*\n", f"*TIME\n{window:.4e}, 0.9\n", text, count=1)
    text = re.sub(r"\*OUTPUT\n(?:\$[^\n]*\n)*[^\n]*\n", "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n", text, count=1)
    text = re.sub(r"\*OUTPUT_NODE\n(?:[^*][^\n]*\n)*", "", text)
    if material == "elastic":
        text = re.sub(r"\*MAT_JC\n(?:[^*][^\n]*\n)*", elastic_material, text, count=1)
    if device:
        text = text.replace("*END\n", GPU_CARD + "*END\n")
    with open(path, "w") as out:
        out.write(text)
    nodes = elements = 0
    block = None
    for line in text.splitlines():
        if line.startswith("*"):
            block = line.strip()
        elif line.startswith("$"):
            continue  # the field names under a keyword
        elif block == "*NODE":
            nodes += 1
        elif block == "*ELEMENT_SOLID":
            elements += 1
    return elements, nodes


def stopwatches(text):
    """Rows of the timing report: label -> seconds."""
    rows, inside = {}, False
    for line in text.splitlines():
        if line.strip() == "TIMING INFORMATION":
            inside = True
            continue
        if inside:
            if not line.strip():
                if rows:
                    break
                continue
            m = re.match(r"^ (\S.*?)\s{2,}([0-9.Ee+-]+)", line)
            if m:
                rows[m.group(1).strip()] = float(m.group(2))
    return rows


def database_bytes(text):
    """The model database size from the "Used CPU memory" line, in bytes."""
    m = re.search(r"Used CPU memory:\s*([0-9]+)\s*(MB|kB)", text)
    if not m:
        return 0
    return int(m.group(1)) * (1048576 if m.group(2) == "MB" else 1024)


def cycles_run(workdir):
    """The number of time steps of the last row of "dt.out"."""
    last = None
    with open(os.path.join(workdir, "dt.out")) as rows:
        for line in rows:
            if line.strip() and not line.startswith("#"):
                last = line
    if last is None:
        sys.exit(f"no time-step rows in {workdir}/dt.out")
    return int(last.split()[-2])


def gpu_timers(workdir):
    """Rows of the GPU timing table of "gpu.info": "module row" -> (total,
    compute, send, receive) seconds, the module named by its first word
    ("general get/set", "element lhex strains"); a module's own row and the
    "Total time" have their total alone."""
    rows, inside, module = {}, False, ""
    path = os.path.join(workdir, "gpu.info")
    if not os.path.exists(path):
        return rows
    with open(path) as info:
        for line in info:
            if line.strip() == "[ GPU TIMING INFO ]":
                inside = True
            elif inside and line.startswith("["):
                break
            elif inside:
                m = re.match(r"^\s+(\S.*?)\s{2,}([0-9.Ee+-]+(?:\s+[0-9.Ee+-]+)*)\s*$", line)
                if m and m.group(1) != "MODULE":
                    values = tuple(float(v) for v in m.group(2).split())
                    if len(values) == 1:
                        module = m.group(1).split()[0].lower()
                        rows[m.group(1)] = values
                    else:
                        rows[f"{module} {m.group(1)}"] = values
    return rows


def run_case(kestrom, deck, threads, workdir, extra_env=None, extra_args=()):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), **(extra_env or {}))
    gpu_info = os.path.join(workdir, "gpu.info")
    if os.path.exists(gpu_info):
        os.remove(gpu_info)
    start = time.perf_counter()
    with open(os.path.join(workdir, "screen.txt"), "w") as screen:
        proc = subprocess.Popen([kestrom, f"i={os.path.basename(deck)}"] + list(extra_args),
                                cwd=workdir, env=env, stdout=screen, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    with open(os.path.join(workdir, "screen.txt")) as screen:
        text = screen.read()
    if status != 0:
        sys.exit(f"run failed ({status}) in {workdir}:\n{text[-2000:]}")
    clocks = stopwatches(text)
    cycle_time = clocks.get("total time", wall) - clocks.get("initialization", 0.0)
    return {"cycle_time": cycle_time, "wall": wall, "rss": usage.ru_maxrss * 1024, "clocks": clocks,
            "database": database_bytes(text), "cycles": cycles_run(workdir),
            "gpu": gpu_timers(workdir)}


def run_taylor(kestrom, args, root):
    case = "taylor_" + args.taylor.replace(",", "_")
    folder = os.path.join(root, case)
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "taylor.k")
    elements, nodes = write_taylor_deck(deck, args.taylor, float(args.taylor_window.split(":")[0]))
    for threads in sorted({min(int(t), 4) for t in args.threads.split(",")}):
        stages, total = taylor_bytes(elements, nodes, threads)
        print(f"{case}: {elements} elements, {nodes} nodes; bytes per element-cycle on "
              f"{'1-3' if threads < 4 else '4+'} threads {total:.0f} ("
              + ", ".join(f"{k} {v:.0f}" for k, v in stages.items()) + ")")
    print(f"{'case':24s}{'threads':>8s}{'us/el-cyc':>11s}{'B/el-cyc':>10s}{'GB/s':>7s}"
          f"{'RSS B/el':>10s}{'DB B/el':>9s}{'load':>6s}  stopwatches (us/el-cyc)")
    for threads in (int(t) for t in args.threads.split(",")):
        runs = [run_case(kestrom, deck, threads, folder) for _ in range(args.repeat)]
        best = min(runs, key=lambda r: r["cycle_time"])
        per = 1e6 / (elements * best["cycles"])
        skip = ("total time", "initialization")
        detail = ", ".join(f"{k} {v * per:.3f}" for k, v in best["clocks"].items()
                           if k not in skip and v > 0)
        total = taylor_bytes(elements, nodes, threads)[1]
        us = best["cycle_time"] * per
        print(f"{case:24s}{threads:8d}{us:11.3f}{total:10.0f}{total / us / 1e3:7.1f}"
              f"{best['rss'] / elements:10.0f}{best['database'] / elements:9.0f}"
              f"{os.getloadavg()[0]:6.1f}  {detail}", flush=True)


SLAB_SCRIPT = os.path.join(HERE, "..", "..", "examples", "rc_slab.py")


def run_slab(kestrom, args, root):
    variants = [("projectile", [])] + ([("blast", ["--blast"])] if args.slab_blast else [])
    for name, extra in variants:
        case = f"slab_{name}_{args.slab}"
        folder = os.path.join(root, case)
        os.makedirs(folder, exist_ok=True)
        deck = os.path.join(folder, "slab.k")
        text = subprocess.run([sys.executable, SLAB_SCRIPT, "--cells", args.slab, "--end",
                               args.slab_window] + extra, stdout=subprocess.PIPE,
                              check=True).stdout.decode()
        # Output off: the frames and rows at the end only.
        lines = text.split("\n")
        at = lines.index("*OUTPUT") + 2
        lines[at] = "1.0, 1.0, 0.0"
        with open(deck, "w") as f:
            f.write("\n".join(lines))
        elements = sum(1 for line in lines[lines.index("*ELEMENT_SOLID") + 2:]
                       if line[:1] == " " and len(line) >= 80)
        for threads in (int(t) for t in args.threads.split(",")):
            runs = [run_case(kestrom, deck, threads, folder) for _ in range(args.repeat)]
            best = min(runs, key=lambda r: r["cycle_time"])
            per = 1e6 / (elements * best["cycles"])
            skip = ("total time", "initialization")
            detail = ", ".join(f"{k} {v * per:.3f}" for k, v in best["clocks"].items()
                               if k not in skip and v > 0)
            print(f"{case:24s}{threads:8d}{best['cycle_time'] * per:11.3f}"
                  f"{best['rss'] / elements:10.0f}{best['database'] / elements:9.0f}"
                  f"{os.getloadavg()[0]:6.1f}  {detail}", flush=True)


PARTICLE_SCRIPT = os.path.join(HERE, "..", "..", "examples", "particle_blast_plate.py")


def particle_count(workdir):
    """The particles of the domain from the set-up's echo in "kestrom.info"."""
    with open(os.path.join(workdir, "kestrom.info")) as info:
        for line in info:
            if line.strip().startswith("Total number of particles"):
                return int(line.split()[-1])
    sys.exit(f"no particle domain in {workdir}/kestrom.info")


def run_particle_blast(kestrom, args, root):
    """The free-air particle blast example (--particle-blast particles,
    --particle-window of simulated time from the detonation on, output off):
    us per particle-cycle of the whole run, of the particle step ("discrete
    particles") and of the particle contacts with the plate ("particle
    contact"), the resident set and the model database per particle."""
    case = f"particle_blast_{args.particle_blast}"
    folder = os.path.join(root, case)
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "blast.k")
    text = subprocess.run([sys.executable, PARTICLE_SCRIPT, "--particles", args.particle_blast,
                           "--end", args.particle_window], stdout=subprocess.PIPE,
                          check=True).stdout.decode()
    lines = text.split("\n")
    at = lines.index("*OUTPUT") + 2
    lines[at] = "1.0, 1.0, 0.0"
    with open(deck, "w") as f:
        f.write("\n".join(lines))
    print(f"{'case':24s}{'threads':>8s}{'us/p-cyc':>11s}{'RSS B/p':>10s}{'DB B/p':>9s}"
          f"{'load':>6s}  stopwatches (us/particle-cycle)")
    for threads in (int(t) for t in args.threads.split(",")):
        runs = [run_case(kestrom, deck, threads, folder) for _ in range(args.repeat)]
        best = min(runs, key=lambda r: r["cycle_time"])
        particles = particle_count(folder)
        per = 1e6 / (particles * best["cycles"])
        skip = ("total time", "initialization")
        detail = ", ".join(f"{k} {v * per:.3f}" for k, v in best["clocks"].items()
                           if k not in skip and v > 0)
        print(f"{case:24s}{threads:8d}{best['cycle_time'] * per:11.3f}"
              f"{best['rss'] / particles:10.0f}{best['database'] / particles:9.0f}"
              f"{os.getloadavg()[0]:6.1f}  {detail} ({best['cycles']} cycles)", flush=True)


def write_gas_box_deck(path, cells, window):
    size = 1.0 / cells
    gpu = "".join("%10d" % (1 if k == 4 else 0) for k in range(8))
    text = "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", f"{window:.6e}, 0.9, 0.0, 0.0",
        "*OUTPUT", "1.0, 1.0, 0.0",
        "*CFD_DOMAIN", '"gas"', "1", f"0, 0, {size:.9g}, 1",
        "-0.5, -0.5, -0.5, 0.5, 0.5, 0.5, 0", "1, 1, 1, 1, 1, 1", "0",
        "*GEOMETRY_SPHERE", '"charge"', "1, 0", "0, 0, 0, 0.12",
        "*CFD_HE", '"tnt"', "2, 2", "TNT, 1, 0", "0", "0", "0",
        "*CFD_DETONATION", '"centre"', "3", "0, 0, 0, 0, 0, 0, 0, 0",
        # A soft cube far from the gas: the structure of the run.
        "*PART", '"cube"', "1, 1", "*MAT_ELASTIC", "1, 1000.0, 1.0e6, 0.3", "*NODE"] +
        [f"{1 + i + 2 * j + 4 * k}, {5 + 0.1 * i:g}, {0.1 * j:g}, {0.1 * k:g}"
         for k in range(2) for j in range(2) for i in range(2)] +
        ["*ELEMENT_SOLID", "1, 1, 1, 2, 4, 3, 5, 6, 8, 7", "*GPU", gpu, "*END"])
    with open(path, "w") as f:
        f.write(text + "\n")
    return cells ** 3


def gas_steps(workdir):
    """The gas step count of the last row of "cfd.out"."""
    with open(os.path.join(workdir, "cfd.out")) as f:
        rows = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return int(rows[-1][-1])


def run_gas_box(kestrom, args, root):
    case = f"gas_box_{args.gas_box}"
    folder = os.path.join(root, case)
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "box.k")
    cells = write_gas_box_deck(deck, int(args.gas_box), float(args.gas_window))
    print(f"{'case':24s}{'threads':>8s}{'us/c-step':>11s}{'kernels':>9s}{'rest':>8s}{'rest %':>8s}"
          f"{'copies':>8s}{'load':>6s}  gas kernels (us/cell-step)")
    for threads in (int(t) for t in args.threads.split(",")):
        runs = [run_case(kestrom, deck, threads, folder, {"KESTROM_HOST_DEVICES": "1"})
                for _ in range(args.repeat)]
        best = min(runs, key=lambda r: r["clocks"].get("cfd", 0.0))
        per = 1e6 / (cells * gas_steps(folder))
        gas = best["clocks"].get("cfd", 0.0)
        kernels = {k: v for k, v in best["gpu"].items() if k.startswith("fluid ")}
        kernel_total = sum(v[1] + v[2] + v[3] for v in kernels.values())
        copies = best["gpu"].get("general get/set", (0.0,))[0]
        rest = gas - kernel_total
        detail = ", ".join(f"{k[6:]} {v[0] * per:.4f}" for k, v in kernels.items())
        print(f"{case:24s}{threads:8d}{gas * per:11.4f}{kernel_total * per:9.4f}{rest * per:8.4f}"
              f"{100 * rest / max(kernel_total, 1e-30):8.2f}{copies * per:8.4f}"
              f"{os.getloadavg()[0]:6.1f}  {detail} ({gas_steps(folder)} gas steps)", flush=True)


GAS_PLATE_SCRIPT = os.path.join(HERE, "..", "..", "examples", "cfd_blast_plate.py")


def gas_cells(workdir):
    """Cells of the gas grid, from the deck's domain box and cell size."""
    with open(os.path.join(workdir, "plate.k")) as f:
        lines = [l for l in f.read().splitlines() if not l.startswith("$")]
    at = lines.index("*CFD_DOMAIN")
    size = float(lines[at + 3].split(",")[2])
    box = [float(v) for v in lines[at + 4].split(",")[:6]]
    return round((box[3] - box[0]) / size) * round((box[4] - box[1]) / size) * \
        round((box[5] - box[2]) / size)


def run_gas_plate(kestrom, args, root):
    case = f"gas_plate_{args.gas_plate}"
    folder = os.path.join(root, case)
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "plate.k")
    across = 10
    text = subprocess.run([sys.executable, GAS_PLATE_SCRIPT, "--cell", args.gas_plate,
                           "--across", str(across), "--end", args.gas_plate_window,
                           "--output", "1.0", "--frames", "1.0"],
                          stdout=subprocess.PIPE, check=True, text=True).stdout
    with open(deck, "w") as f:
        f.write(text)
    cells = gas_cells(folder)
    faces = 2 * across * across + 4 * across * 2  # the quarter plate's surface quadrilaterals
    print(f"{'case':24s}{'threads':>8s}{'us/c-step':>11s}{'kernels':>9s}{'copies':>8s}"
          f"{'us/face':>9s}{'gas %':>7s}{'load':>6s}  gas stages (us/cell-step)")
    for threads in (int(t) for t in args.threads.split(",")):
        runs = [run_case(kestrom, deck, threads, folder, {"KESTROM_HOST_DEVICES": "1"})
                for _ in range(args.repeat)]
        best = min(runs, key=lambda r: r["cycle_time"])
        steps = gas_steps(folder)
        per = 1e6 / (cells * steps)
        gas = best["clocks"].get("cfd", 0.0)
        kernels = {k: v for k, v in best["gpu"].items() if k.startswith("fluid ")}
        kernel_total = sum(v[1] + v[2] + v[3] for v in kernels.values())
        copies = best["gpu"].get("general get/set", (0.0,))[0]
        loads = best["clocks"].get("external forces", 0.0) * 1e6 / (faces * steps)
        detail = ", ".join(f"{k[6:]} {v[0] * per:.4f}" for k, v in kernels.items())
        print(f"{case:24s}{threads:8d}{gas * per:11.4f}{kernel_total * per:9.4f}"
              f"{copies * per:8.4f}{loads:9.3f}{100 * gas / max(best['cycle_time'], 1e-30):7.1f}"
              f"{os.getloadavg()[0]:6.1f}  {detail} ({cells} cells, {steps} gas steps, "
              f"{best['cycles']} cycles)", flush=True)


ELEMENT_STAGES = ("strains and rotations", "stress update", "internal forces")
NODAL_STAGES = ("acceleration", "time integration")


def nodal_bytes(path, elements, nodes):
    """Bytes per element-cycle of the nodal stages (nodes_bench.NODE_BYTES, per
    node-cycle, of a model without contact or constraints), by stage."""
    from nodes_bench import NODE_BYTES
    return {k: v * nodes / elements for k, v in NODE_BYTES[path].items()}


def run_taylor_device(kestrom, args, root):
    """Each Taylor rod on the CPU and with the GPU command on one host device,
    the two paths alternately, side by side per thread count, and the ratios
    of their element and nodal stages. The fastest of the repeats of each path
    by the element stages is kept."""
    env = {"KESTROM_HOST_DEVICES": "1"}
    meshes = [m for m in args.taylor.split(":") if m]
    windows = [float(w) for w in str(args.taylor_window).split(":")]
    print(f"{'case':24s}{'threads':>8s}{'path':>7s}{'cycle':>8s}{'elements':>9s}{'strains':>8s}"
          f"{'stress':>8s}{'forces':>8s}{'nodal':>8s}{'accel':>8s}{'integr':>8s}{'B/el-cyc':>9s}"
          f"{'B nodal':>8s}{'load':>6s}  (us/el-cyc; bytes per element-cycle of the element "
          "and the nodal stages)")
    for index, mesh in enumerate(meshes):
        window = windows[min(index, len(windows) - 1)]
        for material in args.taylor_materials.split(","):
            case = "taylor_" + mesh.replace(",", "_") + "_" + material
            decks = {}
            for path in ("cpu", "device"):
                folder = os.path.join(root, case, path)
                os.makedirs(folder, exist_ok=True)
                deck = os.path.join(folder, "taylor.k")
                elements, nodes = write_taylor_deck(deck, mesh, window, material, path == "device")
                decks[path] = (deck, folder)
            for threads in (int(t) for t in args.threads.split(",")):
                runs = {path: [] for path in decks}
                for _ in range(args.repeat):
                    for path, (deck, folder) in decks.items():
                        runs[path].append(run_case(kestrom, deck, threads, folder,
                                                   env if path == "device" else None))
                sums = {}
                for path in decks:
                    best = min(runs[path],
                               key=lambda r: sum(r["clocks"].get(k, 0.0) for k in ELEMENT_STAGES))
                    per = 1e6 / (elements * best["cycles"])
                    us = [best["clocks"].get(k, 0.0) * per for k in ELEMENT_STAGES]
                    nodal = [best["clocks"].get(k, 0.0) * per for k in NODAL_STAGES]
                    sums[path] = (sum(us), sum(nodal))
                    if path == "cpu":
                        stages = taylor_bytes(elements, nodes, threads, material)[0]
                    else:
                        on_device = any(k.endswith(" stress") for k in best["gpu"])
                        stages = taylor_device_bytes(elements, nodes, on_device, material)
                    moved = sum(stages.get(k, 0.0) for k in ELEMENT_STAGES)
                    moved_nodal = sum(nodal_bytes(path, elements, nodes).values())
                    print(f"{case:24s}{threads:8d}{path:>7s}{best['cycle_time'] * per:8.3f}"
                          f"{sum(us):9.3f}" + "".join(f"{u:8.3f}" for u in us)
                          + f"{sum(nodal):8.3f}" + "".join(f"{u:8.3f}" for u in nodal)
                          + f"{moved:9.0f}{moved_nodal:8.0f}{os.getloadavg()[0]:6.1f}",
                          flush=True)
                    if path == "device":
                        timers = "; ".join(
                            f"{k} {v[0] * per:.3f}" + (
                                f" = compute {v[1] * per:.3f} + send {v[2] * per:.3f}"
                                f" + receive {v[3] * per:.3f}" if len(v) == 4 else "")
                            for k, v in best["gpu"].items() if len(v) == 4 or k == "Total time")
                        print(f"{'':24s}  gpu.info (us/el-cyc): {timers}")
                if sums["cpu"][0] > 0 and sums["cpu"][1] > 0:
                    print(f"{case:24s}{threads:8d}  ratio device/cpu: element stages "
                          f"{sums['device'][0] / sums['cpu'][0]:.2f}, nodal stages "
                          f"{sums['device'][1] / sums['cpu'][1]:.2f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--threads", default=f"1,{os.cpu_count()}")
    parser.add_argument("--materials", default="elastic,jc")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--taylor", default=None)
    parser.add_argument("--taylor-window", default="1.0e-5")
    parser.add_argument("--keep", default="")
    parser.add_argument("--device", action="store_true")
    parser.add_argument("--taylor-materials", default="jc")
    parser.add_argument("--slab", default="20")
    parser.add_argument("--slab-window", default="1.0e-4")
    parser.add_argument("--slab-blast", action="store_true")
    parser.add_argument("--particle-blast", default="10000")
    parser.add_argument("--particle-window", default="2.0e-4")
    parser.add_argument("--gas-box", default="60")
    parser.add_argument("--gas-window", default="5.0e-4")
    parser.add_argument("--gas-plate", default="0.01")
    parser.add_argument("--gas-plate-window", default="8.0e-4")
    args = parser.parse_args()
    if args.taylor is None:
        args.taylor = "4,3,54:11,11,271" if args.device else "11,11,271"
    kestrom = os.path.abspath(args.kestrom)
    root = args.keep or tempfile.mkdtemp(prefix="kestrom-cycle-")
    os.makedirs(root, exist_ok=True)
    if args.sizes:
        print(f"{'case':24s}{'threads':>8s}{'us/el-cyc':>11s}{'RSS B/el':>10s}{'DB B/el':>9s}"
              f"{'load':>6s}  stopwatches (us/el-cyc)")
    for size in (int(s) for s in args.sizes.split(",") if s):
        for material in args.materials.split(","):
            case = f"hexl_{size}_{material}"
            folder = os.path.join(root, case)
            os.makedirs(folder, exist_ok=True)
            deck = os.path.join(folder, "block.k")
            elements = write_deck(deck, block_dims(size), material, args.cycles)
            for threads in (int(t) for t in args.threads.split(",")):
                runs = [run_case(kestrom, deck, threads, folder) for _ in range(args.repeat)]
                best = min(runs, key=lambda r: r["cycle_time"])
                per = 1e6 / (elements * best["cycles"])
                skip = ("total time", "initialization")
                detail = ", ".join(f"{k} {v * per:.3f}" for k, v in best["clocks"].items()
                                   if k not in skip and v > 0)
                print(f"{case:24s}{threads:8d}{best['cycle_time'] * per:11.3f}"
                      f"{best['rss'] / elements:10.0f}{best['database'] / elements:9.0f}"
                      f"{os.getloadavg()[0]:6.1f}  {detail}", flush=True)
    if args.taylor and args.device:
        run_taylor_device(kestrom, args, root)
    elif args.taylor:
        run_taylor(kestrom, args, root)
    if args.slab:
        run_slab(kestrom, args, root)
    if args.particle_blast:
        run_particle_blast(kestrom, args, root)
    if args.gas_box:
        run_gas_box(kestrom, args, root)
    if args.gas_plate:
        run_gas_plate(kestrom, args, root)
    if not args.keep:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
