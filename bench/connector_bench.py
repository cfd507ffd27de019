#!/usr/bin/env python3
"""Connector cost per cycle beside the element stages, on built models at a
mid-run state.

Writes the decks, runs each to a restart dump in the middle of its run and
hands the dumps to the connector_bench program (bench/connector_bench.cpp),
which reads each dump as a "d=" continuation does and times every connector
stage and the element stages (strains, material, internal forces) on it, at
one thread and at all cores. Printed per model and stage: us per cycle,
items, us per item-cycle, bytes per item-cycle.

Models:
- lap      examples/spot_weld_lap.py, dumped at 60 us: four loaded welds,
           the rigid impactor (a body of 245 nodes) in contact;
- bolted   its bolted variant, dumped at 250 us: the preloaded, watched bolt;
- slab     examples/rc_slab.py, dumped at 300 us: the projectile through the
           slab, its bars yielding and sliding, the fine zone's ties;
- slab_blast  its --blast variant, dumped at 1 ms: the liner's ties released
           and softening;
- springs, dampers, joints, rivets, glue, rigid: the whole-run decks that
           the connector deck tests dump halfway and continue
           (tests/decks/<folder>/run_case.py, case "continued"; for the joints
           the hinge pendulum, dumped at its end), taken from their runners.

usage: connector_bench.py KESTROM CONNECTOR_BENCH [--cycles 200]
                          [--threads 1,N] [--models lap,bolted,...]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "decks"))
sys.path.insert(0, HERE)
from midrun_runs import run_to_dump  # noqa: E402

# Test runner folders and the case whose deck is taken.
TEST_DECKS = {"springs": ("springs", "continued"), "dampers": ("dampers", "continued"),
              "rivets": ("rivets", "continued"), "glue": ("glue", "continued"),
              "rigid": ("rigid", "continued"), "joints": ("joints", "hinge")}


class Captured(Exception):
    def __init__(self, text):
        super().__init__("captured")
        self.text = text


def test_deck(folder, case):
    """The deck text the runner's case writes first (its run is not made)."""
    from case_modules import load_case
    module = load_case(folder)

    def capture(exe, text, *args, **kwargs):
        if text is None:
            raise Captured(None)
        raise Captured(text)

    module.run_ok = capture
    if hasattr(module, "run"):
        module.run = capture
    try:
        getattr(module, case)("kestrom", tempfile.mkdtemp(prefix="kestrom_capture_"))
    except Captured as c:
        return c.text
    except Exception as fault:  # noqa: BLE001 - a runner without this case
        print("  %s/%s: no deck (%s)" % (folder, case, fault))
        return None
    return None


def lap_deck(arguments):
    return subprocess.run([sys.executable, os.path.join(ROOT, "examples", "spot_weld_lap.py")] +
                          arguments, stdout=subprocess.PIPE, check=True).stdout.decode()


def slab_deck(arguments):
    return subprocess.run([sys.executable, os.path.join(ROOT, "examples", "rc_slab.py")] +
                          arguments, stdout=subprocess.PIPE, check=True).stdout.decode()


def dump_halfway(text):
    """The deck with its dump interval at half its end time when it has none
    within the run (comma-separated *TIME and *OUTPUT cards)."""
    lines = text.split("\n")
    try:
        t_end = float(lines[lines.index("*TIME") + 1].split(",")[0])
        at = lines.index("*OUTPUT") + 1
    except (ValueError, IndexError):
        return text
    fields = [f.strip() for f in lines[at].split(",")]
    if "," not in lines[at] or (len(fields) >= 3 and 0.0 < float(fields[2]) <= t_end):
        return text
    fields = (fields + ["0.0", "0.0"])[:3]
    fields[2] = "%.9g" % (0.5 * t_end)
    lines[at] = ", ".join(fields)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("connector_bench")
    parser.add_argument("--cycles", type=int, default=200)
    parser.add_argument("--threads", default="1,%d" % os.cpu_count())
    parser.add_argument("--models", default="lap,bolted,slab,slab_blast," + ",".join(TEST_DECKS))
    args = parser.parse_args()
    kestrom, bench = os.path.abspath(args.kestrom), os.path.abspath(args.connector_bench)
    root = tempfile.mkdtemp(prefix="kestrom-connectors-")
    try:
        dumps = []
        for model in args.models.split(","):
            if model == "lap":
                text = lap_deck(["--dump", "6e-5", "--end", "6.1e-5"])
            elif model == "bolted":
                text = lap_deck(["--bolted", "--dump", "2.5e-4", "--end", "2.51e-4"])
            elif model == "slab":
                text = slab_deck(["--dump", "3e-4", "--end", "3.01e-4"])
            elif model == "slab_blast":
                text = slab_deck(["--blast", "--dump", "1e-3", "--end", "1.001e-3"])
            else:
                text = test_deck(*TEST_DECKS[model])
            if text is None:
                continue
            dump, _ = run_to_dump(kestrom, dump_halfway(text), os.path.join(root, model), 2, "  ")
            if dump:
                dumps.append((model, dump))
        for threads in (int(t) for t in args.threads.split(",")):
            for model, dump in dumps:
                env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
                done = subprocess.run([bench, "--cycles", str(args.cycles), dump], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                print("[%s]" % model + done.stdout.decode(errors="replace"), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
