#!/usr/bin/env python3
"""Contact benchmark: the cost of surface contact per cycle and contact node.

Two blocks of n x n x 2 linear hexahedra (edge 1 mm) under one two-way
CONTACT, run for a fixed number of cycles at a fixed step with output off:
"near", the upper block resting on the lower one (every point has partners
within reach, the force pass tries them all), and "far", the blocks 10 mm
apart (the points' countdowns skip the pair tests; the search runs when its
budget is spent and is amortised over the cycles between searches). The
sizes give about 1e3, 1e4 and 1e5 contact nodes (the exterior nodes of both
blocks). Printed per case, in microseconds per contact node and cycle: the
"contact update" row of the timing report (the set-up on the main thread,
search included, plus the part of the worker's time that the element stages
beside it did not cover) and what the contact adds to the whole cycle (the
same blocks run without the CONTACT command); and the element stages per
element and cycle.

Then the plate perforation of examples/plate_perforation.py (its default
deck, 3,024 elements, erosion changing the contact surface as it goes), with
its given penalty and with the automatic one (the penalty field at 0): the
cycles and wall seconds of the whole run, its microseconds per element-cycle
and the clock rows per cycle.
From four threads on, a model whose solids are one hexl class of at least
512 elements (without an equation of state or the part erosion criteria)
runs its strain, material and force stages in one sweep per
element block: the sweep's time is booked under "strains and rotations"
(the "strains" column) and the "stress" and "forces" columns then read 0.

Then the spot-welded lap joint of examples/spot_weld_lap.py (its default
deck, 2,624 elements, four welds, a rigid impactor, two contacts) and its
bolted variant: the whole run's microseconds per element-cycle and the clock
rows per cycle, the connectors' rows ("miscellaneous": welds, springs, glue;
"rigid body update") among them; bench/connector_bench.py times the connector
stages one by one.

Then the Taylor rod of examples/taylor_bar.py (default mesh, 2,160 elements)
on its elastic block through the frictionless contact, and on the rigid wall,
each at 1 thread and at all cores: the cycles and wall seconds of the whole
run, its microseconds per element-cycle, the clock rows per cycle in
microseconds (contact update, strains, stress update, internal forces) and
the whole cycle against the wall run, per cycle ("vs wall") and per
element-cycle ("per el", the block's 500 elements counted).

With --contact-device the block pairs and the Taylor rod on its block run
also with the contact search on the device (*GPU "0, 0, 0, 1", one emulated
host device; the pair forces stay on the contact worker), path "search":
its "contact update" row holds the device set-up, preparation and search of
the cycle and the part of the worker's pass the element stages did not cover;
"added" is what the contact adds to the whole cycle.

With --device the perforation and the Taylor rows run twice, alternately: on
the CPU and with the GPU command *GPU "1, 1" added to the same deck (element
stages, stress update and time integration on one emulated host device,
KESTROM_HOST_DEVICES=1; the contact stays on the CPU), each row naming its
path.

On a shared machine run with
OMP_WAIT_POLICY=passive in the environment (see cycle_bench.py).

Usage: contact_bench.py KESTROM [--sizes 1000,10000,100000] [--cycles 200]
                        [--threads 1,N] [--repeat 2] [--no-taylor]
                        [--no-perforation] [--no-lap] [--device] [--contact-device]
                        [--keep DIR]
       (--sizes "" leaves the blocks out; --keep writes the decks and the run
       folders into DIR and leaves them there)
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cycle_bench import GPU_CARD, run_case  # noqa: E402

H = 1.0e-3  # element edge (m)
DT = 1.0e-8  # fixed step, below the contact step of the penalty springs
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
EXAMPLE = os.path.join(EXAMPLES, "taylor_bar.py")


def cells_for(contact_nodes):
    """n of two n x n x 2 blocks with about this many exterior nodes."""
    best = 2
    for n in range(2, 400):
        exterior = 2 * (3 * (n + 1) ** 2 - (n - 1) ** 2)
        if exterior > contact_nodes:
            break
        best = n
    return best


def block_deck(path, n, gap, cycles, contact=True):
    out = ["*KEYWORD", "*TIME", f"{cycles * DT:.6e}, 0.9, 0.0, {DT:.6e}",
           "*OUTPUT", "1.0e20, 1.0e20, 1.0e20", "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3",
           '*PART', '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    ids = {}
    for block, z0 in ((1, 0.0), (2, 2 * H + gap)):
        for k in range(3):
            for j in range(n + 1):
                for i in range(n + 1):
                    ids[(block, i, j, k)] = len(ids) + 1
                    out.append(f"{len(ids):8d}{i * H:16.9e}{j * H:16.9e}{z0 + k * H:16.9e}")
    out.append("*ELEMENT_SOLID")
    eid = 0
    for block in (1, 2):
        for k in range(2):
            for j in range(n):
                for i in range(n):
                    eid += 1
                    c = [ids[(block, i + a, j + b, k + d)] for (a, b, d) in
                         ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                          (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                    out.append(f"{eid:8d}{block:8d}" + "".join(f"{v:8d}" for v in c))
    # A slow approach of the upper block keeps the near case pressed.
    if contact:
        out += ["*CONTACT", '"blocks"', "         1         0         0",
                "         6         1         6         2       0.0    1.0e14",
                "         0       0.0         0         0",
                "         0         0         0       0.0         0         2"]
    out += ["*INITIAL_VELOCITY", "         6         2       0.0       0.0      -1.0", "*END"]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return eid, 2 * (3 * (n + 1) ** 2 - (n - 1) ** 2)


def best_run(kestrom, deck, threads, folder, repeat):
    runs = [run_case(kestrom, deck, threads, folder) for _ in range(repeat)]
    return min(runs, key=lambda r: r["cycle_time"])


DEVICE_ENV = {"KESTROM_HOST_DEVICES": "1"}


# The contact search alone on the device ("*GPU" switch 4).
CONTACT_CARD = "*GPU\n0, 0, 0, 1\n"


def device_deck(deck, card=GPU_CARD, name="device"):
    """The deck beside `deck` with the GPU command added, in its own folder."""
    folder = os.path.join(os.path.dirname(deck), name)
    os.makedirs(folder, exist_ok=True)
    with open(deck) as f:
        text = f.read()
    path = os.path.join(folder, os.path.basename(deck))
    with open(path, "w") as f:
        f.write(text.replace("*END\n", card + "*END\n"))
    return path


def best_runs(kestrom, deck, threads, repeat, device, contact_device=False):
    """The fastest run of each path ("cpu"; "device" with the element stages
    on the device, "search" with the contact search on the device, when
    asked), the paths run alternately."""
    paths = {"cpu": deck}
    if device:
        paths["device"] = device_deck(deck)
    if contact_device:
        paths["search"] = device_deck(deck, CONTACT_CARD, "search")
    runs = {path: [] for path in paths}
    for _ in range(repeat):
        for path, d in paths.items():
            runs[path].append(run_case(kestrom, d, threads, os.path.dirname(d),
                                       DEVICE_ENV if path != "cpu" else None))
    return {path: min(r, key=lambda x: x["cycle_time"]) for path, r in runs.items()}


def contact_row(clocks):
    return clocks.get("contact update", 0.0)


def element_seconds(clocks):
    return sum(clocks.get(k, 0.0) for k in ("strains and rotations", "stress update",
                                            "internal forces"))


def blocks(kestrom, args, root):
    print(f"{'case':22s}{'threads':>8s}{'path':>7s}{'nodes':>8s}{'update us/node':>16s}"
          f"{'added us/node':>15s}{'elements us/el':>16s}{'load':>6s}")
    for target in (int(s) for s in args.sizes.split(",") if s):
        n = cells_for(target)
        for name, gap in (("near", 0.0), ("far", 10.0 * H)):
            case = f"blocks_{target}_{name}"
            folder = os.path.join(root, case)
            os.makedirs(folder, exist_ok=True)
            deck = os.path.join(folder, "blocks.k")
            elements, nodes = block_deck(deck, n, gap, args.cycles)
            bare = os.path.join(folder, "bare.k")
            block_deck(bare, n, gap, args.cycles, contact=False)
            for threads in (int(t) for t in args.threads.split(",")):
                b = best_run(kestrom, bare, threads, folder, args.repeat)
                runs = best_runs(kestrom, deck, threads, args.repeat, False, args.contact_device)
                for path, r in runs.items():
                    per_node = 1e6 / (nodes * r["cycles"])
                    per_element = 1e6 / (elements * r["cycles"])
                    added = r["cycle_time"] - b["cycle_time"] * r["cycles"] / b["cycles"]
                    print(f"{case:22s}{threads:8d}{path:>7s}{nodes:8d}"
                          f"{contact_row(r['clocks']) * per_node:16.4f}{added * per_node:15.4f}"
                          f"{element_seconds(r['clocks']) * per_element:16.4f}"
                          f"{os.getloadavg()[0]:6.1f}", flush=True)


def taylor(kestrom, args, root):
    print(f"\n{'Taylor rod':22s}{'threads':>8s}{'path':>7s}{'cycles':>8s}{'run s':>8s}"
          f"{'us/el-cyc':>10s}{'cycle us':>10s}{'contact':>9s}{'strains':>9s}{'stress':>9s}"
          f"{'forces':>9s}{'vs wall':>9s}{'per el':>8s}")
    for threads in (int(t) for t in args.threads.split(",")):
        per_cycle = {}
        elements = {}
        for variant in ("wall", "contact"):
            folder = os.path.join(root, f"taylor_{variant}")
            os.makedirs(folder, exist_ok=True)
            deck_text = subprocess.run([sys.executable, EXAMPLE] +
                                       (["4", "3", "54", "contact"] if variant == "contact"
                                        else []), stdout=subprocess.PIPE,
                                       check=True).stdout.decode()
            deck = os.path.join(folder, "taylor.k")
            with open(deck, "w") as f:
                f.write(deck_text)
            block = deck_text.split("*ELEMENT_SOLID\n", 1)[1].split("*", 1)[0]
            elements[variant] = sum(1 for line in block.splitlines() if not line.startswith("$"))
            searched = args.contact_device and variant == "contact"
            for path, r in best_runs(kestrom, deck, threads, args.repeat, args.device,
                                     searched).items():
                us = 1e6 / r["cycles"]
                c = r["clocks"]
                per_cycle[variant, path] = r["cycle_time"] * us
                ratio = per_cycle[variant, path] / per_cycle["wall", "cpu" if path == "search"
                                                             else path]
                per_element = ratio * elements["wall"] / elements[variant]
                print(f"{variant:22s}{threads:8d}{path:>7s}{r['cycles']:8d}{r['wall']:8.2f}"
                      f"{r['cycle_time'] * us / elements[variant]:10.3f}"
                      f"{r['cycle_time'] * us:10.2f}{contact_row(c) * us:9.2f}"
                      f"{c.get('strains and rotations', 0.0) * us:9.2f}"
                      f"{c.get('stress update', 0.0) * us:9.2f}"
                      f"{c.get('internal forces', 0.0) * us:9.2f}{ratio:9.2f}"
                      f"{per_element:8.2f}", flush=True)


def example_deck(folder, script, arguments):
    os.makedirs(folder, exist_ok=True)
    text = subprocess.run([sys.executable, os.path.join(EXAMPLES, script)] + arguments,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    deck = os.path.join(folder, script.replace(".py", ".k"))
    with open(deck, "w") as f:
        f.write(text)
    elements = text.split("*ELEMENT_SOLID\n", 1)[1].split("*", 1)[0].count("\n")
    return deck, elements


def automatic_penalty(deck):
    """The deck beside `deck` with the penalty field of its CONTACT (columns
    51-60 of the line after the command's first card) at 0, in its own
    folder."""
    with open(deck) as f:
        lines = f.read().split("\n")
    at = lines.index("*CONTACT") + 1
    cards = [i for i in range(at, len(lines)) if not lines[i].startswith("$")]
    line = cards[2]  # title, first card, second card
    lines[line] = lines[line][:50] + "%10.3e" % 0.0 + lines[line][60:]
    folder = os.path.join(os.path.dirname(deck), "automatic")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, os.path.basename(deck))
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return path


WHOLE_RUN_TITLES = ("threads", "path", "cycles", "run s", "us/el-cyc", "cycle us", "contact",
                    "strains", "stress", "forces")


def whole_run_title(case, extra=()):
    widths = (8, 7, 8, 8, 10, 9, 9, 9, 9, 9) + (9,) * len(extra)
    print(f"\n{case:22s}" + "".join(f"{t:>{w}s}" for t, w in
                                    zip(WHOLE_RUN_TITLES + tuple(extra), widths)))


def whole_run_row(name, threads, path, r, elements, extra=()):
    """A run's cycles, wall seconds, microseconds per element-cycle and clock
    rows per cycle (the stages in `extra` after the element stages)."""
    us = 1e6 / r["cycles"]
    c = r["clocks"]
    stages = [contact_row(c)] + [c.get(k, 0.0) for k in ("strains and rotations",
                                                         "stress update", "internal forces")]
    stages += [c.get(k, 0.0) for k in extra]
    print(f"{name:22s}{threads:8d}{path:>7s}{r['cycles']:8d}{r['wall']:8.2f}"
          f"{r['cycle_time'] * us / elements:10.3f}{r['cycle_time'] * us:9.1f}"
          + "".join(f"{v * us:9.1f}" for v in stages), flush=True)


def perforation(kestrom, args, root):
    whole_run_title("Plate perforation")
    folder = os.path.join(root, "perforation")
    deck, elements = example_deck(folder, "plate_perforation.py", [])
    for name, variant in (("400 m/s", deck), ("400 m/s automatic", automatic_penalty(deck))):
        for threads in (int(t) for t in args.threads.split(",")):
            for path, r in best_runs(kestrom, variant, threads, args.repeat, args.device).items():
                whole_run_row(name, threads, path, r, elements)


def lap_joint(kestrom, args, root):
    """The spot-welded lap joint of examples/spot_weld_lap.py (default deck,
    and its bolted variant): the clock rows per cycle, the connector stages
    in theirs (the welds, springs and glue under "miscellaneous", the
    rigid-body update under "rigid body update")."""
    whole_run_title("Lap joint", ("misc", "rigid"))
    for variant, arguments in (("welded", []), ("bolted", ["--bolted"])):
        folder = os.path.join(root, "lap_" + variant)
        deck, elements = example_deck(folder, "spot_weld_lap.py", arguments)
        for threads in (int(t) for t in args.threads.split(",")):
            for path, r in best_runs(kestrom, deck, threads, args.repeat, args.device).items():
                whole_run_row(variant, threads, path, r, elements,
                              ("miscellaneous", "rigid body update"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--cycles", type=int, default=200)
    parser.add_argument("--threads", default=f"1,{os.cpu_count()}")
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--no-taylor", action="store_true")
    parser.add_argument("--no-perforation", action="store_true")
    parser.add_argument("--no-lap", action="store_true")
    parser.add_argument("--device", action="store_true")
    parser.add_argument("--contact-device", action="store_true")
    parser.add_argument("--keep", metavar="DIR", default="")
    args = parser.parse_args()
    kestrom = os.path.abspath(args.kestrom)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    root = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="kestrom-contact-")
    try:
        blocks(kestrom, args, root)
        if not args.no_perforation:
            perforation(kestrom, args, root)
        if not args.no_lap:
            lap_joint(kestrom, args, root)
        if not args.no_taylor:
            taylor(kestrom, args, root)
    finally:
        if not args.keep:
            shutil.rmtree(root)


if __name__ == "__main__":
    main()
