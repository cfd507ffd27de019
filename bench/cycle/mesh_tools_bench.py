#!/usr/bin/env python3
"""The mesh-tool benches on mid-run states of the bent strip
(examples/bent_strip.py): each run goes to a restart dump and ends there
(its springback left out), and the dump is handed to the C++ benches with
"--dump", which read it as a "d=" continuation does and run their stages
apart on it, at each thread count:

- default run, dumped at half its termination time (mid-bend), and the long
  strip (--build-args, about 10^5 nodes) dumped after a few cycles:
  components_bench and mesh_edits_bench (the build-time tools run once more
  through the build's steps: ms per 10^5 nodes), forming_bench (the sheet
  thickness per frame and the springback step per cycle: ns per node);
- "--holes" at half time: mesh_edits_bench (the holes), weld_bench (a bead
  along the jaw-strip joint);
- "--cut" before its trim line is due: trim_bench (the cost of a cycle
  without a due cut, the trim-line cut and the slab cut: us per element).

Then the model build of the default deck and of the long strip alone (the
termination time cut to 1 ns), the fastest "initialization" of --repeat runs,
against which the build-time tools' share is taken.

usage: mesh_tools_bench.py KESTROM BENCH_FOLDER [--threads 1,8] [--cycles 50]
                           [--repeat 3] [--build-args "L b t rho m"]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "examples", "bent_strip.py")
OUTPUT_CARD = "\n5.0000e-04, 2.5000e-05\n"  # dtresult, dtascii
TIME_CARD = "\n2.5000e-03, 0.5\n"  # tend, dtscale
# Run name, generator options, dump time (s).
RUNS = (("default", [], 1.25e-3), ("holes", ["--holes"], 1.25e-3),
        ("cut", ["--cut"], 2.15e-3), ("long", None, 5.0e-7))
# The benches of each run.
BENCHES = {"default": ("components_bench", "mesh_edits_bench", "forming_bench", "weld_bench"),
           "holes": ("mesh_edits_bench", "weld_bench"),
           "cut": ("trim_bench",),
           "long": ("components_bench", "mesh_edits_bench", "forming_bench")}


def deck(options):
    return subprocess.run([sys.executable, GENERATOR] + options, check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def without_springback(text):
    start = text.index("*SPRINGBACK")
    return text[:start] + text[text.index("*", start + 1):]


def to_dump(text, dump):
    """The deck ended just past a dump at `dump` seconds, without springback."""
    assert OUTPUT_CARD in text and TIME_CARD in text, "no output or time card"
    text = text.replace(OUTPUT_CARD, OUTPUT_CARD[:-1] + ", %.4e\n" % dump, 1)
    text = text.replace(TIME_CARD, "\n%.6e, 0.5\n" % (1.0005 * dump), 1)
    return without_springback(text)


def build_only(text):
    return without_springback(text.replace(TIME_CARD, "\n1.0000e-09, 0.5\n", 1))


def run(exe, folder, threads, args):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    done = subprocess.run([exe] + args, cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode(errors="replace")


def initialization(exe, text, folder, threads, repeat):
    """The fastest "initialization" stopwatch of `repeat` runs of the deck."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(text)
    best = None
    for _ in range(repeat):
        code, screen = run(exe, folder, threads, ["i=deck.k"])
        m = re.search(r"^ initialization\s+([0-9.]+)", screen, re.M)
        if code != 0 or not m:
            print("%s: the build-only run failed (exit %d)\n%s" % (folder, code, screen[-1500:]))
            return None
        best = float(m.group(1)) if best is None else min(best, float(m.group(1)))
    return best


def tools_ms(output):
    m = re.search(r"build-time tools together\s+([0-9.]+)", output)
    return float(m.group(1)) if m else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("kestrom")
    p.add_argument("bench_folder", help="the folder of components_bench, trim_bench, ...")
    p.add_argument("--threads", default="1,8")
    p.add_argument("--cycles", type=int, default=50)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--build-args", default="2.0 0.0078125 0.0078125 0.2 4")
    a = p.parse_args()
    exe = os.path.abspath(a.kestrom)
    threads = [int(t) for t in a.threads.split(",")]
    root = tempfile.mkdtemp(prefix="kestrom_mesh_tools_bench_%d_" % os.getpid())
    load = os.getloadavg()[0]
    try:
        texts, dumps = {}, {}
        for name, options, dump in RUNS:
            texts[name] = deck(options if options is not None else a.build_args.split())
            folder = os.path.join(root, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "run.k"), "w") as f:
                f.write(to_dump(texts[name], dump))
            code, screen = run(exe, folder, max(threads), ["i=run.k"])
            found = sorted(glob.glob(os.path.join(folder, "kestrom_database*.bin")))
            if code != 0 or not found:
                print("%s: no dump (exit %d)\n%s" % (name, code, screen[-1500:]))
                continue
            dumps[name] = found[0]
        tools = {}
        for t in threads:
            for name, path in dumps.items():
                for bench in BENCHES[name]:
                    folder = os.path.join(root, "%s_%s_%d" % (name, bench, t))
                    os.makedirs(folder)
                    code, out = run(os.path.join(os.path.abspath(a.bench_folder), bench), folder, t,
                                    ["--dump", path, "--cycles", str(a.cycles)])
                    print("[%s, %s, %d thread(s)]%s" % (name, bench, t, out.rstrip()), flush=True)
                    if code != 0:
                        print("  exit %d" % code)
                    if bench == "mesh_edits_bench" and tools_ms(out) is not None:
                        tools[(name, t)] = tools_ms(out)
        for name, label in (("default", "default example"), ("long", "long strip")):
            for t in threads:
                build = initialization(exe, build_only(texts[name]),
                                       os.path.join(root, "build_%s_%d" % (name, t)), t, a.repeat)
                if build is None:
                    continue
                line = "model build of the %s at %d thread(s): %.1f ms" % (label, t, 1e3 * build)
                if (name, t) in tools:
                    line += "; build-time tools %.3f ms on the dumped state, %.1f %% of it" % (
                        tools[(name, t)], 100.0 * tools[(name, t)] / (1e3 * build))
                print(line)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("load average %.1f at the start, %.1f at the end" % (load, os.getloadavg()[0]))


if __name__ == "__main__":
    main()
