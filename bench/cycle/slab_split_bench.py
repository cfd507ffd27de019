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
stages; also the bytes of the split records per split node and per node
copy, and the model database per element (the peak resident size is left
out: a child's maximum counts the memory of the forked bench process, which
holds the dumps it has read). Each run is repeated --repeat times and the
fastest kept.

For the comparison the same mesh is run again with a concrete that erodes
instead of splitting: the slab's MAT_CONCRETE_2017 replaced by the
MAT_HJC_CONCRETE of examples/rc_slab.py, eroding at damage 1 (no split nodes,
no cohesive pairs). Its rows carry no splitting stages; the last column
set gives the splitting slab's cycle over the eroding slab's in the same
window.

Usage: slab_split_bench.py KESTROM [--mesh 8,3] [--threads 1,all] [--before 1.8e-6]
                           [--repeat 1] [--keep DIR]
       (--threads: a list of thread counts, "all" for every core)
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
from rc_slab import hjc_card  # noqa: E402

ELEMENT_STAGES = ("strains", "stress update", "internal forces")
SPLIT_CLOCKS = {"crack criterion": 48, "split step": 49, "split normals": 50}


def eroding_concrete(text):
    """The deck with its slab concrete (material 2) replaced by an eroding
    MAT_HJC_CONCRETE: rc_slab.py's 48 MPa set, erosion at damage 1."""
    start = text.index("*MAT_CONCRETE_2017")
    end = text.index("*", start + 1)
    card = hjc_card(2, "concrete, eroding")
    return text[:start] + card + text[end:]


def write_deck(folder, mesh, end, eroding=False):
    os.makedirs(folder, exist_ok=True)
    deck = os.path.join(folder, "slab.k")
    text = subprocess.run([sys.executable, os.path.join(ROOT, "examples", "slab_impact.py"),
                           "100", str(mesh[0]), str(mesh[1]), "%.6e" % end, "%.6e" % end],
                          stdout=subprocess.PIPE, text=True, check=True).stdout
    with open(deck, "w") as out:
        out.write(eroding_concrete(text) if eroding else text)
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
    records = max(len(ptr) // 4 - 1, 0)
    last = struct.unpack("<i", ptr[-4:])[0] if ptr else 1
    return clocks, sizes, records, max(last - 1, 0)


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


def thread_counts(text):
    return [os.cpu_count() or 1 if t == "all" else int(t) for t in text.split(",")]


def windows(kestrom, root, mesh, threads, before_end, repeat, eroding):
    """The runs to the end of the quiet window and to the end time: their
    cycles and stage times, the cracking window as their difference."""
    runs = {}
    for window, end in (("before", before_end), ("whole", slab_impact.T_END)):
        folder = os.path.join(root, f"{'eroding' if eroding else 'split'}_{window}_{threads}")
        deck = write_deck(folder, mesh, end, eroding)
        runs[window] = best_run(kestrom, deck, threads, folder, repeat)
    before, whole = stages(runs["before"]), stages(runs["whole"])
    cycles = {"before": runs["before"]["cycles"],
              "cracking": runs["whole"]["cycles"] - runs["before"]["cycles"]}
    rows = {"before": before, "cracking": {k: whole[k] - before[k] for k in whole}}
    return rows, cycles, runs["whole"]


def print_rows(label, threads, rows, cycles, elements, against=None):
    for window, s in rows.items():
        per = 1e6 / (elements * max(cycles[window], 1))
        ratio = s["splitting"] / s["element stages"] if s["element stages"] > 0 else 0.0
        values = [s["element stages"], s["crack criterion"], s["split step"],
                  s["split normals"]]
        line = (f"{label:>8s}  {threads:7d}  {window:>9s}  {cycles[window]:7d}  " +
                "  ".join(f"{v * per:10.4f}" for v in values) + f"  {ratio:10.3f}  " +
                "  ".join(f"{v * per:10.4f}" for v in
                          (s["external forces"], s["contact"], s["cycle"])))
        if against is not None:
            base_rows, base_cycles = against
            base = base_rows[window]["cycle"] / max(base_cycles[window], 1)
            mine = s["cycle"] / max(cycles[window], 1)
            line += f"  {mine / base if base > 0 else 0.0:10.3f}"
        print(line, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--mesh", default="8,3")
    parser.add_argument("--threads", default="1,all")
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
    header = ["slab", "threads", "window", "cycles", "element", "criterion", "split step",
              "normals", "split/elem", "ext+cohes", "contact", "cycle", "cyc/erode"]
    widths = [8, 7, 9, 7] + [10] * 9
    print("  ".join(f"{h:>{w}s}" for h, w in zip(header, widths)) +
          "   (us per element-cycle; cyc/erode: cycle time per cycle over the eroding slab's)")
    for threads in thread_counts(args.threads):
        eroding = windows(args.kestrom, root, mesh, threads, args.before, args.repeat, True)
        split = windows(args.kestrom, root, mesh, threads, args.before, args.repeat, False)
        print_rows("eroding", threads, eroding[0], eroding[1], elements)
        print_rows("split", threads, split[0], split[1], elements, (eroding[0], eroding[1]))
        r = split[2]
        total = sum(r["sizes"].values())
        records, copies = max(r["records"], 1), max(r["copies"], 1)
        print(f"{'':8s}  split records: {r['records']} split nodes, {r['copies']} node copies, "
              f"{total / records:.0f} bytes per split node ({total / copies:.0f} per copy); "
              f"model database {r['database'] / elements:.0f} bytes per element "
              f"({eroding[2]['database'] / elements:.0f} eroding)", flush=True)
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
