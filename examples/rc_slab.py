#!/usr/bin/env python3
"""Writes examples/rc_slab.k: a reinforced-concrete slab struck at its centre
by a blunt steel projectile, or (--blast) loaded by the air blast of a charge
above its centre.

The slab is 2 HALF square and H thick, its back face at z = 0 and its front
face at z = H. The model keeps the quarter x >= 0, y >= 0: the symmetry
planes x = 0 and y = 0 are node boundary codes, and the slab rests on its
outer edges (the lines x = HALF and y = HALF of the back face are held along
z by BC_MOTION). The central square of side ZONE, through the whole
thickness, is meshed twice as fine as the rest and is a part of its own: its
nodes are tied to the faces of the coarse slab around it by a MERGE (the
fine zone the slave), so that the two meshes, whose faces nest 2:1 on the
interface, move together.

Two orthogonal layers of bars lie near each face (COMPONENT_REBAR, one
command per layer): bars along x on the outside, bars along y on their
inside, BAR_SPACING apart and half a spacing off the symmetry planes, with
BAR_COVER to the outer bars' axes. The bars of the back face keep their
bending stiffness (bend 1). The bars bond to the concrete up to the bond
strength and slide beyond it; CONTACT_REBAR keeps them out of the solid
faces once the concrete around them erodes. Two rebar sensors watch a back
bar under the impact point and a back bar far from it.

The projectile, a blunt steel cylinder (Johnson-Cook) of diameter PROJ_D and
length PROJ_L, starts just above the centre with INITIAL_VELOCITY towards
-z and meets the fine zone through a frictionless CONTACT.

With "--blast" the projectile is replaced by LOAD_AIR_BLAST from CHARGE kg
of TNT STANDOFF above the centre of the front face, and a steel liner plate
of thickness LINER_T covers the back face, tied to it by a MERGE governed by
MERGE_FAILURE_COHESIVE: it delaminates where the interface's strength is
exceeded and its fracture energy is spent. With "--concrete2021" the
concrete is MAT_CONCRETE_2021 instead of MAT_HJC_CONCRETE.

Usage: rc_slab.py [--blast] [--concrete2021] [--cells N] [--speed V] [--charge W]
                  [--end T] [--dump T] > rc_slab.k
       (--cells: coarse elements along the quarter's half-width, a multiple
       of 10, default 20 (20 mm coarse, 10 mm fine); --speed: impact
       speed in m/s, default 300; --charge: TNT mass in kg; --end: end time
       in s, default that of the variant; --dump: restart dump interval)
"""
import argparse
import math
import os
import sys

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from taylor_bar import cross_section  # noqa: E402

# ---- Geometry (m) ---------------------------------------------------------------------------
HALF = 0.4  # half the slab's side: an 0.8 m square slab
H = 0.3 * HALF  # thickness, 120 mm
ZONE = 0.3 * HALF  # side of the fine central zone in the quarter (a 240 mm square)
BAR_SPACING = 0.05  # bar spacing (m)
BAR_FIRST = 0.5 * BAR_SPACING  # the first bar's distance from a symmetry plane
BAR_END = HALF - 0.005  # the bars end 5 mm inside the slab's edge
BAR_LAST = HALF - 0.5 * BAR_SPACING  # the last bar, half a spacing from the edge
BAR_COVER = 0.025  # face to the axis of the outer bars
BAR_D = 0.010  # bar diameter
BAR_H = 0.010  # target truss length along a bar
LINER_T = 0.012  # liner thickness: its step stays above the fine concrete's

# ---- Concrete: Holmquist, Johnson and Cook (1993), their 48 MPa concrete -------------------------
# rho, G, A, B, n, C, fc, T, eps0, efmin, sfmax, pc, uc, pl, ul, D1, D2, K1, K2, K3 of the
# paper's table (crushing at fc / 3 and 1e-3, locking at 0.8 GPa and 0.1).
HJC = dict(rho=2440.0, G=14.86e9, A=0.79, B=1.6, n=0.61, C=0.007, fc=48.0e6, T=4.0e6, eps0=1.0,
           efmin=0.01, sfmax=7.0, pc=16.0e6, uc=0.001, pl=0.8e9, ul=0.1, D1=0.04, D2=1.0,
           K1=85.0e9, K2=-171.0e9, K3=208.0e9)
