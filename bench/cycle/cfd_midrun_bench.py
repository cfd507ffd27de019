#!/usr/bin/env python3
"""Gas stages at a mid-run state of the gas plate run of
examples/cfd_blast_plate.py: the run goes to a restart dump at a fraction of
its end time (the blast on the plate by default), at each thread count, and
its timing table gives the gas step's share of the cycle ("cfd" against the
total; the face loads sit in "external forces"). The dump is handed to
`cfd_bench --dump` (bench/cfd_bench.cpp), which reads it as a "d="
continuation does and steps the gas on with the stages apart (driver and
copies, flux and velocity, density and energy, advection, diffusion,
geometry update, face loads, outputs).

usage: cfd_midrun_bench.py <kestrom> <cfd_bench> [--plate "--cell 0.01"]
                           [--fraction 0.5] [--cycles 50] [--threads 1,8]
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
END = 8.0e-4  # the plate run's end time (s)


def plate_to_dump(kestrom, words, fraction, threads, folder):
    """The plate deck run to just past a dump at `fraction` of its end time;
    the dump's path and the run's timing rows."""
    dump = fraction * END
    text = subprocess.run([sys.executable, os.path.join(EXAMPLES, "cfd_blast_plate.py")] + words +
                          ["--end", "%.6e" % (1.001 * dump), "--dump", "%.6e" % dump],
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    path, out = run_to_dump(kestrom, text, folder, threads)
    if path is None:
        return None, []
    rows = [line for line in out.splitlines()
            if line.startswith((" cfd ", " external forces", " total time"))]
    return path, rows


def seconds(row):
    try:
        return float(row[30:].split()[0])
    except (ValueError, IndexError):
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("cfd_bench")
    parser.add_argument("--plate", default="", help="arguments of cfd_blast_plate.py")
    parser.add_argument("--fraction", type=float, default=0.5)
    parser.add_argument("--cycles", type=int, default=50)
    parser.add_argument("--threads", default="1,8")
    args = parser.parse_args()
    kestrom, bench = os.path.abspath(args.kestrom), os.path.abspath(args.cfd_bench)
    root = tempfile.mkdtemp(prefix="kestrom_cfd_midrun_%d_" % os.getpid())
    try:
        for threads in (int(t) for t in args.threads.split(",")):
            dump, rows = plate_to_dump(kestrom, args.plate.split(), args.fraction, threads,
                                     os.path.join(root, "run_%d" % threads))
            if dump is None:
                continue
            print("[plate, run to the dump at %d threads]" % threads)
            for row in rows:
                print(row)
            cfd = [seconds(r) for r in rows if r.startswith(" cfd ")]
            total = [seconds(r) for r in rows if r.startswith(" total time")]
            if cfd and total and cfd[0] is not None and total[0]:
                print("  gas step share of the cycle %.1f %%" % (100.0 * cfd[0] / total[0]))
            folder = os.path.join(root, "bench_%d" % threads)
            os.makedirs(folder, exist_ok=True)
            env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
            done = subprocess.run([bench, "--dump", dump, "--cycles", str(args.cycles)],
                                  cwd=folder, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT)
            print("[plate]" + done.stdout.decode(errors="replace"), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
