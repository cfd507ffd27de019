#!/usr/bin/env python3
"""Writes examples/plate_perforation.k: a blunt steel cylinder through an
aluminium plate (quarter model).

The projectile axis is z; the plate lies under it in -H <= z <= 0 and the
model keeps the quarter x >= 0, y >= 0 (symmetry planes x = 0 and y = 0 as
node boundary codes). The plate's outer edges are clamped. The projectile's
cross-section is the O-grid of taylor_bar.py; the plate is a uniform block of
hexahedra, finer than the projectile, so the plug's edge is resolved.

Usage: plate_perforation.py [speed [across through [free]]] [gpu1|gpu3] > plate_perforation.k
       (default 400 m/s, about twice the ballistic limit of this model, and
       24 x 5 plate elements along each half-width and through; with "free"
       the plate's edges are not clamped, so no external force acts along the
       shot line; a last word "gpu1" or "gpu3" adds the GPU commands of
       taylor_bar.py: the element stages and the time integration on one
       device, or the element stages on three; the contact stays on the CPU)
"""
import os
import sys

from taylor_bar import cross_section, gpu_word, write_block_elements

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

RP = 3.0e-3  # projectile radius (m)
LP = 10.0e-3  # projectile length (m)
GAP = 0.05e-3  # initial gap between projectile and plate (m)
W = 12.0e-3  # half-width of the plate (m)
H = 2.0e-3  # plate thickness (m)
PLATE_CELLS = (24, 5)  # plate elements along each half-width and through
PROJECTILE_MESH = (2, 2, 12)  # O-grid n, m and layers
T_END = 50e-6  # simulated time (s)
# The contact's penalty stiffness (Pa/m) is three times the plate's E over its
# element thickness. It is given, not automatic, for the run time: the
# automatic stiffness (the field left at 0) is about six times stiffer at
# 400 m/s and its contact step is a quarter of the elements' step, so the run
# takes about 2.4 times as long for the same answer (free edges: residual
# velocity 361 m/s against 357 m/s, the energy balance within 0.5 % with
# both).

CODES = {(0, 0, 0): 0, (1, 0, 0): 1, (0, 1, 0): 2, (0, 0, 1): 3, (1, 1, 0): 4, (0, 1, 1): 5,
         (1, 0, 1): 6, (1, 1, 1): 7}


def symmetry_code(x, y):
    return CODES[(int(abs(x) < 1e-12), int(abs(y) < 1e-12), 0)]


def write_projectile_nodes(out, points, layers, gap=GAP, length=LP):
    """The projectile's nodes, layer 0 at its impact face z = gap, with their
    symmetry codes; returns the number of nodes written."""
    per_layer = len(points)
    for k in range(layers + 1):
        z = gap + length * k / layers
        for p, (x, y) in enumerate(points):
            nid = k * per_layer + p + 1
            out.write(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(symmetry_code(x, y)):10.1f}\n")
    return (layers + 1) * per_layer


def write_projectile_elements(out, quads, per_layer, layers):
    """The projectile's hexahedra (part ID 1), one per quadrilateral and layer;
    returns the number of elements written."""
    eid = 0
    for k in range(layers):
        for q in quads:
            eid += 1
            low = [k * per_layer + v + 1 for v in q]
            high = [(k + 1) * per_layer + v + 1 for v in q]
            out.write(f"{eid:8d}{1:8d}" + "".join(f"{v:8d}" for v in low + high) + "\n")
    return eid


def contact(title, cid, first, second, penalty):
    """The frictionless CONTACT `cid` of part `first` on part `second` (their
    exterior faces only) with the given penalty stiffness (Pa/m), as deck
    text."""
    return f"""*CONTACT
"{title}"
{comment("CONTACT", 1, fixed=True)}
{cid:10d}         0         0
{comment("CONTACT", 2, fixed=True)}
         6{first:10d}         6{second:10d}       0.0{penalty:10.3e}
{comment("CONTACT", 3, fixed=True)}
         0     0.001         0         0
{comment("CONTACT", 4, fixed=True)}
         0         0         0       0.0         0         2
"""


def projectile_contact_and_speed(title, penalty, speed):
    """The frictionless CONTACT of the projectile (part ID 1) on its target
    (part ID 2) with the given penalty stiffness (Pa/m), and the projectile's
    INITIAL_VELOCITY of `speed` along -z, as deck text."""
    return contact(title, 1, 1, 2, penalty) + f"""*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6         1       0.0       0.0{-speed:10.1f}
"""