# The same concrete for MAT_CONCRETE_2021: the bulk modulus pc / uc and shear modulus of
# the HJC set, the cap from the HJC crushing and locking points; tensile fracture energy
# 120 J/m^2 (fib Model Code 2010, G_F = 73 fcm^0.18 with fcm = 48 MPa).
C21 = dict(rho=2440.0, G=14.86e9, K0=16.0e9, KL=85.0e9, p0=16.0e6, pL=0.8e9, epsL=0.1, n=2,
           ft=4.0e6, fc=48.0e6, e=0.6, Gt=120.0, Gc=1.2e4, epsfc=0.01)

# ---- Reinforcing steel: a B500B bar (EN 10080, EN 1992-1-1 class B) -----------------------------
# Yield 500 MPa, 560 MPa at 2 % plastic strain, 600 MPa (fu / fy = 1.2) from 8 %; Wc the
# plastic work of the curve up to 10 % plastic strain (about the 5-10 % uniform
# elongation of class B), so a bar breaks there. Rate factor (1 + rate / 1e-4)^0.0257: the
# dynamic increase factor of Malvar (1998) for fy = 500 MPa, alpha = 0.074 - 0.04 fy/414.
RHO_S, E_S = 7850.0, 2.0e11
BAR_CURVE = [(0.0, 5.0e8), (0.02, 5.6e8), (0.08, 6.0e8), (1.0, 6.0e8)]
BAR_RATE = (0.0257, 1.0e-4)  # C, eps0
BAR_WC = 0.5 * (5.0e8 + 5.6e8) * 0.02 + 0.5 * (5.6e8 + 6.0e8) * 0.06 + 6.0e8 * 0.02
# Bond strength: tau_max = 2.5 sqrt(fck) of fib Model Code 2010 for good bond (MPa units).
BAR_TAUF = 2.5 * math.sqrt(HJC["fc"] / 1.0e6) * 1.0e6

# ---- Projectile: a blunt 4340 steel cylinder (Johnson and Cook, 1985) ---------------------------
PROJ_D, PROJ_L = 0.050, 0.150
PROJ_GAP = 0.5e-3
RHO_P, E_P, NU_P = 7830.0, 2.0e11, 0.29
JC_P = (7.92e8, 5.10e8, 0.26, 0.014, 1.03, 293.0, 1793.0, 1.0)
CP_P = 477.0
SPEED = 300.0
PROJ_MESH = (2, 2, 15)  # O-grid n, m and layers

# ---- Liner: mild steel (the blast plate's Johnson-Cook set) and its bond ----------------------
RHO_L, E_L, NU_L = 7850.0, 2.1e11, 0.3
JC_L = (3.0e8, 4.0e8, 0.4, 0.0, 1.0, 293.0, 1800.0, 1.0)
# A bonded plate: the interface fails at half the concrete's tensile strength in tension
# and twice that in shear (a surface bond weaker than the concrete behind it), GI = GII =
# G (about a bonded joint's mode I toughness).
BOND_SIG, BOND_TAU, BOND_G = 1.5e6, 3.0e6, 100.0

# ---- Blast -------------------------------------------------------------------------------
CHARGE = 1.0  # kg TNT
STANDOFF = 0.5  # charge above the front face (m)

T_END = {False: 1.2e-3, True: 4.0e-3}

# Parts and materials.
FINE, COARSE, BARS_FRONT, BARS_BACK, PROJECTILE, LINER = 1, 2, 3, 4, 5, 6
CONCRETE_SET = 1
CURVE_BAR = 1
NEAR_SENSOR, FAR_SENSOR = 1, 2
CODES = {(0, 0): 0, (1, 0): 1, (0, 1): 2, (1, 1): 4}


