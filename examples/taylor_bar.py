#!/usr/bin/env python3
"""Writes examples/taylor_bar.k: a quarter model of the copper Taylor impact rod.

The rod axis is z, the impact face lies on the rigid wall z = 0 and the model
keeps the quarter x >= 0, y >= 0 of the cross-section (symmetry planes x = 0 and
y = 0). The cross-section is an O-grid: a square core of n x n elements and two
outer blocks of n x m elements that end on the circle, so no element degenerates
on the axis.

With the word "contact" after the mesh numbers the wall is an elastic steel
quarter block under the rod instead (10 x 10 mm, 5 mm thick, its base fixed),
touched through a frictionless CONTACT with the automatic penalty stiffness.

A last word "gpu1" adds the GPU command that runs the element stages and the
time integration on one device ("*GPU" 1, 1); "gpu3" adds the advanced command
that runs the time integration on device 0 and the element stages on devices
0, 1 and 2 (KESTROM_HOST_DEVICES=3 gives three emulated host devices). The
rest of the deck is the same.

Usage: taylor_bar.py [n m layers [contact]] [gpu1|gpu3] > taylor_bar.k
       (default 4 3 54: 2,160 elements)
"""
import math
import os
import sys

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

L0 = 32.4e-3  # rod length (m)
R0 = 3.2e-3  # rod radius (m)
V0 = 227.0  # impact speed (m/s)
T_END = 80e-6  # simulated time (s)
BLOCK_W = 10.0e-3  # contact variant: width of the quarter block (m)
BLOCK_T = 5.0e-3  # its thickness (m)
BLOCK_CELLS = (10, 5)  # its elements across and through


def cross_section(n, m, radius=R0):
    """Points and quadrilaterals (counter-clockwise) of the quarter disc."""
    a = 0.5 * radius  # half-width of the core square
    points, index = [], {}

    def node(x, y):
        key = (round(x / radius, 9), round(y / radius, 9))
        if key not in index:
            index[key] = len(points)
            points.append((x, y))
        return index[key]

    grid = {}
    for i in range(n + 1):
        for j in range(n + 1):
            grid[("c", i, j)] = node(a * i / n, a * j / n)
    for j in range(n + 1):  # block beyond the core edge x = a, angles 0 .. 45 deg
        theta = 0.25 * math.pi * j / n
        for r in range(m + 1):
            t = r / m
            x = (1 - t) * a + t * radius * math.cos(theta)
            y = (1 - t) * a * j / n + t * radius * math.sin(theta)
            grid[("e", r, j)] = node(x, y)
    for i in range(n + 1):  # block beyond the core edge y = a, angles 90 .. 45 deg
        theta = 0.5 * math.pi - 0.25 * math.pi * i / n
        for r in range(m + 1):
            t = r / m
            x = (1 - t) * a * i / n + t * radius * math.cos(theta)
            y = (1 - t) * a + t * radius * math.sin(theta)
            grid[("f", r, i)] = node(x, y)

    quads = []
    for i in range(n):
        for j in range(n):
            quads.append([grid[("c", i, j)], grid[("c", i + 1, j)], grid[("c", i + 1, j + 1)],
                          grid[("c", i, j + 1)]])
    for r in range(m):
        for k in range(n):
            quads.append([grid[("e", r, k)], grid[("e", r + 1, k)], grid[("e", r + 1, k + 1)],
                          grid[("e", r, k + 1)]])
            quads.append([grid[("f", r, k)], grid[("f", r + 1, k)], grid[("f", r + 1, k + 1)],
                          grid[("f", r, k + 1)]])
    for q in quads:  # counter-clockwise seen from +z
        area = 0.0
        for s in range(4):
            x1, y1 = points[q[s]]
            x2, y2 = points[q[(s + 1) % 4]]
            area += x1 * y2 - x2 * y1
        if area < 0:
            q.reverse()
    return points, quads


