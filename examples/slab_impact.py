#!/usr/bin/env python3
"""Writes examples/slab_impact.k: a blunt steel cylinder strikes a free
concrete slab, which cracks by node splitting (quarter model).

The projectile axis is z; the slab lies under it in -H <= z <= 0 and the
model keeps the quarter x >= 0, y >= 0 (symmetry planes x = 0 and y = 0 as
node boundary codes, which the node copies of the slab carry). The slab is
unsupported, so along the shot line only the contact acts between the two
bodies. The projectile's cross-section is the O-grid of plate_perforation.py;
it is held rigid by PETRIFY from the start. The slab is written coarse and
refined whole at level 2 by *REFINE.

Usage: slab_impact.py [speed [across through [end [dump [kc]]]]] > slab_impact.k
       (default 100 m/s, 8 x 3 coarse slab elements along each half-width
       and through, refined to 16 x 6, 36 us; dump: a restart dump interval;
       kc: the cohesive energy in J/m^2, default KC)
"""
import os
import sys

from plate_perforation import (contact, projectile_contact_and_speed, symmetry_code,
                               write_projectile_elements, write_projectile_nodes)
from taylor_bar import cross_section, write_block_elements

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

RP = 3.0e-3  # projectile radius (m)
LP = 10.0e-3  # projectile length (m)
GAP = 0.05e-3  # initial gap between projectile and slab (m)
W = 12.0e-3  # half-width of the slab (m)
H = 6.0e-3  # slab thickness (m)
SLAB_CELLS = (8, 3)  # coarse slab elements along each half-width and through
LEVEL = 2  # refinement level of the slab
PROJECTILE_MESH = (2, 2, 12)  # O-grid n, m and layers
T_END = 36e-6  # simulated time (s)

# Concrete: density, shear modulus, Poisson's ratio, tensile and compressive
# strengths and the cohesive energy K_c of its crack faces (J/m^2), the
# energy under the whole cohesive curve per unit face area.
RHO_C, G_C, NU_C = 2400.0, 12.0e9, 0.2
FT, FC, KC = 4.0e6, 40.0e6, 5.0
# Failure strains in tension and compression: the crushed concrete under the
# projectile keeps its elements whole far longer than it would at 0.05.
EPSF_T, EPSF_C = 0.001, 1.0
E_C = 2.0 * G_C * (1.0 + NU_C)
K_C = E_C / (3.0 * (1.0 - 2.0 * NU_C))
RHO_S = 7850.0


def projectile_mass():
    """Mass of the quarter projectile's mesh (kg): its section's straight-edged
    quadrilaterals, a little smaller than the quarter disc, times its length."""
    points, quads = cross_section(PROJECTILE_MESH[0], PROJECTILE_MESH[1], RP)
    area = 0.0
    for q in quads:
        for a, b in zip(q, q[1:] + q[:1]):
            area += 0.5 * (points[a][0] * points[b][1] - points[b][0] * points[a][1])
    return RHO_S * area * LP


def slab_mass():
    """Mass of the quarter slab (kg)."""
    return RHO_C * W * W * H