def hjc_card(mid, title):
    """The MAT_HJC_CONCRETE card of the 48 MPa concrete, material `mid`."""
    c = HJC
    return f"""*MAT_HJC_CONCRETE
"{title}"
{comment("MAT_HJC_CONCRETE", 1)}
{mid}, {c['rho']:.6g}, {c['G']:.6g}, 0.0, 0.0, 0.0, 0.0
{comment("MAT_HJC_CONCRETE", 2)}
{c['A']:.6g}, {c['B']:.6g}, {c['n']:.6g}, {c['C']:.6g}, {c['fc']:.6g}, {c['T']:.6g}, {c['eps0']:.6g}, {c['efmin']:.6g}
{comment("MAT_HJC_CONCRETE", 3)}
{c['sfmax']:.6g}, {c['pc']:.6g}, {c['uc']:.6g}, {c['pl']:.6g}, {c['ul']:.6g}, {c['D1']:.6g}, {c['D2']:.6g}, {c['K1']:.6g}
{comment("MAT_HJC_CONCRETE", 4)}
{c['K2']:.6g}, {c['K3']:.6g}, 1, 0
"""


def args(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--blast", action="store_true")
    p.add_argument("--concrete2021", action="store_true")
    p.add_argument("--cells", type=int, default=20)
    p.add_argument("--speed", type=float, default=SPEED)
    p.add_argument("--charge", type=float, default=CHARGE)
    p.add_argument("--end", type=float, default=0.0)
    p.add_argument("--dump", type=float, default=0.0, help="restart dump interval (s)")
    return p.parse_args(argv)


def bar_layers():
    """(part, z, along) of the four bar layers: along 0 for bars along x."""
    return [(BARS_FRONT, H - BAR_COVER, 0), (BARS_FRONT, H - BAR_COVER - BAR_D, 1),
            (BARS_BACK, BAR_COVER, 0), (BARS_BACK, BAR_COVER + BAR_D, 1)]


def bar_count():
    return int(round((BAR_LAST - BAR_FIRST) / BAR_SPACING)) + 1


def sensor_points():
    """The two rebar sensors: on the back layer's first bar along x (y =
    BAR_FIRST), the middle of its second truss from the impact axis, and on
    its last bar near the support."""
    per = int(BAR_END / BAR_H - 1e-6) + 1  # trusses along a bar
    return [(NEAR_SENSOR, (1.5 * BAR_END / per, BAR_FIRST, BAR_COVER)),
            (FAR_SENSOR, (0.75 * HALF, BAR_LAST, BAR_COVER))]


def impact_energy(speed=SPEED):
    """Kinetic energy (J) and mass of the quarter projectile."""
    mass = RHO_P * 0.25 * math.pi * (0.5 * PROJ_D) ** 2 * PROJ_L
    return 0.5 * mass * speed * speed, mass


class Mesh:
    def __init__(self):
        self.nodes, self.elements = [], []
        self.next_node, self.next_element = 1, 1

    def node(self, x, y, z, code=None):
        if code is None:
            code = CODES[(int(abs(x) < 1e-12), int(abs(y) < 1e-12))]
        self.nodes.append((self.next_node, x, y, z, code))
        self.next_node += 1
        return self.next_node - 1

    def hexa(self, part, c):
        self.elements.append((self.next_element, part, c))
        self.next_element += 1


def block(mesh, part, counts, origin, size, keep=lambda i, j, k: True):
    """A structured block of hexahedra; returns its node map (only the nodes
    of kept cells are made)."""
    nx, ny, nz = counts
    used = set()
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                if keep(i, j, k):
                    for a in (0, 1):
                        for b in (0, 1):
                            for c in (0, 1):
                                used.add((i + a, j + b, k + c))
    ids = {}
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                if (i, j, k) in used:
                    ids[(i, j, k)] = mesh.node(origin[0] + size[0] * i / nx,
                                               origin[1] + size[1] * j / ny,
                                               origin[2] + size[2] * k / nz)
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                if keep(i, j, k):
                    mesh.hexa(part, [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]])
    return ids


