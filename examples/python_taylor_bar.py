#!/usr/bin/env python3
"""Writes examples/python_taylor_bar.k: the copper Taylor rod of taylor_bar.py
with its material, its wall and a sensor given by scripts.

The rod's material is a Python user material (MAT_USER_PYTHON_1) whose
functions live in scripts/j2_linear.py: a radial-return J2 law with linear
hardening that performs the built-in Johnson-Cook update's operations in
order for n = 1, C = 0 and no thermal term. The impact-face nodes are held by
a BC_MOTION at the speed wall.speed(t) of an inline module (a wall at rest),
and an OUTPUT_SENSOR_EXTENDED "probe" returns the stress and damage of the
element that hosts a point sensor near the impact face.

Usage: python_taylor_bar.py [level [speed]] [--elastic] [--builtin | --dll | --matlib]
                            [--end=T] > python_taylor_bar.k
  level      mesh level: 1 (3 x 3 core, 2 rings, 36 layers: 756 elements,
             the default: the Python law takes about 80 s on it), 2 (4, 3,
             54: 2,160, taylor_bar.py's mesh) or 3 (6, 4, 81: 7,290)
  speed      impact speed in m/s (default 227; 10 with --elastic)
  --builtin  the reference: MAT_JC (MAT_ELASTIC with --elastic) and plain
             expressions for the wall and the probe's host stresses
  --elastic  the law reduced to elasticity (c3 = 1), beside MAT_ELASTIC
  --dll      the compiled law, types 10 (examples/user_materials/j2_linear.c,
             built as libj2_linear.so beside the executable): run with
             kestrom i=python_taylor_bar.k dll=<build>/libj2_linear.so
  --matlib   the copper fetched by MAT_LIBRARY from the example plug-in
             (libzekmat.so beside the executable)
  --end=T    end time T in microseconds (default 80; 20 with --elastic)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
from keyword_comments import comment  # noqa: E402
from taylor_bar import L0, R0, T_END, boundary_code, cross_section, rod_elements  # noqa: E402

LEVELS = {1: (3, 2, 36), 2: (4, 3, 54), 3: (6, 4, 81)}
RHO, E, NU = 8930.0, 1.17e11, 0.35
A = 4.0e8
B = E * 1.0e8 / (E - 1.0e8)  # tangent modulus 100 MPa
WALL_SET = 1
FUNCTION_ID = 7


def material(kind, elastic):
    """The rod's material commands (material 1)."""
    if kind == "builtin" and elastic:
        return f"*MAT_ELASTIC\n\"copper\"\n{comment('MAT_ELASTIC', 1)}\n1, {RHO}, {E}, {NU}\n"
    if kind == "builtin":
        return (f"*MAT_JC\n\"copper\"\n{comment('MAT_JC', 1)}\n1, {RHO}, {E}, {NU}\n"
                f"{comment('MAT_JC', 2)}\n{A!r}, {B!r}, 1.0, 0.0, 0.0, 293.0, 0.0, 1.0\n")
    if kind == "matlib":
        return (f"*MAT_LIBRARY\n\"Taylor copper\"\n\"Copper (Taylor rod)\", 1\n")
    flag = "1.0" if elastic else "0.0"
    user = (f"{comment('MAT_USER_PYTHON_1', 3)}\n{A!r}, {B!r}, {flag}, 0.0, 0.0, 0.0, 0.0, 0.0\n")
    if kind == "dll":
        return (f"*MAT_USER_1\n\"copper, compiled J2 law\"\n{comment('MAT_USER_1', 1)}\n"
                f"1, {RHO}, {E}, {NU}, 0.0, 0.0, 0.0\n" + user)
    return (f"*SCRIPT_PYTHON\nscripts/j2_linear.py\n"
            f"*MAT_USER_PYTHON_1\n{comment('MAT_USER_PYTHON_1', 1)}\nj2_linear\n"
            f"{comment('MAT_USER_PYTHON_1', 2)}\n1, {RHO}, {E}, {NU}, 0.0, 0.0, 0.0\n" + user)


# The wall speed and the probe: script functions, or the plain expression and
# the built-in sensor alone for the reference.
WALL_MODULE = """*SCRIPT_PYTHON_CODE
wall
def speed(t):
    # The wall stands still: the impact face keeps its z position.
    return 0.0 * t
"""

PROBE_MODULE = """*SCRIPT_PYTHON_CODE
probe
def init():
    return [0.0] * 7

# The seven states, then time, step, plastic and creep strain, damage,
# temperature, the host's six stresses and six strains, position, velocity.
def update(s1, s2, s3, s4, s5, s6, s7, t, dt, ep, ec, damage, temperature,
           sxx, syy, szz, sxy, syz, szx, exx, eyy, ezz, exy, eyz, ezx,
           x, y, z, vx, vy, vz):
    return [sxx, syy, szz, sxy, syz, szx, damage]
"""


# The state names are quoted: the reader keeps a quoted text as written (an
# unquoted one is read in upper case with quantity names made codes).
PROBE_SENSOR = """*OUTPUT_SENSOR_EXTENDED
"probe"
         1
         1         1   1.0e-15
"stress xx"
"stress yy"
"stress zz"
"stress xy"
"stress yz"
"stress zx"
"damage"
"""


