#!/usr/bin/env python3
"""The bent-strip example at mid-run, its stages apart: each run of
examples/bent_strip.py (the default and "--punch") goes to a restart dump at
half its termination time, and the continuation from that dump ("d=") runs
the second half (for the default: the rest of the bend, the hold and the
springback) at each thread count. The solver's own stage clocks of the
continuation (kestrom.info) are printed in microseconds per solid element
and cycle, with the cycles the continuation took and its wall time.

usage: bent_strip_bench.py <kestrom> [threads ...]   (default: 1 and all cores)

The machine is shared: compare figures taken in the same minutes, as ratios.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "examples", "bent_strip.py")
CLOCKS = ("initialization", "output", "strains and rotations", "stress update",
          "internal forces", "external forces", "contact update", "acceleration",
          "time step calculation", "rigid body update", "prescribed motion", "time integration",
          "geometry functions", "miscellaneous")
# The *OUTPUT cards of the two runs, and their halves.
RUNS = {"default": ([], "5.0000e-04, 2.5000e-05", 1.25e-3),
        "punch": (["--punch"], "2.0000e-04, 2.5000e-06", 5.0e-4)}


def clocks(folder):
    values = {}
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            label = line[:34].strip()
            if label in CLOCKS or label == "total time":
                values[label] = float(line[34:].split()[0])
    return values


def cycles(folder):
    """Cycles from the first to the last row of "dt.out"."""
    with open(os.path.join(folder, "dt.out")) as f:
        counts = [int(l.split()[13]) for l in f if l.strip() and not l.startswith("#")]
    return counts[-1] - counts[0]


def elements(text):
    """Solid elements of the deck as the build makes them."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(GENERATOR)))
    import bent_strip  # noqa: E402
    L, b, t = 0.0625, 0.0078125, 0.0078125
    mesh = bent_strip.punch_mesh(L, b, t, 1)[0] if "punch" in text else bent_strip.build(L, b, t, 1)[0]
    return len(mesh.solids)


def run(exe, args, folder, threads):
    with open(os.path.join(folder, "screen.txt"), "w") as screen:
        subprocess.run([exe] + args, cwd=folder, check=True, stdout=screen,
                       stderr=subprocess.STDOUT, env=dict(os.environ, OMP_NUM_THREADS=str(threads)))


def main():
    exe = os.path.abspath(sys.argv[1])
    counts = [int(v) for v in sys.argv[2:]] or [1, os.cpu_count() or 1]
    for name, (options, card, half) in RUNS.items():
        text = subprocess.run([sys.executable, GENERATOR] + options, check=True,
                              stdout=subprocess.PIPE).stdout.decode()
        assert f"\n{card}\n" in text, f"{name}: no output card"
        text = text.replace(f"\n{card}\n", f"\n{card}, {half:.4e}\n")
        n = elements(name)
        work = tempfile.mkdtemp(prefix="kestrom_bent_strip_bench_%d_" % os.getpid())
        try:
            with open(os.path.join(work, "deck.k"), "w") as f:
                f.write(text)
            run(exe, ["i=deck.k"], work, counts[-1])
            for threads in counts:
                cont = os.path.join(work, "continued%d" % threads)
                os.makedirs(cont)
                for ext in ("bin", "dat"):
                    os.link(os.path.join(work, "kestrom_database1." + ext),
                            os.path.join(cont, "kestrom_database1." + ext))
                if name == "default":
                    with open(os.path.join(cont, "restart.k"), "w") as f:
                        f.write("*KEYWORD\n*SPRINGBACK\n1.000e-03, 2.000e-06\n*END\n")
                    run(exe, ["i=restart.k", "d=kestrom_database1.bin"], cont, threads)
                else:
                    run(exe, ["d=kestrom_database1.bin"], cont, threads)
                values, steps = clocks(cont), cycles(cont)
                per = 1e6 / (n * steps)
                stages = ", ".join(f"{c} {values[c] * per:.3f}" for c in CLOCKS
                                   if values.get(c, 0.0) > 0.0)
                print(f"{name}, {threads} thread(s): {steps} cycles of {n} elements from "
                      f"{half:.3g} s, {values['total time']:.2f} s; us per element-cycle: "
                      f"total {values['total time'] * per:.3f} ({stages})")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
