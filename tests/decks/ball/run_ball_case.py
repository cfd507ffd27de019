#!/usr/bin/env python3
"""Elastic balls meshed the usual ways, through the real executable.

usage: run_ball_case.py <kestrom> <case>

Cube-sphere: an n x n x n block whose outer shell of nodes is projected
radially onto the sphere of radius R, its half-width such that the corner
elements are flattened alike for any n (0.75 R for n = 7): far from cubes. O-grid ball: a cube core of half-width R / 2
and six blocks from its faces to the sphere.

Cases:
- free_flight: aluminium cube-sphere 9 x 9 x 9, R = 50 mm, 3 m/s, default
  step scale, 1e4 cycles: the energy balance stays within 1e-6 of the
  kinetic energy and nothing erodes;
- drop: the same ball at 3 m/s onto a held steel plate through contact: it
  rebounds at 0.97 - 1.003 of its impact speed, the balance within 2 % of the
  impact energy;
- torn_cube_sphere, torn_ogrid: a steel cube-sphere 7 x 7 x 7 and an O-grid
  ball, R = 20 mm, at step scale 1.8 tear themselves apart: the run stops
  with exit code 1 and the runaway message naming an eroded element;
- torn_continued: the torn cube-sphere continued from a dump written between
  its first torn element and the stop stops alike;
- torn_cubes: a block of 8 x 8 x 8 steel cubes with small random node
  velocities at step scale 1.4 tears too, though its balance never passes the
  energy it shows: the same stop.
"""
import math
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, in_scratch  # noqa: E402

V0 = 3.0
ALUMINIUM = (2700.0, 70.0e9, 0.33)
STEEL = (7850.0, 210.0e9, 0.3)
HEX = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))


class Mesh:
    def __init__(self):
        self.nodes, self.index, self.elements = [], {}, []

    def node(self, x, scale):
        key = tuple(round(c / scale, 9) for c in x)
        if key not in self.index:
            self.nodes.append(x)
            self.index[key] = len(self.nodes)
        return self.index[key]

    def block(self, n, point, scale):
        """The n^3 hexahedra of point(i, j, k), 0 <= i, j, k <= n."""
        for k in range(n):
            for j in range(n):
                for i in range(n):
                    self.elements.append([self.node(point(i + a, j + b, k + c), scale)
                                          for (a, b, c) in HEX])


def cube_sphere(n, radius):
    # The nodes inside the corner stand at 0.928 of the corner's coordinates
    # (half-width 0.75 R for n = 7): corner elements of one shape for any n.
    mesh = Mesh()
    a = 0.928 * radius * n / ((n - 2) * math.sqrt(3.0))

    def point(i, j, k):
        p = [-1.0 + 2.0 * v / n for v in (i, j, k)]
        x = [a * v for v in p]
        if max(abs(v) for v in p) > 1.0 - 1e-12:
            norm = math.sqrt(sum(v * v for v in x))
            x = [radius * v / norm for v in x]
        return x

    mesh.block(n, point, radius)
    return mesh


def ogrid_ball(n, m, radius):
    """Core of n^3 cells, half-width R / 2; six shells of n x n x m cells."""
    mesh = Mesh()
    a = 0.5 * radius
    mesh.block(n, lambda i, j, k: [a * (-1.0 + 2.0 * v / n) for v in (i, j, k)], radius)
    for axis in range(3):
        for side in (-1.0, 1.0):
            def point(i, j, r, axis=axis, side=side):
                # (i, j) across the core face, r outward from it to the sphere.
                inner = [0.0, 0.0, 0.0]
                inner[axis] = side * a
                inner[(axis + 1) % 3] = a * (-1.0 + 2.0 * i / n)
                inner[(axis + 2) % 3] = a * (-1.0 + 2.0 * j / n)
                norm = math.sqrt(sum(c * c for c in inner))
                t = r / float(m)
                return [(1 - t) * c + t * radius * c / norm for c in inner]
            for r in range(m):
                for j in range(n):
                    for i in range(n):
                        mesh.elements.append([mesh.node(point(i + da, j + db, r + dc), radius)
                                              for (da, db, dc) in HEX])
    # Right-handed node order: a hexahedron of negative volume is mirrored.
    for e in mesh.elements:
        x = [mesh.nodes[c - 1] for c in e]
        d1 = [x[1][i] - x[0][i] for i in range(3)]
        d2 = [x[3][i] - x[0][i] for i in range(3)]
        d3 = [x[4][i] - x[0][i] for i in range(3)]
        det = (d1[0] * (d2[1] * d3[2] - d2[2] * d3[1]) - d1[1] * (d2[0] * d3[2] - d2[2] * d3[0]) +
               d1[2] * (d2[0] * d3[1] - d2[1] * d3[0]))
        if det < 0:
            e[:] = [e[1], e[0], e[3], e[2], e[5], e[4], e[7], e[6]]
    return mesh


