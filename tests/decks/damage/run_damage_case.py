#!/usr/bin/env python3
"""Runs a one-element damage deck and checks when and how its points fail.

usage: run_damage_case.py <kestrom> <deck> erode <column> <target> <tol> [<same-as deck>]
       run_damage_case.py <kestrom> <deck> reaches <column> <target> <tol>
       run_damage_case.py <kestrom> <deck> keep
       run_damage_case.py <kestrom> <deck> intact

erode: the run ends normally; the element is eroded once with code 4 at the
  time T of the first element-history row whose damage is 1; the quantity in
  <column> (17 plastic strain, 10 strain xx) is below <target> in the row
  before and within <tol> (relative) of <target> or above it at T; before T
  the damage grows as quantity / target (within <tol> plus the output's
  rounding); every later row has zero stress. With <same-as deck>, that deck erodes the element at the
  same time.
reaches: as erode where the path rings a little around its closed form: at T
  the quantity is within <tol> (relative) of <target>, and the damage never
  decreases before T.
intact: the run ends normally, nothing is eroded and the damage stays 0.
keep: the run ends normally, nothing is eroded; once D = 1 every row of the
  point has a zero deviator, and the pressure of the failure row is not 0.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(exe, deck):
    work = tempfile.mkdtemp(prefix=f"kestrom_damage_{os.getpid()}_")
    shutil.copy(deck, work)
    proc = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work, capture_output=True,
                          text=True, timeout=120, stdin=subprocess.DEVNULL)
    return work, proc


def fail(message, proc=None):
    print("FAILED:", message)
    if proc is not None:
        print("---- output ----")
        print(proc.stdout + proc.stderr)
    sys.exit(1)


def eroded_rows(work):
    path = os.path.join(work, "eroded_elements.info")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.split() for line in f if line.strip() and not line.startswith("#")]


def history(work):
    """Rows of integration point 1 as lists of floats."""
    rows = []
    with open(os.path.join(work, "element.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            values = [float(v) for v in line.split()]
            if int(values[2]) == 1:
                rows.append(values)
    return rows


def checked_run(exe, deck):
    work, proc = run(exe, deck)
    if proc.returncode != 0:
        fail(f"exit code {proc.returncode}", proc)
    if "Termination at time" not in proc.stdout:
        fail("the run did not reach its end", proc)
    return work, proc


def failure_row(exe, deck):
    """Runs deck; checks that it erodes element 1 once with code 4, in the
    cycle of the first history row with D = 1, and that no eroded point keeps
    stress. Returns the work folder, the run, its erosion rows, the history
    rows and the index of that row."""
    work, proc = checked_run(exe, deck)
    eroded = eroded_rows(work)
    if len(eroded) != 1 or eroded[0][0] != "1" or eroded[0][3] != "4":
        fail(f"eroded rows {eroded}, expected element 1 with code 4", proc)
    time = float(eroded[0][2])
    rows = history(work)
    first = next((i for i, r in enumerate(rows) if r[17] >= 1.0), None)
    if first is None or first == 0:
        fail("no history row reaches D = 1 after the first", proc)
    if abs(rows[first][0] - time) > 1e-6 * time:
        fail(f"D = 1 at {rows[first][0]}, erosion at {time}", proc)
    if any(r[3:9] != [0.0] * 6 for r in rows[first + 1:]):
        fail("an eroded point carries stress", proc)
    return work, proc, eroded, rows, first


def reaches(exe, deck, column, target, tol):
    work, proc, eroded, rows, first = failure_row(exe, deck)
    at = rows[first][column - 1]
    if abs(at - target) > tol * target:
        fail(f"{at} at failure, expected {target} (tolerance {tol})", proc)
    if any(b[17] < a[17] for a, b in zip(rows[:first], rows[1:first + 1])):
        fail("the damage decreases before failure", proc)
    print(f"eroded at {eroded[0][2]}: {at}, target {target} ({(at / target - 1) * 100:+.3f} %)")
    shutil.rmtree(work)


def erode(exe, deck, column, target, tol, same_as):
    work, proc, eroded, rows, first = failure_row(exe, deck)
    time = float(eroded[0][2])
    before, at = rows[first - 1][column - 1], rows[first][column - 1]
    if not before < target:
        fail(f"{before} in the row before failure is not below {target}", proc)
    if not at >= target * (1.0 - tol):
        fail(f"{at} at failure is below {target} (tolerance {tol})", proc)
    for r in rows[:first]:
        if abs(r[17] - r[column - 1] / target) > tol + 2e-4:
            fail(f"damage {r[17]} at {r[0]}, expected {r[column - 1] / target}", proc)
    # The only element is gone: the run's summary names all its mass eroded.
    if not re.search(r"\n eroded mass +\S+ +\(100%\)\n", proc.stdout):
        fail("the summary does not give the whole mass as eroded", proc)
    print(f"eroded at {time}: {before} -> {at}, target {target}")
    shutil.rmtree(work)
    if same_as:
        other, proc2 = checked_run(exe, same_as)
        if eroded_rows(other) != eroded:
            fail(f"{same_as} erodes {eroded_rows(other)}, {deck} {eroded}", proc2)
        shutil.rmtree(other)


def keep(exe, deck):
    work, proc = checked_run(exe, deck)
    if eroded_rows(work):
        fail(f"eroded rows {eroded_rows(work)}", proc)
    rows = history(work)
    first = next((i for i, r in enumerate(rows) if r[17] >= 1.0), None)
    if first is None:
        fail("no history row reaches D = 1", proc)
    for r in rows[first:]:
        sx, sy, sz = r[3:6]
        if not (sx == sy == sz and r[6:9] == [0.0] * 3):
            fail(f"row at {r[0]} has a deviator: {r[3:9]}", proc)
    if rows[first][3] == 0.0:
        fail("the failed point lost its pressure", proc)
    print(f"kept after D = 1 at {rows[first][0]}, pressure {-rows[first][3]}")
    shutil.rmtree(work)


def intact(exe, deck):
    work, proc = checked_run(exe, deck)
    if eroded_rows(work):
        fail(f"eroded rows {eroded_rows(work)}", proc)
    rows = history(work)
    if not rows or any(r[17] != 0.0 for r in rows):
        fail("the damage of the point is not 0 throughout", proc)
    print(f"intact over {len(rows)} rows, strain up to {max(r[9] for r in rows)}")
    shutil.rmtree(work)


def main():
    exe, deck, mode = sys.argv[1:4]
    if mode == "erode":
        column, target, tol = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
        erode(exe, deck, column, target, tol, sys.argv[7] if len(sys.argv) > 7 else None)
    elif mode == "reaches":
        reaches(exe, deck, int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif mode == "keep":
        keep(exe, deck)
    elif mode == "intact":
        intact(exe, deck)
    else:
        fail(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