def boundary_code(x, y, z, wall=True):
    fixed = (abs(x) < 1e-12, abs(y) < 1e-12, wall and abs(z) < 1e-12)
    codes = {(0, 0, 0): 0, (1, 0, 0): 1, (0, 1, 0): 2, (0, 0, 1): 3, (1, 1, 0): 4, (0, 1, 1): 5,
             (1, 0, 1): 6, (1, 1, 1): 7}
    return codes[tuple(int(f) for f in fixed)]


# The contact variant: a unit system for the automatic stiffness, the block's
# steel, and the frictionless contact of the rod (part 1) on the block (part 2).
CONTACT_HEAD = f"""$ Contact variant: the wall is an elastic steel quarter block (part 2) under
$ the rod, its base fixed, in frictionless contact with the automatic penalty
$ stiffness.
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*MAT_ELASTIC
"steel"
{comment("MAT_ELASTIC", 1)}
2, 7850.0, 2.1e11, 0.3
*PART
"block"
{comment("PART", 1)}
2, 2
*CONTACT
"wall"
{comment("CONTACT", 1, fixed=True)}
         1         0         0
{comment("CONTACT", 2, fixed=True)}
         6         1         6         2       0.0       0.0
{comment("CONTACT", 3, fixed=True)}
         0       0.0         0         0
{comment("CONTACT", 4, fixed=True)}
         0         0         0       0.0         0         2
"""


def block_grid(first):
    """Node numbers of the block's grid points (i, j across, k through)."""
    across, through = BLOCK_CELLS
    return {(i, j, k): first + 1 + i + (across + 1) * (j + (across + 1) * k)
            for k in range(through + 1) for j in range(across + 1) for i in range(across + 1)}


def block_nodes(out, first):
    across, through = BLOCK_CELLS
    for (i, j, k), nid in sorted(block_grid(first).items(), key=lambda item: item[1]):
        x, y, z = BLOCK_W * i / across, BLOCK_W * j / across, -BLOCK_T + BLOCK_T * k / through
        code = 7 if k == 0 else boundary_code(x, y, z, wall=False)
        out.write(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")


HEX_CORNERS = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
               (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))


def write_block_elements(out, node, cells, part, eid):
    """The hexahedra of a structured block of cells = (nx, ny, nz), node(i, j, k)
    numbering its grid points, as element lines of the part after element eid.
    Returns the last element number."""
    nx, ny, nz = cells
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                eid += 1
                corners = [node(i + a, j + b, k + c) for (a, b, c) in HEX_CORNERS]
                out.write(f"{eid:8d}{part:8d}" + "".join(f"{v:8d}" for v in corners) + "\n")
    return eid


def block_elements(out, first, eid):
    across, through = BLOCK_CELLS
    grid = block_grid(first)
    write_block_elements(out, lambda i, j, k: grid[(i, j, k)], (across, across, through), 2, eid)

def rod_elements(out, quads, per_layer, layers):
    """The ELEMENT_SOLID command of the rod (part 1): each quadrilateral of the
    cross-section swept through the layers. Returns the last element number."""
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    eid = 0
    for k in range(layers):
        for q in quads:
            eid += 1
            low = [k * per_layer + v + 1 for v in q]
            high = [(k + 1) * per_layer + v + 1 for v in q]
            out.write(f"{eid:8d}{1:8d}" + "".join(f"{v:8d}" for v in low + high) + "\n")
    return eid

# The GPU commands of the last word "gpu1" or "gpu3": the nodal stages and the
# element stages on one device, or the nodal stages on device 0 and the element
# stages sliced over devices 0, 1 and 2. Contact stays on the CPU.
GPU_COMMANDS = {
    "gpu1": f"""*GPU
{comment("GPU", 1)}
1, 1
""",
    "gpu3": f"""*GPU_ADVANCED
{comment("GPU_ADVANCED", 1)}
1, 0
{comment("GPU_ADVANCED", 2)}
3, 0, 1, 2
""",
}


