#!/usr/bin/env python3
"""The time step at a new contact: decks whose surfaces meet after a free
flight, each run at 1 and at 4 threads with "energy.out" compared byte for
byte, checked against the conservation of energy.

usage: check_contact_step.py <kestrom> <case>
cases:
  gaps     two equal elastic blocks (nu = 0.3, 4 x 4 x 8 linear hexahedra,
           element size h = 10 mm, penalty stiffness 10 E / h, no damping
           worth the name) meeting at 10 m/s after a gap that runs over a
           table from 0 to 2 h. An elastic impact of free bodies keeps its
           energy: after the blocks have parted the energy balance is the
           impact energy within 1 % at every gap, and it never leaves
           [0.98, 1.05] of it on the way (the few per cent of a penalty
           contact at a time step scale of 0.9 while the spring is loaded).
  rod      an elastic steel rod (2 x 2 x 8 hexahedra) strikes an elastic
           aluminium plate (6 x 6 x 2, free edges) at 400 m/s through a
           contact with the automatic penalty stiffness: the energy balance
           stays within 2 % of the impact energy and the rod never passes
           into the plate (its corner never reaches half the plate's
           thickness below the plate's face node under it).
  bullet   the same at 3000 m/s (the automatic stiffness at its cap of 100
           times the base value).
  ball     an elastic steel ball (radius 10 mm, a cube grid of 6 x 6 x 6
           hexahedra mapped onto the sphere) drops at 5 m/s onto a steel
           block (40 x 40 x 20 mm, 4 mm hexahedra, its base fixed) through a
           contact with the automatic penalty stiffness. The impact is slow
           against the waves (the contact lasts some 70 us, twenty periods
           of the ball's lowest mode), so the ball rebounds with its impact
           speed save the little energy the block's waves carry away: the
           rebound speed lies within 0.97 and 1.003 of the impact speed, and
           the energy balance within 2 % of the impact energy.
Every case also checks that the largest penetration of "contact.out" stays
below a tenth of the smaller element size (the cube root of its volume).
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from hexa_boxes import box, box_elements  # noqa: E402
from history_rows import rows  # noqa: E402


class Failure(Exception):
    pass


PROBLEMS = []


def check(condition, message):
    if not condition:
        PROBLEMS.append(message)






def two_bodies(threads, t_end, interval, materials, lower, upper, penalty, speed, under):
    """Body 1 (lower) at rest, body 2 (upper) moving at -speed along z; each
    body is (material, origin, counts, sizes); `under` the grid index of the
    lower body's node under the upper body's first corner."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (t_end, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, 1.0)]
    for m, (rho, young, nu) in enumerate(materials, 1):
        out += ["*MAT_ELASTIC", "%d, %g, %g, %g" % (m, rho, young, nu)]
    out += ["*PART", '"lower"', "1, %d" % lower[0], "*PART", '"upper"', "2, %d" % upper[0],
            "*NODE"]
    ids = {}
    box(out, ids, 1, *lower[1:])
    box(out, ids, 2, *upper[1:])
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, lower[2], 0)
    box_elements(out, ids, 2, upper[2], last)
    out += ["*CONTACT", '"touch"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, penalty),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -speed),
            "*OUTPUT_NODE"]
    # The lowest corner node of the upper body and the top node of the lower
    # body under it.
    out += ["0, %d" % ids[(2, 0, 0, 0)], "0, %d" % ids[(1,) + under], "*END"]
    return "\n".join(out) + "\n"


# ---- Two blocks over a table of gaps ------------------------------------------------------
E, RHO, NU, L, WIDTH, NX, NZ, V0 = 2.0e11, 7800.0, 0.3, 0.08, 0.04, 4, 8, 10.0
H = L / NZ
C = (E / RHO) ** 0.5
GAPS = (0.0, 0.2e-4, 1.05e-4, 3.0e-4, 1.0e-3, 2.5e-3, 5.0e-3, 7.5e-3, 1.0e-2, 1.5e-2, 2.0e-2)


def blocks_deck(threads, gap):
    t_end = gap / V0 + 3.0 * L / C
    return two_bodies(threads, t_end, t_end / 400.0, [(RHO, E, NU)],
                      (1, (0.0, 0.0, 0.0), (NX, NX, NZ), (WIDTH / NX, WIDTH / NX, H)),
                      (1, (0.0, 0.0, L + gap), (NX, NX, NZ), (WIDTH / NX, WIDTH / NX, H)),
                      10.0 * E / H, V0, (0, 0, NZ))


def balance(energy, reference, final, band, what):
    """The energy balance (column 30) against the reference energy: within
    `final` at the last row and within `band` at every row."""
    last = energy[-1][29]
    check(abs(last - reference) <= final * reference,
          "%s: energy balance at the end %.6g, %.4f of the impact energy"
          % (what, last, last / reference))
    worst = max(energy, key=lambda r: abs(r[29] - reference))
    check(band[0] * reference <= worst[29] <= band[1] * reference,
          "%s: energy balance at t = %g %.6g, %.4f of the impact energy"
          % (what, worst[0], worst[29], worst[29] / reference))
    return last / reference, worst[29] / reference


