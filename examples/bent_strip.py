#!/usr/bin/env python3
"""Writes examples/bent_strip.k: a steel strip bent to a radius by two rigid
grips, held, released and sprung back.

The strip (length L along x, width b along y, thickness t along z, its lower
face on z = 0) is one "COMPONENT_BOX" of Nx x 2 x 1 hexahedra, split by
"SUBDIVIDE_PART_THICKNESS" into four layer parts of m elements each (parts
11 to 14 from the lower face up). At each end two rigid jaws of
"COMPONENT_BOX" (one above and one below the strip, 1/8 of L long) form a
grip; "MERGE_DUPLICATED_NODES" (early, right after the components) joins the
jaws to the strip's faces. Every node is held in y (plane strain, the faces
y = 0 and y = b are symmetry faces). The grips turn about y by -/+ theta / 2,
theta = (L - 2 g) / rho over the free length, with a smooth angular velocity
of one cosine period, so that the free length bends to the radius rho; they
hold the bend, and at the termination time the prescription ends and
"SPRINGBACK" lets the strip settle. "OUTPUT_FORMING" writes the sheet
thickness into the result frames.

What to look at:
- "node.out": the nodes of the middle layer along y = 0 (node set 1). Their
  positions (coordinates plus displacements) give the strip's curvature: 1 /
  rho at the end of the hold, 1 / rho_f = 1 / rho - M / (E' I) after the
  springback, with E' = E / (1 - nu^2) and M the moment of the elastic-plastic
  plane-strain section.
- "energy.out": the plastic work of the bending, the kinetic energy the
  springback damps away.
- The result frames: "Thickness" and "Thickness reduction" of the sheet at
  every node. With m = 1 every layer part is one element thick: the layers
  on the two free faces are measured (T0 = t / 4, R = 0 at the build; the
  lower face thins, the upper thickens in the bend). A layer whose faces all
  lie against other parts or elements of its own part (the middle layers,
  and every layer with m > 1) gets no thickness direction and shows T = 0.

The lengths are binary fractions of a metre (L = 1/16, b = t = 1/128),
so that a generated node and its written twin are the same number.

Options, in this order of priority when several are given:
  --written  the same meshes as "NODE" and "ELEMENT_SOLID" records in place of
             the component, subdivision and merge commands (the same run).
  --holes    a row of holes drilled near the grips ("TRIM_HOLE" from a table
             of points) in a wider strip.
  --cut      the layers raised to cubic hexahedra ("CHANGE_P-ORDER"); during the
             hold a "TRIM" line (seeded on y = 0) trims the strip's side y = b
             back to y = 7 b / 8, and after the release a "TRIM_SLAB" plane
             cuts the right grip end off the strip (x = L - g - L / 16).
             Look at "part.out" (the strip's volume and mass at each cut, the
             removed mass under the eroded columns) and the frames (the
             trimmed side and the cut face).
  --punch    no grips: the strip (the same layers) lies on two rigid die
             blocks of "COMPONENT_BOX" under its ends and is struck at
             mid-length by a punch: an element-free "COMPONENT_CYLINDER" on a
             rigid ram block, driven down at 10 m/s until just before it
             touches and free from then on. The die blocks are heavy and free
             along z, the punch and the die held along x and y and in
             rotation, the strip in y: along z the model is closed. Look at
             "rigid.out" (the punch slows as its momentum goes into the strip
             and the die: the impulse of the element-free contact's nodal
             forces), "node.out" (the upper face on y = 0 against the punch's
             surface) and the frames (the bent strip, its sheet thickness).

Usage: bent_strip.py [--written|--holes|--cut|--punch] [L b t rho m] > bent_strip.k
       (default 0.0625 0.0078125 0.0078125 0.2 1: Nx = 16, 128 strip elements)
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

RHO_STEEL, E, NU, YIELD = 7850.0, 2.1e11, 0.3, 250.0e6
NY = 2  # elements across the width: the middle row keeps the walk off the side faces
HOLES_NY = 16  # with "--holes"
LAYERS = 4
T_BEND, T_HOLD = 2.0e-3, 0.5e-3  # bending and hold (s)
SPRINGBACK = (1.0e-3, 2.0e-6)  # tolerance, sample interval
STRIP, LEFT, RIGHT = 1, 5, 6
LAYER_PARTS = (11, 12, 13, 14)
MID_SET = 1


def f32(v):
    """A value rounded to single precision, as the generators' parameters are."""
    return struct.unpack("f", struct.pack("f", v))[0]


