#!/usr/bin/env python3
"""SPH stages at a mid-run state: the dam break of examples/sph_dam_break.py,
its wedge entry (--wedge, the only one with SPH-to-structure contact) and the
SPH Taylor bar of examples/sph_taylor_bar.py, each run to a restart dump in
the middle of its run and handed to `sph_bench --dump` (bench/sph_bench.cpp),
which reads the dump as a "d=" continuation does and steps on with the
stages apart (grid and sort, neighbour sums, the two integration stages,
material inside the solid formulations' second, contact, outputs), at one
thread and at all cores.

usage: sph_midrun_bench.py <kestrom> <sph_bench> [--cases dam,wedge,bar]
                           [--dam "0.3 0.01 101"] [--wedge "0.2 0.005 101"]
                           [--bar "0.4e-3 1000"] [--cycles 50] [--threads 1,N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
sys.path.insert(0, os.path.join(HERE, ".."))
from midrun_runs import run_to_dump  # noqa: E402


def deck(script, args, fraction):
    """The example's deck ending just after a dump at `fraction` of its end
    time (comma-separated *TIME and *OUTPUT cards)."""
    text = subprocess.run([sys.executable, os.path.join(EXAMPLES, script)] + args,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    lines = text.split("\n")
    at = lines.index("*TIME") + 2
    t_end = float(lines[at].split(",")[0])
    dump = fraction * t_end
    lines[at] = "%.6e" % (1.001 * dump)
    at = lines.index("*OUTPUT") + 2
    lines[at] = "%.6e, %.6e, %.6e" % (t_end, t_end, dump)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("sph_bench")
    parser.add_argument("--cases", default="dam,wedge,bar")
    parser.add_argument("--dam", default="0.3 0.01 101")
    parser.add_argument("--wedge", default="0.2 0.005 101")
    parser.add_argument("--bar", default="0.4e-3 1000")
    parser.add_argument("--cycles", type=int, default=50)
    parser.add_argument("--threads", default="1,%d" % os.cpu_count())
    args = parser.parse_args()
    kestrom, bench = os.path.abspath(args.kestrom), os.path.abspath(args.sph_bench)
    root = tempfile.mkdtemp(prefix="kestrom_sph_midrun_%d_" % os.getpid())
    cases = {"dam": ("sph_dam_break.py", args.dam.split(), 0.5),
             # The wedge's dump as the chines wet, the contact at its widest.
             "wedge": ("sph_dam_break.py", args.wedge.split() + ["--wedge"], 0.8),
             "bar": ("sph_taylor_bar.py", args.bar.split(), 0.5)}
    try:
        dumps = []
        for name in args.cases.split(","):
            script, words, fraction = cases[name]
            dump, _ = run_to_dump(kestrom, deck(script, words, fraction), os.path.join(root, name), 4)
            if dump:
                dumps.append((name, dump))
        for threads in (int(t) for t in args.threads.split(",")):
            for name, dump in dumps:
                folder = os.path.join(root, "%s_%d" % (name, threads))
                os.makedirs(folder, exist_ok=True)
                env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
                done = subprocess.run([bench, "--dump", dump, "--cycles", str(args.cycles)],
                                      cwd=folder, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT)
                print("[%s]" % name + done.stdout.decode(errors="replace"), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
