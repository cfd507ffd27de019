#!/usr/bin/env python3
"""A blunt steel block strikes a small concrete column (HJC, eroding at
damage 1) through a frictionless CONTACT and erodes its way in.

The column, 4 x 4 x 6 hexahedra of 10 mm, stands on its fixed base; the
block, 2 x 2 x 3 hexahedra of 10 mm (Johnson-Cook 4340 steel), starts 0.5 mm
above its top face's centre at 300 m/s. Every element that erodes at the
block's face takes the penalty springs of its face with it. Checks:
- the run ends normally and concrete elements under the block erode;
- the initial energy of "energy.out" is the block's kinetic energy
  1/2 m v^2 (m = 7830 kg/m^3 x 20 x 20 x 30 mm^3);
- the energy balance stays within LIMIT of that energy throughout: the
  energy of the springs of the eroded faces is counted (the contact's
  damping energy) and not lost with them (lost, the balance drops by 8 %),
  with the work their forces do in the step after the faces left; a node
  freed by the erosion keeps the contact force of its cycle, the reaction
  of the force on the block (dropped, the balance loses 1.2 %); and an
  element whose material fails books no work of the stress that never acts
  on its nodes.

usage: check_eroding_target.py <kestrom>
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from deck_case import Failure, check  # noqa: E402
from history_rows import rows  # noqa: E402
from keyword_comments import comment  # noqa: E402

CELL, SPEED, GAP, T_END = 0.01, 300.0, 0.5e-3, 1.0e-4
TARGET, STRIKER = (4, 4, 6), (2, 2, 3)
RHO_P = 7830.0
LIMIT = 0.0025


def deck():
    nodes, elements = [], []

    def block(part, counts, origin, code):
        nx, ny, nz = counts
        first = len(nodes) + 1
        for k in range(nz + 1):
            for j in range(ny + 1):
                for i in range(nx + 1):
                    nodes.append((origin[0] + CELL * i, origin[1] + CELL * j,
                                  origin[2] + CELL * k, code(k)))
        at = lambda i, j, k: first + i + (nx + 1) * (j + (ny + 1) * k)
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    elements.append((part, [at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k),
                                            at(i, j + 1, k), at(i, j, k + 1), at(i + 1, j, k + 1),
                                            at(i + 1, j + 1, k + 1), at(i, j + 1, k + 1)]))

    block(1, TARGET, (0.0, 0.0, 0.0), lambda k: 7 if k == 0 else 0)
    top = CELL * TARGET[2]
    block(2, STRIKER, (CELL, CELL, top + GAP), lambda k: 0)
    lines = [f"""*KEYWORD
*UNIT_SYSTEM
{comment("UNIT_SYSTEM", 1)}
SI
*TIME
{comment("TIME", 1)}
{T_END:.4e}, 0.9
*OUTPUT
{comment("OUTPUT", 1)}
{T_END:.4e}, {T_END / 200:.4e}, 0.0
*MAT_HJC_CONCRETE
"concrete, 48 MPa"
{comment("MAT_HJC_CONCRETE", 1)}
1, 2440.0, 14.86e9, 0.0, 0.0, 0.0, 0.0
{comment("MAT_HJC_CONCRETE", 2)}
0.79, 1.6, 0.61, 0.007, 48.0e6, 4.0e6, 1.0, 0.01
{comment("MAT_HJC_CONCRETE", 3)}
7.0, 16.0e6, 0.001, 0.8e9, 0.1, 0.04, 1.0, 85.0e9
{comment("MAT_HJC_CONCRETE", 4)}
-171.0e9, 208.0e9, 1, 0
*MAT_JC
"4340 steel"
{comment("MAT_JC", 1)}
2, {RHO_P}, 2.0e11, 0.29
{comment("MAT_JC", 2)}
7.92e8, 5.10e8, 0.26, 0.014, 1.03, 293.0, 1793.0, 1.0
{comment("MAT_JC", 3)}
477.0, 0.9
*PART
"column"
{comment("PART", 1)}
1, 1
*PART
"block"
{comment("PART", 1)}
2, 2
*CONTACT
"block on the column"
{comment("CONTACT", 1, fixed=True)}
         1         0         0
{comment("CONTACT", 2, fixed=True)}
         6         2         6         1       0.0       0.0
*INITIAL_VELOCITY
{comment("INITIAL_VELOCITY", 1, fixed=True)}
         6         2       0.0       0.0{-SPEED:10.1f}
*NODE
{comment("NODE", 1, fixed=True)}"""]
    for n, (x, y, z, code) in enumerate(nodes, 1):
        lines.append(f"{n:8d}{x:16.9e}{y:16.9e}{z:16.9e}{float(code):10.1f}")
    lines.append("*ELEMENT_SOLID")
    lines.append(comment("ELEMENT_SOLID", 1, fixed=True))
    for e, (part, c) in enumerate(elements, 1):
        lines.append(f"{e:8d}{part:8d}" + "".join(f"{v:8d}" for v in c))
    lines += ["*END", ""]
    return "\n".join(lines)


def judge(folder):
    energy = rows(os.path.join(folder, "energy.out"))
    mass = RHO_P * CELL ** 3 * STRIKER[0] * STRIKER[1] * STRIKER[2]
    e0 = 0.5 * mass * SPEED * SPEED
    check(abs(energy[0][-1] - e0) <= 1e-4 * e0,
          "initial energy %g J, the block's %g J" % (energy[0][-1], e0))
    eroded = [l.split() for l in open(os.path.join(folder, "eroded_elements.info"))
              if not l.startswith("#") and l.strip()]
    check(sum(1 for f in eroded if int(f[1]) == 1) >= 2,
          "%d column elements eroded" % len(eroded))
    worst = max(abs(r[-1] - e0) for r in energy)
    check(worst <= LIMIT * e0, "the energy balance moves by %.4g J of %.4g J" % (worst, e0))
    return e0, worst, len(eroded)


def main():
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrom_eroding_target_")
    try:
        with open(os.path.join(work, "target.k"), "w") as f:
            f.write(deck())
        env = dict(os.environ, OMP_WAIT_POLICY="passive")
        run = subprocess.run([exe, "i=target.k"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170)
        screen = run.stdout.decode(errors="replace")
        check(run.returncode == 0 and "Termination at time" in screen,
              "the run ended with %d:\n%s" % (run.returncode, screen[-2000:]))
        e0, worst, eroded = judge(work)
    except Failure as failure:
        print("FAILED:", failure)
        print("work folder:", work)
        return 1
    print("block energy %.1f J, %d elements eroded, balance within %.3f %%" %
          (e0, eroded, 100 * worst / e0))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
