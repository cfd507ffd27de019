#!/usr/bin/env python3
"""Writes examples/spot_weld_lap.k: two steel sheets joined by a row of four
spot welds in a lap joint, struck by a rigid cylinder near the free end of
the upper sheet.

The sheets lie in the x-y plane, 40 mm wide (y), each 62 mm long (x) and
2 mm thick, two hexahedra through the thickness. The lower sheet spans
x in [0, 62] mm, z in [-2, 0] mm; the upper one x in [40, 102] mm, z in
[0, 2] mm, so they overlap over a 22 mm strip. The welds sit on the
interface z = 0 along the middle of the strip, x = 51 mm, at y = 5, 15, 25
and 35 mm, each at the centre of a face of the 2 mm in-plane mesh. The end
x = 0 of the lower sheet is held by BC_MOTION. The impactor, a rigid steel
cylinder with its axis along z, strikes the upper sheet from below near its
free end, off the middle towards y = 40 mm, so that it pushes the upper
sheet away from the lower one and the welds open one after another from
that side.

With "--bolted" the welds are replaced by one bolt (head and nut, M10-like)
through a hole in the middle of the overlap, preloaded by PRESTRESS_BOLT
before the impact and watched by BOLT_FAILURE with limits below the load
the impact puts on it. With "--free" the end x = 0 is not held, so no
external force acts on the model.

Usage: spot_weld_lap.py [--bolted] [--free] [--cells N] [--end T] > spot_weld_lap.k
       (--cells: elements across the 40 mm width, default 20 (2 mm);
       --end: the end time in s, default that of the variant)
"""
import argparse
import math
import os
import sys

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

# ---- Geometry (m) ----------------------------------------------------------------------------
WIDTH = 40.0e-3  # sheet width (y)
LENGTH = 62.0e-3  # length of each sheet (x)
OVERLAP = 22.0e-3  # overlap of the two sheets (x)
T = 2.0e-3  # sheet thickness, two elements through
WELD_X = LENGTH - 0.5 * OVERLAP  # the weld row along the middle of the overlap
BOLT_X = WELD_X - 1.0e-3  # the bolt on a node line of the mesh, near the middle
WELD_Y = (5.0e-3, 15.0e-3, 25.0e-3, 35.0e-3)

# ---- Sheet steel: Johnson-Cook (4340 steel of Johnson and Cook, 1985) -----------------------
RHO, E, NU = 7830.0, 2.0e11, 0.29
JC = (7.92e8, 5.10e8, 0.26, 0.014, 1.03, 293.0, 1793.0, 1.0)
CP = 477.0

# ---- Spot weld: a 6 mm resistance weld nugget --------------------------------------------
# Size: the usual minimum nugget for 2 mm sheets, 4 sqrt(t) = 5.7 mm (the
# design value 5 sqrt(t) gives 7 mm). Strengths: the low end of lap-shear
# (tensile-shear 5-10 kN) and cross-tension (30-50 % of that) coupon results
# for 6 mm welds in mild steel, so that this impact tears them. Fracture
# energies: the nugget's own separation at failure 2 W / F, 0.4 mm normal and
# 0.6 mm in shear, once it tears out (the bending of the sheets around it,
# which makes most of a coupon's measured displacement, is the sheets' own).
# Stiffness: the nugget in shear, G A / t with G = 80 GPa, A = pi R^2 and t
# both sheets. Mass: the nugget through both sheets, rho pi R^2 (2 t).
WELD_R = 3.0e-3  # nugget radius
WELD_H = 1.5e-3  # search distance: the interface faces lie within it
WELD_M = RHO * math.pi * WELD_R ** 2 * 2.0 * T  # nugget through both sheets
WELD_K = 5.6e8  # stiffness (N/m)
WELD_FN, WELD_FT = 2.8e3, 5.5e3  # normal and tangential strength (N)
WELD_WN, WELD_WT = 0.56, 1.65  # fracture energies (J)

