#!/usr/bin/env python3
"""Writes examples/sph_taylor_bar.k: the copper Taylor rod of taylor_bar.py as
SPH particles (quarter model).

The rod (length L0 = 32.4 mm, radius R0 = 3.2 mm, axis z) strikes the mirror
plane z = 0 at 227 m/s; the SPH domain's mirror planes x = 0 and y = 0 keep
the quarter x >= 0, y >= 0. Copper as in taylor_bar.py: Johnson-Cook with
A = 400 MPa, n = 1, B for a tangent modulus of 100 MPa, no rate or thermal
softening, no equation of state (the linear law of its bulk modulus).

"--elastic" runs the same rod elastic at 10 m/s: the compression front runs
up the axis at sqrt((K + 4 G / 3) / rho0).

"--fragments" runs the rod at 600 m/s with Johnson-Cook damage (copper's
D1 ... D5, failed particles leave the run) and writes the fragment table
"fragment_lengths.out" at the end: per fragment its mass, centre of gravity,
velocity, spin and extents.

"--2d" writes the rod's axial section as a plane-strain slab through the 2-D
solver (formulation 24): the whole section, -R0 <= x <= R0 and
0 <= y <= L0, onto the symmetry plane y = 0 (the 2-D solver takes that plane
only); with "--elastic" at 10 m/s. Look at "Mass.out", "Energy_levels.out" and the
sensors.

Usage: sph_taylor_bar.py [spacing [formulation]] [--elastic | --fragments] [--2d]
       > sph_taylor_bar.k
       (default 0.4 mm, formulation 1000; 1006 is the Nerivald-ALE solid)
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
from keyword_comments import comment  # noqa: E402

sys.path.insert(0, HERE)
import taylor_bar as fe  # noqa: E402

L0, R0, V0, T_END = fe.L0, fe.R0, fe.V0, fe.T_END
RHO, E, NU = 8930.0, 1.17e11, 0.35
A_JC = 4.0e8
B_JC = E * 1.0e8 / (E - 1.0e8)
V_ELASTIC = 10.0
V_FRAGMENTS = 600.0
# Johnson-Cook failure strain of OFHC copper (Johnson and Cook, 1985):
# D1 ... D5, at the unit reference rate and copper's melting point.
JC_DAMAGE = (0.54, 4.89, -3.03, 0.014, 1.12)
T_MELT = 1356.0
FORMULATIONS = (1000, 1006)


def bulk_and_shear():
    return E / (3.0 * (1.0 - 2.0 * NU)), E / (2.0 * (1.0 + NU))


def front_speed():
    k, g = bulk_and_shear()
    return math.sqrt((k + 4.0 * g / 3.0) / RHO)


def elastic_end():
    """The front reaches three quarters of the rod."""
    return 0.75 * L0 / front_speed()


SLABS = 6  # elastic run: state sensors 11, 12, ... on slabs at z = L0 k / 10


def slab_sensors(dx, two_d=False):
    """The elastic run's sensors 11 ... (geometries 11 ...) at a height
    L0 k / 10 up the axis, k = 1 .. SLABS: the mean state of the particles of
    a thin slab across the rod, or in 2-D of those within a spacing of the
    axis."""
    out = ""
    for k in range(1, SLABS + 1):
        h = L0 * k / 10.0
        if two_d:
            name = f"axis probe {k}"
            box = f"{-dx:.6e}, {h - dx:.6e}, -1.0, {dx:.6e}, {h + dx:.6e}, 1.0"
        else:
            name = f"slab {k}"
            box = f"0.0, 0.0, {h - dx:.6e}, {4.0 * R0:.6e}, {4.0 * R0:.6e}, {h + dx:.6e}"
        out += f"""*GEOMETRY_BOX
"{name}"
{comment("GEOMETRY_BOX", 1)}
{10 + k}, 0
{comment("GEOMETRY_BOX", 2)}
{box}
*SPH_SENSOR_STATE
{comment("SPH_SENSOR_STATE", 1)}
{10 + k}, {10 + k}, 1
"""
    return out


def damage_property():
    d = ", ".join(f"{v:g}" for v in JC_DAMAGE)
    return f"""*PROP_DAMAGE_JC
"copper failure"
{comment("PROP_DAMAGE_JC", 1)}
1, 1, 0, 0.0, 0.0
{comment("PROP_DAMAGE_JC", 2)}
{d}, 1.0, 293.0, {T_MELT:g}
{comment("PROP_DAMAGE_JC", 3)}
0.0
"""


def material_cards(elastic, fragments=False):
    """Copper: elastic, or Johnson-Cook (with the damage property when the
    rod breaks)."""
    if elastic:
        return f"""*MAT_ELASTIC
"copper"
{comment("MAT_ELASTIC", 1)}
1, {RHO:.1f}, {E:.6e}, {NU}
"""
    cards = f"""*MAT_JC