def slab(mesh, cells):
    """Fine zone and coarse slab; returns (coarse node map, fine node map, coarse cells)."""
    if cells % 10 != 0 or cells < 10:
        raise SystemExit("--cells must be a multiple of 10")
    nc, nt, nz = cells, int(round(0.3 * cells)), int(round(0.3 * cells))
    fine = block(mesh, FINE, (2 * nz, 2 * nz, 2 * nt), (0.0, 0.0, 0.0), (ZONE, ZONE, H))
    coarse = block(mesh, COARSE, (nc, nc, nt), (0.0, 0.0, 0.0), (HALF, HALF, H),
                   keep=lambda i, j, k: i >= nz or j >= nz)
    return coarse, fine, (nc, nt)


def projectile(mesh):
    n, m, layers = PROJ_MESH
    points, quads = cross_section(n, m, 0.5 * PROJ_D)
    per = len(points)
    first = mesh.next_node
    for k in range(layers + 1):
        z = H + PROJ_GAP + PROJ_L * k / layers
        for (x, y) in points:
            mesh.node(x, y, z)
    for k in range(layers):
        for q in quads:
            low = [first + k * per + v for v in q]
            high = [first + (k + 1) * per + v for v in q]
            mesh.hexa(PROJECTILE, low + high)
    return first + layers * per  # a node of the rear face (the first point, on the axis)


