#!/usr/bin/env python3
"""Writes examples/vulnerable_area.k: a vulnerable area assessment of a
protected block behind spaced armour.

The protected block (part 3, a x b x c along x, y, z, centred on x = y = 0,
its base at z = 0) stands inside an open steel box (part 2): four walls and a
floor, each a plate of hexahedra two elements thick, a clearance away from the
block, the walls reaching above the block's top; the box has no roof. An
aluminium plate (part 1) stands in front of the wall at +x, an air gap away.
The VAA form rates the block over 36 horizontal angles (every 10 degrees, the
front plate seen at 0) and 3 vertical angles (0, 45 and 90 degrees, the last
straight from above through the open top), with about 40 x 40 trajectories
per view. Every trajectory through the plate, the gap and the wall has the
damage ratio D = C cos(a) / (K1 T1 + G K2 T2), K = C / p per material (a the
obliquity, G = 1 without gap curves, 1 + g with a constant gap curve g);
through one wall D = p cos(a) / T; from above, D = 1e6.

--vulnerable writes the VULNERABLE_AREA_ASSESSMENT form of the same box: the
critical RHA thickness T, an armour factor per material, and Q = T cos(a) /
(K1 T1 + G K2 T2); --disc gives the steel a sampling radius (the probe disc
walk). --edges adds edge distances, so armour near a plate rim counts less (VAA:
the edge factor) or not at all (VULNERABLE form). --gap-curve g adds a constant air-gap
distance curve of value g. --gpu adds the GPU command (the assessment itself
stays on the CPU, so "va.out" does not change).

What to look at: "va.out" (one row per view: the projected area of the block,
then the shares of it whose D reaches 10 % ... 200 %), the echo of the
command in "kestrom.info", the rim faces in "vaa_edge_face_set.k", and the
views, hit points and armour layers of every trajectory in the result
database (records 1058, 1061, 1060; scripts/zek.py: Database.views() and
Database.layers()).

Usage: vulnerable_area.py [--front T1] [--wall T2] [--gap G] [--views H V]
                          [--grid N] [--vulnerable] [--disc] [--edges]
                          [--gap-curve g] [--gpu] > vulnerable_area.k
       (default: T1 40 mm, T2 20 mm, gap 100 mm, views 36 3, grid 40)
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

A, B, C_HEIGHT = 0.6, 0.4, 0.3  # protected block (m)
CLEARANCE = 0.05  # between the block and the box
ABOVE = 0.05  # the walls reach this far above the block
CELL = 0.04  # in-plane element size of the plates (m)
CAPACITY = 1.0  # VAA: reference material capacity C (m)
P_STEEL, P_ALUMINIUM = 0.025, 0.1  # VAA: penetration capacities p (m)
CRITICAL = 1.0  # VULNERABLE form: critical RHA thickness T (m)
K_STEEL, K_ALUMINIUM = 40.0, 10.0  # VULNERABLE form: armour factors
TOLERANCE = 0.01  # VULNERABLE form: step = 0.25 tolerance T
EDGE_DISTANCE, EDGE_FACTOR = 0.03, 0.5  # --edges
DISC_RADIUS = 0.01  # --disc: the steel's sampling radius (m)
MAT_STEEL, MAT_ALUMINIUM, MAT_BLOCK = 1, 2, 3
PART_FRONT, PART_BOX, PART_BLOCK = 1, 2, 3


def arguments(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--front", type=float, default=0.04, help="front plate thickness T1 (m)")
    p.add_argument("--wall", type=float, default=0.02, help="box plate thickness T2 (m)")
    p.add_argument("--gap", type=float, default=0.1, help="air gap before the box (m)")
    p.add_argument("--views", type=int, nargs=2, default=(36, 3), metavar=("H", "V"))
    p.add_argument("--grid", type=int, default=40, help="trajectories per side of a view")
    p.add_argument("--vulnerable", action="store_true")
    p.add_argument("--disc", action="store_true")
    p.add_argument("--edges", action="store_true")
    p.add_argument("--gap-curve", type=float, default=0.0)
    p.add_argument("--gpu", action="store_true", help="ask for the GPU modules")
    return p.parse_args(argv)


def divisions(length, size):
    return max(1, int(round(length / size)))


class Mesh:
    def __init__(self):
        self.nodes, self.elements = [], []

    def box(self, part, lo, hi, counts):
        """A block of hexahedra between corners lo and hi, counts per axis."""
        nx, ny, nz = counts
        first = len(self.nodes) + 1

        def node(i, j, k):
            return first + i + (nx + 1) * (j + (ny + 1) * k)

        for k in range(nz + 1):
            for j in range(ny + 1):
                for i in range(nx + 1):
                    self.nodes.append(tuple(lo[a] + (hi[a] - lo[a]) * (i, j, k)[a] / counts[a]
                                            for a in range(3)))
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    self.elements.append((part, node(i, j, k), node(i + 1, j, k),
                                          node(i + 1, j + 1, k), node(i, j + 1, k),
                                          node(i, j, k + 1), node(i + 1, j, k + 1),
                                          node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)))
        return len(self.elements)

    def plate(self, part, lo, hi, thick_axis):
        counts = [divisions(hi[a] - lo[a], CELL) for a in range(3)]
        counts[thick_axis] = 2
        return self.box(part, lo, hi, counts)


def geometry(o):
    """Corners of the block, of the box's plates and of the front plate."""
    t2 = o.wall
    xi, yi = 0.5 * A + CLEARANCE, 0.5 * B + CLEARANCE
    xo, yo = xi + t2, yi + t2
    z0, top = -CLEARANCE, C_HEIGHT + ABOVE
    plates = {
        "front wall": ((xi, -yo, z0), (xo, yo, top), 0),
        "back wall": ((-xo, -yo, z0), (-xi, yo, top), 0),
        "side wall +y": ((-xi, yi, z0), (xi, yo, top), 1),
        "side wall -y": ((-xi, -yo, z0), (xi, -yi, top), 1),
        "floor": ((-xo, -yo, z0 - t2), (xo, yo, z0), 2),
    }
    x1 = xo + o.gap
    front = ((x1, -yo, z0 - t2), (x1 + o.front, yo, top), 0)
    block = ((-0.5 * A, -0.5 * B, 0.0), (0.5 * A, 0.5 * B, C_HEIGHT))
    return block, plates, front


