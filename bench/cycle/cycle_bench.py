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

Usage: cycle_bench.py KESTROM [--sizes 10000,100000,1000000] [--cycles 100]
                      [--threads 1,N] [--materials elastic,jc] [--repeat 2]
                      [--taylor 11,11,271] [--taylor-window 1e-5] [--keep DIR]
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
        # node list, coordinates, reference inverse Jacobians, reference volumes, flags
        ("E", "r", 32 + 576 + 64 + 8), ("N", "r", 24),
        # U, U^-1 and the strains: read and written back
        ("E", "r", 3 * 384), ("E", "w", 3 * 384),
        # streamed out: point volumes, F, rotations, strain increments
        ("E", "w", 64 + 576 + 576 + 384),
        # material: stresses, history, energies read and written; stiffness written
        ("E", "r", 384 + 512 + 32), ("E", "w", 384 + 512 + 32 + 2 * 48),
        # element force vectors streamed out, read back by the gather with its entries
        ("E", "w", 192), ("E", "r", 192 + 64),
        # node forces: written whole by the gather (no clearing sweep)
        ("N", "w", 2 * 24),
    ],
    "time step": [("E", "r", 32 + 8 + 48 + 16), ("N", "r", 24), ("E", "w", 2 * 8)],
    "node stages": [
        # added mass, force check, accelerations, velocities, coordinates, energy sums
        ("N", "r", 8 + 24 + 24 + 24 + 16 + 24 + 24 + 24 + 24 + 24 + 24),
        ("N", "w", 2 * (8 + 24 + 24 + 16) + 24 + 24 + 24 + 24 + 2 * 24 + 24 + 8),
    ],
}


# Below four threads the three element stages run one after the other (the
# arithmetic binds there) and the hexl inverse Jacobians are stored: the
# Jacobian pass streams them out and the force pass reads them.
TAYLOR_BYTES_APART = {
    "strains and rotations": [
        ("E", "r", 32 + 576 + 64 + 8), ("N", "r", 24),
        ("E", "r", 3 * 384), ("E", "w", 3 * 384),
        # streamed out: inverse Jacobians, point volumes, F, rotations, strain increments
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


def taylor_bytes(elements, nodes, threads=4):
    """Bytes per element-cycle by stage and in all: TAYLOR_BYTES from four threads
    on, below with the element stages of TAYLOR_BYTES_APART."""
    table = dict(TAYLOR_BYTES)
    if threads < 4:
        del table["strains and rotations"]
        table = {**TAYLOR_BYTES_APART, **table}
    stages = {}
    for stage, rows in table.items():
        stages[stage] = sum(b * (1.0 if kind == "E" else nodes / elements)
                            for kind, _, b in rows)
    return stages, sum(stages.values())


def write_taylor_deck(path, mesh, window):
    """The Taylor rod deck of the given mesh with a shorter window, output off."""
    text = subprocess.run([sys.executable, TAYLOR_SCRIPT] + mesh.split(","), check=True,
                          capture_output=True, text=True).stdout
    text = re.sub(r"\*TIME\n(?:\$[^\n]*\n)*[^\n]*\n", f"*TIME\n{window:.4e}, 0.9\n", text, count=1)
    text = re.sub(r"\*OUTPUT\n(?:\$[^\n]*\n)*[^\n]*\n", "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n", text, count=1)
    text = re.sub(r"\*OUTPUT_NODE\n(?:[^*][^\n]*\n)*", "", text)
    with open(path, "w") as out:
        out.write(text)
    nodes = elements = 0
    block = None
    for line in text.splitlines():
        if line.startswith("*"):
            block = line.strip()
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


def run_case(kestrom, deck, threads, workdir):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    start = time.perf_counter()
    with open(os.path.join(workdir, "screen.txt"), "w") as screen:
        proc = subprocess.Popen([kestrom, f"i={os.path.basename(deck)}"],
                                cwd=workdir, env=env, stdout=screen, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    with open(os.path.join(workdir, "screen.txt")) as screen:
        text = screen.read()
    if status != 0:
        sys.exit(f"run failed ({status}) in {workdir}:\n{text[-2000:]}")
    clocks = stopwatches(text)
    cycle_time = clocks.get("total time", wall) - clocks.get("initialization", 0.0)
    return {"cycle_time": cycle_time, "rss": usage.ru_maxrss * 1024, "clocks": clocks,
            "database": database_bytes(text), "cycles": cycles_run(workdir)}


def run_taylor(kestrom, args, root):
    case = "taylor_" + args.taylor.replace(",", "_")
    folder = os.path.join(root, case)
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "taylor.k")
    elements, nodes = write_taylor_deck(deck, args.taylor, args.taylor_window)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--threads", default=f"1,{os.cpu_count()}")
    parser.add_argument("--materials", default="elastic,jc")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--taylor", default="11,11,271")
    parser.add_argument("--taylor-window", type=float, default=1.0e-5)
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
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
    if args.taylor:
        run_taylor(kestrom, args, root)
    if not args.keep:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
