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

Usage: cycle_bench.py KESTROM [--sizes 10000,100000,1000000] [--cycles 100]
                      [--threads 1,N] [--materials elastic,jc] [--repeat 2]
                      [--keep DIR]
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--threads", default=f"1,{os.cpu_count()}")
    parser.add_argument("--materials", default="elastic,jc")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    kestrom = os.path.abspath(args.kestrom)
    root = args.keep or tempfile.mkdtemp(prefix="kestrom-cycle-")
    os.makedirs(root, exist_ok=True)
    print(f"{'case':24s}{'threads':>8s}{'us/el-cyc':>11s}{'RSS B/el':>10s}{'DB B/el':>9s}"
          f"{'load':>6s}  stopwatches (us/el-cyc)")
    for size in (int(s) for s in args.sizes.split(",")):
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
    if not args.keep:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