# ---- Impactor: rigid steel cylinder --------------------------------------------------------
IMP_R = 8.0e-3
IMP_H = 40.0e-3
IMP_X = LENGTH + (LENGTH - OVERLAP) - 22.0e-3  # 22 mm from the upper sheet's free end
IMP_Y = 28.0e-3
IMP_GAP = 0.1e-3  # gap below the upper sheet
IMP_V = 60.0  # impact speed (m/s), +z
IMP_RHO = 7850.0

# ---- Bolt (the --bolted variant) ------------------------------------------------------------
BOLT_R = 5.0e-3  # shank radius
HOLE_R = 5.5e-3  # hole radius in the sheets
BOLT_HEAD_R, BOLT_HEAD_H = 8.5e-3, 4.0e-3
NUT_R, NUT_H = 8.5e-3, 4.0e-3
BOLT_SIGMA = 1.0e8  # preload stress s0 (Pa) over the shank's section
PRELOAD_RAMP = 2.0e-4  # s0 ramped over this time, then held, with damping
BOLT_FN_FAIL = BOLT_FT_FAIL = 9.0e3  # above the preload s0 A (7.6 kN), below the impact's load
IMPACT_DELAY = 3.5e-4  # the impactor starts this far below and arrives after the preload

T_END = {False: 4.0e-4, True: 5.0e-4}


def args():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--bolted", action="store_true")
    p.add_argument("--free", action="store_true")
    p.add_argument("--cells", type=int, default=20)
    p.add_argument("--end", type=float, default=0.0)
    p.add_argument("--dump", type=float, default=0.0, help="restart dump interval (s)")
    return p.parse_args()


class Mesh:
    def __init__(self):
        self.nodes, self.elements = [], []
        self.next_node, self.next_element = 1, 1

    def node(self, x, y, z):
        self.nodes.append((self.next_node, x, y, z))
        self.next_node += 1
        return self.next_node - 1

    def hexa(self, part, corners):
        self.elements.append((self.next_element, part, corners))
        self.next_element += 1


def along(cells):
    """Number and length of the cells along a sheet (x) for `cells` across
    its width: as near the width's cell as a whole number of them fits the
    sheet's length, so that every mesh keeps the sheets' length and overlap."""
    nx = max(1, int(round(LENGTH * cells / WIDTH)))
    return nx, LENGTH / nx


def sheet(mesh, part, x0, z0, cells, hole=None):
    """A sheet of hexahedra on [x0, x0 + LENGTH] x [0, WIDTH] x [z0, z0 + T],
    two through the thickness. With hole = (xc, yc, r, m) the square of 2 m
    by 2 m cells around (xc, yc) is replaced by an O-ring of hexahedra from
    the hole's circle to that square's edge. Returns the grid node IDs."""
    c = WIDTH / cells
    nx, cx = along(cells)
    ids = {}
    skip = set()
    if hole:
        xc, yc, r, m = hole
        ic, jc = int(round((xc - x0) / cx)), int(round(yc / c))
        skip = {(i, j) for i in range(ic - m, ic + m) for j in range(jc - m, jc + m)}
    for k in range(3):
        for j in range(cells + 1):
            for i in range(nx + 1):
                inside = hole and ic - m < i < ic + m and jc - m < j < jc + m
                if not inside:
                    ids[(i, j, k)] = mesh.node(x0 + i * cx, j * c, z0 + 0.5 * T * k)
    for k in range(2):
        for j in range(cells):
            for i in range(nx):
                if (i, j) in skip:
                    continue
                q = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                mesh.hexa(part, [ids[a + (k,)] for a in q] + [ids[a + (k + 1,)] for a in q])
    if hole:
        # Ring: perimeter nodes of the square (counter-clockwise), rings out from the circle.
        per = []
        for p in range(8 * m):
            s, side = p % (2 * m), p // (2 * m)
            per.append([(ic - m + s, jc - m), (ic + m, jc - m + s), (ic + m - s, jc + m),
                        (ic - m, jc + m - s)][side])
        rings = m
        ring = {}
        for k in range(3):
            for p, (i, j) in enumerate(per):
                ring[(rings, p, k)] = ids[(i, j, k)]
                sx, sy = x0 + i * cx - xc, j * c - yc
                phi = math.atan2(sy, sx)
                for t in range(rings):
                    f = t / rings
                    x = (1 - f) * r * math.cos(phi) + f * sx
                    y = (1 - f) * r * math.sin(phi) + f * sy
                    ring[(t, p, k)] = mesh.node(xc + x, yc + y, z0 + 0.5 * T * k)
        n = len(per)
        for k in range(2):
            for t in range(rings):
                for p in range(n):
                    q = [(t, p), (t + 1, p), (t + 1, (p + 1) % n), (t, (p + 1) % n)]
                    mesh.hexa(part, [ring[a + (k,)] for a in q] + [ring[a + (k + 1,)] for a in q])
    return ids