def cards(a):
    """The material, part and command cards of the variant (before the mesh)."""
    out = []
    w = out.append
    if a.concrete2021:
        c = C21
        w(f"""*MAT_CONCRETE_2021
"concrete, 48 MPa"
{comment("MAT_CONCRETE_2021", 1)}
1, {c['rho']:.6g}, {c['G']:.6g}
{comment("MAT_CONCRETE_2021", 2)}
{c['K0']:.6g}, {c['KL']:.6g}, {c['p0']:.6g}, {c['pL']:.6g}, {c['epsL']:.6g}, {c['n']}, {c['ft']:.6g}, {c['fc']:.6g}
{comment("MAT_CONCRETE_2021", 3)}
0.0, {c['e']:.6g}, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
{comment("MAT_CONCRETE_2021", 4)}
0.0, 1.0, 1.0e-4, 2.0e-3, {c['Gt']:.6g}, {c['Gc']:.6g}, {c['epsfc']:.6g}, 0
{comment("MAT_CONCRETE_2021", 5)}
0.0
""")
    else:
        w(hjc_card(1, "concrete, 48 MPa"))
    for mid, bend in ((BARS_FRONT, 0), (BARS_BACK, 1)):
        w(f"""*MAT_REBAR
"B500B reinforcing steel, bend {bend}"
$      mid       rho         E
{mid}, {RHO_S:.6g}, {E_S:.6g}
$     lcid         C      eps0        Wc      tauf      bend      neck
{CURVE_BAR}, {BAR_RATE[0]:.6g}, {BAR_RATE[1]:.6g}, {BAR_WC:.6g}, {BAR_TAUF:.6g}, {bend}, 0.0
""")
    w("*CURVE\n%d\n" % CURVE_BAR + "".join("%.6g, %.6g\n" % p for p in BAR_CURVE))
    if a.blast:
        w(f"""*MAT_JC
"liner, mild steel"
{comment("MAT_JC", 1)}
{LINER}, {RHO_L:.6g}, {E_L:.6g}, {NU_L:.6g}
{comment("MAT_JC", 2)}
{", ".join("%.6g" % v for v in JC_L)}
""")
    else:
        w(f"""*MAT_JC
"projectile, 4340 steel"
{comment("MAT_JC", 1)}
{PROJECTILE}, {RHO_P:.6g}, {E_P:.6g}, {NU_P:.6g}
{comment("MAT_JC", 2)}
{", ".join("%.6g" % v for v in JC_P)}
{comment("MAT_JC", 3)}
{CP_P:.6g}, 0.9
""")
    parts = [(FINE, "concrete, fine impact zone", 1, ""), (COARSE, "concrete", 1, ""),
             (BARS_FRONT, "bars near the front face", BARS_FRONT, ", 0, %.6g" % BAR_D),
             (BARS_BACK, "bars near the back face", BARS_BACK, ", 0, %.6g" % BAR_D)]
    parts.append((LINER, "liner", LINER, "") if a.blast else
                 (PROJECTILE, "projectile", PROJECTILE, ""))
    for pid, title, mid, extra in parts:
        w(f"""*PART
"{title}"
{comment("PART", 1)}
{pid}, {mid}{extra}
""")
    w(f"""*SET_PART
"concrete"
{CONCRETE_SET}
{FINE}, {COARSE}
*MERGE
"fine zone tied to the slab"
$    stype       sid     mtype       mid       tol      fail
6, {FINE}, 6, {COARSE}, 0.0, 0
""")
    for n, (part, z, along) in enumerate(bar_layers()):
        count = bar_count() - 1
        if along == 0:
            box = (0.0, BAR_FIRST, z, BAR_END, BAR_LAST, z)
            grid = (1, -count, 0)
        else:
            box = (BAR_FIRST, 0.0, z, BAR_LAST, BAR_END, z)
            grid = (-count, 1, 0)
        w(f"""*COMPONENT_REBAR
"{'front' if part == BARS_FRONT else 'back'} bars along {'xy'[along]}"
$       id       pid        N1        N2        N3      csid
{n + 1}, {part}, {grid[0]}, {grid[1]}, {grid[2]}, 0
$       x1        y1        z1        x2        y2        z2         h   penalty
{", ".join("%.6g" % v for v in box)}, {BAR_H:.6g}, 0
$
0.0
""")
    w("*CONTACT_REBAR\n$   switch\n1\n")
    for sid, (x, y, z) in sensor_points():
        w(f"""*OUTPUT_SENSOR
{comment("OUTPUT_SENSOR", 1)}
{sid}, -8, {x:.6g}, {y:.6g}, {z:.6g}, 0, 0, 0
""")
    if a.blast:
        w(f"""*SET_PART
"liner"
2
{LINER}
*MERGE_FAILURE_COHESIVE
{comment("MERGE_FAILURE_COHESIVE", 1)}
1, {BOND_SIG:.6g}, {BOND_TAU:.6g}, {BOND_G:.6g}, {BOND_G:.6g}, 0.0, 0.0
*MERGE
"liner tied to the back face"
$    stype       sid     mtype       mid       tol      fail
6, {LINER}, 7, {CONCRETE_SET}, 0.0, 1
*LOAD_AIR_BLAST
"charge"
{comment("LOAD_AIR_BLAST", 1, fixed=True)}
         1
{comment("LOAD_AIR_BLAST", 2, fixed=True)}
         7{CONCRETE_SET:10d}{a.charge:10.3f}       0.0       0.0{H + STANDOFF:10.4f}         0         0
{comment("LOAD_AIR_BLAST", 3, fixed=True)}
         1         0       0.0         1       0.0
""")
    else:
        w(f"""*CONTACT
"projectile on the slab"
{comment("CONTACT", 1, fixed=True)}
         1         0         0
{comment("CONTACT", 2, fixed=True)}
         6{PROJECTILE:10d}         7{CONCRETE_SET:10d}       0.0       0.0
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6{PROJECTILE:10d}       0.0       0.0{-a.speed:10.1f}
""")
    return "".join(out)


