#!/usr/bin/env python3
"""Writes examples/sph_dam_break.k: the collapse of a water column (SPH).

A column of water of height H and width a = H stands at the closed end x = 0
of a tank of mirror planes (floor z = 0, end walls x = 0 and x = 4a, side
walls y = 0 and y = W, open at the top) and is released at t = 0 under
gravity. The slab is a few particles thick in y between mirror planes, so the
run is the classic two-dimensional dam break. Water: rho0 = 1000 kg/m3, the
linear pressure law of its bulk modulus K = rho0 c0^2 with the sound speed
c0 = 10 sqrt(2 g H), ten times the largest free-fall speed.

"--still" keeps the gate closed: the tank is a = H long and the water stays at
rest (the hydrostatic tank, p = rho0 g d at depth d).

"--wedge" writes the water-entry run instead: a rigid wedge of finite
elements (deadrise 20 degrees, apex down, long in y: its ends beyond the
side mirror planes) enters a still pool at constant speed V through SPH
contact.

Usage: sph_dam_break.py [H [spacing [formulation]]] [--still | --wedge]
       (default 0.3 m, 0.01 m, formulation 101; 1, 4 and 6 are the
       other fluid formulations) > sph_dam_break.k
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from keyword_comments import comment  # noqa: E402

G = 9.81  # gravity (m/s2)
RHO = 1000.0  # water density (kg/m3)
LAYERS_Y = 4  # particles through the slab in y
T_SCALED = 3.0  # dam break: end time in t sqrt(2 g / a)
RAMP_PERIODS = 5  # still tank: gravity rises over this many periods 4 H / c0
HOLD_PERIODS = 3  # and holds for this many
# The linear artificial-viscosity coefficient of each fluid formulation: the
# Nerivald-ALE step damps less with 0.02 than the others with 0.1.
ALPHA = {101: 0.1, 1: 0.1, 4: 0.1, 6: 0.02}

# The water-entry run: deadrise, speed, pool depth and width in wedge
# half-widths, the wedge's half-width at its top in pool depths.
BETA = 20.0  # deadrise (degrees)
V_ENTRY = 5.0  # entry speed (m/s)


def sound_speed(height):
    return 10.0 * math.sqrt(2.0 * G * height)


def period(height):
    """The column's first period of vertical vibration, 4 H / c0."""
    return 4.0 * height / sound_speed(height)


def end_time(height, still):
    if still:
        return (RAMP_PERIODS + HOLD_PERIODS) * period(height)
    return T_SCALED * math.sqrt(height / (2.0 * G))


def gravity(ramp):
    """Gravity at once, or rising linearly over `ramp`: a ramp of a whole
    number of the column's periods leaves it at rest at the end."""
    points = [(0.0, G), (1.0e3, G)] if ramp == 0.0 else [(0.0, 0.0), (ramp, G), (1.0e3, G)]
    rows = "".join(f"{t:20.10e}{v:20.10e}\n" for t, v in points)
    return f"""*CURVE
{comment("CURVE", 1, fixed=True)}
        42       1.0       1.0
{comment("CURVE", 2, fixed=True)}
{rows}*LOAD_GRAVITY
{comment("LOAD_GRAVITY", 1)}
3, 42
"""


def fluid(bulk):
    return f"""*MAT_FLUID
"water"
{comment("MAT_FLUID", 1)}
1, {RHO:.1f}, {bulk:.6e}, 0.0, -1.0, 0, 0
{comment("MAT_FLUID", 2)}
0.0
*PART
"water"
{comment("PART", 1)}
1, 1
"""


def box(gid, title, lo, hi):
    return f"""*GEOMETRY_BOX
"{title}"
{comment("GEOMETRY_BOX", 1)}
{gid}, 0
{comment("GEOMETRY_BOX", 2)}
{lo[0]:.6g}, {lo[1]:.6g}, {lo[2]:.6g}, {hi[0]:.6g}, {hi[1]:.6g}, {hi[2]:.6g}
"""