"copper"
{comment("MAT_JC", 1)}
1, {RHO:.1f}, {E:.6e}, {NU}{", 1" if fragments else ""}
{comment("MAT_JC", 2)}
{A_JC:.6e}, {B_JC:.6e}, 1.0, 0.0, 1.0, 293.0, 0.0, 1.0
"""
    return cards + damage_property() if fragments else cards


def run_cards(t_end, dt_out, output_tail=""):
    """Units, end time and output intervals (frames at quarters, a dump at
    half time)."""
    return f"""*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{t_end:.6e}
*OUTPUT
{comment("OUTPUT", 1)}
{t_end / 4.0:.6e}, {dt_out:.6e}, {0.5 * t_end:.6e}{output_tail}
"""


def deck_2d(dx, elastic):
    """The plane-strain slab of the rod's axial section (formulation 24)."""
    speed = V_ELASTIC if elastic else V0
    t_end = elastic_end() if elastic else T_END
    dt_out = t_end / 200.0 if elastic else 2.0e-7
    material = material_cards(elastic)
    if elastic:
        what = (f"$ The slab elastic at {V_ELASTIC:g} m/s: the compression front runs up the axis\n"
                f"$ at sqrt((K + 4G/3)/rho0) = {front_speed():.1f} m/s until the release from the\n"
                f"$ free side reaches it.")
    else:
        what = "$ The slab spreads along the impact plane as the rod does, in plane strain."
    return f"""*KEYWORD
$ Taylor impact of a copper slab on a symmetry plane (2-D SPH, plane strain).
$
$ The axial section of the rod of sph_taylor_bar.py (length L0 = 32.4 mm,
$ radius R0 = 3.2 mm) as a plane-strain slab, axis along y, -R0 <= x <= R0,
$ strikes the symmetry plane y = 0 at {speed:g} m/s. Copper as in the 3-D rod.
{what}
$ Particles on a lattice of {dx * 1e3:g} mm, formulation 24. Units: m, s, kg.
$ Look at:
$ - Mass.out: the model's mass (constant);
$ - Energy_levels.out: kinetic, internal and total energy;
$ - sph_sensor_state.out: sensor 1 the particles along the axis, sensors
$   11 ... (elastic run) those within a spacing of the axis at y = L0/10,
$   2 L0/10, ...: their velocity drops as the front passes.
$ A continuation from a dump ("d=") is refused for the 2-D solver.
$ Written by sph_taylor_bar.py.
{run_cards(t_end, dt_out)}{material}*PART
"slab"
{comment("PART", 1)}
1, 1
*GEOMETRY_BOX
"slab"
{comment("GEOMETRY_BOX", 1)}
5, 0
{comment("GEOMETRY_BOX", 2)}
{-R0:.6e}, 0.0, 0.0, {R0:.6e}, {L0:.6e}, 0.0
*GEOMETRY_BOX
"axis"
{comment("GEOMETRY_BOX", 1)}
2, 0
{comment("GEOMETRY_BOX", 2)}
{-dx:.6e}, 0.0, -1.0, {dx:.6e}, {2.0 * L0:.6e}, 1.0
*SPH_SENSOR_STATE
{comment("SPH_SENSOR_STATE", 1)}
1, 2, 1
{slab_sensors(dx, True) if elastic else ""}*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1)}
6, 1, 0.0, {-speed:g}, 0.0
{comment("INITIAL_VELOCITY", 2)}
0.0, 0.0, 0.0
*SPH
{comment("SPH", 1)}
0, 0, 0.0, 0.0, 0.0, 0.0, 24
{comment("SPH", 2)}
1, 5, {dx:.6e}, {dx:.6e}, 0.0, 0.5, 0.0, 0.0
*BC_SYMMETRY
{comment("BC_SYMMETRY", 1)}
2, 0, 0, 0, 0.0
*END
"""