def disc_points(n):
    """Points of an n x n grid on the unit square mapped onto the unit disc
    (x sqrt(1 - y^2 / 2), y sqrt(1 - x^2 / 2))."""
    pts = {}
    for j in range(n + 1):
        for i in range(n + 1):
            u, v = -1.0 + 2.0 * i / n, -1.0 + 2.0 * j / n
            pts[(i, j)] = (u * math.sqrt(1.0 - 0.5 * v * v), v * math.sqrt(1.0 - 0.5 * u * u))
    return pts


def disc_area(r, n=6):
    """Area of the meshed disc of radius r (its boundary is a polygon)."""
    pts = disc_points(n)
    area = 0.0
    for j in range(n):
        for i in range(n):
            q = [pts[(i, j)], pts[(i + 1, j)], pts[(i + 1, j + 1)], pts[(i, j + 1)]]
            area += 0.5 * sum(q[s][0] * q[(s + 1) % 4][1] - q[(s + 1) % 4][0] * q[s][1]
                              for s in range(4))
    return area * r * r


def cylinder(mesh, part, xc, yc, r, z_levels, n=6):
    """A cylinder of hexahedra about the z axis through (xc, yc)."""
    pts = disc_points(n)
    ids = [{key: mesh.node(xc + r * px, yc + r * py, z) for key, (px, py) in pts.items()}
           for z in z_levels]
    for k in range(len(z_levels) - 1):
        for j in range(n):
            for i in range(n):
                q = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                mesh.hexa(part, [ids[k][a] for a in q] + [ids[k + 1][a] for a in q])


def square_point(p, m, a):
    """Point p (counter-clockwise from (-a, -a)) of the 4 m points on the
    edge of the square [-a, a]^2, and its lattice index on the m x m core."""
    s, side = 2.0 * a / m, p // m
    q = p - side * m
    return [((-a + s * q, -a), (q, 0)), ((a, -a + s * q), (m, q)),
            ((a - s * q, a), (m - q, m)), ((-a, a - s * q), (0, m - q))][side]


def revolution(mesh, part, xc, yc, radii, z_levels, m=4, core=True, keep=lambda t, k: True):
    """A body of revolution about the z axis through (xc, yc): ring
    boundaries at `radii`, with `core` an O-grid core of m x m cells inside
    radii[0]; keep(t, k) keeps ring cell t (the core: t = -1) in layer k."""
    per = 4 * m
    a = 0.4 * radii[0]
    rings = len(radii)
    cores, rims = [], []
    for z in z_levels:
        cid, rid = {}, {}
        if core:
            for j in range(m + 1):
                for i in range(m + 1):
                    cid[(i, j)] = mesh.node(xc - a + 2.0 * a * i / m, yc - a + 2.0 * a * j / m, z)
        for t in range(1 if core else 0, rings + 1 if core else rings):
            radius = radii[t - 1] if core else radii[t]
            for p in range(per):
                (sx, sy), _ = square_point(p, m, a)
                length = math.hypot(sx, sy)
                rid[(t, p)] = mesh.node(xc + radius * sx / length, yc + radius * sy / length, z)
        if core:
            for p in range(per):
                rid[(0, p)] = cid[square_point(p, m, a)[1]]
        cores.append(cid)
        rims.append(rid)
    for k in range(len(z_levels) - 1):
        if core and keep(-1, k):
            for j in range(m):
                for i in range(m):
                    q = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                    mesh.hexa(part, [cores[k][a] for a in q] + [cores[k + 1][a] for a in q])
        for t in range(rings if core else rings - 1):
            if not keep(t, k):
                continue
            for p in range(per):
                q = [(t, p), (t + 1, p), (t + 1, (p + 1) % per), (t, (p + 1) % per)]
                mesh.hexa(part, [rims[k][a] for a in q] + [rims[k + 1][a] for a in q])


