#!/usr/bin/env python3
"""Runs the refinement decks made by refine_deck.py and checks their answers.

usage: run_case.py <kestrom> bar|stretch

bar: a bar refined whole at level 2 carries the same wave as the bar meshed
  at double resolution by hand: every column of element.out at two stations
  agrees within 1e-8 of the column's largest magnitude in every row.
stretch: a block refined on one half (level 2 beside the unrefined half),
  pulled at a uniform strain rate from a uniform velocity field, keeps the
  uniform stress E rate t across the interface within 1e-6 at every
  integration point: its hanging nodes follow the coarse faces.
"""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import refine_deck  # noqa: E402


def fail(message, proc=None):
    print("FAILED:", message)
    if proc is not None:
        print("---- output ----")
        print(proc.stdout + proc.stderr)
    sys.exit(1)


def run(exe, text, name):
    work = tempfile.mkdtemp(prefix=f"kestrom_refine_{name}_{os.getpid()}_")
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    proc = subprocess.run([exe, "i=deck.k"], cwd=work, capture_output=True, text=True,
                          timeout=170, stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        fail(f"{name}: exit code {proc.returncode}", proc)
    if "Termination at time" not in proc.stdout:
        fail(f"{name}: the run did not reach its end", proc)
    return work, proc


def table(path):
    """Column names and rows of an ASCII history file."""
    names, rows = [], []
    with open(path) as f:
        for line in f:
            if line[:2] in ("#.", "#$", "#!"):
                names.append(line[3:].split("{")[0].strip())
            elif not line.startswith("#") and line.strip():
                rows.append([float(v) for v in line.split()])
    return names, rows


def bar(exe):
    layers, stations = 20, [4, 14]
    end_time, dt = 3.0e-6, 1.0e-7
    runs = {}
    for refined in (True, False):
        name = "refined" if refined else "by_hand"
        work, _ = run(exe, refine_deck.moving_bar(layers, refined, stations, end_time, dt), name)
        path = os.path.join(work, "element.out")
        if not os.path.exists(path):
            fail(f"{name}: no element.out")
        runs[name] = table(path)
    (names_a, a), (names_b, b) = runs["refined"], runs["by_hand"]
    if names_a != names_b or len(a) != len(b) or len(a) < 20:
        fail(f"the files differ in shape: {len(a)} and {len(b)} rows")
    width = len(a[0])
    scale = [max(abs(row[c]) for row in a + b) for c in range(width)]
    moved = max(scale[1:]) if width > 1 else 0.0
    if moved == 0.0:
        fail("nothing moves at the stations")
    for r, (ra, rb) in enumerate(zip(a, b)):
        for c in range(width):
            if abs(ra[c] - rb[c]) > 1e-8 * scale[c]:
                fail(f"row {r} column {c}: {ra[c]} refined, {rb[c]} by hand")
    print(f"OK: {len(a)} rows of {width} columns agree")


def stretch(exe):
    rate, end_time, dt = 100.0, 4.0e-6, 1.0e-6
    work, _ = run(exe, refine_deck.stretched_block(rate, end_time, dt), "stretch")
    names, rows = table(os.path.join(work, "element.out"))
    last = max(r[0] for r in rows)
    final = [r for r in rows if r[0] == last]
    elements = {int(r[1]) for r in final}
    # The 8 refined elements of the 4 x 2 x 2 block give 64 children, 8 stay.
    if len(elements) != 72:
        fail(f"element.out holds {len(elements)} elements, 72 expected")
    # The stress of the stretched length: E ln(1 + rate t), to the five
    # digits of the file; uniform within 1e-6 everywhere.
    expected = refine_deck.E * math.log(1.0 + rate * last)
    if any(r[3] <= 0.0 for r in final):
        fail("a stress is not tensile")
    low, high = min(r[3] for r in final), max(r[3] for r in final)
    if high - low > 1e-6 * high:
        fail(f"stress xx between {low} and {high}")
    if abs(high - expected) > 2e-5 * expected:
        fail(f"stress xx {high}, {expected} expected")
    for r in final:
        if max(abs(v) for v in r[4:9]) > 1e-6 * expected:
            fail(f"element {int(r[1])} ip {int(r[2])}: other stresses {r[4:9]}")
    print(f"OK: {len(final)} integration points at stress {high:.6e}")


def main():
    exe, case = sys.argv[1], sys.argv[2]
    {"bar": bar, "stretch": stretch}[case](exe)


if __name__ == "__main__":
    main()
