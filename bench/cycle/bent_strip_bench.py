#!/usr/bin/env python3
"""The bent-strip example (examples/bent_strip.py) as a benchmark: the
generated deck and its written twin ("--written"), each run whole (bend,
hold and springback, frames every fifth of the termination time) at each
thread count, the fastest of --repeat runs kept.

Printed per run: the cycles (the last progress line's, carried on to the
termination time at its step), us per element-cycle of the whole
run and of each stopwatch of the timing report, the "initialization"
stopwatch in ms (the model build), and for the generated deck the cost of its
build-time tools (components, early merge, subdivision): its initialization
less the written twin's, per 10^5 nodes of the model and as a share of the
model build. The written twin reads every node and element as text, so the
difference is a lower bound of the tools' cost.

Then the "--cut" run (cubic layers, the trim line in the hold, the slab cut
after the release, the springback) at each thread count, its arguments from
--cut-args (by default the example's): us per element-cycle of the whole run
and of each stopwatch. The cuts have no stopwatch of their own (the trim
line runs inside the stress stage's cycle, the slab cut among the force
stages), so their cost per element is not split out here.

Then the model build alone (the termination time cut to 1 ns, no springback)
of a long strip of about 10^5 nodes (--build-args, by default "2.0 0.0078125
0.0078125 0.2 4": Nx = 2048, 16 elements through), generated and written: the
build-time tools' cost in ms per 10^5 nodes and as a share of the model build.

Usage: bent_strip_bench.py KESTROM [--threads 1,N] [--repeat 2] [--args "L b t rho m"]
                           [--cut-args "L b t rho m"] [--no-cut] [--build-args "L b t rho m"]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "examples", "bent_strip.py")


def run(exe, text, threads):
    work = tempfile.mkdtemp(prefix="kestrom_bent_strip_bench_%d_" % os.getpid())
    try:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        done = subprocess.run([exe, "i=deck.k"], cwd=work, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        screen = done.stdout.decode(errors="replace")
        if done.returncode != 0:
            sys.exit("the run failed:\n" + screen[-2000:])
        # The stopwatches of the timing report (not the model summary after
        # it, whose "eroded mass" and "added mass" rows look alike).
        watches = {}
        timing = screen[screen.rindex(" TIMING INFORMATION"):]
        for line in timing.splitlines():
            m = re.match(r"^ ([a-z][a-z ]+?)\s{2,}([0-9.]+)", line)
            if m:
                watches[m.group(1)] = float(m.group(2))
                if m.group(1) == "total time":
                    break
        # The last progress line's cycle, carried on to the termination time
        # at that line's step.
        progress = re.findall(r"Time, dt: (\S+) (\S+)\s+cycle (\d+)", screen)
        end = float(re.findall(r"Termination at time\s+(\S+)", screen)[-1])
        t, dt, cycle = progress[-1]
        cycles = int(cycle) + round((end - float(t)) / float(dt))
        nodes = elements = 0
        for line in open(os.path.join(work, "kestrom.info")):
            if line.startswith("  Number of nodes "):
                nodes = int(line.split()[-1])
            if re.match(r"^  (Linear|Quadratic|Cubic) (hexahedra|pentahedra|tetrahedra) ", line):
                elements += int(line.split()[-1])
        return watches, cycles, nodes, elements
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("kestrom")
    p.add_argument("--threads", default="1,%d" % os.cpu_count())
    p.add_argument("--repeat", type=int, default=2)
    p.add_argument("--args", default="")
    p.add_argument("--cut-args", default="")
    p.add_argument("--no-cut", action="store_true")
    p.add_argument("--build-args", default="2.0 0.0078125 0.0078125 0.2 4")
    a = p.parse_args()
    exe = os.path.abspath(a.kestrom)
    args = a.args.split()
    decks = {}
    for label, extra in (("generated", []), ("written", ["--written"])):
        decks[label] = subprocess.run([sys.executable, GENERATOR] + extra + args, check=True,
                                      stdout=subprocess.PIPE).stdout.decode()
    load = os.getloadavg()[0]
    report(exe, decks, a)
    if not a.no_cut:
        cut = subprocess.run([sys.executable, GENERATOR, "--cut"] + a.cut_args.split(), check=True,
                             stdout=subprocess.PIPE).stdout.decode()
        print('"--cut" (cubic layers, trim line and slab cut):')
        report(exe, {"cut": cut}, a)
    if a.build_args:
        decks = {label: build_only(text) for label, text in
                 ((label, subprocess.run([sys.executable, GENERATOR] + extra + a.build_args.split(),
                                         check=True, stdout=subprocess.PIPE).stdout.decode())
                  for label, extra in (("generated", []), ("written", ["--written"])))}
        print("model build of the long strip:")
        report(exe, decks, a, cycles=False)
    print(f"load average {load:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")


def build_only(text):
    """The deck ended after its first step, without the springback phase."""
    head, _, rest = text.partition("*TIME\n")
    comment, card, tail = rest.split("\n", 2)
    text = head + "*TIME\n" + comment + "\n1.0000e-09, 0.5\n" + tail
    start = text.index("*SPRINGBACK")
    return text[:start] + text[text.index("*", start + 1):]


def report(exe, decks, a, cycles=True):
    for threads in (int(t) for t in a.threads.split(",")):
        best = {}
        for _ in range(a.repeat):
            for label, text in decks.items():
                result = run(exe, text, threads)
                if label not in best or result[0]["total time"] < best[label][0]["total time"]:
                    best[label] = result
        for label, (watches, count, nodes, elements) in best.items():
            if not cycles:
                print(f"{label}, {threads} thread(s): {nodes} nodes, model build "
                      f"{1e3 * watches['initialization']:.1f} ms")
                continue
            per = 1e6 / (count * elements)
            print(f"{label}, {threads} thread(s): {count} cycles, {elements} elements, {nodes} nodes; "
                  f"{watches['total time'] * per:.3f} us per element-cycle; model build "
                  f"{1e3 * watches['initialization']:.1f} ms")
            for name, seconds in watches.items():
                if name not in ("total time", "initialization") and seconds > 0:
                    print(f"    {name:28s} {seconds * per:8.4f} us per element-cycle")
        if "written" not in best:
            continue
        tools = best["generated"][0]["initialization"] - best["written"][0]["initialization"]
        nodes = best["generated"][2]
        print(f"build-time tools at {threads} thread(s): {1e3 * tools:.1f} ms "
              f"({1e3 * tools / nodes * 1e5:.1f} ms per 10^5 nodes), "
              f"{100 * tools / best['generated'][0]['initialization']:.1f} % of the model build")


if __name__ == "__main__":
    main()
