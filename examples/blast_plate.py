#!/usr/bin/env python3
"""Writes examples/blast_plate.k: a clamped square steel plate under the air
blast of a bare charge (quarter model).

The plate lies in -T <= z <= 0 with its centre on the z axis; the charge sits
on the axis at z = STANDOFF, so the blast strikes the face z = 0 and the plate
bulges towards -z. The model keeps the quarter x >= 0, y >= 0 (symmetry planes
as node boundary codes); the outer edges are clamped.

Usage: blast_plate.py [charge_kg [across through [end_time [free] [pulse]]]] > blast_plate.k
       (default 1.0 kg, 30 x 2 elements, 1.0 ms; with "free" the edges are
       not clamped, so the plate's momentum is the impulse it took; with
       "pulse" the blast is replaced by a LOAD_PRESSURE pulse on the faces
       within PULSE_RADIUS of the centre, so "load_pressure.out" reports the
       applied force and its time integral can be set against the plate's
       momentum until the first stress wave reaches the clamped edges)
"""
import os
import sys

from taylor_bar import write_block_elements

# The "$" lines naming the fields of each card come from the keyword
# reference (docs/keywords.md, written from the program's tables).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

HALF = 0.15  # half-width of the plate (m): a 300 mm square
T = 4.0e-3  # plate thickness (m)
PULSE_RADIUS = 0.06  # loaded radius of the "pulse" copy (m)
PULSE_PEAK, PULSE_LENGTH = 5.0e7, 6.0e-6  # its triangular pressure pulse (Pa, s)
STANDOFF = 0.6  # charge above the plate's face (m): two plate widths

CODES = {(0, 0, 0): 0, (1, 0, 0): 1, (0, 1, 0): 2, (1, 1, 0): 4}


def main():
    charge = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    across, through = (int(v) for v in sys.argv[2:4]) if len(sys.argv) >= 4 else (30, 2)
    end = float(sys.argv[4]) if len(sys.argv) >= 5 else 1.0e-3
    flags = set(sys.argv[5:])
    clamped = "free" not in flags
    pulse = "pulse" in flags
    out = sys.stdout

    def node(i, j, k):
        return 1 + i + (across + 1) * (j + (across + 1) * k)

    out.write(f"""*KEYWORD
$ A {charge:g} kg TNT charge in free air {STANDOFF:g} m above the centre of a
$ {2 * HALF * 1e3:g} x {2 * HALF * 1e3:g} x {T * 1e3:g} mm mild-steel plate (Johnson-Cook, no rate or
$ thermal softening). Quarter model: symmetry planes x = 0 and y = 0 as node
$ boundary codes, the outer edges {"clamped" if clamped else "free"}. The time origin is the shock's
$ first arrival on the plate; the negative phase is left out.
$
$ Units: m, s, kg (N, Pa, J).
$ Look at:
$ - load_air_blast_1.out: the free-field shock front of the charge (radius,
$   reflected and incident overpressure, front speed over time);
$ - part.out: the plate's z momentum; with free edges (blast_plate.py ...
$   free) its final value is the impulse the blast gave the quarter plate;
$ - node.out: the first history node, the centre of the plate's back face,
$   moves away from the charge (negative z) and reaches its peak deflection
$   after a few tenths of a millisecond;
$ - energy.out: the plastic work takes up most of the external work; the
$   energy balance (last column) stays near 0.
$ The peak centre deflection can be set against the empirical relation for
$ clamped quadrangular plates under a uniform impulse, d/t = 0.480 phi +
$ 0.277, phi = I / (2 t^2 sqrt(B L rho sigma0)) with I the whole plate's
$ impulse, B = L the plate's sides and sigma0 = A.
$ Written by blast_plate.py ({charge:g} kg, {across} x {across} x {through} elements).
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
1.0, {"5.0e-7" if pulse else "2.0e-6"}
*MAT_JC
"mild steel"
{comment("MAT_JC", 1)}
1, 7850.0, 2.1e11, 0.3
{comment("MAT_JC", 2)}
3.0e8, 4.0e8, 0.4, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"plate"
{comment("PART", 1)}
1, 1
""")
    if pulse:
        out.write(f"""*CURVE
        42
0.0, {PULSE_PEAK:.4e}
{PULSE_LENGTH:.4e}, 0.0
1.0, 0.0
*LOAD_PRESSURE
"pulse on the centre"
$    type        id     curve     scale     start       end    shadow
         3         5        42
*SET_FACE
5
""")
        for j in range(across):
            for i in range(across):
                xc, yc = HALF * (i + 0.5) / across, HALF * (j + 0.5) / across
                if xc * xc + yc * yc < PULSE_RADIUS * PULSE_RADIUS:
                    out.write(f"{node(i, j, through)}, {node(i + 1, j, through)}, "
                              f"{node(i + 1, j + 1, through)}, {node(i, j + 1, through)}\n")
    else:
        out.write(f"""*LOAD_AIR_BLAST
"charge"
{comment("LOAD_AIR_BLAST", 1, fixed=True)}
         1
{comment("LOAD_AIR_BLAST", 2, fixed=True)}
         6         1{charge:10.3f}       0.0       0.0{STANDOFF:10.3f}         0         0
{comment("LOAD_AIR_BLAST", 3, fixed=True)}
         1         0       0.0         1       0.0
""")
    out.write("*NODE\n" + comment("NODE", 1, fixed=True) + "\n")

    for k in range(through + 1):
        for j in range(across + 1):
            for i in range(across + 1):
                x, y, z = HALF * i / across, HALF * j / across, -T + T * k / through
                if clamped and (i == across or j == across):
                    code = 7
                else:
                    code = CODES[(int(i == 0), int(j == 0), 0)]
                out.write(f"{node(i, j, k):8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
    out.write("*ELEMENT_SOLID\n" + comment("ELEMENT_SOLID", 1, fixed=True) + "\n")
    write_block_elements(out, node, (across, across, through), 1, 0)
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{node(0, 0, 0):10d}\n*END\n")


if __name__ == "__main__":
    main()