def dam_break(height, dx, form, still):
    a = height
    width = LAYERS_Y * dx
    length = a if still else 4.0 * a
    c0 = sound_speed(height)
    t_end = end_time(height, still)
    dt_out = t_end / 60.0
    what = ("Hydrostatic tank: the water of depth H at rest in a closed tank of\n"
            "$ length a = H. Gravity rises over five periods 4 H / c0 of the column's\n"
            "$ vibration and then holds: the pressure stays at rho0 g d."
            if still else
            "Dam break: the water column of height H and width a = H collapses along\n"
            "$ a tank of length 4a; the surge front runs along the floor.")
    sensors = ""
    if still:
        # Mean pressures of the particle layers around mid-depth and on the floor.
        sensors = (box(2, "mid-depth", (0.0, 0.0, 0.5 * a - dx), (a, width, 0.5 * a + dx))
                   + box(3, "floor", (0.0, 0.0, 0.0), (a, width, dx))
                   + f"*SPH_SENSOR_PRESSURE\n{comment('SPH_SENSOR_PRESSURE', 1)}\n1, 2\n"
                   + f"*SPH_SENSOR_PRESSURE\n{comment('SPH_SENSOR_PRESSURE', 1)}\n2, 3\n")
    else:
        # The extent of the water along x at every history output: the front.
        sensors = (f"*SPH_SENSOR_SHAPED_CHARGE\n{comment('SPH_SENSOR_SHAPED_CHARGE', 1)}\n"
                   f"1\n{comment('SPH_SENSOR_SHAPED_CHARGE', 2)}\n1, 1.0, 0.0, 0.0, 1, 1\n")
    return f"""*KEYWORD
$ {what}
$
$ H = a = {a:g} m, particle spacing {dx:g} m ({LAYERS_Y} particles through the slab
$ in y between mirror planes), formulation {form}. Water: rho0 = {RHO:g} kg/m3,
$ linear pressure law K = rho0 c0^2 with c0 = 10 sqrt(2 g H) = {c0:.4g} m/s;
$ artificial viscosity alpha = {ALPHA[form]}.
$ Mirror planes at x = 0, x = {length:g}, y = 0, y = {width:g} and the floor z = 0;
$ the top is open. Gravity g = {G} m/s2 along -z. Units: m, s, kg.
$ End time {t_end:.4g} s; written by sph_dam_break.py.
$ Look at:
""" + ("""$ - sph_sensor_pressure.out: sensor 1, the mean pressure of the two layers
$   around mid-depth, holds rho0 g H/2; sensor 2, the floor layer,
$   rho0 g (H - dx/2);
""" if still else """$ - sph_shaped_charge_jet_data.out: "Jet Pos Max" is the centre of the
$   foremost particle; (max + dx/2)/a against T = t sqrt(2 g / a) is the surge
$   front of Martin and Moyce's experiment (x/a = 1.44 at T = 1.19, 2.11 at
$   1.83, 3.00 at 2.51);
""") + """$ - energy.out: the kinetic energy (column 8) plus the internal energy
$   (columns 2 and 22) against the gravity work (column 12);
$ - part.out: the mass and the centre of gravity of the water;
$ - sph.info: the formulation and the time spent in each stage.
*UNIT_SYSTEM
""" + f"""{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{t_end:.6e}
*OUTPUT
{comment("OUTPUT", 1)}
{t_end / 6.0:.6e}, {dt_out:.6e}, {0.5 * t_end:.6e}
""" + fluid(RHO * c0 * c0) + box(1, "water column", (0.0, 0.0, 0.0), (a, width, a)) + sensors + gravity(RAMP_PERIODS * period(height) if still else 0.0) + f"""*SPH
{comment("SPH", 1)}
0, 0, 0.0, 0.0, 0.0, 0.0, {form}
{comment("SPH", 2)}
1, 1, {dx:g}, {dx:g}, {dx:g}, {ALPHA[form]}, 0.0, 0.0
*SPH_DOMAIN
{comment("SPH_DOMAIN", 1)}
0.0, 0.0, 0.0, {length:g}, {width:g}, {3.0 * a:g}
{comment("SPH_DOMAIN", 2)}
1, 1, 1, 1, 1, 0
*END
"""


def main():
    words = [w for w in sys.argv[1:] if not w.startswith("--")]
    flags = [w for w in sys.argv[1:] if w.startswith("--")]
    for f in flags:
        if f not in ("--still", "--wedge"):
            sys.exit(f"sph_dam_break.py: unknown option {f}")
    height = float(words[0]) if len(words) > 0 else 0.3
    dx = float(words[1]) if len(words) > 1 else 0.01
    form = int(words[2]) if len(words) > 2 else 101
    if form not in ALPHA:
        sys.exit(f"sph_dam_break.py: formulation {form} is not a fluid one (101, 1, 4, 6)")
    if "--wedge" in flags:
        sys.stdout.write(wedge_entry(height, dx, form))
    else:
        sys.stdout.write(dam_break(height, dx, form, "--still" in flags))


