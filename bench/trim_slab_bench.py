#!/usr/bin/env python3
"""Cost of a slab cut: a block of n x n x n linear hexahedra (n = 100: 10^6
elements) under a uniform stress, cut at 0.555 of its length in the first
cycle by a single-part "TRIM_SLAB" (every element selected, the state
mapped), one cycle, one thread.

usage: trim_slab_bench.py <kestrom> [n ...]

The cut runs on no clock of its own: its time is the run's total less the
sum of the solver's stage clocks in kestrom.info, taken with the cut and
with a command whose function never turns positive; the difference over the
selected elements is printed in microseconds. Best of three runs each; the
machines are shared, so compare figures taken in the same minutes.
"""
import os
import shutil
import subprocess
import sys
import tempfile

CLOCKS = ("initialization", "output", "strains and rotations", "stress update",
          "internal forces", "external forces", "acceleration", "time step calculation",
          "prescribed motion", "time integration", "geometry functions", "miscellaneous")


def deck(n, trigger):
    return "\n".join([
        "*KEYWORD", "*TIME", "1.0e-9", "*OUTPUT", "1.0, 1.0", "*MAT_ELASTIC", '"steel"',
        "1, 7850.0, 2.1e11, 0.3", "*PART", '"block"', "1, 1", "*COMPONENT_BOX", '"block"',
        "1, 1, %d, %d, %d, 0" % (n, n, n), "0.0, 0.0, 0.0, 1.0, 1.0, 1.0", "*FUNCTION", "7",
        "1.0e8", "*INITIAL_STRESS_FUNCTION", "6, 1, 7, 7, 7, 7, 7, 7", "0",
        "*COORDINATE_SYSTEM_FIXED", "5, 0.555, 0.3, 0.2", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
        "*FUNCTION", "8", trigger, "*TRIM_SLAB", "1", "6, 1, 5, 8", "*END", ""])


def unclocked(exe, text):
    """Seconds of the run on no stage clock, best of three."""
    best = None
    for _ in range(3):
        work = tempfile.mkdtemp(prefix="kestrom_trim_slab_bench_%d_" % os.getpid())
        try:
            with open(os.path.join(work, "deck.k"), "w") as f:
                f.write(text)
            subprocess.run([exe, "i=deck.k"], cwd=work, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.STDOUT, env=dict(os.environ, OMP_NUM_THREADS="1"))
            values = {}
            with open(os.path.join(work, "kestrom.info")) as f:
                for line in f:
                    label = line[:34].strip()
                    if label in CLOCKS or label == "total time":
                        values[label] = float(line[34:].split()[0])
            rest = values["total time"] - sum(values.get(c, 0.0) for c in CLOCKS)
            best = rest if best is None else min(best, rest)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return best


def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(v) for v in sys.argv[2:]] or [100]
    print("%8s %12s %12s %14s" % ("n", "elements", "cut [s]", "us/element"))
    for n in sizes:
        cut = unclocked(exe, deck(n, "1.0")) - unclocked(exe, deck(n, "-1.0"))
        print("%8d %12d %12.3f %14.2f" % (n, n ** 3, cut, 1e6 * cut / n ** 3))


if __name__ == "__main__":
    main()