class Mesh:
    """The keyword store as the build leaves it: node records in order (ID,
    x, y, z), solid records in order (ID, part, eight nodes)."""

    def __init__(self):
        self.nodes, self.solids = [], []

    def largest_node(self):
        return max(n[0] for n in self.nodes) if self.nodes else 0

    def box(self, part, counts, lower, upper):
        """The nodes (i fastest, then j, then k) and hexahedra of a box, with
        the trilinear map of the unit cube the generator evaluates."""
        nx, ny, nz = counts
        first = self.largest_node_counter + 1
        ext = [abs(upper[a] - lower[a]) for a in range(3)]
        lo = [min(lower[a], upper[a]) for a in range(3)]
        high = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))
        corner = [[lo[a] + (ext[a] if h[a] else 0.0) for a in range(3)] for h in high]
        for k in range(nz + 1):
            t = f32(f32(k) / f32(nz))
            for j in range(ny + 1):
                s = f32(f32(j) / f32(ny))
                for i in range(nx + 1):
                    r = f32(f32(i) / f32(nx))
                    r1, s1, t1 = 1 - r, 1 - s, 1 - t
                    w = (r1 * s1 * t1, r * s1 * t1, r * s * t1, r1 * s * t1,
                         r1 * s1 * t, r * s1 * t, r * s * t, r1 * s * t)
                    x = [0.0, 0.0, 0.0]
                    for q in range(8):
                        for a in range(3):
                            x[a] += w[q] * corner[q][a]
                    self.largest_node_counter += 1
                    self.nodes.append([self.largest_node_counter] + x)
        row, layer = nx + 1, (nx + 1) * (ny + 1)
        for k in range(1, nz + 1):
            for j in range(1, ny + 1):
                for i in range(1, nx + 1):
                    f = first - 1 + (k - 1) * layer + (j - 1) * row + i
                    self.largest_element += 1
                    self.solids.append([self.largest_element, part, f, f + 1, f + row + 1, f + row,
                                        f + layer, f + layer + 1, f + layer + row + 1, f + layer + row])

    def merge(self, tolerance):
        """All parts with all parts: a node within the tolerance of a node of
        smaller ID is removed and replaced by it in every element."""
        kept, replace = [], {}
        for n in self.nodes:
            twin = next((m for m in kept if all(abs(n[1 + a] - m[1 + a]) < tolerance
                                                 for a in range(3))), None)
            if twin is None:
                kept.append(n)
            else:
                replace[n[0]] = twin[0]
        self.nodes = kept
        for e in self.solids:
            e[2:] = [replace.get(v, v) for v in e[2:]]

    def subdivide(self, part, parts, per_layer):
        """Splits the part's hexahedra (one element thick, lower face z = 0)
        into len(parts) equal layers of per_layer elements: new node layers
        appended row by row, layer by layer, over the lower-face nodes in
        record order; new elements appended the same way, each element's own
        record becoming the top layer."""
        mine = [e for e in self.solids if e[1] == part]
        position = {n[0]: p for p, n in enumerate(self.nodes)}
        # Thickness face 1..4 below, 5..8 above (the box's numbering).
        lower = sorted({v for e in mine for v in e[2:6]}, key=lambda v: position[v])
        twin = {}
        for e in mine:
            for a in range(4):
                twin[e[2 + a]] = e[6 + a]
        S, rows = len(lower), len(parts)
        largest_node = self.largest_node()  # of the nodes the merge kept
        share = 1.0 / rows
        layer_id = {}
        before = 0
        for r in range(rows):
            first = 1 if r == 0 else 0
            end = per_layer if r == rows - 1 else per_layer  # shared far layer but the last
            for l in range(first, end):
                lam = f32(f32(l) / f32(per_layer))
                f = r * share + lam * share
                for si, v in enumerate(lower):
                    xi = self.nodes[position[v]][1:]
                    xj = self.nodes[position[twin[v]]][1:]
                    nid = largest_node + before + (l - first) * S + si + 1
                    self.nodes.append([nid] + [(1.0 - f) * xi[a] + f * xj[a] for a in range(3)])
                    layer_id[(r, l, v)] = nid
            before += (end - first) * S
        self.largest_node_counter = largest_node + before

        def node_at(r, l, v):
            if r == 0 and l == 0:
                return v
            if r == rows - 1 and l == per_layer:
                return twin[v]
            if l == per_layer:  # the far layer of a row is the next row's first
                return node_at(r + 1, 0, v)
            return layer_id[(r, l, v)]

        largest_element = self.largest_element
        added = 0
        for r in range(rows):
            for k in range(1, per_layer + 1):
                for e in mine:
                    below = [node_at(r, k - 1, v) for v in e[2:6]]
                    above = [node_at(r, k, v) for v in e[2:6]]
                    if r == rows - 1 and k == per_layer:
                        e[1], e[2:] = parts[r], below + above
                    else:
                        added += 1
                        self.solids.append([largest_element + added, parts[r]] + below + above)
        self.largest_element = largest_element + added


