#!/usr/bin/env python3
"""A block of several parts of one element class, each part with its own
material, run at 1, 3 and 4 threads: every file the run writes must be the
same byte for byte ("dt.out" without its wall-clock column).

The block stands on its held base and its top face is driven; every part
starts with its own velocity gradient. The cases:

- "batched": elastic, elastic with a strain damage model, Johnson-Cook with
  damage, and viscous nonlinear elastic with a pressure cut-off, 768
  hexahedra each: the damaged parts erode element by element during the
  run while the other parts go on;
- "criterion": the same block with a geometric-strain erosion criterion on
  the Johnson-Cook part (updated by itself between the other parts), under
  mass damping;
- "crushed": the top part of a soft elastic crushed by its face until its
  elements invert and erode, over a part of tetrahedra on a part of prisms,
  under mass damping: several element classes, and erosions by negative
  volume.

Each case must erode elements, or it shows nothing. Files holding the run's
own clocks, thread count or date are left out: "kestrom.info",
"kestrom.launcher", the frame index "kestrom.zek" and the screen log.

usage: check_mixed_block_threads.py <kestrom> batched|criterion|crushed
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import run_threads, thread_free_contents as contents  # noqa: E402

H = 0.005  # element edge
SKIPPED = ("kestrom.info", "kestrom.launcher", "kestrom.zek", "screen.txt", "deck.k")

MATERIALS = {
    "elastic": ["*MAT_ELASTIC", "{id}, 7850.0, 2.1e11, 0.3"],
    "damaged": ["*MAT_ELASTIC", "{id}, 7850.0, 2.1e11, 0.3, {prop}",
                "*PROP_DAMAGE_STRAIN", "{prop}, 1", "0.002"],
    "jc": ["*MAT_JC", "{id}, 7850.0, 2.1e11, 0.3, {prop}",
           "2.0e8, 3.0e8, 0.5, 0.01, 1.0, 293.0, 1800.0, 1.0",
           "*PROP_DAMAGE_JC", "{prop}, 1", "0.05, 0.2, -1.5, 0.0, 0.0"],
    "viscous": ["*MAT_ELASTIC", "{id}, 7850.0, 2.1e11, 0.3",
                "0.5, 20.0, 2.0e3, 1.0e-6, 0.0, -5.0e7"],
    "aluminium": ["*MAT_ELASTIC", "{id}, 2700.0, 7.0e10, 0.33"],
    "soft": ["*MAT_ELASTIC", "{id}, 1000.0, 1.0e8, 0.3"],
}

# Case: (elements along x, y, z; the parts' materials from the base up;
# shapes of parts other than hexahedra; part with a geometric erosion strain;
# mass damping; top speed along z).
CASES = {
    "batched": ((16, 16, 12), ["elastic", "damaged", "jc", "viscous"], {}, None, 0.0, 20.0),
    "criterion": ((16, 16, 12), ["elastic", "damaged", "jc", "viscous"], {}, 3, 400.0, 20.0),
    "crushed": ((16, 16, 12), ["aluminium", "damaged", "jc", "soft"], {1: "prism", 2: "tet"}, None,
                300.0, -1500.0),
}

# The corners of a hexahedron (x, y, z offsets), its prisms and tetrahedra.
CORNERS = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))
PRISMS = ((0, 1, 2, 4, 5, 6), (0, 2, 3, 4, 6, 7))
TETS = ((0, 1, 2, 6), (0, 2, 3, 6), (0, 3, 7, 6), (0, 7, 4, 6), (0, 4, 5, 6), (0, 5, 1, 6))


def deck(case):
    (nx, ny, nz), materials, shapes, criterion, damping, speed = CASES[case]
    lines = ["*KEYWORD", "*TIME", "3.0e-5, 0.8, 0.0, 0.0", "*OUTPUT", "1.0, 3.75e-6, 1.0",
             "*CURVE", "42", "0.0, 0.0", "1.0e-5, 1.0", "1.0, 1.0",
             "*CURVE", "43", "0.0, %g" % damping, "1.0, %g" % damping]
    for pid, name in enumerate(materials, start=1):
        lines += [l.format(id=pid, prop=100 + pid) for l in MATERIALS[name]]
        lines += ["*PART", '"part %d"' % pid]
        lines.append("%d, %d, 0, 0.0, 0.0, 0.0, 0.004" % (pid, pid) if pid == criterion else
                     "%d, %d" % (pid, pid))
    ids, top = {}, []
    lines.append("*NODE")
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                ids[(i, j, k)] = len(ids) + 1
                lines.append("%d, %.9g, %.9g, %.9g, %d" % (len(ids), i * H, j * H, k * H,
                                                           7 if k == 0 else 0))
                if k == nz:
                    top.append(len(ids))
    rows = {"hex": [], "tet": [], "prism": []}
    element = 0
    for k in range(nz):
        part = k * len(materials) // nz + 1
        shape = shapes.get(part, "hex")
        for j in range(ny):
            for i in range(nx):
                c = [ids[(i + a, j + b, k + d)] for (a, b, d) in CORNERS]
                cells = {"hex": [tuple(range(8))], "prism": PRISMS, "tet": TETS}[shape]
                for q in cells:
                    element += 1
                    rows[shape].append(", ".join(str(x) for x in [element, part] +
                                                 [c[n] for n in q]))
    for keyword, shape in (("*ELEMENT_SOLID", "hex"), ("*ELEMENT_LTET", "tet"),
                           ("*ELEMENT_LPRISM", "prism")):
        if rows[shape]:
            lines += [keyword] + rows[shape]
    lines += ["*SET_NODE", "1"] + [", ".join(str(n) for n in top[s:s + 8])
                                   for s in range(0, len(top), 8)]
    lines += ["*BC_MOTION", "1, 1", "1, 3, 42, %g" % speed, "1, 1, 42, %g" % (0.3 * speed)]
    for pid in range(1, len(materials) + 1):
        lines += ["*INITIAL_VELOCITY", "6, %d, 0.0, 0.0, 0.0" % pid,
                  "0.0, 0.0, 0.0, 0.0, 0.0, %g" % (50.0 * pid)]
    if damping:
        lines += ["*LOAD_DAMPING", "100, 0, 43"]
    lines += ["*OUTPUT_NODE", "1, 1", "*OUTPUT_ELEMENT", "4, 1", "*END", ""]
    return "\n".join(lines)


def run(exe, text, threads):
    return run_threads(exe, text, threads, "mixed_block")


def erosion_codes(folder):
    codes = set()
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                codes.add(int(line.split()[3]))
    return codes


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    text = deck(case)
    runs = {t: run(exe, text, t) for t in (1, 3, 4)}
    try:
        faults = []
        names = sorted(n for n in os.listdir(runs[1]) if n not in SKIPPED)
        if "eroded_elements.info" not in names or not erosion_codes(runs[1]):
            faults.append("nothing eroded: the case shows nothing")
        elif case == "crushed" and 5 not in erosion_codes(runs[1]):
            faults.append("erosion codes %s, none by negative volume" %
                          sorted(erosion_codes(runs[1])))
        for t in (3, 4):
            other = sorted(n for n in os.listdir(runs[t]) if n not in SKIPPED)
            if other != names:
                faults.append("files at %d threads: %s against %s" % (t, other, names))
                continue
            for n in names:
                if contents(os.path.join(runs[1], n)) != contents(os.path.join(runs[t], n)):
                    faults.append("%s differs between 1 and %d threads" % (n, t))
        for fault in faults:
            print("FAILED:", fault)
        if faults:
            raise SystemExit(1)
        print("%s: %d files alike at 1, 3 and 4 threads, erosion codes %s" %
              (case, len(names), sorted(erosion_codes(runs[1]))))
    finally:
        for folder in runs.values():
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
