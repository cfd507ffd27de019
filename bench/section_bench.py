#!/usr/bin/env python3
"""Cost of the section outputs: set-up and per-cycle evaluation of both
methods on plates of n x n linear hexahedra (two layers) cut in their middle,
for 10^3 to 10^5 cut elements (sampling sections with 10^5 points).

usage: section_bench.py <kestrom> [n ...]

Each deck is run without a section and with one section of each method whose
values an expression reads (so the section is summed every cycle). From the
solver's own clocks in kestrom.info: set-up is the difference of the
"initialization" clocks, per cycle the difference of the "output" clocks over
the cycles of the run. Best of three runs each; the machines are shared, so
compare figures taken in the same minutes.
"""
import os
import shutil
import subprocess
import sys
import tempfile

H = 0.01


def deck(n, method, cycles):
    dt = 0.5 * H / 5000.0
    out = ["*KEYWORD", "*TIME", "%g, 0.5, 0.0, %g" % (cycles * dt, dt), "*OUTPUT",
           "1.0, 1.0, 1.0", "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3", "*PART", '"plate"',
           "1, 1", "*NODE"]
    m = n + 1

    def node(i, j, k):
        return 1 + i + m * (j + m * k)

    for k in range(3):
        for j in range(m):
            for i in range(m):
                out.append("%d, %g, %g, %g" % (node(i, j, k), i * H, j * H, k * H))
    out.append("*ELEMENT_SOLID")
    e = 0
    for k in range(2):
        for j in range(n):
            for i in range(n):
                e += 1
                c = [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                     node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                     node(i, j + 1, k + 1)]
                out.append("%d, 1, %s" % (e, ", ".join(map(str, c))))
    out += ["*INITIAL_VELOCITY", "100, 0, 0.0, 0.0, 1.0"]
    if method is not None:
        z = H if method == -1 else 0.5 * H
        out += ["*COORDINATE_SYSTEM_FIXED", "5, %g, %g, %g" % (n * H / 2, n * H / 2, z),
                "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
                "*OUTPUT_SECTION", "1, 100, 0, 5, 0.0, 0.0, %d" % method,
                "*FUNCTION", "9", "fzsec(1)"]
    out += ["*END", ""]
    return "\n".join(out)


def clocks(folder):
    """(initialization, output) seconds and the cycle count of a run."""
    found = {}
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            words = line.split()
            if len(words) == 2 and words[0] in ("initialization", "output"):
                found[words[0]] = float(words[1])
    with open(os.path.join(folder, "dt.out")) as f:
        cycles = [int(float(l.split()[13])) for l in f if not l.startswith("#")]
    return found["initialization"], found["output"], max(cycles)


def timed(exe, text, folder):
    best = None
    for _ in range(3):
        with open(os.path.join(folder, "b.k"), "w") as f:
            f.write(text)
        done = subprocess.run([exe, "i=b.k"], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            raise RuntimeError("run failed in %s" % folder)
        c = clocks(folder)
        best = c if best is None else (min(best[0], c[0]), min(best[1], c[1]), c[2])
    return best


def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [32, 100, 316]
    work = tempfile.mkdtemp(prefix="kestrom_section_bench_")
    cycles = 50
    try:
        print("%8s %10s %14s %16s" % ("cut", "method", "set-up [s]", "per cycle [ms]"))
        for n in sizes:
            base = timed(exe, deck(n, None, cycles), work)
            for method, name in ((-1, "internal"), (0, "sampling")):
                sec = timed(exe, deck(n, method, cycles), work)
                per_cycle = (sec[1] - base[1]) / max(sec[2], 1)
                print("%8d %10s %14.3f %16.3f" % (n * n, name, sec[0] - base[0], 1e3 * per_cycle))
                sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