def gpu_word(argv):
    """The arguments without a last word "gpu1" or "gpu3", and that word's
    GPU commands ("" without it)."""
    if len(argv) > 1 and argv[-1] in GPU_COMMANDS:
        return argv[:-1], GPU_COMMANDS[argv[-1]]
    return argv, ""


def main():
    argv, gpu = gpu_word(sys.argv)
    n, m, layers = (int(v) for v in argv[1:4]) if len(argv) >= 4 else (4, 3, 54)
    contact = len(argv) >= 5 and argv[4] == "contact"
    points, quads = cross_section(n, m)
    per_layer = len(points)
    out = sys.stdout
    out.write(f"""*KEYWORD
$ Taylor impact of a copper rod on a rigid wall (quarter model).
$
$ A rod of length L0 = 32.4 mm and radius R0 = 3.2 mm strikes a rigid,
$ frictionless wall at 227 m/s. Copper: E = 117 GPa, nu = 0.35, rho = 8930 kg/m3,
$ Johnson-Cook with A = 400 MPa, n = 1 and B = E*Et/(E - Et) for a tangent
$ modulus Et = 100 MPa, no rate or thermal softening. After 80 us the rod has
$ come to rest: the published final length is about 21.4-21.7 mm and the radius
$ of the mushroomed impact face about 7.0-7.2 mm.
$
$ Units: m, s, kg (N, Pa, J). Symmetry planes x = 0 and y = 0 and the wall z = 0
$ are node boundary codes (1 x, 2 y, 3 z, 4 xy, 5 yz, 6 xz, 7 xyz fixed).
$ Look at: energy.out (the kinetic energy, column 8, turns into plastic work,
$ column 3, while the energy balance, column 30, stays near the impact energy of
$ about 59.6 J), node.out (the impact-face edge, the first history node, moves
$ out to the final radius; the free end, the second, settles at the final
$ length), part.out (the volume stays constant) and dt.out.
$ The balance stands about 0.5 J (0.9 %) below the impact energy from the
$ first row: every node starts at 227 m/s, and the wall's boundary code takes
$ the z velocity of the impact-face nodes (half a layer of {layers}, 1/{2 * layers} of
$ the mass) at the start. That kinetic energy leaves the model through the
$ constraint, which does no work in the balance; over the rest of the run the
$ balance moves by about 0.1 %.
$ Mesh: {len(quads)} elements per layer, {layers} layers; written by taylor_bar.py.
{CONTACT_HEAD if contact else ""}*TIME
{comment("TIME", 1)}
{T_END:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
1.0e-5, 1.0e-6
*MAT_JC
"copper"
{comment("MAT_JC", 1)}
1, 8930.0, 1.17e11, 0.35
{comment("MAT_JC", 2)}
4.0e8, {1.17e11 * 1.0e8 / (1.17e11 - 1.0e8):.6e}, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0
*PART
"rod"
{comment("PART", 1)}
1, 1
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6         1       0.0       0.0{-V0:10.1f}
*NODE
{comment("NODE", 1, fixed=True)}
""")
    for k in range(layers + 1):
        z = L0 * k / layers
        for p, (x, y) in enumerate(points):
            nid = k * per_layer + p + 1
            code = boundary_code(x, y, z, wall=not contact)
            out.write(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    if contact:
        block_nodes(out, (layers + 1) * per_layer)
    eid = rod_elements(out, quads, per_layer, layers)
    if contact:
        block_elements(out, (layers + 1) * per_layer, eid)
    # Histories: the outer edge of the impact face (on the x axis) and the free end on the axis.
    edge = min(range(per_layer), key=lambda p: (abs(points[p][1]), -points[p][0])) + 1
    end = layers * per_layer + min(range(per_layer), key=lambda p: math.hypot(*points[p])) + 1
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{edge:10d}\n         0{end:10d}\n{gpu}*END\n")


if __name__ == "__main__":
    main()