def levels(z0, z1, n):
    return [z0 + (z1 - z0) * k / n for k in range(n + 1)]


def contact(cid, title, side1, side2, stiffness):
    return f"""*CONTACT
"{title}"
{comment("CONTACT", 1, fixed=True)}
{cid:10d}         0         0
{comment("CONTACT", 2, fixed=True)}
         6{side1:10d}         6{side2:10d}       0.0{stiffness:10.3e}
{comment("CONTACT", 3, fixed=True)}
         0     0.001         0         0
{comment("CONTACT", 4, fixed=True)}
         0         0         0       0.0         0         2
"""


def main():
    a = args()
    bolted, free = a.bolted, a.free
    t_end = a.end or T_END[bolted]
    cells = a.cells
    c = WIDTH / cells
    mesh = Mesh()
    hole = None
    if bolted:
        m = max(2, int(round(8.0e-3 / c)))  # the ring's square: 2 m cells, 16 mm across
        hole = (BOLT_X, 0.5 * WIDTH, HOLE_R, m)
    lower = sheet(mesh, 1, 0.0, -T, cells, hole)
    upper = sheet(mesh, 2, LENGTH - OVERLAP, 0.0, cells, hole)
    delay = IMPACT_DELAY if bolted else 0.0
    z_top = -IMP_GAP - IMP_V * delay
    cylinder(mesh, 3, IMP_X, IMP_Y, IMP_R, levels(z_top - IMP_H, z_top, 4))
    imp_mass = IMP_RHO * disc_area(IMP_R) * IMP_H
    if bolted:
        xc, yc = BOLT_X, 0.5 * WIDTH
        # Bolt: head under the lower sheet, shank up through the nut above the upper one.
        shank_top = T + NUT_H + 1.0e-3
        head = levels(-T - BOLT_HEAD_H, -T, 2)
        revolution(mesh, 4, xc, yc, [BOLT_R, BOLT_HEAD_R], head + levels(-T, shank_top, 8)[1:],
                   keep=lambda t, k: t < 1 or k < 2)
        revolution(mesh, 5, xc, yc, [BOLT_R, 0.5 * (BOLT_R + NUT_R), NUT_R],
                   levels(T, T + NUT_H, 2), core=False)
    held = [nid for nid, x, y, z in mesh.nodes if x < 1e-9 and z <= 1e-12 and nid in
            set(lower.values())]
    out = sys.stdout
    energy = 0.5 * imp_mass * IMP_V ** 2
    variant = "bolted" if bolted else "welded"
    end = "the end x = 0 " + ("is free." if free else "is held.")
    if bolted:
        joint = f"""$ A bolt (part ID 4) with its nut (part ID 5) clamps them through a hole in
$ the middle of the overlap, preloaded by PRESTRESS_BOLT to s0 = 100 MPa over
$ the shank's section before the impact (ramped over 0.2 ms, damped);
$ {end}
$ A rigid steel cylinder (part ID 3, {imp_mass * 1e3:.1f} g) strikes the upper sheet from
$ below at {IMP_V:g} m/s near its free end after {IMPACT_DELAY * 1e3:g} ms; the bolt's limits are
$ below the load the impact puts on it, so it fails and erodes.
"""
    else:
        joint = f"""$ Four spot welds along the middle of the overlap (x = 51 mm, y = 5, 15, 25,
$ 35 mm) join them; {end}
$ A rigid steel cylinder (part ID 3, radius {IMP_R * 1e3:g} mm, {IMP_H * 1e3:g} mm long, {
            imp_mass * 1e3:.1f} g)
$ strikes the upper sheet from below near its free end (x = {IMP_X * 1e3:g} mm,
$ y = {IMP_Y * 1e3:g} mm) at {IMP_V:g} m/s ({energy:.1f} J), pushing it away from the lower
$ sheet: the joint peels and the welds open and fail one after another.
"""
    out.write(f"""*KEYWORD
$ A lap joint of two steel sheets struck by a rigid cylinder ({variant}{", free" if free else ""}).
$
$ Two 2 mm sheets of 4340 steel (Johnson-Cook, Johnson and Cook 1985), 40 mm
$ wide and 62 mm long, overlap over 22 mm: the lower sheet (part ID 1) on
$ x in [0, 62] mm, z in [-2, 0] mm, the upper sheet (part ID 2) on x in [40, 102]
$ mm, z in [0, 2] mm, two hexahedra through the thickness.
{joint}$
$ Units: m, s, kg (N, Pa, J). Contacts: impactor on the upper sheet and
$ sheet on sheet{", bolt and nut on the sheets" if bolted else ""}, frictionless, penalty stiffness
$ given.
$ Look at:
""")
    if bolted:
        out.write("""$ - bolt_force.out: N of the watched bolt equals s0 A_bolt once the preload
$   is held (A_bolt in the info file, "Bolt area"); the impact raises it past
$   the limit, the bolt fails (D = 1) and later rows show N = S = 0;
$ - eroded_elements.info: the bolt's elements, eroded by bolt failure;
$ - contact.out: the sheet-to-sheet contact force (contact 2) carries the
$   preload before the impact; the impactor's (contact 1) from its arrival;
$ - rigid.out: the impactor's velocity; energy.out: the energy balance (last
$   column) stays near its value once the preload is in, the eroded
$   elements' energy counted;
$ - the result frames (kestrom_*.zek): the sheets' plastic strain.
$ This mesh: the meshed shank's section is 76.3 mm2, so s0 A = 7.63 kN, held
$ by the bolt and by the sheets' contact from about 0.24 ms; the impactor
$ touches at 0.353 ms and the bolt fails about 12 us later, when N passes the
$ 9 kN limit between two rows (8.2 kN in the last row before), all its
$ elements eroding at once.
""")
    else:
        out.write("""$ - spot_weld.out: nfail (the welds failed so far), dmg (the largest
$   damage), F_n and F_t (the largest normal and shear force of the row's
$   welds, never above max(Fn, Ft)), enrg_d (the energy the welds dissipated);
$ - rigid.out: the impactor's velocity and kinetic energy;
$ - contact.out: the impactor's contact force (contact 1) from the first
$   touch; the sheets pressing on each other (contact 2) where the upper one
$   pries on the lower sheet's edge;
$ - energy.out: the energy balance (last column) stays within 2 % of the
$   impact energy, the welds' elastic and dissipated energy and the contact
$   energies counted;
$ - the result frames (kestrom_*.zek): the sheets' plastic strain and the
$   welds (record 1055: damage 1 at the failed welds).
$ This mesh: the welds fail from the impactor's side on, y = 35, 25, 15 and
$ 5 mm, at about 78, 94, 118 and 158 us; the largest F_n is about 3.0 kN
$ (Fn 2.8 kN: the mixed envelope between Fn and Ft), the largest F_t 4.3 kN.
$ At 400 us the sheets hold about 26 J of plastic work and 38 J of kinetic
$ energy, the welds have dissipated 2.9 J, and the impactor moves on with
$ 42 J of its 112 J; the balance stays within about 1 %.
""")
    words = "".join(w for w, on in ((" --bolted", bolted), (" --free", free)) if on)
    out.write(f"""$ Mesh: {len(mesh.elements)} hexahedra, written by spot_weld_lap.py{words}.
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{t_end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{t_end / 10:.4e}, {t_end / 200:.4e}{f", {a.dump:.4e}" if a.dump else ""}
*OUTPUT_STATE
{comment("OUTPUT_STATE", 1, fixed=True)}
       100
*MAT_JC
"4340 steel"
{comment("MAT_JC", 1)}
1, {RHO:g}, {E:g}, {NU:g}
{comment("MAT_JC", 2)}
{", ".join(f"{v:g}" for v in JC)}
{comment("MAT_JC", 3)}
{CP:g}, 0.9
*MAT_RIGID
"impactor steel"
{comment("MAT_RIGID", 1)}
2, {IMP_RHO:g}, 2.1e11, 0.3
*PART
"lower sheet"
{comment("PART", 1)}
1, 1
*PART
"upper sheet"
{comment("PART", 1)}
2, 1
*PART
"impactor"
{comment("PART", 1)}
3, 2
""")
    if bolted:
        out.write(f"""*PART
"bolt"
{comment("PART", 1)}
4, 1
*PART
"nut"
{comment("PART", 1)}
5, 1
""")
    stiff = 0.1 * E / (0.5 * T)
    out.write(contact(1, "impactor on upper sheet", 3, 2, stiff))
    out.write(contact(2, "sheet on sheet", 1, 2, stiff))
    if bolted:
        out.write(contact(3, "bolt (head, shank) on lower sheet", 4, 1, stiff))
        out.write(contact(4, "bolt (shank) in upper sheet", 4, 2, stiff))
        out.write(contact(5, "nut on upper sheet", 5, 2, stiff))
    out.write(f"""*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6         3       0.0       0.0{IMP_V:10.1f}
""")
    if not free:
        out.write(f"""*SET_NODE
"held end"
{comment("SET_NODE", 1)}
1
""")
        for s in range(0, len(held), 8):
            out.write("".join(f"{n:10d}" for n in held[s:s + 8]) + "\n")
        out.write(f"""*BC_MOTION
"held end"
{comment("BC_MOTION", 1, fixed=True)}
         1         1         7         0
""")
    if bolted:
        out.write(f"""*CURVE
"preload ramp"
11
0.0, 0.0
{PRELOAD_RAMP:g}, 1.0
1.0, 1.0
*CURVE
"damping while the preload settles"
12
0.0, 2.0e4
{PRELOAD_RAMP * 1.5:g}, 2.0e4
{PRELOAD_RAMP * 1.5 + 1e-5:g}, 0.0
1.0, 0.0
*SET_PART
"sheets, bolt and nut"
21
1, 2, 4, 5
*LOAD_DAMPING
7, 21, 12
*PRESTRESS_BOLT
"preload"
12
$ bolt part, nut part, curve, s0, start, end, skip
4, 5, 11, {BOLT_SIGMA:g}, 0.0, 0.0, 0
*TABLE
"bolt axis point"
$ table ID, columns; then: bolt ID, x, y, z
5, 4
1, {BOLT_X:g}, {0.5 * WIDTH:g}, 0.0
*BOLT_FAILURE
"watch"
8
$ bolt part, table, fn_fail, ft_fail, energy_fail
4, 5, {BOLT_FN_FAIL:g}, {BOLT_FT_FAIL:g}, 0.0
""")
    else:
        rows = "\n".join(f"{101 + i}, {WELD_X:.6g}, {y:.6g}, 0.0" for i, y in enumerate(WELD_Y))
        out.write(f"""*TABLE
"weld points"
$ table ID, columns; then per weld: weld ID, x, y, z
5, 4
{rows}
*CONNECTOR_SPOT_WELD
"weld row"
$ command ID, number of sheets
7, 2
$ entity type, entity ID (-100: all parts), table, tol, lower and upper gap limit
7, -100, 5, 0.0, 0.0, 0.0
$ R, h, m, k, Fn, Ft, Wn, Wt
{WELD_R:g}, {WELD_H:g}, {WELD_M:.6g}, {WELD_K:g}, {WELD_FN:g}, {WELD_FT:g}, {WELD_WN:g}, {WELD_WT:g}
""")
    out.write("*NODE\n" + comment("NODE", 1, fixed=True) + "\n")
    for nid, x, y, z in mesh.nodes:
        out.write(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{0.0:10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    for eid, part, corners in mesh.elements:
        out.write(f"{eid:8d}{part:8d}" + "".join(f"{v:8d}" for v in corners) + "\n")
    out.write("*END\n")


if __name__ == "__main__":
    main()
