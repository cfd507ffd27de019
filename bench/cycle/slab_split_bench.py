#!/usr/bin/env python3
"""Cost of node splitting per cycle: the slab impact of examples/slab_impact.py.

The example deck (its mesh given by --mesh, coarse cells across and through
before the level-2 refinement) is run twice at each thread count: up to
--before, ahead of the first crack, and to the example's end time, cracking,
each with one restart dump at its end. From the timing report come the
element stages (strains, stress update, internal forces), the external
forces (the cohesive stage runs in them), the contact and the whole cycle;
from the dump's clock table the stopwatches the report leaves out: 48 crack
criterion, 49 split step and 50 split-surface normals. The cracking figures
are the differences of the two runs, so they cover the cycles after the
first window alone. Printed in us per element-cycle (all elements, the rigid
projectile's included), with the splitting stages against the element
stages; also the bytes of the split records per record and per node copy,
and the model database per element. Each run is repeated --repeat times and
the fastest kept.

Usage: slab_split_bench.py KESTROM [--mesh 8,3] [--threads 1,4] [--before 1.8e-6]
                           [--repeat 1] [--keep DIR]
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "decks", "restart"))
sys.path.insert(0, os.path.join(ROOT, "examples"))
from cycle_bench import run_case  # noqa: E402
import compare_dumps  # noqa: E402
import slab_impact  # noqa: E402

ELEMENT_STAGES = ("strains", "stress update", "internal forces")
SPLIT_CLOCKS = {"crack criterion": 48, "split step": 49, "split normals": 50}


def write_deck(folder, mesh, end):
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "slab.k")
    with open(deck, "w") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "examples", "slab_impact.py"),
                        "100", str(mesh[0]), str(mesh[1]), "%.6e" % end, "%.6e" % end],
                       stdout=out, check=True)
    return deck


def dump_figures(folder):
    """Stopwatches 48-50 (s) and the split records' sizes of the run's dump."""
    path = os.path.join(folder, "kestrom_database1.bin")
    dump = compare_dumps.Dump(path)
    clocks = {name: float(dump.timer[k - 1]) for name, k in SPLIT_CLOCKS.items()}
    names = compare_dumps.slot_names()
    sizes = {}
    for pool in "irs":
        for k, name in enumerate(names[pool]):
            if name.startswith("ip_split_"):
                sizes[name] = len(compare_dumps.content(dump, pool, k, len(names[pool])))
    ptr = compare_dumps.content(dump, "i", names["i"].index("ip_split_ptr"), len(names["i"]))
    records = len(ptr) // 4 - 1
    last = struct.unpack("<i", ptr[-4:])[0] if ptr else 1
    return clocks, sizes, max(records, 1), max(last - 1, 1)


def best_run(kestrom, deck, threads, folder, repeat):
    best = None
    for _ in range(repeat):
        for name in os.listdir(folder):
            if name != os.path.basename(deck):
                os.remove(os.path.join(folder, name))
        r = run_case(kestrom, deck, threads, folder, {"OMP_WAIT_POLICY": "passive"})
        r["split"], r["sizes"], r["records"], r["copies"] = dump_figures(folder)
        if best is None or r["cycle_time"] < best["cycle_time"]:
            best = r
    return best


def stages(r):
    c = r["clocks"]
    out = {"element stages": sum(c.get(k, 0.0) for k in ELEMENT_STAGES)}
    out.update(r["split"])
    out["splitting"] = sum(r["split"].values())
    out["external forces"] = c.get("external forces", 0.0)
    out["contact"] = c.get("contact update", 0.0)
    out["cycle"] = r["cycle_time"]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--mesh", default="8,3")
    parser.add_argument("--threads", default="1,4")
    parser.add_argument("--before", type=float, default=1.8e-6)
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--keep")
    args = parser.parse_args()
    args.kestrom = os.path.abspath(args.kestrom)
    mesh = tuple(int(v) for v in args.mesh.split(","))
    root = args.keep or tempfile.mkdtemp(prefix="kestrom_slab_split_")
    n, m, layers = slab_impact.PROJECTILE_MESH
    _, quads = slab_impact.cross_section(n, m, slab_impact.RP)
    level = slab_impact.LEVEL
    elements = len(quads) * layers + (mesh[0] * level) ** 2 * mesh[1] * level
    print(f"slab impact, coarse mesh {mesh[0]} x {mesh[0]} x {mesh[1]} at level {level}: "
          f"{elements} elements")
    header = ["threads", "window", "cycles", "element", "criterion", "split step", "normals",
              "split/elem", "ext+cohesive", "contact", "cycle"]
    print("  ".join(f"{h:>12s}" for h in header) + "   (us per element-cycle)")
    for threads in (int(t) for t in args.threads.split(",")):
        runs = {}
        for window, end in (("before", args.before), ("whole", slab_impact.T_END)):
            folder = os.path.join(root, f"{window}_{threads}")
            deck = write_deck(folder, mesh, end)
            runs[window] = best_run(args.kestrom, deck, threads, folder, args.repeat)
        before, whole = stages(runs["before"]), stages(runs["whole"])
        cycles = {"before": runs["before"]["cycles"],
                  "cracking": runs["whole"]["cycles"] - runs["before"]["cycles"]}
        rows = {"before": before,
                "cracking": {k: whole[k] - before[k] for k in whole}}
        for window, s in rows.items():
            per = 1e6 / (elements * max(cycles[window], 1))
            ratio = s["splitting"] / s["element stages"] if s["element stages"] > 0 else 0.0
            values = [s["element stages"], s["crack criterion"], s["split step"],
                      s["split normals"]]
            print(f"{threads:12d}  {window:>12s}  {cycles[window]:12d}  " +
                  "  ".join(f"{v * per:12.4f}" for v in values) +
                  f"  {ratio:12.3f}  " +
                  "  ".join(f"{v * per:12.4f}" for v in
                            (s["external forces"], s["contact"], s["cycle"])))
        r = runs["whole"]
        total = sum(r["sizes"].values())
        print(f"{'':12s}  split records: {r['records']} records, {r['copies']} node copies, "
              f"{total / r['records']:.0f} bytes per record ({total / r['copies']:.0f} per "
              f"copy); model database {r['database'] / elements:.0f} bytes per element, "
              f"peak resident {r['rss'] / elements:.0f} bytes per element")
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