def main():
    argv, gpu = gpu_word(sys.argv)
    speed = float(argv[1]) if len(argv) > 1 else 400.0
    across, through = (int(v) for v in argv[2:4]) if len(argv) >= 4 else PLATE_CELLS
    clamped = not (len(argv) >= 5 and argv[4] == "free")
    penalty = 3.0 * 6.9e10 / (H / through)
    out = sys.stdout
    n, m, layers = PROJECTILE_MESH
    points, quads = cross_section(n, m, RP)
    per_layer = len(points)
    mass = 7850.0 * 3.141592653589793 * RP * RP * LP
    out.write(f"""*KEYWORD
$ A blunt steel cylinder (radius {RP * 1e3:g} mm, length {LP * 1e3:g} mm, {mass * 1e3:.2f} g) strikes a
$ {H * 1e3:g} mm aluminium plate (6061-T6, Johnson-Cook with Johnson-Cook damage and
$ erosion) head-on at {speed:g} m/s, through a frictionless CONTACT. Quarter
$ model: symmetry planes x = 0 and y = 0 are node boundary codes;
$ {"the plate's outer edges are clamped." if clamped else "the plate's edges are free."}
$
$ Units: m, s, kg (N, Pa, J). The projectile is elastic (a hardened steel
$ that does not yield here); the plate's elements whose damage reaches 1 are
$ eroded, and the faces they uncover join the contact.
$ Look at:
$ - part.out: the projectile's mean velocity (part 1, z velocity at the end:
$   the residual velocity) and momentum; the plate's eroded mass and the
$   momentum it carried away (part 2).
$ - node.out: the first history node, on the projectile's axis at its rear
$   face, rings about the mean velocity; the second, the plate's centre on
$   its exit face, is left free once the elements around it have eroded and
$   flies on ahead of the projectile at the speed it had then.
$ - energy.out: the energy balance (last column) stays within 1 % of the
$   impact energy, the eroded elements' energies counted.
$ No plug is pushed out: the plate erodes away under the projectile.
$ With D1 = -0.77 the Johnson-Cook failure strain D1 + D2 exp(D3 s*)
$ (s* the stress triaxiality) is below zero once s* exceeds about 1.35, so
$ the exit face fails first, about 0.6 us after impact at a plastic strain
$ of about 2 %, when the compression wave reaches it and reflects as
$ tension; the layers above it follow, and within 10 us nearly all the
$ elements within the projectile's radius are gone (about 140 here, none
$ farther out than about an element), before a shear band at its edge could
$ cut a plug free. The projectile passes through the hole.
$ Residual velocities of this mesh: 150 m/s is held; 200, 225, 250, 320 and
$ 400 m/s leave with 105, 149, 180, 272 and 355 m/s. The Recht-Ipson form
$ v_r = a (v^p - v_bl^p)^(1/p) fits them with a = 0.96, p = 2.2 and a
$ ballistic limit v_bl = 174 m/s, so 400 m/s is about twice the limit.
$ Written by plate_perforation.py ({speed:g} m/s, plate {across} x {across} x {through}).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{T_END:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
1.0e-5, 1.0e-6
*MAT_ELASTIC
"hardened steel"
{comment("MAT_ELASTIC", 1)}
1, 7850.0, 2.1e11, 0.3
*MAT_JC
"aluminium 6061-T6"
{comment("MAT_JC", 1)}
2, 2700.0, 6.9e10, 0.33, 3
{comment("MAT_JC", 2)}
3.24e8, 1.14e8, 0.42, 0.002, 1.34, 293.0, 925.0, 1.0
{comment("MAT_JC", 3)}
896.0, 0.9
*PROP_DAMAGE_JC
"aluminium 6061-T6 failure"
{comment("PROP_DAMAGE_JC", 1)}
3, 1
{comment("PROP_DAMAGE_JC", 2)}
-0.77, 1.45, -0.47, 0.011, 1.6
*PART
"projectile"
{comment("PART", 1)}
1, 1
*PART
"plate"
{comment("PART", 1)}
2, 2
{projectile_contact_and_speed("projectile on plate", penalty, speed)}*NODE
{comment("NODE", 1, fixed=True)}
""")
    first = write_projectile_nodes(out, points, layers)

    def plate_node(i, j, k):
        return first + 1 + i + (across + 1) * (j + (across + 1) * k)

    for k in range(through + 1):
        for j in range(across + 1):
            for i in range(across + 1):
                x, y, z = W * i / across, W * j / across, -H + H * k / through
                edge = clamped and (i == across or j == across)
                code = 7 if edge else symmetry_code(x, y)
                out.write(f"{plate_node(i, j, k):8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    eid = write_projectile_elements(out, quads, per_layer, layers)
    write_block_elements(out, plate_node, (across, across, through), 2, eid)
    # Histories: the projectile's rear face on the axis, the plate's exit face at its centre.
    axis = min(range(per_layer), key=lambda p: points[p][0] ** 2 + points[p][1] ** 2)
    rear = layers * per_layer + axis + 1
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{rear:10d}\n         0{plate_node(0, 0, 0):10d}\n{gpu}*END\n")


if __name__ == "__main__":
    main()