def wedge_entry(height, dx, form):
    """A pool of depth H and half-width 1.5 H; a rigid wedge of half-width
    B = H / 2 at its chines, apex down, one spacing above the water, moving
    down at V. The wedge is rigid and 100 times as dense as water, so the
    water barely slows it."""
    depth, half = height, 1.5 * height
    width = LAYERS_Y * dx
    b = 0.5 * height
    rise = b * math.tan(math.radians(BETA))
    # Ten times the largest speed of the flow, as for the dam break: the jet
    # along the wedge's faces runs at about twice the speed of the wetted
    # half-width's growth, pi V / tan(beta) (8.6 V at 20 degrees).
    c0 = 10.0 * math.pi * V_ENTRY / math.tan(math.radians(BETA))
    wet = 2.0 * b * math.tan(math.radians(BETA)) / (math.pi * V_ENTRY)
    gap = dx
    t_end = gap / V_ENTRY + 1.5 * wet
    z0 = depth + gap
    # The wedge's cross-section: apex, chine, top and the other chine (a kite),
    # swept in y over three slab widths: one hexahedron. Its ends stand a slab
    # width beyond the mirror planes, as the ends of a wedge long in y would:
    # end faces on the planes would be contact faces that hold the particles
    # beside the planes (each particle takes the first face it penetrates)
    # and let them through the wedge's lower faces.
    section = ((0.0, z0), (-b, z0 + rise), (0.0, z0 + 2.0 * rise), (b, z0 + rise))
    nodes = [(x, y, z) for y in (-width, 2.0 * width) for (x, z) in section]
    node_lines = "".join(f"{k + 1:8d}{x:16.9e}{y:16.9e}{z:16.9e}{0.0:10.1f}\n"
                         for k, (x, y, z) in enumerate(nodes))
    return f"""*KEYWORD
$ Water entry of a rigid wedge (deadrise {BETA:g} degrees) at constant speed.
$
$ A pool of depth {depth:g} m between mirror planes x = +-{half:g} m, y = 0, y = {width:g} m
$ and its floor; a rigid wedge (half-width {b:g} m at the chines, apex down, long
$ in y: its ends at y = {-width:g} and {2.0 * width:g} m, beyond the planes) starts
$ {gap:g} m above the water at {V_ENTRY:g} m/s down and enters through the SPH
$ contact. Water: rho0 = {RHO:g} kg/m3, c0 = {c0:.4g} m/s, formulation {form};
$ particles {dx:g} m. Gravity is left out: the slamming force is inertial.
$ Units: m, s, kg. Written by sph_dam_break.py.
$ Look at:
$ - sph_contact.out: the vertical contact force, divided by the slab width
$   {width:g} m, against Wagner's F = rho pi^3 V^3 t / (4 tan^2 beta) from the
$   touch until the chines wet (t = 2 B tan(beta) / (pi V) = {wet:.4g} s after it);
$ - energy.out and sph_part_energy.out: the water's kinetic energy.
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{t_end:.6e}
*OUTPUT
{comment("OUTPUT", 1)}
{t_end / 4.0:.6e}, {t_end / 100.0:.6e}, {0.5 * t_end:.6e}
{fluid(RHO * c0 * c0)}*MAT_RIGID
"wedge"
{comment("MAT_RIGID", 1)}
2, {100.0 * RHO:.1f}, 2.0e11, 0.3
*PART
"wedge"
{comment("PART", 1)}
2, 2
*NODE
{comment("NODE", 1, fixed=True)}
{node_lines}*ELEMENT_SOLID
{comment("ELEMENT_SOLID", 1, fixed=True)}
       1       2       1       2       3       4       5       6       7       8
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1)}
6, 2, 0.0, 0.0, {-V_ENTRY:g}
{comment("INITIAL_VELOCITY", 2)}
0.0, 0.0, 0.0
{box(1, "pool", (-half, 0.0, 0.0), (half, width, depth))}*SPH
{comment("SPH", 1)}
6, 2, 0.0, 0.0, 0.0, 0.0, {form}
{comment("SPH", 2)}
1, 1, {dx:g}, {dx:g}, {dx:g}, {ALPHA[form]}, 0.0, 0.0
*SPH_DOMAIN
{comment("SPH_DOMAIN", 1)}
{-half:g}, 0.0, 0.0, {half:g}, {width:g}, {3.0 * depth:g}
{comment("SPH_DOMAIN", 2)}
1, 1, 1, 1, 1, 0
*END
"""


if __name__ == "__main__":
    main()