def build(L, b, t, m, ny=NY, refine=1):
    """The strip and its grips as the build makes them, and the layout."""
    nx = refine * 8 * m * max(1, int(round(L / (4 * t))))  # elements twice as long as thick
    g = L / 8
    mesh = Mesh()
    mesh.largest_node_counter, mesh.largest_element = 0, 0
    boxes = [(STRIP, (nx, ny, 1), (0.0, 0.0, 0.0), (L, b, t)),
             (LEFT, (nx // 8, ny, 1), (0.0, 0.0, t), (g, b, 2 * t)),
             (LEFT, (nx // 8, ny, 1), (0.0, 0.0, -t), (g, b, 0.0)),
             (RIGHT, (nx // 8, ny, 1), (L - g, 0.0, t), (L, b, 2 * t)),
             (RIGHT, (nx // 8, ny, 1), (L - g, 0.0, -t), (L, b, 0.0))]
    for part, counts, lo, hi in boxes:
        mesh.box(part, counts, lo, hi)
    tolerance = 1e-3 * t
    mesh.merge(tolerance)
    mesh.subdivide(STRIP, LAYER_PARTS, m)
    return mesh, nx, boxes, tolerance


def middle_nodes(mesh, t):
    """The nodes of the middle surface z = t / 2 on y = 0, by x."""
    return [n[0] for n in sorted((n for n in mesh.nodes if n[2] == 0.0 and n[3] == 0.5 * t),
                                 key=lambda n: n[1])]


def omega_curve(theta_half):
    """Angular velocity of one cosine period over the bend: its integral over
    T_BEND is theta / 2 (the trapezoid rule is exact on these samples)."""
    rows = []
    for i in range(41):
        time = T_BEND * i / 40
        rows.append(f"{time:.9e}, {theta_half / T_BEND * (1 - math.cos(2 * math.pi * i / 40)):.9e}")
    rows.append(f"{T_BEND + T_HOLD:.9e}, 0.0")
    return rows


def hole_rows(L, b, t, nx):
    """The holes of "--holes": two across the width near each grip, of a
    quarter of the width in diameter, drilled down from the upper face."""
    g, d = L / 8, b / 4
    rows = [(x, y, t) for x in (g + d, L - g - d) for y in (0.25 * b, 0.75 * b)]
    return d, rows


# "--cut": the trim time in the hold, the slab cut after the release, the
# trimmed width fraction and the slab plane's distance inside the grip.
TRIM_TIME, SLAB_TIME = 2.2e-3, 2.6e-3
TRIM_WIDTH = 0.875


def cut_cards(mesh, L, b, t, nx):
    """The cubic layers, the trim line along the side and the slab cut of
    "--cut"."""
    g = L / 8
    seed = middle_nodes(mesh, t)[len(middle_nodes(mesh, t)) // 2]
    y = TRIM_WIDTH * b
    out = ["*CHANGE_P-ORDER", '"cubic layers"', comment("CHANGE_P-ORDER", 1), "7, 2, 3, 0"]
    # The line runs along x on y = 7 b / 8 well past the bent strip's ends;
    # the cut direction z sweeps it into the plane y = 7 b / 8.
    out += ["*TRIM", comment("TRIM", 1), f"7, 2, {seed}, {TRIM_TIME:.4e}, 0.0, 0.0, 1.0, 4.0",
            comment("TRIM", 2), f"{-L!r}, {y!r}, {t / 2!r}", f"{2 * L!r}, {y!r}, {t / 2!r}"]
    # The slab plane one element inside the right grip's edge, normal +x.
    x = L - g - L / nx
    out += ["*COORDINATE_SYSTEM_FIXED", comment("COORDINATE_SYSTEM_FIXED", 1), f"9, {x!r}, 0.0, 0.0",
            comment("COORDINATE_SYSTEM_FIXED", 2), "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
            "*FUNCTION", "9", f"t-{SLAB_TIME:.4e}",
            "*TRIM_SLAB", '"right grip end off"', comment("TRIM_SLAB", 1), "1",
            comment("TRIM_SLAB", 2), "7, 2, 9, 9"]
    return out


def deck(L, b, t, rho, m, written, holes=False, cut=False):
    ny, refine = (HOLES_NY, 2) if holes else (NY, 1)
    if holes:
        # A strip as wide as HOLES_NY elements of the doubled mesh along x.
        b = ny * L / (2 * 8 * m * max(1, int(round(L / (4 * t)))))
    mesh, nx, boxes, tolerance = build(L, b, t, m, ny, refine)
    g = L / 8
    theta_half = 0.5 * (L - 2 * g) / rho
    t_end = T_BEND + T_HOLD
    out = ["*KEYWORD",
           f"$ Steel strip {L * 1e3:.4g} x {b * 1e3:.4g} x {t * 1e3:.4g} mm bent to rho = {rho:g} m by",
           f"$ two rigid grips ({nx} x {ny} x {LAYERS * m} strip elements), held, released",
           "$ and sprung back; see examples/bent_strip.py for what to look at.",
           "*UNIT_SYSTEM", comment("UNIT_SYSTEM", 1), "SI",
           "*TIME", comment("TIME", 1), f"{t_end:.4e}, 0.5",
           "*OUTPUT", comment("OUTPUT", 1), f"{t_end / 5:.4e}, {t_end / 100:.4e}",
           "*CURVE", "1", f"0.0, {YIELD:.4e}", f"1.0, {YIELD:.4e}",
           "*MAT_METAL", '"steel"', comment("MAT_METAL", 1), f"1, {RHO_STEEL}, {E:.4e}, {NU}, 0, 0, 0",
           comment("MAT_METAL", 2), "1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
           "*MAT_RIGID", comment("MAT_RIGID", 1), f"2, {RHO_STEEL}, {E:.4e}, {NU}"]
    names = {STRIP: "strip", LEFT: "left grip", RIGHT: "right grip", 11: "layer 1 (lower face)",
             12: "layer 2", 13: "layer 3", 14: "layer 4 (upper face)"}
    for part in (STRIP, LEFT, RIGHT) + LAYER_PARTS:
        out += ["*PART", f'"{names[part]}"', comment("PART", 1), f"{part}, {2 if part in (LEFT, RIGHT) else 1}"]
    out += ["*SET_PART", "2", ", ".join(str(p) for p in LAYER_PARTS)]
    if written:
        out += ["*NODE", comment("NODE", 1)]
        out += [f"{n[0]}, {n[1]!r}, {n[2]!r}, {n[3]!r}" for n in mesh.nodes]
        out += ["*ELEMENT_SOLID", comment("ELEMENT_SOLID", 1)]
        out += [", ".join(str(v) for v in e) for e in mesh.solids]
    else:
        titles = ["strip", "left upper jaw", "left lower jaw", "right upper jaw", "right lower jaw"]
        for cid, (title, (part, counts, lo, hi)) in enumerate(zip(titles, boxes), start=1):
            out += ["*COMPONENT_BOX", f'"{title}"', comment("COMPONENT_BOX", 1),
                    f"{cid}, {part}, {counts[0]}, {counts[1]}, {counts[2]}, 0", comment("COMPONENT_BOX", 2),
                    ", ".join(repr(v) for v in lo + hi)]
        out += ["*TABLE", '"four layers"', "3, 5"]
        for r, part in enumerate(LAYER_PARTS):
            out.append(f"0, {part}, 0.25, {m}, {0 if r == LAYERS - 1 else 1}")
        out += ["*SUBDIVIDE_PART_THICKNESS", '"layers"', comment("SUBDIVIDE_PART_THICKNESS", 1), "1",
                comment("SUBDIVIDE_PART_THICKNESS", 2), f"{STRIP}, 3, {L / 2!r}, {b / 2!r}, 0.0, 0",
                "*MERGE_DUPLICATED_NODES", '"grips on the strip"', comment("MERGE_DUPLICATED_NODES", 1),
                f"100, 0, 100, 0, {tolerance:.4e}, 1"]
    if holes:
        d, rows = hole_rows(L, b, t, nx)
        out += ["*TABLE", '"holes"', f"4, 6"] + [f"{x!r}, {y!r}, {z!r}, 0.0, 0.0, -1.0" for x, y, z in rows]
        out += ["*TRIM_HOLE", '"holes near the grips"', comment("TRIM_HOLE", 1), "1",
                comment("TRIM_HOLE", 2), f"7, 2, 4, {d!r}, {2 * t!r}, 0.0, 0"]
    if cut:
        out += cut_cards(mesh, L, b, t, nx)
    # Plane strain: the strip held in y; the grips held in y and turned about y.
    out += ["*CURVE", "2"] + omega_curve(theta_half)
    out += ["*BC_MOTION", comment("BC_MOTION", 1), "7, 2, 2, 0, 0, 0, 0.0, 0.0"]
    for part, sign in ((LEFT, 1.0), (RIGHT, -1.0)):
        out += ["*BC_MOTION", comment("BC_MOTION", 1), f"6, {part}, 2, 6, 0, 0, 0.0, {t_end:.9e}",
                comment("BC_MOTION", 2), f"1, 5, 2, {sign}"]
    middle = middle_nodes(mesh, t)
    out += ["*SET_NODE", '"middle surface on y = 0"', str(MID_SET)]
    out += [", ".join(str(v) for v in middle[i:i + 8]) for i in range(0, len(middle), 8)]
    out += ["*OUTPUT_NODE", comment("OUTPUT_NODE", 1), f"1, {MID_SET}",
            "*OUTPUT_FORMING", comment("OUTPUT_FORMING", 1), "1",
            "*SPRINGBACK", comment("SPRINGBACK", 1), f"{SPRINGBACK[0]:.3e}, {SPRINGBACK[1]:.3e}",
            "*END", ""]
    return "\n".join(out)


# "--punch": the strip laid over two die blocks and struck at mid-length by
# an element-free cylinder on a rigid part.
PUNCH, DIE = 8, 9
PUNCH_SPEED = 10.0  # m/s, prescribed until just before the first touch
PUNCH_DENSITY = 20 * RHO_STEEL  # a weighted punch: its cylinder carries the ram's mass
DIE_DENSITY = 1000 * RHO_STEEL  # heavy die blocks, free along z: the model is closed in z
PUNCH_END = 1.0e-3  # termination time of the punch run (s)


def punch_layout(L, b, t):
    """The punch (axis along y, over the strip's centre, reaching past both
    side faces), the gap above the strip, the release time and the die
    blocks (under the strip's ends, a small gap below its lower face)."""
    radius = t
    gap = t / 16
    axis_z = t + gap + radius
    punch = ((L / 2, -b / 2, axis_z), (L / 2, 1.5 * b, axis_z), radius)
    release = 0.5 * gap / PUNCH_SPEED
    # The ram: a rigid block of the punch's part on the cylinder, whose
    # nodes carry the body.
    ram = ((L / 2 - radius, 0.0, axis_z + radius), (L / 2 + radius, b, axis_z + radius + t / 2))
    die_gap = t / 64
    die = [((0.0, 0.0, -t - die_gap), (L / 4, b, -die_gap)),
           ((0.75 * L, 0.0, -t - die_gap), (L, b, -die_gap))]
    return punch, release, die, ram


def punch_mesh(L, b, t, m):
    """The strip and the die blocks as the build makes them, in command order."""
    nx = 8 * m * max(1, int(round(L / (4 * t))))
    mesh = Mesh()
    mesh.largest_node_counter, mesh.largest_element = 0, 0
    mesh.box(STRIP, (nx, NY, 1), (0.0, 0.0, 0.0), (L, b, t))
    _, _, die, ram = punch_layout(L, b, t)
    for lo, hi in die:
        mesh.box(DIE, (nx // 4, NY, 1), lo, hi)
    mesh.box(PUNCH, (2, NY, 1), *ram)
    mesh.subdivide(STRIP, LAYER_PARTS, m)
    return mesh, nx


def upper_face_nodes(mesh, t):
    """The nodes of the strip's upper face on y = 0, by x."""
    return [n[0] for n in sorted((n for n in mesh.nodes if n[2] == 0.0 and n[3] == t),
                                 key=lambda n: n[1])]


def punch_deck(L, b, t, m):
    mesh, nx = punch_mesh(L, b, t, m)
    (p0, p1, radius), release, die, ram = punch_layout(L, b, t)
    t_end = PUNCH_END
    out = ["*KEYWORD",
           f"$ Steel strip {L * 1e3:.4g} x {b * 1e3:.4g} x {t * 1e3:.4g} mm ({nx} x {NY} x {LAYERS * m}"
           " elements) on two die blocks,",
           f"$ struck at mid-length by an element-free cylinder punch at {PUNCH_SPEED:g} m/s;"
           " see examples/bent_strip.py.",
           "*UNIT_SYSTEM", comment("UNIT_SYSTEM", 1), "SI",
           "*TIME", comment("TIME", 1), f"{t_end:.4e}, 0.5",
           "*OUTPUT", comment("OUTPUT", 1), f"{t_end / 5:.4e}, {t_end / 400:.4e}",
           "*CURVE", "1", f"0.0, {YIELD:.4e}", f"1.0, {YIELD:.4e}",
           "*MAT_METAL", '"steel"', comment("MAT_METAL", 1), f"1, {RHO_STEEL}, {E:.4e}, {NU}, 0, 0, 0",
           comment("MAT_METAL", 2), "1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
           "*MAT_RIGID", '"punch"', comment("MAT_RIGID", 1), f"2, {PUNCH_DENSITY}, {E:.4e}, {NU}",
           "*MAT_RIGID", '"die"', comment("MAT_RIGID", 1), f"3, {DIE_DENSITY}, {E:.4e}, {NU}"]
    names = {STRIP: "strip", PUNCH: "punch", DIE: "die", 11: "layer 1 (lower face)",
             12: "layer 2", 13: "layer 3", 14: "layer 4 (upper face)"}
    material = {PUNCH: 2, DIE: 3}
    for part in (STRIP, PUNCH, DIE) + LAYER_PARTS:
        out += ["*PART", f'"{names[part]}"', comment("PART", 1), f"{part}, {material.get(part, 1)}"]
    out += ["*SET_PART", "2", ", ".join(str(p) for p in LAYER_PARTS)]
    boxes = [("strip", STRIP, (nx, NY, 1), (0.0, 0.0, 0.0), (L, b, t))]
    boxes += [(title, DIE, (nx // 4, NY, 1), lo, hi)
              for title, (lo, hi) in zip(("left die block", "right die block"), die)]
    boxes.append(("ram", PUNCH, (2, NY, 1)) + ram)
    for cid, (title, part, counts, lo, hi) in enumerate(boxes, start=1):
        out += ["*COMPONENT_BOX", f'"{title}"', comment("COMPONENT_BOX", 1),
                f"{cid}, {part}, {counts[0]}, {counts[1]}, {counts[2]}, 0", comment("COMPONENT_BOX", 2),
                ", ".join(repr(v) for v in lo + hi)]
    out += ["*COMPONENT_CYLINDER", '"punch"', comment("COMPONENT_CYLINDER", 1),
            f"{len(boxes) + 1}, {PUNCH}, 0, 0, 0, 0", comment("COMPONENT_CYLINDER", 2),
            ", ".join(repr(v) for v in p0 + p1 + (radius, radius))]
    out += ["*TABLE", '"four layers"', "3, 5"]
    for r, part in enumerate(LAYER_PARTS):
        out.append(f"0, {part}, 0.25, {m}, {0 if r == LAYERS - 1 else 1}")
    out += ["*SUBDIVIDE_PART_THICKNESS", '"layers"', comment("SUBDIVIDE_PART_THICKNESS", 1), "1",
            comment("SUBDIVIDE_PART_THICKNESS", 2), f"{STRIP}, 3, {L / 2!r}, {b / 2!r}, 0.0, 0"]
    # The strip's layers against the die; the same definition switches the
    # element-free contact of the punch on.
    out += ["*CONTACT", '"strip on the die"', comment("CONTACT", 1), "1, 0, 0",
            comment("CONTACT", 2), f"7, 2, 6, {DIE}, 0.0, 0.0, 0.0, 0.0",
            comment("CONTACT", 3), "0, 0.0, 0, 0, 0.0, 0.0, 0.0",
            comment("CONTACT", 4), "0, 0, 0, 0.0, 0, 0, 0.0, 0.0"]
    # Plane strain: the strip held in y. The die and the punch move along z
    # only; the punch is driven down until just before it touches, then free.
    out += ["*CURVE", "3", "0.0, 1.0", "1.0, 1.0"]
    out += ["*BC_MOTION", comment("BC_MOTION", 1), "7, 2, 2, 0, 0, 0, 0.0, 0.0"]
    for part in (DIE, PUNCH):
        out += ["*BC_MOTION", comment("BC_MOTION", 1), f"6, {part}, 4, 7, 0, 0, 0.0, 0.0"]
    out += ["*BC_MOTION", comment("BC_MOTION", 1), f"6, {PUNCH}, 0, 0, 0, 0, 0.0, {release:.9e}",
            comment("BC_MOTION", 2), f"1, 3, 3, {-PUNCH_SPEED}"]
    upper = upper_face_nodes(mesh, t)
    out += ["*SET_NODE", '"upper face on y = 0"', str(MID_SET)]
    out += [", ".join(str(v) for v in upper[i:i + 8]) for i in range(0, len(upper), 8)]
    out += ["*OUTPUT_NODE", comment("OUTPUT_NODE", 1), f"1, {MID_SET}",
            "*OUTPUT_FORMING", comment("OUTPUT_FORMING", 1), "1",
            "*END", ""]
    return "\n".join(out)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    written = "--written" in sys.argv[1:]
    holes = "--holes" in sys.argv[1:] and not written
    cut = "--cut" in sys.argv[1:] and not (written or holes)
    L, b, t, rho = (float(v) for v in args[:4]) if len(args) >= 4 else (0.0625, 0.0078125, 0.0078125, 0.2)
    m = int(args[4]) if len(args) >= 5 else 1
    if "--punch" in sys.argv[1:] and not (written or holes or cut):
        sys.stdout.write(punch_deck(L, b, t, m))
        return
    sys.stdout.write(deck(L, b, t, rho, m, written, holes, cut))


if __name__ == "__main__":
    main()
