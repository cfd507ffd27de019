#!/usr/bin/env python3
"""Runs the refinement decks made by refine_deck.py and checks their answers.

usage: run_case.py <kestrom> bar|stretch|collapse

bar: a bar refined whole at level 2 carries the same wave as the bar meshed
  at double resolution by hand: every column of element.out at two stations
  agrees within 1e-8 of the column's largest magnitude in every row.
stretch: a block refined on one half (level 2 beside the unrefined half),
  pulled at a uniform strain rate from a uniform velocity field, keeps the
  uniform stress E rate t across the interface within 1e-6 at every
  integration point: its hanging nodes follow the coarse faces.
collapse: a three-layer plate collapsed by a part command, a part set of
  the same part and the part again: "test_mesh.k" is byte for byte the
  golden file, holds the plate's top and bottom nodes and one element per
  top face of volume thickness x face area.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import refine_deck  # noqa: E402
from case_modules import load_case  # noqa: E402


# The crack decks' runner: a failure report, a run in a fresh folder that
# must reach its end, and the history-file reader.
_cracks = load_case("cracks")
fail, table = _cracks.fail, _cracks.table


def run(exe, text, name):
    return _cracks.run_deck(exe, text, "deck.k", f"kestrom_refine_{name}_{os.getpid()}_",
                            f"{name}: ")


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


def hex_volume(x):
    """Volume of a trilinear hexahedron (2 x 2 x 2 Gauss points, exact)."""
    signs = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1),
             (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
    g = 1.0 / math.sqrt(3.0)
    volume = 0.0
    for p in signs:
        r, s, t = (g * v for v in p)
        j = [[0.0] * 3 for _ in range(3)]
        for c, (a, b, d) in enumerate(signs):
            dn = (a * (1 + b * s) * (1 + d * t) / 8, b * (1 + a * r) * (1 + d * t) / 8,
                  d * (1 + a * r) * (1 + b * s) / 8)
            for u in range(3):
                for v in range(3):
                    j[u][v] += x[c][u] * dn[v]
        volume += (j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                   j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                   j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]))
    return volume


def collapse(exe):
    nx, ny, layers, hz = 2, 1, 3, 0.1
    # The part named twice: it is collapsed once.
    work, proc = run(exe, refine_deck.plate_to_collapse(nx, ny, layers, hz, [(6, 1), (7, 5), (6, 1)])
                     .replace("*END\n", "*SET_PART\n5\n1\n*END\n"), "collapse")
    if proc.stdout.count("Processing part ID: 1") != 1:
        fail("the part is not processed once", proc)
    path = os.path.join(work, "test_mesh.k")
    if not os.path.exists(path) or os.path.exists(path + ".tmp"):
        fail("no whole test_mesh.k")
    with open(path, "rb") as f:
        written = f.read()
    golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "collapse_plate.k")
    with open(golden, "rb") as f:
        if f.read() != written:
            fail("test_mesh.k differs from " + golden + ":\n" + written.decode())
    lines = written.decode().splitlines()
    nodes, elements, section = {}, [], None
    for line in lines:
        if line.startswith("*"):
            section = line
            continue
        if section == "*NODE":
            nodes[int(line[:8])] = [float(line[8 + 16 * a:24 + 16 * a]) for a in range(3)]
        elif section == "*ELEMENT_SOLID":
            elements.append([int(line[8 * k:8 * k + 8]) for k in range(10)])
    # The top and bottom nodes only, one element per top face.
    bottom_top = {n for n in range(1, (nx + 1) * (ny + 1) + 1)}
    bottom_top |= {n + layers * (nx + 1) * (ny + 1) for n in bottom_top}
    if set(nodes) != bottom_top:
        fail(f"nodes {sorted(nodes)}")
    if len(elements) != nx * ny:
        fail(f"{len(elements)} elements")
    for w in elements:
        v = hex_volume([nodes[n] for n in w[2:]])
        if abs(v - layers * hz) > 1e-12 * layers * hz:
            fail(f"element {w[0]}: volume {v}")
    print(f"OK: {len(elements)} elements of volume {layers * hz}")


def main():
    exe, case = sys.argv[1], sys.argv[2]
    {"bar": bar, "stretch": stretch, "collapse": collapse}[case](exe)


if __name__ == "__main__":
    main()