def gaps():
    mass = RHO * WIDTH * WIDTH * L
    reference = 0.5 * mass * V0 * V0
    print("%12s %12s %12s %12s" % ("gap (m)", "gap / h", "end", "worst"))
    for gap in GAPS:
        results = run_both(lambda n: blocks_deck(n, gap))
        end, worst = balance(results, reference, 0.01, (0.98, 1.05), "gap %g" % gap)
        print("%12.4g %12.4f %12.5f %12.5f" % (gap, gap / H, end, worst))
        penetration((WIDTH / NX) ** (2.0 / 3.0) * H ** (1.0 / 3.0), "gap %g" % gap)


# ---- A rod striking a plate with the automatic penalty -------------------------------------
ROD = (7850.0, 2.0e11, 0.3)
PLATE = (2700.0, 6.9e10, 0.33)
ROD_SIDE, ROD_LENGTH, PLATE_SIDE, PLATE_THICKNESS = 4.0e-3, 16.0e-3, 12.0e-3, 2.0e-3
ROD_GAP = 0.05e-3


def rod_deck(threads, speed):
    t_end = ROD_GAP / speed + 2.5e-6
    rod_h, plate_h = ROD_SIDE / 2, PLATE_SIDE / 6
    return two_bodies(threads, t_end, t_end / 400.0, [PLATE, ROD],
                      (1, (-PLATE_SIDE / 2, -PLATE_SIDE / 2, -PLATE_THICKNESS), (6, 6, 2),
                       (plate_h, plate_h, PLATE_THICKNESS / 2)),
                      (2, (-ROD_SIDE / 2, -ROD_SIDE / 2, ROD_GAP), (2, 2, 8),
                       (rod_h, rod_h, ROD_LENGTH / 8)),
                      0.0, speed, (2, 2, 2))


def rod(speed):
    energy = run_both(lambda n: rod_deck(n, speed))
    mass = ROD[0] * ROD_SIDE * ROD_SIDE * ROD_LENGTH
    end, worst = balance(energy, 0.5 * mass * speed * speed, 0.02, (0.98, 1.02),
                         "%g m/s" % speed)
    nodes = rows("node.out")
    corner, top = int(nodes[0][1]), int(nodes[1][1])
    z = {}
    for r in nodes:
        z.setdefault(r[0], {})[int(r[1])] = r[4]
    deepest = max(at[top] - at[corner] for at in z.values())
    print("%g m/s: energy balance at the end %.5f, worst %.5f of the impact energy; "
          "the rod's corner at most %.4g mm below the plate's face" % (speed, end, worst,
                                                                    deepest * 1e3))
    check(deepest < 0.5 * PLATE_THICKNESS,
          "%g m/s: the rod's corner %g m below the plate's face, past its mid-plane"
          % (speed, deepest))
    plate_h = (PLATE_SIDE / 6) ** 2 * (PLATE_THICKNESS / 2)
    penetration(plate_h ** (1.0 / 3.0), "%g m/s" % speed)


def penetration(size, what):
    """The largest penetration of "contact.out" against a tenth of `size`."""
    deepest = max(r[14] for r in rows("contact.out"))
    print("%s: largest penetration %.4g mm, %.2f %% of the smaller element size"
          % (what, deepest * 1e3, 100.0 * deepest / size))
    check(deepest < 0.1 * size, "%s: largest penetration %g m, a tenth of the smaller element "
          "size %g m" % (what, deepest, 0.1 * size))


# ---- A ball bouncing off a block -----------------------------------------------------------
BALL_RADIUS, BALL_CELLS, BALL_SPEED, BALL_GAP = 10.0e-3, 6, 5.0, 0.05e-3
BLOCK_SIDE, BLOCK_DEPTH, BLOCK_CELLS = 40.0e-3, 20.0e-3, (10, 10, 5)


def ball_point(i, j, k):
    """Grid point (i, j, k) of the cube grid mapped onto the ball."""
    u, v, w = (-1.0 + 2.0 * n / BALL_CELLS for n in (i, j, k))
    return (BALL_RADIUS * u * math.sqrt(1 - v * v / 2 - w * w / 2 + v * v * w * w / 3),
            BALL_RADIUS * v * math.sqrt(1 - w * w / 2 - u * u / 2 + w * w * u * u / 3),
            BALL_RADIUS * w * math.sqrt(1 - u * u / 2 - v * v / 2 + u * u * v * v / 3))