def grid_size():
    """Trajectory grid size giving `grid` trajectories per side: the plane is
    the block's diagonal."""
    diagonal = (A * A + B * B + C_HEIGHT * C_HEIGHT) ** 0.5
    return diagonal


def deck(o):
    block, plates, front = geometry(o)
    mesh = Mesh()
    mesh.box(PART_BLOCK, block[0], block[1],
             [divisions(block[1][a] - block[0][a], 0.1) for a in range(3)])
    for lo, hi, axis in plates.values():
        mesh.plate(PART_BOX, lo, hi, axis)
    mesh.plate(PART_FRONT, front[0], front[1], front[2])
    # Grid size just below diagonal / (grid - 1): floor(diagonal / g) + 1 = grid.
    g = grid_size() / (o.grid - 0.999)
    h, v = o.views
    out = ["*KEYWORD"]
    curves = []
    gap_curve = 0
    if o.gap_curve != 0.0:
        gap_curve = 9
        curves += ["*CURVE", str(gap_curve), "0.0, %.6g" % o.gap_curve, "10.0, %.6g" % o.gap_curve]
    if o.vulnerable:
        out += ["*VULNERABLE_AREA_ASSESSMENT", "\"spaced armour\"",
                comment("VULNERABLE_AREA_ASSESSMENT", 1), "1, 0",
                comment("VULNERABLE_AREA_ASSESSMENT", 2),
                "7, 10, 6, %d, 7, %.6g" % (PART_BLOCK, CRITICAL),
                comment("VULNERABLE_AREA_ASSESSMENT", 3),
                "0.0, 360.0, %d, 0.0, 90.0, %d" % (h, v),
                comment("VULNERABLE_AREA_ASSESSMENT", 4),
                "0, %.6g, %.8g, 0, %d" % (TOLERANCE, g, gap_curve)]
        radius = DISC_RADIUS if o.disc else 0.0
        edge = EDGE_DISTANCE if o.edges else 0.0
        rows = ["%d, %.6g, %.6g, 1.0, 0.0, 0.0, 0, %.6g" % (MAT_STEEL, K_STEEL, radius, edge),
                "%d, %.6g, 0.0, 1.0, 0.0, 0.0, 0, %.6g" % (MAT_ALUMINIUM, K_ALUMINIUM, edge)]
        out += ["*TABLE", "\"armour factors\"", "7, 8"] + rows
    else:
        out += ["*VAA", "\"spaced armour\"", comment("VAA", 1), "1, 0", comment("VAA", 2),
                "7, 10, 6, %d, 7, %.6g, %.8g" % (PART_BLOCK, CAPACITY, g),
                comment("VAA", 3), "0.0, 360.0, %d, 0.0, 90.0, %d" % (h, v),
                comment("VAA", 4), "0, 0, 0.0, 0.0, %d" % gap_curve]
        if o.edges:
            rows = ["%d, %.6g, %.6g, %.6g" % (MAT_STEEL, P_STEEL, EDGE_DISTANCE, EDGE_FACTOR),
                    "%d, %.6g, %.6g, %.6g" % (MAT_ALUMINIUM, P_ALUMINIUM, EDGE_DISTANCE,
                                              EDGE_FACTOR)]
            out += ["*TABLE", "\"capacities\"", "7, 4"] + rows
        else:
            out += ["*TABLE", "\"capacities\"", "7, 2",
                    "%d, %.6g" % (MAT_STEEL, P_STEEL), "%d, %.6g" % (MAT_ALUMINIUM, P_ALUMINIUM)]
    out += curves
    if o.gpu:
        out += ["*GPU", comment("GPU", 1), "1, 1"]
    out += ["*SET_PART", "10", "%d, %d" % (PART_FRONT, PART_BOX)]
    # One step of the time loop: the assessment runs at the start of the run.
    out += ["*TIME", comment("TIME", 1), "1.0e-9, 0.0, 0.0, 1.0e-9"]
    for mid, name, rho in ((MAT_STEEL, "steel", 7850.0), (MAT_ALUMINIUM, "aluminium", 2700.0),
                           (MAT_BLOCK, "block", 1000.0)):
        out += ["*MAT_ELASTIC", "\"%s\"" % name, comment("MAT_ELASTIC", 1),
                "%d, %.6g, 7.0e10, 0.3" % (mid, rho)]
    for pid, name, mid in ((PART_FRONT, "front plate", MAT_ALUMINIUM),
                           (PART_BOX, "steel box", MAT_STEEL), (PART_BLOCK, "protected block",
                                                                MAT_BLOCK)):
        out += ["*PART", "\"%s\"" % name, comment("PART", 1), "%d, %d" % (pid, mid)]
    out.append("*NODE")
    out += ["%d, %.9g, %.9g, %.9g" % ((k + 1,) + p) for k, p in enumerate(mesh.nodes)]
    out.append("*ELEMENT_SOLID")
    out += ["%d, %d, %s" % (k + 1, e[0], ", ".join(str(n) for n in e[1:]))
            for k, e in enumerate(mesh.elements)]
    out.append("*END")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(deck(arguments(sys.argv[1:])))