def deck(mesh, material, t_end, scale=None, interval=None, plate=None):
    rho, young, nu = material
    lines = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME",
             "%g" % t_end if scale is None else "%g, %g" % (t_end, scale),
             "*OUTPUT", "1.0, %g, 1.0" % (interval or t_end / 200.0),
             "*MAT_ELASTIC", '"ball"', "1, %g, %g, %g" % (rho, young, nu),
             "*PART", '"ball"', "1, 1"]
    nodes, elements = list(mesh.nodes), [(1, e) for e in mesh.elements]
    codes = [0] * len(nodes)
    if plate is not None:
        lines += ["*MAT_ELASTIC", '"plate"', "2, %g, %g, %g" % STEEL, "*PART", '"plate"', "2, 2",
                  "*CONTACT", '"drop"', "%10d%10d%10d" % (1, 0, 0),
                  "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, 0.0),
                  "%10d%10.3e%10d%10d" % (0, 0.0, 0, 0),
                  "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2)]
        width, thick, cells, layers, top = plate
        grid = {}
        for k in range(layers + 1):
            for j in range(cells + 1):
                for i in range(cells + 1):
                    nodes.append([-0.5 * width + width * i / cells, -0.5 * width + width * j / cells,
                                  top - thick + thick * k / layers])
                    codes.append(7 if k == 0 else 0)
                    grid[(i, j, k)] = len(nodes)
        for k in range(layers):
            for j in range(cells):
                for i in range(cells):
                    elements.append((2, [grid[(i + a, j + b, k + c)] for (a, b, c) in HEX]))
    lines.append("*NODE")
    for n, (x, code) in enumerate(zip(nodes, codes)):
        lines.append("%d, %.12g, %.12g, %.12g, %d" % ((n + 1,) + tuple(x) + (code,)))
    lines.append("*ELEMENT_SOLID")
    for k, (part, e) in enumerate(elements):
        lines.append(", ".join(str(v) for v in [k + 1, part] + e))
    lines += ["*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 1, 0.0, 0.0, -V0), "*END", ""]
    return "\n".join(lines)


def run(exe, text):
    with open("deck.k", "w") as f:
        f.write(text)
    done = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=170)
    return done.returncode, done.stdout.decode(errors="replace")


def eroded():
    if not os.path.exists("eroded_elements.info"):
        return []
    with open("eroded_elements.info") as f:
        return [l.split() for l in f if not l.startswith("#") and l.strip()]


def ball_rows():
    return [r for r in rows("part.out") if int(r[1]) == 1]


def free_flight(exe):
    mesh = cube_sphere(9, 0.05)
    # Some 10,400 cycles of 2.33e-7 s.
    code, screen = run(exe, deck(mesh, ALUMINIUM, 2.42e-3))
    check(code == 0 and "Termination at time" in screen, "exit code %d" % code)
    check(not eroded(), "eroded elements: %s" % eroded()[:3])
    steps = rows("dt.out")[-1][13]
    check(steps >= 1e4, "%d cycles" % steps)
    energy = rows("energy.out")
    kinetic = energy[0][7]
    mass = ball_rows()[0][3]
    check(abs(kinetic - 0.5 * mass * V0 * V0) <= 1e-5 * kinetic, "kinetic energy %g" % kinetic)
    worst = max(abs(r[29] - energy[0][29]) for r in energy)
    check(worst <= 1e-6 * kinetic, "balance moves by %g of %g J" % (worst, kinetic))
    print("free flight: %d cycles, balance within %.2e of the kinetic energy %g J" %
          (steps, worst / kinetic, kinetic))


def drop(exe):
    mesh = cube_sphere(9, 0.05)
    gap = 0.5e-3
    # Contact, rebound and a little free flight after it.
    code, screen = run(exe, deck(mesh, ALUMINIUM, 2.5e-3, interval=2.0e-5,
                                 plate=(0.16, 0.03, 8, 3, -0.05 - gap)))
    check(code == 0 and "Termination at time" in screen, "exit code %d" % code)
    check(not eroded(), "eroded elements: %s" % eroded()[:3])
    ball = ball_rows()
    vz = [r[14] for r in ball]
    check(abs(vz[0] + V0) <= 1e-9 * V0, "start velocity %g" % vz[0])
    rebound = vz[-1] / V0
    check(0.97 <= rebound <= 1.003, "rebound at %g of the impact speed" % rebound)
    energy = rows("energy.out")
    total = energy[0][7]
    worst = max(abs(r[29] - energy[0][29]) for r in energy)
    check(worst <= 0.02 * total, "balance moves by %g of %g J" % (worst, total))
    print("drop: rebound at %.4f of the impact speed, balance within %.2e of the impact energy" %
          (rebound, worst / total))


def torn(exe, mesh):
    torn_screen(exe, deck(mesh, STEEL, 2.0e-4, scale=1.8, interval=1.0e-6))


def torn_screen(exe, text):
    code, screen = run(exe, text)
    check(code == 1, "exit code %d" % code)
    lines = [l for l in screen.splitlines() if "The energy balance runs away" in l]
    check(lines and "eroded with code" in lines[0], "no runaway message naming an element")
    listed = eroded()
    check(listed and lines[0].split("element ")[1].split()[0] in [r[0] for r in listed],
          "the named element is not in the eroded list")
    print(lines[0].strip())


def torn_cubes(exe):
    # Cubes at step scale 1.4, every node given a small random velocity: the
    # mode that flips every step grows until elements invert. Its kinetic
    # measure turns negative and the step changes book their share apart, so
    # that the energy shown outgrows the balance, which never passes it.
    mesh, edge, n = Mesh(), 0.005, 8
    mesh.block(n, lambda i, j, k: [edge * i, edge * j, edge * k], edge)
    text = deck(mesh, STEEL, 2.0e-4, scale=1.4, interval=2.0e-6)
    head, tail = text.split("*INITIAL_VELOCITY")
    rnd = random.Random(1)
    cards = []
    for node in range(1, len(mesh.nodes) + 1):
        v = [0.1 * (2 * rnd.random() - 1) for _ in range(3)]
        cards += ["*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (0, node, v[0], v[1], v[2] - V0)]
    torn_screen(exe, head + "\n".join(cards) + "\n*END\n")


def torn_continued(exe):
    # Dumped after the first corner has eroded inverted and before the balance
    # runs away: the continued run stops at the time of the uninterrupted
    # one, naming the same element (the dump carries what the watch knew).
    dump_at = 4.6e-6
    text = deck(cube_sphere(7, 0.02), STEEL, 2.0e-4, scale=1.8, interval=1.0e-6)
    text = text.replace("*OUTPUT\n1.0, 1e-06, 1.0", "*OUTPUT\n1.0, 1e-06, %g" % dump_at)
    code, screen = run(exe, text)
    check(code == 1, "exit code %d" % code)
    whole = [l.strip() for l in screen.splitlines() if "The energy balance runs away" in l]
    check(whole and "eroded with code" in whole[0], "no runaway message naming an element")
    stop = float(whole[0].split(" at time ")[1].split(",")[0])
    torn = float(whole[0].split(" at time ")[2])
    check(torn < dump_at < stop, "the dump at %g is not between %g and %g" % (dump_at, torn, stop))
    done = subprocess.run([exe, "d=kestrom_database1.bin"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170)
    check(done.returncode == 1, "continued: exit code %d" % done.returncode)
    again = [l.strip() for l in done.stdout.decode(errors="replace").splitlines()
             if "The energy balance runs away" in l]
    # The cycle counts from the continuation's start; time and element agree.
    same = lambda line: line.split(", cycle")[0] + line.split(": the run")[1]
    check(again and same(again[0]) == same(whole[0]), "continued: %s against %s" %
          (again[0] if again else "no runaway message", whole[0]))
    print(again[0])


CASES = {
    "torn_continued": torn_continued,
    "torn_cubes": torn_cubes,
    "free_flight": free_flight,
    "drop": drop,
    "torn_cube_sphere": lambda exe: torn(exe, cube_sphere(7, 0.02)),
    "torn_ogrid": lambda exe: torn(exe, ogrid_ball(4, 3, 0.02)),
}


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]

    def body(screen):
        try:
            CASES[case](exe)
        finally:
            if os.path.exists("kestrom.info"):
                screen[0] = open("kestrom.info", errors="replace").read()

    return in_scratch("kestrom_ball_", case, body)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