def deck(argv=None):
    a = args(argv)
    end = a.end if a.end > 0.0 else T_END[a.blast]
    mesh = Mesh()
    coarse, fine, (nc, nt) = slab(mesh, a.cells)
    rear = None
    if a.blast:
        liner = block(mesh, LINER, (nc, nc, 1), (0.0, 0.0, -LINER_T), (HALF, HALF, LINER_T))
    else:
        rear = projectile(mesh)
    supports = sorted(coarse[(i, j, 0)] for (i, j, k) in coarse
                      if k == 0 and (i == nc or j == nc))
    centre = fine[(0, 0, 0)]
    energy, mass = impact_energy(a.speed)
    lines = ["*KEYWORD"]
    if a.blast:
        what = (f"$ The air blast of {a.charge:g} kg of TNT {STANDOFF:g} m above the front face's centre; a\n"
                f"$ {LINER_T * 1e3:g} mm steel liner tied to the back face can delaminate.")
    else:
        what = (f"$ A blunt 4340 steel cylinder ({PROJ_D * 1e3:g} mm x {PROJ_L * 1e3:g} mm, {4 * mass * 1e3:.0f} g) at {a.speed:g} m/s\n"
                f"$ on the centre of the front face (quarter impact energy {energy / 1e3:.2f} kJ).")
    force = ("\n$ - load_pressure.out: the blast's force on the front face, its loaded area"
             "\n$   and work; until the supports feel the load, its time integral is the"
             "\n$   z momentum of the all-parts row of part.out;") if a.blast else ""
    lines.append(f"""$ A {2 * HALF * 1e3:g} mm square, {H * 1e3:g} mm thick reinforced-concrete slab
$ ({"MAT_CONCRETE_2021" if a.concrete2021 else "MAT_HJC_CONCRETE, eroding at damage 1"}), simply supported on its outer edges.
{what}
$ Quarter model: symmetry planes x = 0 and y = 0 as node boundary codes.
$ The central {2 * ZONE * 1e3:g} mm square is meshed 2:1 finer and tied to the slab by
$ MERGE; {BAR_D * 1e3:g} mm B500B bars at {BAR_SPACING * 1e3:g} mm in two orthogonal layers near each
$ face, {BAR_COVER * 1e3:g} mm cover to the outer bars' axes (COMPONENT_REBAR).
$ Units: m, s, kg (N, Pa, J).
$ Look at:
$ - rebar.out: per bar part its mass, kinetic and elastic energy, plastic
$   work and bond-slip work;
$ - sensor_rebar.out: sensor 1 on a back bar under the impact point (its
$   stress reaches the yield stress and its plastic strain grows), sensor 2
$   on a back bar near the support (elastic); slip 0 while a bar holds;
$ - merge.out: the tied interfaces' forces; with --blast the liner's
$   delaminated area and the delamination energy;
$ - contact.out: the rebar row gives the bars' contact with the solid faces;
$ - node.out: the centre of the back face (and with --blast the centre of
$   the mid-plane) moves away from the front face;{force}
$ - energy.out: the balance stays within {"2" if a.blast else "3"} % of the {"external work" if a.blast else "impact energy"},
$   the eroded, fracture, rebar and contact energies counted;
$ - the result frames: records 1029-1031 give the bars (nodes, trusses,
$   plastic strain, damage and slip per truss).
$ Written by rc_slab.py ({" ".join(sys.argv[1:] if argv is None else argv) or "defaults"}; {a.cells} coarse cells, {len(mesh.elements)} elements).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{end / 20:.4e}, {end / 200:.4e}, {a.dump:.4e}
*OUTPUT_STATE
$
       100""")
    text = "\n".join(lines) + "\n" + cards(a)
    body = ["*NODE", comment("NODE", 1, fixed=True)]
    for (nid, x, y, z, code) in mesh.nodes:
        body.append(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}")
    body += ["*ELEMENT_SOLID", comment("ELEMENT_SOLID", 1, fixed=True)]
    for (eid, part, c) in mesh.elements:
        body.append(f"{eid:8d}{part:8d}" + "".join(f"{v:8d}" for v in c))
    body += ["*SET_NODE", '"supports"', "1"]
    body += [", ".join(str(v) for v in supports[k:k + 8]) for k in range(0, len(supports), 8)]
    body += ["*BC_MOTION", comment("BC_MOTION", 1), "1, 1, 3, 0"]
    body += ["*OUTPUT_NODE", comment("OUTPUT_NODE", 1, fixed=True), f"         0{centre:10d}"]
    if rear is not None:
        body.append(f"         0{rear:10d}")
    else:
        # The blast's spall can free the back face's centre: the mid-plane's too.
        body.append(f"         0{fine[(0, 0, nt)]:10d}")
    body += ["*END", ""]
    return text + "\n".join(body)


if __name__ == "__main__":
    sys.stdout.write(deck())