def main():
    words = [w for w in sys.argv[1:] if not w.startswith("--")]
    flags = {w[2:].split("=")[0] for w in sys.argv[1:] if w.startswith("--")}
    ends = [float(w.split("=")[1]) for w in sys.argv[1:] if w.startswith("--end=")]
    elastic = "elastic" in flags
    kind = "builtin" if "builtin" in flags else "dll" if "dll" in flags else \
        "matlib" if "matlib" in flags else "python"
    level = int(words[0]) if words else 1
    speed = float(words[1]) if len(words) > 1 else (10.0 if elastic else 227.0)
    t_end = ends[0] * 1e-6 if ends else 20e-6 if elastic else T_END
    n, m, layers = LEVELS[level]
    points, quads = cross_section(n, m)
    per_layer = len(points)
    scripted = kind != "builtin"
    out = sys.stdout
    out.write(f"""*KEYWORD
$ The copper Taylor rod of taylor_bar.py (L0 = 32.4 mm, R0 = 3.2 mm, quarter
$ model, {speed:g} m/s onto a rigid wall) with scripted parts, each beside the
$ built-in feature it imitates (the --builtin copy of this deck):
$ - material: MAT_USER_PYTHON_1 served by scripts/j2_linear.py, a J2 law with
$   linear hardening sigma_y = A + B eps_p in the built-in Johnson-Cook
$   update's order (the reference: MAT_JC with n = 1, C = 0, no heating); or
$   the compiled law of user_materials/j2_linear.c (--dll, dll=...), or the
$   copper of the example material-library plug-in (--matlib);
$ - the wall: the impact-face nodes move at wall.speed(t) of an inline module
$   (BC_MOTION; the reference writes the plain expression 0.0*t);
$ - a sensor: OUTPUT_SENSOR 1 near the impact face, and "probe", an
$   OUTPUT_SENSOR_EXTENDED whose update returns its host element's stresses
$   and damage (the reference has the point sensor alone).
$ Look at: node.out (the impact-face edge, the first history node, moves out to
$ the mushroom radius; the free end, the second, settles at the final length)
$ and energy.out (kinetic energy, column 8, into plastic work, column 3): both
$ bitwise the reference's; sensor.out's stress and damage columns beside
$ "probe_1.out"; kestrom.info's echo of the user material (its type, c1 = A,
$ c2 = B; MAT_LIBRARY: the plug-in's title line); the result frames' "User:
$ plastic strain" and "User: yield stress" beside the stresses.
$ At 227 m/s on level 1 the rod ends 21.45 mm long with a mushroom radius of
$ 7.10 mm, as taylor_bar.py's rod of this mesh (published: 21.4-21.7 mm and
$ 7.0-7.2 mm). The energy balance stays at its first row, 59.27 J, to 0.01 %;
$ that row is 0.68 J below the impact energy of 59.95 J, the kinetic energy
$ of the impact-face nodes, which the wall stops at once.
$ Mesh: {len(quads)} elements per layer, {layers} layers (level {level}); written by
$ python_taylor_bar.py{' ' + ' '.join(sys.argv[1:]) if sys.argv[1:] else ''}.
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{t_end:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{t_end / 8:.4e}, {t_end / (400 if elastic else 80):.4e}, {t_end / 2:.4e}
""")
    out.write(material(kind, elastic))
    if scripted:
        out.write(WALL_MODULE + PROBE_MODULE)
    wall = "wall.speed(t)" if scripted else "0.0*t"
    out.write(f"""*PART
"rod"
{comment("PART", 1)}
1, 1
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6         1       0.0       0.0{-speed:10.1f}
*FUNCTION
{FUNCTION_ID}
{wall}
*BC_MOTION
{comment("BC_MOTION", 1, fixed=True)}
         1{WALL_SET:10d}         0         0         0         0       0.0       0.0
{comment("BC_MOTION", 2, fixed=True)}
         1         3{FUNCTION_ID:10d}       1.0         0
*OUTPUT_SENSOR
{comment("OUTPUT_SENSOR", 1)}
1, 1, {0.5 * R0:.6e}, 0.0, {0.25 * L0 / layers:.6e}
""")
    if scripted:
        out.write(PROBE_SENSOR)
    out.write("*NODE\n" + comment("NODE", 1, fixed=True) + "\n")
    face = []
    for k in range(layers + 1):
        z = L0 * k / layers
        for p, (x, y) in enumerate(points):
            nid = k * per_layer + p + 1
            code = boundary_code(x, y, z, wall=False)  # the wall is the BC_MOTION
            out.write(f"{nid:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}\n")
            if k == 0:
                face.append(nid)
    out.write(f"*SET_NODE\n{WALL_SET}\n")
    for k in range(0, len(face), 8):
        out.write(", ".join(str(v) for v in face[k:k + 8]) + "\n")
    rod_elements(out, quads, per_layer, layers)
    edge = min(range(per_layer), key=lambda p: (abs(points[p][1]), -points[p][0])) + 1
    end = layers * per_layer + min(range(per_layer), key=lambda p: sum(c * c for c in points[p])) + 1
    out.write(f"*OUTPUT_NODE\n{comment('OUTPUT_NODE', 1, fixed=True)}\n"
              f"         0{edge:10d}\n         0{end:10d}\n*END\n")


if __name__ == "__main__":
    main()
