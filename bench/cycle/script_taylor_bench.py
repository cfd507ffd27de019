#!/usr/bin/env python3
"""The copper Taylor rod of examples/python_taylor_bar.py with its material
as the built-in Johnson-Cook update (MAT_JC, n = 1, C = 0), as the compiled
J2 law of examples/user_materials/j2_linear.c (MAT_USER_1 through "dll=") and
as the same law in Python (MAT_USER_PYTHON_1, examples/scripts/j2_linear.py),
the three performing the same operations and giving the same bits.

Each variant runs for --window of simulated time (output off) at each thread
count of --threads, --repeat times, the fastest run kept. Printed per run:
us per element-cycle of the whole cycle, of the three element stages
(strains, stress update, forces) and of the material stage (the "stress
update" stopwatch: the law and the stage around it, the internal energy and
the checks), us per integration-point cycle of the material stage, its ratio
to the built-in's at the same thread count, and the share of the cycle spent
in the material stage (for the Python law: in the interpreter, to within the
stage's own work, which the compiled row shows). The Python law and the scripted
wall speed run on the main thread whatever the thread count (the
interpreter is the main thread's), so its rows at several threads show the
other stages' gain alone. The scripted wall and probe sensor are left out:
the rows time the material alone.

Usage: script_taylor_bench.py KESTROM [--level 2] [--window 1e-5]
                              [--threads 1,N] [--repeat 3] [--keep DIR]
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
GENERATOR = os.path.join(EXAMPLES, "python_taylor_bar.py")
POINTS = 8  # fully integrated hexahedra
ELEMENT_STAGES = ("strains and rotations", "stress update", "internal forces")


def write_deck(folder, level, window, kind):
    """The variant's deck, output off and the scripted wall and probe
    replaced by the plain expression and the point sensor alone."""
    words = {"builtin": ["--builtin"], "compiled": ["--dll"], "python": []}[kind]
    text = subprocess.run([sys.executable, GENERATOR, str(level)] + words, check=True,
                          capture_output=True, text=True).stdout
    text = re.sub(r"\*TIME\n(?:\$[^\n]*\n)*[^\n]*\n", f"*TIME\n{window:.4e}, 0.9\n", text, count=1)
    text = re.sub(r"\*OUTPUT\n(?:\$[^\n]*\n)*[^\n]*\n", "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n", text,
                  count=1)
    for command in ("SCRIPT_PYTHON_CODE", "OUTPUT_SENSOR_EXTENDED", "OUTPUT_NODE"):
        text = re.sub(r"\*" + command + r"\n(?:[^*][^\n]*\n)*", "", text)
    text = text.replace("wall.speed(t)", "0.0*t")
    os.makedirs(folder, exist_ok=True)
    shutil.copytree(os.path.join(EXAMPLES, "scripts"), os.path.join(folder, "scripts"),
                    dirs_exist_ok=True)
    path = os.path.join(folder, "taylor.k")
    with open(path, "w") as out:
        out.write(text)
    return path, sum(1 for line in text.split("*ELEMENT_SOLID\n", 1)[1].splitlines()
                     if line and line[0] not in "$*")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kestrom")
    ap.add_argument("--level", type=int, default=2)
    ap.add_argument("--window", type=float, default=1.0e-5)
    ap.add_argument("--threads", default=f"1,{os.cpu_count()}")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--keep")
    args = ap.parse_args()
    kestrom = os.path.abspath(args.kestrom)
    library = os.path.join(os.path.dirname(kestrom), "libj2_linear.so")
    root = args.keep or tempfile.mkdtemp(prefix="script_taylor_")
    try:
        print(f"{'law':10s}{'threads':>8s}{'us/el-cyc':>11s}{'elements':>10s}{'material':>10s}"
              f"{'us/pt-cyc':>11s}{'x built-in':>11s}{'share':>7s}{'cycles':>8s}")
        for threads in (int(t) for t in args.threads.split(",")):
            builtin = None
            for kind in ("builtin", "compiled", "python"):
                folder = os.path.join(root, f"{kind}_{threads}")
                deck, elements = write_deck(folder, args.level, args.window, kind)
                extra = ["dll=" + library] if kind == "compiled" else []
                runs = [run_case(kestrom, deck, threads, folder, extra_args=extra)
                        for _ in range(args.repeat)]
                best = min(runs, key=lambda r: r["cycle_time"])
                per = 1e6 / (elements * best["cycles"])
                clocks = best["clocks"]
                # With several threads the built-in element stages may run as
                # one pass, booked to "strains and rotations": then the ratio
                # and share are those of the three element stages together.
                stages = sum(clocks.get(k, 0.0) for k in ELEMENT_STAGES) * per
                material = clocks.get("stress update", 0.0) * per
                cycle = best["cycle_time"] * per
                if kind == "builtin":
                    builtin = (material, stages)
                fused = builtin[0] == 0.0
                ratio = stages / builtin[1] if fused else material / builtin[0]
                share = (stages if fused else material) / cycle
                print(f"{kind:10s}{threads:8d}{cycle:11.3f}{stages:10.3f}{material:10.3f}"
                      f"{material / POINTS:11.3f}{ratio:11.2f}{'*' if fused else ' '}"
                      f"{share:6.2f}{best['cycles']:8d}", flush=True)
        print("* the built-in element stages ran as one pass: the ratio and the share are "
              "those of the element stages")
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