def main():
    argv = sys.argv
    speed = float(argv[1]) if len(argv) > 1 else 100.0
    across, through = (int(v) for v in argv[2:4]) if len(argv) >= 4 else SLAB_CELLS
    end = float(argv[4]) if len(argv) >= 5 else T_END
    dump = float(argv[5]) if len(argv) >= 6 else 0.0
    kc = float(argv[6]) if len(argv) >= 7 else KC
    fine = H / (LEVEL * through)  # refined element thickness
    penalty = 3.0 * E_C / fine
    out = sys.stdout
    n, m, layers = PROJECTILE_MESH
    points, quads = cross_section(n, m, RP)
    per_layer = len(points)
    energy = 0.5 * projectile_mass() * speed * speed
    # The slab with itself: the faces its cracks open meet each other, so the
    # fragments the cracks cut loose cannot pass through one another.
    slab_self_contact = contact("slab fragments on each other", 2, 2, 2, penalty)
    out.write(f"""*KEYWORD
$ A blunt steel cylinder (radius {RP * 1e3:g} mm, length {LP * 1e3:g} mm, {4e3 * projectile_mass():.2f} g) strikes a
$ free {H * 1e3:g} mm concrete slab head-on at {speed:g} m/s through a frictionless
$ CONTACT; a second CONTACT of the slab with itself keeps the fragments its
$ cracks cut loose from passing through each other. Quarter model: the
$ symmetry planes x = 0 and y = 0 are node
$ boundary codes, which the node copies of the slab carry; nothing supports
$ the slab, so along the shot line the contact alone acts.
$
$ Units: m, s, kg (N, Pa, J). The slab is a MAT_CONCRETE_2017 (tensile
$ strength {FT / 1e6:g} MPa, cohesive energy {kc:g} J/m^2): its damage opens cracks by
$ node splitting instead of eroding elements, and the faces of a crack carry
$ the cohesive law until they are fully open. It is written {across} x {across} x {through}
$ and refined whole at level {LEVEL} by *REFINE (one part, no refinement
$ interface). The projectile is held rigid by PETRIFY from the start: its
$ elements leave the time step and its node distances never change.
$ Impact energy of the quarter model: {energy:.4e} J.
$ Look at:
$ - energy.out: the energy balance (last column) stays within 2 % of the
$   impact energy; the fracture column ("Internal - dissipated fracture and
$   delamination energy") grows as the cracks open, far below the impact
$   energy.
$ - part.out: the slab's "Crack area" (ID 2) grows from 0 within about a
$   microsecond of the impact and levels off after about 15 us; the total
$   momentum along z stays at the projectile's start momentum.
$ - the result database: the fragment list of every frame (the bodies the
$   cracks cut loose, their masses summing to the model mass): the slab and
$   the projectile, and from about 25 us a scab of the four elements at the
$   centre of the back face, which the reflected tension breaks away and
$   which flies on ahead of the slab; the list of eroded elements stays
$   empty, since nothing erodes.
$ The cohesive energy is low for a concrete, so that the faces open fully
$ within this short run; with 0.05 for epsf_c the crushed concrete under the
$ projectile would split into single elements that the projectile then
$ flattens.
$ Written by slab_impact.py ({speed:g} m/s, slab {across} x {across} x {through} refined at level {LEVEL}).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{end / 10:.4e}, {end / 60:.4e}, {dump:.4e}, 1
*MAT_ELASTIC
"hardened steel"
{comment("MAT_ELASTIC", 1)}
1, {RHO_S}, 2.1e11, 0.3
*MAT_CONCRETE_2017
"concrete"
{comment("MAT_CONCRETE_2017", 1)}
2, {RHO_C}, {G_C:.6e}, {NU_C}, 0.0, 0.0, 0.0
{comment("MAT_CONCRETE_2017", 2)}
{K_C:.6e}, {2 * K_C:.6e}, {FC:.6e}, {50 * FC:.6e}, 0.1, 2.0, {FT:.6e}, {FC:.6e}
{comment("MAT_CONCRETE_2017", 3)}
0.0, 0.0, {EPSF_T}, {EPSF_C}, 0.0, 0.0, 0.0, 0.0
{comment("MAT_CONCRETE_2017", 4)}
{kc:.6e}
*PART
"projectile"
{comment("PART", 1)}
1, 1
*PART
"slab"
{comment("PART", 1)}
2, 2
*REFINE
{comment("REFINE", 1)}
6, 2, {LEVEL}
*PETRIFY
"rigid projectile"
{comment("PETRIFY", 1)}
1, 0
{comment("PETRIFY", 2)}
6, 1, 0.0, 0.0, 0
{projectile_contact_and_speed("projectile on slab", penalty, speed)}{slab_self_contact}*NODE
{comment("NODE", 1, fixed=True)}
""")
    first = write_projectile_nodes(out, points, layers, GAP, LP)

    def slab_node(i, j, k):
        return first + 1 + i + (across + 1) * (j + (across + 1) * k)

    for k in range(through + 1):
        for j in range(across + 1):
            for i in range(across + 1):
                x, y, z = W * i / across, W * j / across, -H + H * k / through
                code = symmetry_code(x, y)
                out.write(f"{slab_node(i, j, k):8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    eid = write_projectile_elements(out, quads, per_layer, layers)
    write_block_elements(out, slab_node, (across, across, through), 2, eid)
    out.write("*END\n")


if __name__ == "__main__":
    main()
