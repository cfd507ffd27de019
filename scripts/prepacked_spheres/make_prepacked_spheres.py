#!/usr/bin/env python3
"""Makes the centre table of "COMPONENT_SPHERE_PREPACKED": 10,000 points in
the unit cube, three significant digits, whose smallest distance, also
across the faces of the cube (periodic images), is at least 0.048, so that
spheres of radius 0.024 at the points of tiled cubes never overlap.

The first five points are fixed; the others are the points of a face-centred
cubic lattice of 14 cells per edge (nearest-neighbour distance 0.0505) that
keep clear of them, thinned evenly to 10,000 in all, and visited in a fixed
pseudo-random order.

  python3 make_prepacked_spheres.py > ../../src/mesh/components/prepacked_spheres_data.inc
"""
import itertools
import math
import random

N = 10000
CELLS = 14
MIN_DISTANCE = 0.048
FIRST = [(0.0471, 0.141, 0.773), (0.437, 0.56, 0.237), (0.0304, 0.733, 0.677),
         (0.956, 0.427, 0.52), (0.822, 0.0098, 0.0388)]


def significant(x):
    """x to three significant digits, kept inside [0, 1)."""
    v = float("%.3g" % x)
    return v if v < 1.0 else 0.999


def periodic_distance(a, b):
    s = 0.0
    for p, q in zip(a, b):
        d = abs(p - q)
        d = min(d, 1.0 - d)
        s += d * d
    return math.sqrt(s)


def lattice():
    basis = [(0.0, 0.0, 0.0), (0.5, 0.5, 0.0), (0.5, 0.0, 0.5), (0.0, 0.5, 0.5)]
    out = []
    for i, j, k in itertools.product(range(CELLS), repeat=3):
        for b in basis:
            out.append(tuple(significant((c + o + 0.25) / CELLS) for c, o in zip((i, j, k), b)))
    return out


def check(points):
    """Smallest periodic distance, by cells of edge 1/20 (> the distance)."""
    n = 20
    cells = {}
    for idx, p in enumerate(points):
        cells.setdefault(tuple(int(c * n) % n for c in p), []).append(idx)
    low = 1.0
    for idx, p in enumerate(points):
        c = tuple(int(v * n) % n for v in p)
        for d in itertools.product((-1, 0, 1), repeat=3):
            for other in cells.get(tuple((c[a] + d[a]) % n for a in range(3)), []):
                if other != idx:
                    low = min(low, periodic_distance(p, points[other]))
    return low


def main():
    candidates = [p for p in lattice()
                  if all(periodic_distance(p, f) >= MIN_DISTANCE + 0.0005 for f in FIRST)]
    need = N - len(FIRST)
    # Even thinning: keep candidate i when floor(i * need / count) steps.
    kept = [p for i, p in enumerate(candidates)
            if (i * need) // len(candidates) != ((i - 1) * need) // len(candidates) or i == 0]
    kept = kept[:need]
    random.Random(20270102).shuffle(kept)
    points = FIRST + kept
    assert len(points) == N
    low = check(points)
    assert low >= MIN_DISTANCE, low
    print("// Made by scripts/prepacked_spheres/make_prepacked_spheres.py; do not edit.")
    print("// %d centres, smallest periodic distance %.5f." % (N, low))
    for p in points:
        print("{%sf, %sf, %sf}," % tuple(repr(c) for c in p))


if __name__ == "__main__":
    main()