def ball_deck(threads):
    t_end = BALL_GAP / BALL_SPEED + 100.0e-6
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (t_end, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, t_end / 400, 1.0),
           "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3", "*PART", '"block"', "1, 1", "*PART", '"ball"',
           "2, 1", "*NODE"]
    ids = {}
    nx, ny, nz = BLOCK_CELLS
    for kz in range(nz + 1):
        for jy in range(ny + 1):
            for ix in range(nx + 1):
                ids[(1, ix, jy, kz)] = len(ids) + 1
                out.append("%d, %.9g, %.9g, %.9g, %d" % (
                    len(ids), -BLOCK_SIDE / 2 + ix * BLOCK_SIDE / nx,
                    -BLOCK_SIDE / 2 + jy * BLOCK_SIDE / ny, -BLOCK_DEPTH + kz * BLOCK_DEPTH / nz,
                    7 if kz == 0 else 0))
    n = BALL_CELLS
    for k in range(n + 1):
        for j in range(n + 1):
            for i in range(n + 1):
                ids[(2, i, j, k)] = len(ids) + 1
                x, y, z = ball_point(i, j, k)
                out.append("%d, %.9g, %.9g, %.9g" % (len(ids), x, y, z + BALL_RADIUS + BALL_GAP))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, BLOCK_CELLS, 0)
    box_elements(out, ids, 2, (n, n, n), last)
    out += ["*CONTACT", '"bounce"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 1, 6, 2, 0.0, 0.0),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2),
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -BALL_SPEED),
            "*END"]
    return "\n".join(out) + "\n"


def ball_element_size():
    """The cube root of the smallest volume among the ball's hexahedra (each
    taken as the product of its mean edge vectors) and the block's."""
    def sub(a, b):
        return [a[d] - b[d] for d in range(3)]
    smallest = (BLOCK_SIDE / BLOCK_CELLS[0]) ** 2 * (BLOCK_DEPTH / BLOCK_CELLS[2])
    n = BALL_CELLS
    for k in range(n):
        for j in range(n):
            for i in range(n):
                p = {(a, b, c): ball_point(i + a, j + b, k + c) for a in (0, 1) for b in (0, 1)
                     for c in (0, 1)}
                e = [[sum(sub(p[q], p[r])[d] for q, r in pairs) / 4.0 for d in range(3)]
                     for pairs in ([((1, b, c), (0, b, c)) for b in (0, 1) for c in (0, 1)],
                                   [((a, 1, c), (a, 0, c)) for a in (0, 1) for c in (0, 1)],
                                   [((a, b, 1), (a, b, 0)) for a in (0, 1) for b in (0, 1)])]
                volume = abs(e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1])
                             - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0])
                             + e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]))
                smallest = min(smallest, volume)
    return smallest ** (1.0 / 3.0)


def ball():
    energy = run_both(ball_deck)
    mass = sum(r[3] for r in rows("part.out") if int(r[1]) == 2 and r[0] == 0.0)
    balance(energy, 0.5 * mass * BALL_SPEED * BALL_SPEED, 0.02, (0.98, 1.02), "ball")
    ball_rows = [r for r in rows("part.out") if int(r[1]) == 2]
    rebound = ball_rows[-1][14] / BALL_SPEED
    print("ball: rebound at %.5f of the impact speed" % rebound)
    check(0.97 <= rebound <= 1.003, "ball: rebound speed %.5f of the impact speed outside "
          "[0.97, 1.003]" % rebound)
    penetration(ball_element_size(), "ball")


# ---- Running ------------------------------------------------------------------------------
EXE = [None]
WORK = []


def run(deck, work):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(deck)
    timeout = float(os.environ.get("KESTROM_RUN_TIMEOUT", "170"))
    result = subprocess.run([EXE[0], "i=deck.k"], cwd=work, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout)
    if result.returncode != 0:
        print(result.stdout.decode(errors="replace"))
        raise Failure("exit code %d" % result.returncode)


def run_both(make):
    """Runs the deck at 1 and 4 threads, compares energy.out and leaves the
    current folder in the single-thread run; returns its energy rows."""
    one, four = tempfile.mkdtemp(prefix="kestrom_step_"), tempfile.mkdtemp(prefix="kestrom_step_")
    WORK.extend([one, four])
    run(make(1), one)
    run(make(4), four)
    with open(os.path.join(one, "energy.out"), "rb") as a, \
            open(os.path.join(four, "energy.out"), "rb") as b:
        check(a.read() == b.read(), "energy.out differs between 1 and 4 threads")
    os.chdir(one)
    return rows("energy.out")


def main():
    EXE[0] = os.path.abspath(sys.argv[1])
    case = sys.argv[2]
    physics = {"gaps": gaps, "rod": lambda: rod(400.0), "bullet": lambda: rod(3000.0),
               "ball": ball}[case]
    try:
        physics()
        if PROBLEMS:
            raise Failure("\n  ".join([""] + PROBLEMS))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        os.chdir("/")
        for work in WORK:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
