#!/usr/bin/env python3
"""Writes examples/cfd_blast_plate.k: a bare TNT sphere detonated in an
Eulerian gas domain loads a clamped square steel plate.

The charge, its stand-off and the plate are those of particle_blast_plate.py,
so the gas run, the particle run and the empirical load (LOAD_AIR_BLAST)
compare: 0.1 kg TNT at the origin, lit at its centre, 0.25 m below the front
face of a 300 x 300 x 4 mm Johnson-Cook steel plate with clamped edges. A
quarter of it is modelled: the planes x = 0 and y = 0 through the charge are
closed faces of the gas domain (they reflect the gas as its mirror image
would) and symmetry planes of the plate; the outer faces of the gas domain
are open. The plate is the gas domain's coupled part: the gas pressure loads
its faces, and the cells it covers are blocked and updated as it moves.

Options writing the checks as decks instead of the plate run:
  --sod       Sod's shock tube in SI (1 m of 5 mm cells: 1 kg/m^3 at 1e5 Pa
              against 0.125 kg/m^3 at 1e4 Pa, closed ends), sensors behind
              the shock;
  --closed    the charge at the centre of a closed box of air (side twice the
              stand-off): mass, energy and momentum stay where they started,
              mirror sensors read alike;
  --free-air  1 kg of TNT in free air, an eighth of the space (closed planes
              through the charge, open outer faces), sensors at Z = 2, 3 and
              5 m/kg^(1/3) along the x axis, the diagonal and between;
  --cpu       any of them as a check run: the deck says to run it with "m=1",
              which takes the CPU gas step's first step and stops.

Usage: cfd_blast_plate.py [--charge KG] [--standoff M] [--size M]
           [--thickness M] [--cell M] [--thick 0|1|2] [--across N] [--end S]
           [--sod | --closed | --free-air] [--cpu] > cfd_blast_plate.k
       (default 0.1 kg at 0.25 m onto a 300 x 300 x 4 mm plate, its quarter
       of 10 x 10 x 2 elements, cells of 10 mm, 0.8 ms: a few minutes on two
       cores)
"""
import argparse
import math
import os
import sys

from taylor_bar import write_block_elements

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

RHO_TNT = 1630.0  # density of the built-in TNT (kg/m^3)
# Mild steel (Johnson-Cook, no rate or thermal softening), as in particle_blast_plate.py.
STEEL = (7850.0, 2.1e11, 0.3)
JC = (3.0e8, 4.0e8, 0.4, 0.0, 1.0, 293.0, 1800.0, 1.0)
MARGIN = 0.05  # gas beyond the plate's edge, behind it and below the charge (m)
GPU_GAS_SWITCH = 5  # the gas on the GPU gas module


