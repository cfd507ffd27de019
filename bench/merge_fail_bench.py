#!/usr/bin/env python3
"""Cost of tie failure per tie-cycle, on two plates of n x n linear
hexahedra, the upper one tied to the lower one by *MERGE (its faces are half
the size, (2n + 1)^2 ties).

usage: merge_fail_bench.py <kestrom> [n ...]

Three decks per size, on one thread, at a fixed step so that all take the
same cycles; the failure stages run under the "external forces" clock of the
screen's clock table:
- the plates without the tie: the reference (the failure stages return at
  once);
- tied with a force criterion that never fails: every tie is measured and
  tested each cycle (the failure test), the difference over ties x cycles;
- tied with cohesive ties of tiny strength and a fracture energy that keeps
  them softening over the run, the upper plate pulled off: every tie is
  released in the first cycle and softens in every later one (the cohesive
  softening), the difference over ties x cycles.
Both are set against an element-cycle (the sum of "strains and rotations",
"stress update" and "internal forces" over elements x cycles of the
reference). Best of three runs each; the machines are shared, so compare
figures taken in the same minutes.
"""
import os
import shutil
import sys
import tempfile

from merge_bench import plates
from solver_runs import best_of_three, labelled_values

H = 0.01
STEP = 2.0e-8


def deck(n, failure, cycles):
    out, e = plates(n, cycles)
    # The upper plate moves off the lower one at 1 m/s.
    out += ["*INITIAL_VELOCITY", "6, 2, 0.0, 0.0, 1.0", "0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]
    if failure is not None:
        out += ["*MERGE", "6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 0"]
    if failure == "force":
        out += ["*MERGE_FAILURE_FORCE", "5, 0.0, 0.0"]
    elif failure == "cohesive":
        # Opening 2e-8 per cycle against a critical opening of 1e-5: the
        # separation measure grows past the release phase and stays below 1.
        out += ["*MERGE_FAILURE_COHESIVE", "5, 1.0, 1.0, 5e-6, 5e-6"]
    out += ["*END", ""]
    return "\n".join(out), e, (2 * n + 1) ** 2


def timed(exe, text, folder, key):
    return best_of_three(exe, text, folder, lambda _, screen: labelled_values(screen.splitlines()),
                         key)



def main():
    exe = os.path.abspath(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [16, 50, 158]
    work = tempfile.mkdtemp(prefix="kestrom_merge_fail_bench_")
    cycles = 100
    key = lambda c: c["external forces"]  # noqa: E731
    try:
        print("%6s %9s %14s %14s %7s %14s %7s" % ("n", "ties", "element-cycle", "test/tie",
                                                  "ratio", "soften/tie", "ratio"))
        for n in sizes:
            text0, elements, ties = deck(n, None, cycles)
            base = timed(exe, text0, work, key)
            stages = sum(base[k] for k in ("strains and rotations", "stress update",
                                           "internal forces"))
            per_element = stages / (elements * cycles)
            force = timed(exe, deck(n, "force", cycles)[0], work, key)
            cohesive = timed(exe, deck(n, "cohesive", cycles)[0], work, key)
            test = (key(force) - key(base)) / (ties * cycles)
            soften = (key(cohesive) - key(base)) / (ties * cycles)
            print("%6d %9d %12.3g s %12.3g s %7.3f %12.3g s %7.3f" % (
                n, ties, per_element, test, test / per_element, soften, soften / per_element))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