def deck(dx, form, elastic, fragments=False):
    speed = V_ELASTIC if elastic else V_FRAGMENTS if fragments else V0
    t_end = elastic_end() if elastic else T_END
    dt_out = t_end / 40.0 if elastic else 1.0e-6
    material = material_cards(elastic, fragments)
    if elastic:
        what = (f"$ The rod elastic at {V_ELASTIC:g} m/s: the compression front runs up the axis at\n"
                f"$ sqrt((K + 4G/3)/rho0) = {front_speed():.1f} m/s.")
    else:
        what = ("$ After 80 us the rod has come to rest: the FE rod of taylor_bar.py ends\n"
                "$ about 21.4 mm long with an impact face of radius about 7.1 mm.")
    if fragments:
        what = ("$ At 600 m/s the impact face spreads and tears: particles whose Johnson-Cook\n"
                "$ damage (copper's D1 ... D5) reaches 1 leave the run, and at the end\n"
                "$ fragment_lengths.out lists the pieces (bonded groups of three or more\n"
                "$ particles): mass, centre of gravity, velocity, spin, extents X, Y, Z, Lc.")
    return f"""*KEYWORD
$ Taylor impact of a copper rod on a mirror plane (SPH, quarter model).
$
$ A rod of length L0 = 32.4 mm and radius R0 = 3.2 mm strikes the mirror plane
$ z = 0 at {speed:g} m/s. Copper: E = 117 GPa, nu = 0.35, rho = 8930 kg/m3,
$ Johnson-Cook A = 400 MPa, n = 1, B = E*Et/(E - Et) for Et = 100 MPa, no rate
$ or thermal softening; the linear pressure law of the bulk modulus.
{what}
$ Particles on a lattice of {dx * 1e3:g} mm, formulation {form}; the SPH domain's mirror
$ planes x = 0 and y = 0 keep the quarter. Units: m, s, kg.
$ Look at:
$ - sph_sensor_state.out: mean states of particle groups: sensor 1 the axis
$   row, sensor 2 those on the plane (the layer z < dx); in the elastic run
$   sensors 11 ... the slabs across the rod at z = L0/10, 2 L0/10, ...: their
$   velocity drops as the front passes;
$ - sph_shaped_charge_jet_data.out: the rod's extent along z ("Jet Pos Max"
$   plus dx/2 is its length);
$ - sph_part_energy.out: kinetic energy turning into internal energy (plastic
$   work), and energy.out;
$ - sph_0000.vtu ...: the particles at each result frame (positions,
$   velocities, stresses, plastic strain) for a viewer;
$ - sph.info: the formulation and the time spent in each stage.
$ Written by sph_taylor_bar.py.
{run_cards(t_end, dt_out, f", {2 if fragments else 0}, 1.0")}{material}*PART
"rod"
{comment("PART", 1)}
1, 1
*GEOMETRY_CYLINDER
"rod"
{comment("GEOMETRY_CYLINDER", 1)}
1, 0
{comment("GEOMETRY_CYLINDER", 2)}
0.0, 0.0, 0.0, 0.0, 0.0, {L0:.6e}, {R0:.6e}, 0.0
{comment("GEOMETRY_CYLINDER", 3)}
0.0, 0.0
*GEOMETRY_BOX
"axis row"
{comment("GEOMETRY_BOX", 1)}
2, 0
{comment("GEOMETRY_BOX", 2)}
0.0, 0.0, 0.0, {0.99 * dx:.6e}, {0.99 * dx:.6e}, {2.0 * L0:.6e}
*GEOMETRY_BOX
"impact face"
{comment("GEOMETRY_BOX", 1)}
3, 0
{comment("GEOMETRY_BOX", 2)}
0.0, 0.0, 0.0, {4.0 * R0:.6e}, {4.0 * R0:.6e}, {dx:.6e}
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1)}
6, 1, 0.0, 0.0, {-speed:g}
{comment("INITIAL_VELOCITY", 2)}
0.0, 0.0, 0.0
*SPH_SENSOR_STATE
{comment("SPH_SENSOR_STATE", 1)}
1, 2, 1
*SPH_SENSOR_STATE
{comment("SPH_SENSOR_STATE", 1)}
2, 3, 0
{slab_sensors(dx) if elastic else ""}*SPH_SENSOR_SHAPED_CHARGE
{comment("SPH_SENSOR_SHAPED_CHARGE", 1)}
1
{comment("SPH_SENSOR_SHAPED_CHARGE", 2)}
1, 0.0, 0.0, 1.0, 1, 1
*SPH
{comment("SPH", 1)}
0, 0, 0.0, 0.0, 0.0, 0.0, {form}
{comment("SPH", 2)}
1, 1, {dx:.6e}, {dx:.6e}, {dx:.6e}, 0.5, 0.0, 0.0
*SPH_DOMAIN
{comment("SPH_DOMAIN", 1)}
0.0, 0.0, 0.0, {4.0 * R0:.6e}, {4.0 * R0:.6e}, {2.0 * L0:.6e}
{comment("SPH_DOMAIN", 2)}
1, 1, 1, 0, 0, 0
*END
"""


def main():
    words = [w for w in sys.argv[1:] if not w.startswith("--")]
    flags = [w for w in sys.argv[1:] if w.startswith("--")]
    for f in flags:
        if f not in ("--elastic", "--fragments", "--2d"):
            sys.exit(f"sph_taylor_bar.py: unknown option {f}")
    if "--elastic" in flags and "--fragments" in flags:
        sys.exit("sph_taylor_bar.py: --elastic and --fragments exclude each other")
    dx = float(words[0]) if words else 0.4e-3
    form = int(words[1]) if len(words) > 1 else 1000
    if "--2d" in flags:
        if "--fragments" in flags or len(words) > 1:
            sys.exit("sph_taylor_bar.py: --2d runs formulation 24, without --fragments")
        sys.stdout.write(deck_2d(dx, "--elastic" in flags))
        return
    if form not in FORMULATIONS:
        sys.exit(f"sph_taylor_bar.py: formulation {form} is not a solid one (1000, 1006)")
    sys.stdout.write(deck(dx, form, "--elastic" in flags, "--fragments" in flags))


if __name__ == "__main__":
    main()
