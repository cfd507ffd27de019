#!/usr/bin/env python3
"""SPH cycle benchmark: the dam break of examples/sph_dam_break.py and the SPH
Taylor bar of examples/sph_taylor_bar.py, each run over a window of simulated
time from the start with its history output at the window's end only, at
1 thread and at all cores (best of --repeat runs each).

Printed per case: microseconds per particle-cycle of the SPH step as a whole
and of each row of the timing table of "sph.info" (sorting and grid, first
integration step, neighbour sums "Momentum", second integration step), the
share of the sort, the resident set per particle, and the load average when
the case ended (run with OMP_WAIT_POLICY=passive on a shared machine). The
cycle count is read from the last row of "dt.out".

usage: sph_cycle_bench.py <kestrom> [--dam "0.3 0.01 101"] [--dam-window 0.05]
                          [--bar "0.4e-3 1000"] [--bar-window 2e-5]
                          [--threads N] [--repeat 2] [--keep DIR]
       (--dam "" or --bar "" leaves that case out)
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cycle_bench import run_case  # noqa: E402

EXAMPLES = os.path.join(HERE, "..", "..", "examples")
CASES = {"dam": "sph_dam_break.py", "bar": "sph_taylor_bar.py"}


def windowed_deck(script, args, window):
    """The example's deck ending at `window`, histories only at its end and
    no result frames or dumps in between."""
    text = subprocess.run([sys.executable, os.path.join(EXAMPLES, script)] + args,
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    lines = text.split("\n")
    at = lines.index("*TIME") + 2
    lines[at] = "%.6e" % window
    at = lines.index("*OUTPUT") + 2
    lines[at] = "%.6e, %.6e, 0.0" % (window, window)
    return "\n".join(lines)


def sph_rows(workdir):
    """Rows of the SPH timing table of "sph.info": label -> total seconds."""
    rows, inside = {}, False
    with open(os.path.join(workdir, "sph.info")) as info:
        for line in info:
            if line.strip() == "[ SPH TIMING INFO ]":
                inside = True
            elif inside:
                m = re.match(r"^\s+(\S.*?)\s{2,}([0-9.]+)", line)
                if m and m.group(1) != "MODULE":
                    rows[m.group(1)] = float(m.group(2))
    return rows


def particles(workdir):
    with open(os.path.join(workdir, "kestrom.info")) as info:
        m = re.search(r"number of particles created\s+(\d+)", info.read())
    return int(m.group(1)) if m else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kestrom")
    parser.add_argument("--dam", default="0.3 0.01 101")
    parser.add_argument("--dam-window", type=float, default=0.05)
    parser.add_argument("--bar", default="0.4e-3 1000")
    parser.add_argument("--bar-window", type=float, default=2.0e-5)
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--repeat", type=int, default=2)
    parser.add_argument("--keep")
    args = parser.parse_args()
    kestrom = os.path.abspath(args.kestrom)
    root = args.keep or tempfile.mkdtemp(prefix="kestrom_sph_cycle_bench_%d_" % os.getpid())
    for case, window in (("dam", args.dam_window), ("bar", args.bar_window)):
        words = getattr(args, case).split()
        if not words:
            continue
        folder = os.path.join(root, case)
        os.makedirs(folder, exist_ok=True)
        deck = os.path.join(folder, "sph.k")
        with open(deck, "w") as f:
            f.write(windowed_deck(CASES[case], words, window))
        for threads in sorted({1, args.threads}):
            best = None
            for _ in range(args.repeat):
                result = run_case(kestrom, deck, threads, folder)
                result["sph"] = sph_rows(folder)
                if best is None or result["sph"].get("SPH", 1e30) < best["sph"].get("SPH", 1e30):
                    best = result
            n, cycles = particles(folder), best["cycles"]
            scale = 1e6 / max(n * cycles, 1)
            sph = best["sph"]
            stages = ", ".join("%s %.3f" % (k, v * scale) for k, v in sph.items()
                               if k not in ("SPH", "Total time"))
            sort_share = sph.get("Sort", 0.0) / max(sph.get("SPH", 1e-30), 1e-30)
            print("%s %s, %d particles, %d cycles, %d threads: %.3f us per particle-cycle "
                  "(%s; sort %.0f %%), %.0f bytes resident per particle, load %.1f"
                  % (case, " ".join(words), n, cycles, threads, sph.get("SPH", 0.0) * scale,
                     stages, 100 * sort_share, best["rss"] / max(n, 1), os.getloadavg()[0]))
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
