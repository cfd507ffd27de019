#!/usr/bin/env python3
"""Contact on all threads: two binaries in alternation on the contact examples.

The Taylor rod of examples/taylor_bar.py onto its elastic anvil ("4 3 54
contact") against the same rod on its rigid wall (the default deck), and the
plate perforation of examples/plate_perforation.py (its default deck), each
binary run in turn (A, B, A, B, ...) so that a change of the machine's load
falls on both. Printed per case, binary and thread count: the best and the
median whole-run microseconds per element-cycle, the contact update row and
the element stages per cycle, the load average of the minute before each
best run, and then the ratios the contact cases are judged by: the anvil run
against the wall run per element-cycle, and the perforation's speed-up from
the lowest to the highest thread count.

On a shared machine run with OMP_WAIT_POLICY=passive in the environment (see
cycle_bench.py).

Usage: contact_threads_bench.py KESTROM_A [KESTROM_B] [--threads 1,8] [--repeat 3]
                                [--no-taylor] [--no-perforation]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cycle_bench import run_case  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def example_deck(folder, script, arguments):
    os.makedirs(folder, exist_ok=True)
    text = subprocess.run([sys.executable, os.path.join(EXAMPLES, script)] + arguments,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    deck = os.path.join(folder, "deck.k")
    with open(deck, "w") as f:
        f.write(text)
    elements = text.split("*ELEMENT_SOLID\n", 1)[1].split("*", 1)[0]
    count = sum(1 for line in elements.splitlines() if line.strip() and line[0] != "$")
    return deck, count


def alternate(binaries, deck, elements, threads, repeat, folder):
    """Runs every binary `repeat` times in turn; per binary the runs."""
    runs = {b: [] for b in binaries}
    for _ in range(repeat):
        for b in binaries:
            load = os.getloadavg()[0]
            r = run_case(b, deck, threads, folder)
            r["load"] = load
            r["us"] = 1e6 * r["cycle_time"] / (elements * r["cycles"])
            runs[b].append(r)
    return runs


def summary(runs):
    best = min(runs, key=lambda r: r["us"])
    per_cycle = 1e6 / best["cycles"]
    c = best["clocks"]
    elements = sum(c.get(k, 0.0) for k in ("strains and rotations", "stress update",
                                            "internal forces"))
    return {"best": best["us"], "median": statistics.median(r["us"] for r in runs),
            "contact": c.get("contact update", 0.0) * per_cycle,
            "elements": elements * per_cycle, "load": best["load"], "cycles": best["cycles"]}


def report(name, binaries, labels, results):
    for b in binaries:
        s = results[b]
        print(f"{name:20s}{labels[b]:>6s}{s['threads']:8d}{s['cycles']:8d}{s['best']:10.3f}"
              f"{s['median']:10.3f}{s['contact']:10.1f}{s['elements']:10.1f}{s['load']:7.1f}",
              flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--no-taylor", action="store_true")
    parser.add_argument("--no-perforation", action="store_true")
    args = parser.parse_args()
    binaries = [os.path.abspath(b) for b in args.binaries]
    labels = {b: "AB"[k] for k, b in enumerate(binaries)}
    for b in binaries:
        print(f"{labels[b]}: {b}")
    threads = [int(t) for t in args.threads.split(",")]
    print(f"{'case':20s}{'bin':>6s}{'threads':>8s}{'cycles':>8s}{'best us':>10s}{'median':>10s}"
          f"{'contact':>10s}{'elements':>10s}{'load':>7s}   (us per element-cycle; "
          "contact and element stages in us per cycle)")
    with tempfile.TemporaryDirectory(prefix="contact_threads_") as root:
        cases = []
        if not args.no_taylor:
            cases += [("taylor wall", "taylor_bar.py", []),
                      ("taylor anvil", "taylor_bar.py", ["4", "3", "54", "contact"])]
        if not args.no_perforation:
            cases += [("perforation", "plate_perforation.py", [])]
        table = {}
        for name, script, arguments in cases:
            folder = os.path.join(root, name.replace(" ", "_"))
            deck, elements = example_deck(folder, script, arguments)
            for t in threads:
                runs = alternate(binaries, deck, elements, t, args.repeat, folder)
                results = {}
                for b in binaries:
                    results[b] = summary(runs[b])
                    results[b]["threads"] = t
                    table[name, t, b] = results[b]
                report(name, binaries, labels, results)
        print()
        for b in binaries:
            for t in threads:
                if ("taylor anvil", t, b) in table:
                    anvil, wall = table["taylor anvil", t, b], table["taylor wall", t, b]
                    print(f"{labels[b]}: anvil / wall per element-cycle on {t} threads: "
                          f"best {anvil['best'] / wall['best']:.2f}, "
                          f"median {anvil['median'] / wall['median']:.2f}")
            if ("perforation", threads[0], b) in table and len(threads) > 1:
                low, high = table["perforation", threads[0], b], table["perforation", threads[-1], b]
                print(f"{labels[b]}: perforation {threads[-1]} threads against {threads[0]}: "
                      f"best {low['best'] / high['best']:.2f}x, "
                      f"median {low['median'] / high['median']:.2f}x")


if __name__ == "__main__":
    main()
