#!/usr/bin/env python3
"""Writes examples/particle_blast_plate.k: a bare TNT sphere modelled as
discrete particles in a box of air loads a clamped square steel plate.

The charge sits at the origin and is detonated at its centre; the plate,
centred on the z axis, lies in STANDOFF <= z <= STANDOFF + T (its front face a
stand-off from the charge's centre), so the blast drives it towards +z. The
whole plate is modelled (no symmetry planes: the in-plane load is a check of
the run). The air fills the whole domain box, behind the plate too, and every
face of the box lets particles out.

With --buried the charge lies at a depth under the surface z = 0 of a bed of
dry soil particles and the plate keeps its stand-off from the charge's centre
(a mine under a vehicle floor). With --free-plate the plate's edges are not
held, so its momentum is the impulse the particles gave it. With --air-blast
the same plate carries LOAD_AIR_BLAST of the same charge and stand-off in
free air instead of any particles.

Usage: particle_blast_plate.py [--charge KG] [--standoff M] [--size M]
           [--thickness M] [--particles N] [--across N] [--end S]
           [--depth M] [--buried] [--free-plate] [--air-blast]
           > particle_blast_plate.k
       (default 0.1 kg at 0.25 m onto a 300 x 300 x 4 mm plate of 20 x 20 x 2
       elements, 10,000 particles, 0.8 ms; --depth 0.05 m)

The end time holds the centre's peak deflection and the start of its
rebound in every run: under LOAD_AIR_BLAST the peak comes at about 0.46 ms,
under the particles at 0.55 to 0.6 ms (the coarser the particles, the later),
while the load itself is over by about 0.4 ms.
"""
import argparse
import math
import os
import sys

from taylor_bar import write_block_elements

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

RHO_TNT = 1630.0  # density of the built-in TNT (kg/m^3)
MARGIN = 0.15  # air beyond the plate's edges and behind it, and below the charge (m)
SOIL_BELOW = 0.1  # soil bed below the charge's centre (m)
# The particle count is shared among the sub-domains by mass, air and HE
# weighted ten times; the soil's weight of 0.02 gives the dense bed about a
# third of the particles instead of nearly all of them.
SOIL_WEIGHT = 0.02
# Mild steel (Johnson-Cook, no rate or thermal softening), as in blast_plate.py.
STEEL = (7850.0, 2.1e11, 0.3)
JC = (3.0e8, 4.0e8, 0.4, 0.0, 1.0, 293.0, 1800.0, 1.0)


