#!/usr/bin/env python3
"""Nodal-stage benchmark: acceleration, time integration and the SMS solve.

Blocks of linear hexahedra (elastic steel stretching at 100 /s, the decks of
cycle_bench.py) with about 1e4, 1e5 and 1e6 nodes run for a fixed number of
cycles at a fixed step with output off, at 1 thread and at all cores, each on
two paths: the CPU, and the nodal stages on one emulated host device (GPU
switch 1 of *GPU, KESTROM_HOST_DEVICES=1; the element stages stay on the
CPU). Each case runs in two variants: "lumped" (a = F / m) and "sms" (*SMS
with factor 10 on every part, the accelerations solved by conjugate
gradients: on the CPU by the host solve, on the device by the device solve).

Printed per case and path, in microseconds per node-cycle: the
"acceleration" and "time integration" rows of the timing report and their
sum, for "lumped" the bytes per node-cycle that these stages move to and
from memory (summed from the arrays each stage reads and writes, NODE_BYTES
below) and the memory rate that this makes; for "sms" also the solve as the difference
of the acceleration rows of the sms and lumped runs of the same path and
thread count, and on the device the "sms" row of gpu.info (the module's
compute, send and receive time). The paths run alternately, --repeat times,
and the fastest run of each path (by the sum of the two nodal rows) is kept;
the ratio device/CPU of that sum closes each case.

The cycle count of a size is --node-cycles / nodes (at least --min-cycles),
so every size runs about as many node-cycles; the element stages of the
largest block dominate its wall time (about 1 us per element-cycle at one
thread). The cycle count is read from "dt.out".

On a shared machine run with OMP_WAIT_POLICY=passive in the environment (see
cycle_bench.py).

Usage: nodes_bench.py KESTROM [--sizes 10000,100000,1000000]
                      [--node-cycles 1e7] [--min-cycles 10] [--threads 1,N]
                      [--repeat 3] [--variants lumped,sms] [--paths cpu,device]
                      [--keep DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cycle_bench import run_case, write_deck  # noqa: E402

# GPU switch 1 of *GPU (time integration) at 1: the nodal stages on one device.
GPU_NODES_CARD = "*GPU\n" + "".join(f"{v:10d}" for v in (1, 0, 0, 0, 0, 0, 0, 0)) + "\n"
# Selective mass scaling with factor 10 on every part from the start.
SMS_CARD = "*SMS\n" + "".join(f"{v:>10s}" for v in ("100", "0", "10.0", "0.0", "0.0")) + "\n"

NODAL_STAGES = ("acceleration", "time integration")

# Bytes per node-cycle of the nodal stages of these blocks (one merge level
# holding every node, no contact, damping or constraints), by path and stage:
# each array once per sweep that touches it, written arrays that are not also
# read counted twice (the line is read before it is written). The host device
# keeps its arrays in host memory: its copies read the source and write the
# target once.
NODE_BYTES = {
    "cpu": {
        # force check (force); force sums (free flag, external and internal
        # force, augmentation list pointers; working force written); masses
        # (mass, added mass; own and working mass written); transfer and
        # a = F / m (free flag, working force, working mass; force and
        # acceleration written)
        "acceleration": 24 + (4 + 24 + 24 + 16 + 2 * 24) + (8 + 8 + 2 * 8 + 2 * 8)
                        + (4 + 24 + 8 + 2 * 24 + 2 * 24),
        # velocities (acceleration, velocity, boundary code, rigid flag; velocity
        # written); moves (old coordinates written, coordinates, displacements,
        # velocity, free and rigid flags); work (external force read and
        # cleared, speed written, work terms written and read by the block sums)
        "time integration": (24 + 24 + 4 + 4 + 24) + (2 * 24 + 24 + 24 + 24 + 24 + 4 + 4)
                            + (24 + 24 + 2 * 8 + 2 * 24),
    },
    "device": {
        # uploads: free flag, external force, internal force, mass, added mass;
        # force sum kernel (force, external force, free flag; force written);
        # force snapshot copy; mass sum (mass, added mass; mass written) and its
        # snapshot; the level's slot and touch clearing, the non-merged
        # hand-over (free list, augmentation pointers, force, snapshot) and the
        # slot sum (touch and run tables, force); a = F / m (force, mass;
        # acceleration written); downloads: mass, force, acceleration
        "acceleration": 2 * (4 + 24 + 24 + 8 + 8) + (24 + 24 + 4 + 24) + 2 * 24
                        + (8 + 8 + 8) + 2 * 8 + 2 * 4 + (4 + 8 + 24 + 24)
                        + (12 + 24) + (24 + 8 + 2 * 24) + 2 * (8 + 24 + 24),
        # uploads: coordinates (sent every cycle), boundary code, velocity,
        # acceleration, external force; coordinates to the host's old
        # coordinates and to the device's; work
        # clearing; velocity kernel (acceleration, velocity, code, rigid flag;
        # velocity written); moves (free list, coordinates, displacements,
        # velocity; coordinates, displacements written); work kernel (old and
        # new coordinates, external force; work and speed written); downloads:
        # velocity, coordinates, displacements, speed; the work sum; the host's
        # clearing of the external force
        "time integration": 2 * (24 + 4 + 24 + 24 + 24) + 2 * 2 * 24 + 2 * 2 * 4
                            + (24 + 24 + 4 + 4 + 24) + (4 + 24 + 24 + 24 + 24 + 24)
                            + (24 + 24 + 24 + 2 * 4 + 2 * 8) + 2 * (24 + 24 + 24 + 8)
                            + 4 + 2 * 24,
    },
}


def dims_for(nodes):
    """nx x ny x nz = 4k x 2k x k elements with about this many nodes."""
    best = 1
    for k in range(1, 200):
        if (4 * k + 1) * (2 * k + 1) * (k + 1) > nodes * 1.15:
            break
        best = k
    return 4 * best, 2 * best, best


def write_case(path, dims, cycles, variant, device):
    write_deck(path, dims, "elastic", cycles)
    with open(path) as deck:
        text = deck.read()
    cards = (SMS_CARD if variant == "sms" else "") + (GPU_NODES_CARD if device else "")
    with open(path, "w") as deck:
        deck.write(text.replace("*END\n", cards + "*END\n"))
    nx, ny, nz = dims
    return (nx + 1) * (ny + 1) * (nz + 1)


def nodal_sum(run):
    return sum(run["clocks"].get(k, 0.0) for k in NODAL_STAGES)


def run_size(kestrom, args, root, size):
    dims = dims_for(size)
    env = {"KESTROM_HOST_DEVICES": os.environ.get("KESTROM_HOST_DEVICES", "1")}
    paths = args.paths.split(",")
    best = {}
    nodes = 0
    for variant in args.variants.split(","):
        decks = {}
        for path in paths:
            folder = os.path.join(root, f"nodes_{size}_{variant}", path)
            os.makedirs(folder, exist_ok=True)
            deck = os.path.join(folder, "block.k")
            nodes = (dims[0] + 1) * (dims[1] + 1) * (dims[2] + 1)
            cycles = max(args.min_cycles, int(args.node_cycles / nodes))
            write_case(deck, dims, cycles, variant, path == "device")
            decks[path] = (deck, folder)
        for threads in (int(t) for t in args.threads.split(",")):
            runs = {path: [] for path in paths}
            for _ in range(args.repeat):
                for path, (deck, folder) in decks.items():
                    runs[path].append(run_case(kestrom, deck, threads, folder,
                                               env if path == "device" else None))
            for path in paths:
                best[(variant, threads, path)] = min(runs[path], key=nodal_sum)
    return dims, nodes, best


def print_size(args, size, dims, nodes, best):
    for variant in args.variants.split(","):
        for threads in (int(t) for t in args.threads.split(",")):
            sums = {}
            for path in args.paths.split(","):
                run = best[(variant, threads, path)]
                per = 1e6 / (nodes * run["cycles"])
                stage = [run["clocks"].get(k, 0.0) * per for k in NODAL_STAGES]
                sums[path] = sum(stage)
                line = (f"{f'nodes_{size}_{variant}':22s}{threads:8d}{path:>8s}"
                        f"{run['cycles']:7d}{stage[0]:8.4f}{stage[1]:8.4f}{sum(stage):8.4f}")
                if variant == "lumped" and sum(stage) > 0:
                    moved = sum(NODE_BYTES[path].values())
                    line += "".join(f"{NODE_BYTES[path][k]:6d}" for k in NODAL_STAGES)
                    line += f"{moved / sum(stage) / 1e3:7.1f}"
                else:
                    # The solve's bytes depend on its iterations (sms_device_bench).
                    line += f"{'-':>6s}{'-':>6s}{'-':>7s}"
                lumped = best.get(("lumped", threads, path))
                if variant == "sms" and lumped is not None:
                    lumped_per = 1e6 / (nodes * lumped["cycles"])
                    solve = stage[0] - lumped["clocks"].get("acceleration", 0.0) * lumped_per
                    line += f"{solve:9.4f}"
                else:
                    line += f"{'-':>9s}"
                # The sub-row "sms" under the module row "Time integration".
                timer = next((v for k, v in run["gpu"].items() if k.endswith(" sms")), None)
                if variant == "sms" and path == "device" and timer and len(timer) == 4:
                    line += (f"  gpu.info sms {timer[0] * per:.4f} = compute {timer[1] * per:.4f}"
                             f" + send {timer[2] * per:.4f} + receive {timer[3] * per:.4f}")
                print(line + f"  load {os.getloadavg()[0]:.1f}", flush=True)
            if "cpu" in sums and "device" in sums and sums["cpu"] > 0:
                print(f"{f'nodes_{size}_{variant}':22s}{threads:8d}  ratio device/cpu of the "
                      f"nodal stages {sums['device'] / sums['cpu']:.2f}", flush=True)
    print(f"  (block {dims[0]} x {dims[1]} x {dims[2]} elements, {nodes} nodes)", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--node-cycles", type=float, default=1e7)
    parser.add_argument("--min-cycles", type=int, default=10)
    parser.add_argument("--threads", default=f"1,{os.cpu_count()}")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--variants", default="lumped,sms")
    parser.add_argument("--paths", default="cpu,device")
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    kestrom = os.path.abspath(args.kestrom)
    root = args.keep or tempfile.mkdtemp(prefix="kestrom-nodes-")
    os.makedirs(root, exist_ok=True)
    print(f"{'case':22s}{'threads':>8s}{'path':>8s}{'cycles':>7s}{'accel':>8s}{'integ':>8s}"
          f"{'sum':>8s}{'B acc':>6s}{'B int':>6s}{'GB/s':>7s}{'sms':>9s}"
          "  (us/node-cycle; B/node-cycle of the two stages, GB/s of their sum)")
    for size in (int(s) for s in args.sizes.split(",") if s):
        dims, nodes, best = run_size(kestrom, args, root, size)
        print_size(args, size, dims, nodes, best)
    if not args.keep:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