def arguments(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--charge", type=float, default=0.1, help="TNT mass (kg)")
    p.add_argument("--standoff", type=float, default=0.25,
                   help="charge centre to the plate's front face (m)")
    p.add_argument("--size", type=float, default=0.3, help="side of the square plate (m)")
    p.add_argument("--thickness", type=float, default=4.0e-3, help="plate thickness (m)")
    p.add_argument("--cell", type=float, default=None,
                   help="gas cell size (m); 10 mm, with --free-air the charge's eighth (42.5 mm)")
    p.add_argument("--thick", type=int, choices=(0, 1, 2), default=0,
                   help="thick-structure mode of the coupled plate: 0 no, 1 yes, 2 mixed "
                        "(1 and 2 need a plate of three cells or more)")
    p.add_argument("--across", type=int, default=10,
                   help="elements along a side of the plate's quarter")
    p.add_argument("--end", type=float, default=None,
                   help="end time (s); 0.8 ms for the plate, 4 ms free air (14 ms with "
                        "Z = 5), 6.325e-4 s the tube, 1 ms the box")
    p.add_argument("--output", type=float, default=5.0e-6, help="history output interval (s)")
    p.add_argument("--frames", type=float, default=1.0e-4, help="result frame interval (s)")
    p.add_argument("--dump", type=float, default=0.0, help="restart dump interval (s); 0 none")
    p.add_argument("--far", type=float, default=5.0,
                   help="--free-air: the farthest sensor's Z (m/kg^(1/3)); the domain reaches "
                        "past it")
    check = p.add_mutually_exclusive_group()
    check.add_argument("--sod", action="store_true", help="Sod's shock tube")
    check.add_argument("--closed", action="store_true", help="the charge in a closed box")
    check.add_argument("--free-air", action="store_true", help="1 kg TNT in free air, 1/8 model")
    p.add_argument("--cpu", action="store_true",
                   help="a check run deck (run with m=1: the CPU gas step's first step)")
    a = p.parse_args(argv)
    if a.cell is None:
        a.cell = 1.0 if a.free_air else 0.01
    # The blocking modes block the cells a structure encloses (1) or mostly
    # covers (2): a plate thinner than that leaves every cell open, and the
    # gas passes through it without loading it.
    if a.thick and not (a.sod or a.closed or a.free_air) and a.thickness < 3.0 * a.cell - 1e-12:
        p.error("--thick %d blocks cells the plate encloses: give it at least three cells' "
                "thickness (--thickness %g or more, or a smaller --cell)" % (a.thick, 3 * a.cell))
    if a.end is None:
        a.end = (6.325e-4 if a.sod else 1.0e-3 if a.closed else
                 (4.0e-3 if a.far <= 2.0 else 1.4e-2) if a.free_air else 8.0e-4)
    return a


def charge_radius(mass):
    return (3.0 * mass / (4.0 * math.pi * RHO_TNT)) ** (1.0 / 3.0)


def where(a):
    return ("GPU gas module; a check run: run with \"m=1\",\nwhich takes the CPU gas "
            "step's first step and stops" if a.cpu else "GPU gas module")


def header(a, text, out):
    out.write("*KEYWORD\n" + "".join("$ " + line + "\n" if line else "$\n"
                                      for line in text.strip("\n").split("\n")))
    out.write(f"""$ Written by cfd_blast_plate.py ({" ".join(sys.argv[1:]) or "its defaults"}).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{a.end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{a.frames:.4e}, {a.output:.4e}{f", {a.dump:.4e}" if a.dump > 0 else ""}
""")


def gas_domain(out, box, cell, faces, entity=0, eid=0, update=0, xsmooth=0, fsi=0, thick=0):
    lo, hi = box
    out.write(f"""*CFD_DOMAIN
"gas"
{comment("CFD_DOMAIN", 1)}
1
{comment("CFD_DOMAIN", 2)}
{entity}, {eid}, {cell:.6g}, 1, {update}, {xsmooth}, {fsi}, {thick}
{comment("CFD_DOMAIN", 3)}
{lo[0]:.6g}, {lo[1]:.6g}, {lo[2]:.6g}, {hi[0]:.6g}, {hi[1]:.6g}, {hi[2]:.6g}, 0
{comment("CFD_DOMAIN", 4)}
{", ".join(str(f) for f in faces)}
{comment("CFD_DOMAIN", 5)}
0
""")


def charge(out, centre, radius=None, cube=None):
    """The TNT charge (a sphere, or a box of whole cells) lit at centre."""
    if cube is not None:
        out.write(f"""*GEOMETRY_BOX
"charge"
{comment("GEOMETRY_BOX", 1)}
2, 0
{", ".join("%.9g" % v for v in cube)}
""")
    else:
        out.write(f"""*GEOMETRY_SPHERE
"charge"
{comment("GEOMETRY_SPHERE", 1)}
2, 0
{comment("GEOMETRY_SPHERE", 2)}
{centre[0]:.6g}, {centre[1]:.6g}, {centre[2]:.6g}, {radius:.6g}
""")
    out.write(f"""*CFD_HE
"TNT"
{comment("CFD_HE", 1)}
2
{comment("CFD_HE", 2)}
TNT, 2, 0
0
0
0
*CFD_DETONATION
"centre of the charge"
{comment("CFD_DETONATION", 1)}
3
{comment("CFD_DETONATION", 2)}
{centre[0]:.6g}, {centre[1]:.6g}, {centre[2]:.6g}, 0, 0, 0, 0, 0
""")


def sensors(out, points):
    """CFD sensors (ID from 1) at the points."""
    for k, p in enumerate(points, 1):
        out.write(f"""*OUTPUT_SENSOR
"gas {k}"
{comment("OUTPUT_SENSOR", 1)}
{k}, -10, {p[0]:.6g}, {p[1]:.6g}, {p[2]:.6g}, 0, 0, 0, 0
""")


def probe_block(out, x):
    """A soft elastic hexahedron far outside the gas, so that the result
    frames and the dumps hold a structure in the checks without one."""
    out.write("*PART\n\"probe block\"\n1, 1\n*MAT_ELASTIC\n1, 1000.0, 1.0e6, 0.3\n*NODE\n")
    for k in range(2):
        for j in range(2):
            for i in range(2):
                out.write(f"{1 + i + 2 * j + 4 * k}, {x + 0.1 * i:g}, {0.1 * j:g}, {0.1 * k:g}\n")
    out.write("*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n")


def end(a, out):
    if True:  # the gas domain runs on the GPU gas module only (a check run's first step aside)
        values = [0] * 8
        values[GPU_GAS_SWITCH - 1] = 1
        out.write("*GPU\n" + comment("GPU", 1, fixed=True) + "\n" +
                  "".join("%10d" % v for v in values) + "\n")
    out.write("*END\n")


def sod(a, out):
    h = 0.005
    header(a, f"""Sod's shock tube in SI: a tube 1 m long of one {h * 1e3:g} mm cell across, closed
at both ends; 1 kg/m^3 at 1e5 Pa for x < 0.5 m, 0.125 kg/m^3 at 1e4 Pa beyond
(ideal gases of gamma 1.4, at rest). The gas on the {where(a)}.
Look at:
- cfd_sensor.out: sensors 1 and 2 at x = 0.6525 and 0.7525 m see the shock
  arrive at (x - 0.5) / 554.1 m/s and the star state behind it (30,313 Pa,
  which the pressure column, taken against the ambient 1e5 Pa, shows as
  -69,687 Pa; 293.0 m/s; 0.2656 kg/m^3 at sensor 2);
- cfd.out: the gas mass stays constant, the energies trade internal for
  kinetic energy;
- the result frames: density, velocity and pressure along the tube (the
  rarefaction, contact and shock of the exact solution).""", out)
    gas_domain(out, ((0, 0, 0), (1.0, h, h)), h, (1, 1, 1, 1, 1, 1))
    gamma = 1.4
    for gid, (x0, x1, rho, p) in enumerate(((-1, 0.5, 1.0, 1.0e5), (0.5, 2, 0.125, 1.0e4)), 1):
        out.write(f"""*GEOMETRY_BOX
"{"left" if gid == 1 else "right"} state"
{gid}, 0
{x0:g}, -1, -1, {x1:g}, 1, 1
*CFD_GAS
{comment("CFD_GAS", 1)}
{gid}, 1
{comment("CFD_GAS", 2)}
USER, {gid}, 0
{comment("CFD_GAS", 3)}
{rho:.9g}, {gamma:.9g}, {p / (gamma - 1):.9g}, 717, 0
0
""")
    sensors(out, [(0.6525, 0.5 * h, 0.5 * h), (0.7525, 0.5 * h, 0.5 * h)])
    probe_block(out, 5.0)
    end(a, out)


def closed(a, out):
    side = 2.0 * a.standoff
    half = 0.5 * side
    r = charge_radius(a.charge)
    # Sensors on cell centres, which mirror each other on the grid (a point
    # on a cell face would be read from the cell on one side).
    d = a.cell * (math.floor(0.65 * half / a.cell) + 0.5)
    header(a, f"""A {a.charge:g} kg TNT sphere (radius {r * 1e3:.1f} mm) lit at its centre in the middle of
a closed box of air {side:g} m on a side, cells of {a.cell * 1e3:g} mm; the gas on the
{where(a)}.
Look at:
- cfd.out: the gas mass stays constant; Wi + Wk + Wc (internal, kinetic and
  the charge's undetonated energy) stays where it started while the charge
  burns; the momentum columns stay near 0 (the box is symmetric);
- cfd_sensor.out: sensors 1, 2 at -/+{d:.4g} m along x and 3, 4 along y read
  the same pressure (mirror images); the shock reflects from the walls and
  rings in the box.""", out)
    gas_domain(out, ((-half,) * 3, (half,) * 3), a.cell, (1, 1, 1, 1, 1, 1))
    charge(out, (0.0, 0.0, 0.0), r)
    sensors(out, [(-d, 0, 0), (d, 0, 0), (0, -d, 0), (0, d, 0)])
    probe_block(out, 5.0 * side)
    end(a, out)


def free_air(a, out):
    # 1 kg of TNT as a cube, its eighth at the corner filled by whole cells
    # (the charge's mass exact on the grid).
    w = 1.0
    edge = (w / RHO_TNT) ** (1.0 / 3.0) / 2.0
    cell = edge / max(1, round(edge / a.cell))
    z_far = a.far
    size = cell * round((1.1 * z_far * w ** (1.0 / 3.0) + 0.1) / cell)
    header(a, f"""1 kg of TNT in free air: an eighth of the space, the charge a cube at the
corner (edge {2 * edge * 1e3:.1f} mm, its eighth {round(edge / cell)} cell(s) of {cell * 1e3:.2f} mm a side), lit there;
the planes x, y, z = 0 closed (mirrors), the outer faces at {size:.4g} m open. The gas on
the {where(a)}.
Look at:
- cfd_sensor.out: at Z = 2, 3 and {z_far:g} m/kg^(1/3) (sensors 1-3, 4-6, 7-9: along x,
  the diagonal and between) the side-on shock's arrival, peak overpressure
  and positive-phase impulse, against the empirical free-air blast curves
  (the same sensor triples read alike: the blast is spherical);
- cfd.out: Wf, the energy leaving through the open faces, grows from the
  shock's arrival there on.""", out)
    gas_domain(out, ((0, 0, 0), (size, size, size)), cell, (1, 1, 1, 0, 0, 0))
    charge(out, (0.0, 0.0, 0.0), cube=(0, 0, 0, edge, edge, edge))
    points = []
    for z in sorted({2.0, 3.0, z_far}):
        if z > z_far:
            continue
        r = z * w ** (1.0 / 3.0)
        for d in ((1.0, 0.0, 0.0), (1.0, 1.0, 1.0), (1.0, 0.5, 0.2)):
            n = math.sqrt(sum(c * c for c in d))
            points.append(tuple(r * c / n for c in d))
    sensors(out, points)
    probe_block(out, 2.0 * size)
    end(a, out)


def plate(a, out):
    n, through = a.across, 2
    half = 0.5 * a.size
    r = charge_radius(a.charge)
    h = a.cell
    # The gas box: the quarter x, y >= 0, the margin beyond the plate's edge,
    # below the charge and behind the plate, in whole cells; the plate's front
    # face on a cell face.
    cells_across = math.ceil((half + MARGIN) / h)
    below = math.ceil(max(MARGIN, 1.5 * r) / h)
    z0 = a.standoff - h * round(a.standoff / h) - below * h
    z1 = a.standoff + a.thickness + MARGIN
    z1 = z0 + h * math.ceil((z1 - z0) / h)
    lo, hi = (0.0, 0.0, z0), (cells_across * h, cells_across * h, z1)

    def node(i, j, k):
        return 1 + i + (n + 1) * (j + (n + 1) * k)

    centre_back, centre_front = node(0, 0, through), node(0, 0, 0)
    header(a, f"""A {a.charge:g} kg TNT sphere (radius {r * 1e3:.1f} mm) at the origin, detonated at its centre
at t = 0, {a.standoff:g} m below the front face of a {a.size * 1e3:g} x {a.size * 1e3:g} x {a.thickness * 1e3:g} mm mild-steel plate
(Johnson-Cook, no rate or thermal softening), edges clamped, in an Eulerian gas
domain of air. A quarter is modelled: the plate's quarter of {n} x {n} x {through} hexahedra
with symmetry planes x = 0 and y = 0, the gas box {lo[0]:g} .. {hi[0]:.4g} m across,
{lo[2]:.4g} .. {hi[2]:.4g} m along z, cells of {h * 1e3:g} mm, its faces x = 0 and y = 0 closed
(mirrors), the others open. The plate is the domain's coupled part
(thick-structure mode {a.thick}). The gas on the {where(a)}.
Units: m, s, kg (N, Pa, J). Forces and impulses are those of the quarter.
Look at:
- cfd.out: the gas energies (Wi internal, Wk kinetic, Wc the charge's
  undetonated energy, which the detonation turns into the others, Wf what
  left through the open faces), the gas mass and momenta;
- cfd_contact.out: the gas force on the plate (ID 1); its F_z integrated
  over time is the impulse the gas gave the quarter plate (x 4 for the
  whole plate), zero before the shock's arrival at about 0.13 ms, the
  in-plane forces near 0;
- cfd_sensor.out: sensors 1-3 on the axis at z = 0.1, 0.15, 0.2 m see the
  free-air shock pass; sensors 4-6 just in front of the plate's face (at
  its centre, half-way out and near the clamped edge) the reflected one;
- node.out: the centre of the plate's front and back faces (the two history
  nodes) move towards +z to the peak deflection and spring back from it;
- energy.out: the plate's plastic work and kinetic energy beside the gas's;
- the result frames: the gas pressure, velocity, explosive fraction
  ("Liquid") and density on the grid, and the deformed plate.
Compare with particle_blast_plate.py (the same charge, stand-off and plate
as discrete particles) and its --air-blast deck (LOAD_AIR_BLAST). With the
defaults the whole plate takes about 27 N s (0.61 of the empirical reflected
impulse over it, 43.6 N s; the particle run gives about 30 N s) and its
centre dents by about 4.7 mm (7.8 mm under LOAD_AIR_BLAST, 5 to 6 mm in the
particle run); on cells of 7.07 and 5 mm 29.8 and 30.7 N s and 5.4 and
5.8 mm. The
charge and air energy stays within about 2 % of the gas energies, Wf and the
plate's energies at every row; most of it has left through the open faces
by the end.""", out)
    out.write(f"""*MAT_JC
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
    # The plate's cells are re-blocked every 10 gas steps as it moves, its
    # face pressure smoothed once, its face buckets rebuilt every 10 steps.
    gas_domain(out, (lo, hi), h, (1, 1, 0, 0, 0, 0), entity=6, eid=1, update=10,
               xsmooth=1, fsi=10, thick=a.thick)
    charge(out, (0.0, 0.0, 0.0), r)
    face = a.standoff - 0.5 * h
    sensors(out, [(0.5 * h, 0.5 * h, 0.1), (0.5 * h, 0.5 * h, 0.15), (0.5 * h, 0.5 * h, 0.2),
                  (0.5 * h, 0.5 * h, face), (0.5 * half, 0.5 * h, face),
                  (0.9 * half, 0.5 * h, face)])
    out.write("*NODE\n" + comment("NODE", 1, fixed=True) + "\n")
    for k in range(through + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                x, y = half * i / n, half * j / n
                z = a.standoff + a.thickness * k / through
                if i == n or j == n:
                    code = 7  # clamped edge
                elif i == 0 and j == 0:
                    code = 4  # on both symmetry planes
                elif i == 0:
                    code = 1
                elif j == 0:
                    code = 2
                else:
                    code = 0
                out.write(f"{node(i, j, k):8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    write_block_elements(out, node, (n, n, through), 1, 0)
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{centre_back:10d}\n"
              f"*OUTPUT_NODE\n         0{centre_front:10d}\n")
    end(a, out)


def main(argv=None):
    a = arguments(argv)
    (sod if a.sod else closed if a.closed else free_air if a.free_air else plate)(a, sys.stdout)


if __name__ == "__main__":
    main()