def arguments(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--charge", type=float, default=0.1, help="TNT mass (kg)")
    p.add_argument("--standoff", type=float, default=0.25,
                   help="charge centre to the plate's front face (m)")
    p.add_argument("--size", type=float, default=0.3, help="side of the square plate (m)")
    p.add_argument("--thickness", type=float, default=4.0e-3, help="plate thickness (m)")
    p.add_argument("--particles", type=int, default=10000, help="requested particle count")
    p.add_argument("--across", type=int, default=20, help="elements along a side of the plate")
    p.add_argument("--end", type=float, default=8.0e-4, help="end time (s)")
    p.add_argument("--output", type=float, default=5.0e-6, help="history output interval (s)")
    p.add_argument("--frames", type=float, default=5.0e-5, help="result frame interval (s)")
    p.add_argument("--depth", type=float, default=0.05,
                   help="--buried: depth of the charge's centre under the soil surface (m)")
    p.add_argument("--buried", action="store_true", help="the charge in a bed of soil")
    p.add_argument("--free-plate", action="store_true", help="the plate's edges not held")
    p.add_argument("--air-blast", action="store_true",
                   help="LOAD_AIR_BLAST of the same charge instead of particles")
    args = p.parse_args(argv)
    if args.buried and args.air_blast:
        p.error("--buried and --air-blast exclude each other")
    if args.buried and args.depth >= args.standoff:
        p.error("the plate must lie above the soil surface (depth below the stand-off)")
    return args


def charge_radius(mass):
    return (3.0 * mass / (4.0 * math.pi * RHO_TNT)) ** (1.0 / 3.0)


def domain_box(a):
    """Lower and upper corner of the particle domain."""
    half = 0.5 * a.size + MARGIN
    top = a.standoff + a.thickness + MARGIN
    bottom = -(a.depth + SOIL_BELOW) if a.buried else -MARGIN
    return (-half, -half, bottom), (half, half, top)


def particle_cards(a, out):
    lo, hi = domain_box(a)
    radius = charge_radius(a.charge)
    zc = -a.depth if a.buried else 0.0
    out.write(f"""*PARTICLE_DOMAIN
$   entity        id particles  friction   penalty  temporal   spatial   endtime
         6         1{a.particles:10d}       0.0       0.0       0.0       0.0       0.0
$       x0        y0        z0        x1        y1        z1
{lo[0]:10.4f}{lo[1]:10.4f}{lo[2]:10.4f}{hi[0]:10.4f}{hi[1]:10.4f}{hi[2]:10.4f}
$     bcx0      bcy0      bcz0      bcx1      bcy1      bcz1   (0: the face lets particles out)
         0         0         0         0         0         0
$   remove     ctype
       0.0         0         0
*PARTICLE_AIR
"ambient air"
$       id     share
         1         0
$material           geometry (0: the whole box)
AIR                          0
0.0
0.0
""")
    charge_id, charge_geometry = 2, 2
    if a.buried:
        # The bed fills the box across below z = 0; the charge, of higher
        # ID, takes its points from the bed.
        charge_id, charge_geometry = 3, 3
        out.write(f"""*GEOMETRY_BOX
"soil bed"
         2         0
{lo[0]:10.4f}{lo[1]:10.4f}{lo[2]:10.4f}{hi[0]:10.4f}{hi[1]:10.4f}{0.0:10.4f}
*PARTICLE_SOIL
"dry soil"
$       id     share
         2         0
$material           geometry    weight
DRY                          2{SOIL_WEIGHT:10.3f}
0.0
0.0
""")
    out.write(f"""*GEOMETRY_SPHERE
"charge"
{charge_geometry:10d}         0
{0.0:10.4f}{0.0:10.4f}{zc:10.4f}{radius:10.5f}
*PARTICLE_HE
"TNT charge"
$       id     share
{charge_id:10d}         0
$material           geometry
TNT                 {charge_geometry:10d}
0.0
0.0
*PARTICLE_DETONATION
"centre of the charge"
$    point
         1         0
$       xd        yd        zd        td    radius      init  geometry subdomain
{0.0:10.4f}{0.0:10.4f}{zc:10.4f}       0.0       0.0         0         0         0
""")


def main(argv=None):
    a = arguments(argv)
    out = sys.stdout
    n, through = a.across, 2
    half = 0.5 * a.size
    clamped = not a.free_plate
    radius = charge_radius(a.charge)
    lo, hi = domain_box(a)
    zc = -a.depth if a.buried else 0.0

    def node(i, j, k):
        return 1 + i + (n + 1) * (j + (n + 1) * k)

    centre_back = node(n // 2, n // 2, through)
    centre_front = node(n // 2, n // 2, 0)
    if a.air_blast:
        load = (f"LOAD_AIR_BLAST of {a.charge:g} kg TNT in free air, the time origin at the\n"
                f"$ detonation (no particles)")
    elif a.buried:
        load = (f"{a.particles} particles: ambient air over the box, a bed of dry soil\n"
                f"$ below z = 0 down to z = {lo[2]:g} m, the charge's centre {a.depth:g} m under it")
    else:
        load = f"{a.particles} particles: ambient air over the box around the charge"
    out.write(f"""*KEYWORD
$ A {a.charge:g} kg TNT sphere (radius {radius * 1e3:.1f} mm) at (0, 0, {zc:g}) m, detonated at its
$ centre at t = 0, {a.standoff:g} m below the front face of a {a.size * 1e3:g} x {a.size * 1e3:g} x {a.thickness * 1e3:g} mm mild-steel
$ plate (Johnson-Cook, no rate or thermal softening; {n} x {n} x {through} hexahedra), edges
$ {"clamped" if clamped else "free"}. Load: {load}.
$ Particle domain {lo[0]:g} .. {hi[0]:g} m across, {lo[2]:g} .. {hi[2]:g} m along z, all faces open.
$
$ Units: m, s, kg (N, Pa, J).
$ Look at:
$ - particle_domain.out: the particle energies (air and HE kinetic and
$   thermal, the HE's chemical energy that the detonation releases, soil),
$   Wflux the energy that left through the open faces, the momenta by kind;
$ - particle_contact.out: the impulse the particles gave the plate (ID 1),
$   split into air, HE and soil; the z impulse grows from the shock's
$   arrival on, the in-plane ones stay near 0 by symmetry;
$ - node.out: the centre of the plate's front and back faces (the two history
$   nodes) move towards +z to the peak deflection and spring back from it;
$ - energy.out: the plate's plastic work and kinetic energy;
$ - part.out: the plate's momentum (with --free-plate the impulse it took);
$ - the result frames: every live particle's position, velocity and kind,
$   and the deformed plate.
$ With the defaults the plate takes about 30 N s (the empirical reflected
$ impulse of the charge over the plate is about 44 N s) and its centre dents
$ by 5 to 6 mm (about 7.8 mm under LOAD_AIR_BLAST, --air-blast). The
$ particles' share of the empirical impulse stays near 0.7 from 2,500 to
$ 40,000 particles, the same at the centre of a plate twice as wide (no
$ relief at the edges) and with every gas impact made elastic; the energy
$ balance (particle energies, Wflux and the plate's energies against the
$ charge's chemical energy) stays within a few tenths of a per cent.
$ Written by particle_blast_plate.py ({" ".join(sys.argv[1:] if argv is None else argv) or "its defaults"}).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{a.end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{a.frames:.4e}, {a.output:.4e}
*MAT_JC
"mild steel"
{comment("MAT_JC", 1)}
1, {STEEL[0]}, {STEEL[1]}, {STEEL[2]}
{comment("MAT_JC", 2)}
{", ".join("%g" % v for v in JC)}
*PART
"plate"
{comment("PART", 1)}
1, 1
""")
    if a.air_blast:
        out.write(f"""*LOAD_AIR_BLAST
"charge"
{comment("LOAD_AIR_BLAST", 1, fixed=True)}
         1
{comment("LOAD_AIR_BLAST", 2, fixed=True)}
         6         1{a.charge:10.3f}       0.0       0.0       0.0         0         0
{comment("LOAD_AIR_BLAST", 3, fixed=True)}
         0         0       0.0         0       0.0
""")
    else:
        particle_cards(a, out)
    out.write("*NODE\n" + comment("NODE", 1, fixed=True) + "\n")
    for k in range(through + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                x, y = -half + a.size * i / n, -half + a.size * j / n
                z = a.standoff + a.thickness * k / through
                code = 7 if clamped and (i in (0, n) or j in (0, n)) else 0
                out.write(f"{node(i, j, k):8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    write_block_elements(out, node, (n, n, through), 1, 0)
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{centre_back:10d}\n"
              f"*OUTPUT_NODE\n         0{centre_front:10d}\n*END\n")


if __name__ == "__main__":
    main()
