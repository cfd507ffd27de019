#!/usr/bin/env python3
"""Particle decks of prescribed and carried motion, each run at 1 and at 4
threads: the two "particle_domain.out" and "particle_sub_domain.out" must be
the same byte for byte, and the particles of the result frames must move as
known.

usage: run_motion_case.py <kestrom> <case>

bc_motion: three soil grains far apart (SI). BC_MOTION on the geometry of
  grain 1 fixes y and drives x at 2 f(t), on the geometry of grain 2 drives
  z at f(t) (scale 0 read as 1), f rising linearly from 1 to 3 over the run;
  grain 3 has none. In every frame grain 1 sits at x0 + 2 F(t) with y and z
  held, grain 2 at z0 + F(t), grain 3 where it was (F the integral of f);
  in every row the soil momentum is (2 m1 f(t), 0, m2 f(t)).
soil_elastic, soil_damped: two soil grains driven at each other and let go
  before they touch: without damping they part with the kinetic energy they
  met with (e = 1, 2 %); with the damping value z of the grains, at e =
  exp(-pi zeta / sqrt(1 - zeta^2)), zeta = sqrt(2) z (3 %).
ignition: a TNT sphere in air without a detonation point; with an ignition
  threshold of 1e-3 K the collisions with the air ignite it and its chemical
  energy goes while the total stays (1e-5); with 1e9 K it never ignites.
follow: soil grains bound to a cube of edge L whose face x = 0 moves at
  V0 and face x = L at V0 + DV until the nodes stop at STOP: in every frame
  before the cube erodes (the part's volumetric erosion strain 0.1) a grain
  sits at its parametric place xi = x(0) / L of the stretched cube,
  V0 t + xi (L + DV t); set free by the erosion it keeps the speed of that
  place, V0 + DV xi, and so the same path, also after the nodes stop.
"""
import filecmp
import math
import re
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from deck_case import Failure, check, print_failure  # noqa: E402
import zek  # noqa: E402

T_END = 1.0e-3

DOMAIN = ("*PARTICLE_DOMAIN\n0, 0, %d\n%s\n1, 1, 1, 1, 1, 1\n0.0, 0, 0\n")


def soil(sub, geometry, friction=0.0, damping=0.0):
    return ("*PARTICLE_SOIL\n\"grain %d\"\n%d, 0\nUSER%26d\n" % (sub, sub, geometry) +
            "1600.0, 1.0e8, %g, %g, 0.6\n0.0\n" % (friction, damping))


def box(gid, lo, hi):
    return "*GEOMETRY_BOX\n\"g%d\"\n%d, 0\n%s\n" % (gid, gid, ", ".join("%g" % v for v in lo + hi))


def f(t):
    return 1.0 + 2.0 * t / T_END


def integral(t):
    return t + t * t / T_END


def bc_motion_deck():
    boxes = [((-0.04, -0.01, -0.01), (-0.02, 0.01, 0.01)),
             ((0.02, -0.01, -0.01), (0.04, 0.01, 0.01)),
             ((0.06, -0.01, -0.01), (0.08, 0.01, 0.01))]
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % T_END,
            "*OUTPUT", "1.0e-4, 1.0e-5, 0.0",
            "*CURVE", "7", "0.0, 1.0", "%g, 3.0" % T_END]
    text.append((DOMAIN % (3, "-0.2, -0.2, -0.2, 0.2, 0.2, 0.2")).rstrip())
    for g, (lo, hi) in enumerate(boxes, start=1):
        text.append(box(g, lo, hi).rstrip())
        text.append(soil(g, g).rstrip())
    text += ["*BC_MOTION", "G, 1, Y, 0, 0, 0, 0.0, 0.0", "V, X, 7, 2.0, 0",
             "*BC_MOTION", "G, 2, 0, 0, 0, 0, 0.0, 0.0", "V, Z, 7, 0.0, 0", "*END", ""]
    return "\n".join(text)


L, V0, DV, LIMIT = 0.01, 10.0, 10.0, 0.1
DT_MAX = 2.0e-6  # above the stable step of the cube
STOP = 1.3e-4  # the nodes stop


def follow_deck():
    nodes = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L),
             (0, L, L)]
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "2.0e-4",
            "*OUTPUT", "3.0e-5, 4.0e-5, 0.0",
            "*CURVE", "42", "0.0, 1.0", "%g, 1.0" % (STOP - 1e-5), "%g, 0.0" % STOP, "1.0, 0.0",
            "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3",
            "*PART", '"cube"', "1, 1, 0, 0.0, 0.0, 0.0, 0.0, %g" % LIMIT,
            "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    text += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(nodes)]
    for k, (x, _, _) in enumerate(nodes):
        text += ["*BC_MOTION", "%10d%10d%10d" % (0, k + 1, 5),
                 "%10d%10d%10d%10s" % (1, 1, 42, "%g" % (V0 + (DV if x > 0 else 0.0)))]
    text.append((DOMAIN % (200, "-0.05, -0.05, -0.05, 0.05, 0.05, 0.05")).rstrip())
    text += ["*GEOMETRY_PART", '"cube"', "5, 0", "1.0"]
    text += ["*PARTICLE_SOIL", '"bound"', "1, 0", "USER%26d%10s" % (5, "1.0"),
             "1600.0, 1.0e8, 0.0, 0.0, 0.6", "0.0", "*END", ""]
    return "\n".join(text)


def run(exe, deck, threads):
    folder = tempfile.mkdtemp(prefix="kestrom_particle_motion_%d_" % os.getpid())
    with open(os.path.join(folder, "deck.k"), "w") as out:
        out.write(deck)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    done = subprocess.run([exe, "i=deck.k"], cwd=folder, stdin=subprocess.DEVNULL, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170)
    screen = done.stdout.decode(errors="replace")
    return folder, done.returncode, screen


def grains(folder):
    """[(time, {sub-domain: [(x, v) of each live particle]})] of every frame."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        frame = db.frame(number)
        live = {r.word(2): r.data[20:] for r in frame.records if r.kind() == 1050}
        values = {}
        for r in frame.records:
            if r.kind() == 1052 and r.word(4) in (2000, 2001):
                values[(r.word(2), r.word(4))] = r.floats(20)
        groups = {}
        for group, flags in live.items():
            xs, vs = values[(group, 2000)], values[(group, 2001)]
            groups[group] = [(xs[3 * j:3 * j + 3], vs[3 * j:3 * j + 3])
                             for j, flag in enumerate(flags) if flag]
        out.append((time, groups))
    return out


def judge_bc_motion(frames, folder):
    first = frames[0][1]
    x0 = {g: first[g][0][0] for g in (1, 2, 3)}
    checked = 0
    for time, groups in frames[1:]:
        (x1, _), (x2, _), (x3, _) = groups[1][0], groups[2][0], groups[3][0]
        # A frame may lag its time by one step: 1 % of the path.
        path = integral(time)
        check(abs(x1[0] - (x0[1][0] + 2.0 * path)) <= 0.01 * 2.0 * path + 1e-7,
              "t = %g: grain 1 at x = %g, %g expected" % (time, x1[0], x0[1][0] + 2.0 * path))
        check(x1[1] == x0[1][1] and x1[2] == x0[1][2],
              "t = %g: grain 1 left its held axes: %s from %s" % (time, x1, x0[1]))
        check(abs(x2[2] - (x0[2][2] + path)) <= 0.01 * path + 1e-7 and x2[0] == x0[2][0],
              "t = %g: grain 2 at %s from %s" % (time, x2, x0[2]))
        check(x3 == x0[3], "t = %g: grain 3 moved to %s from %s" % (time, x3, x0[3]))
        checked += 1
    check(checked >= 9, "%d frames" % checked)
    # The soil momentum of the rows: grain 1 at 2 f(t) in x, grain 2 at f(t) in z.
    masses = particle_masses(folder)
    table = rows(folder)
    for r in table:
        t, px, py, pz = r[0], r[22], r[23], r[24]
        check(abs(px - 2.0 * masses[0] * f(t)) <= 0.01 * 2.0 * masses[0] * f(t) and py == 0.0,
              "t = %g: soil momentum (%g, %g)" % (t, px, py))
        check(abs(pz - masses[1] * f(t)) <= 0.01 * masses[1] * f(t), "t = %g: z momentum %g" % (t, pz))
    check(len(table) > 90, "%d rows" % len(table))
    print("%d frames, %d rows: the driven axes follow s f(t), the held ones stay"
          % (checked, len(table)))


def particle_masses(folder):
    with open(os.path.join(folder, "kestrom.info")) as f:
        return [float(m) for m in re.findall(r"^  Particle mass +(\S+)$", f.read(), re.M)]


def erosion_time(folder):
    path = os.path.join(folder, "eroded_elements.info")
    check(os.path.exists(path), "the cube did not erode")
    with open(path) as f:
        rows = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(rows) == 1, "eroded elements %s" % rows)
    return float(rows[0][2])


def judge_follow(frames, folder):
    t_eroded = erosion_time(folder)
    check(t_eroded < STOP, "the cube eroded at %g, after its nodes stopped" % t_eroded)
    first = frames[0][1][1]
    check(len(first) > 10, "%d bound grains" % len(first))
    xi = [x[0] / L for x, _ in first]
    check(all(0.0 < q < 1.0 for q in xi), "grains outside the cube")
    # A frame may lag its time by a step of the cube.
    reach = (V0 + DV) * DT_MAX
    bound = free = 0
    worst = [0.0]
    for time, groups in frames[1:]:
        now = groups[1]
        check(len(now) == len(first), "t = %g: %d grains" % (time, len(now)))
        # Bound, at the place xi of the stretched cube; free after the erosion,
        # at the speed of that place, which the nodes keep until STOP.
        for q, (x, _), (x0, _) in zip(xi, now, first):
            expected = V0 * time + q * (L + DV * time)
            worst[0] = max(worst[0], abs(x[0] - expected))
            check(abs(x[0] - expected) <= reach,
                  "t = %g: grain at %g, %g expected" % (time, x[0], expected))
            check(abs(x[1] - x0[1]) <= 1e-6 * L and abs(x[2] - x0[2]) <= 1e-6 * L,
                  "t = %g: grain left its line: %s from %s" % (time, x, x0))
        if time < t_eroded:
            bound += 1
        elif time > STOP + 2.0 * DT_MAX:
            free += 1
    check(bound >= 3 and free >= 2, "%d frames bound, %d free" % (bound, free))
    print("%d frames bound to the cube, %d moving on after its erosion at %g and the stop of "
          "its nodes; largest offset %g" % (bound, free, t_eroded, worst[0]))


def ignition_deck(threshold):
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "2.0e-4", "*OUTPUT", "1.0, 2.0e-6, 0.0",
        (DOMAIN % (4000, "0.0, 0.0, 0.0, 0.4, 0.2, 0.2")).rstrip(),
        "*GEOMETRY_SPHERE", '"charge"', "2, 0", "0.2, 0.1, 0.1, 0.03",
        "*PARTICLE_AIR", '"air"', "1, 0", "AIR%27d" % 0, "0.0", "0.0",
        "*PARTICLE_HE", '"charge"', "2, 0", "TNT%27d%10s%10s%10s" % (2, "0.0", "0.0",
                                                                 "%g" % threshold),
        "0.0", "0.0", "*END", ""])


def head_on_deck(z):
    """Two grains 0.06 apart driven at each other at 20 m/s by BC_MOTION until
    5e-4, then coasting into each other."""
    # A step of 5e-7 resolves the contact of about 4e-5 s.
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1.5e-3, 0.0, 0.0, 5.0e-7",
            "*OUTPUT", "1.0, 1.0e-5, 0.0", "*CURVE", "7", "0.0, 1.0", "1.0, 1.0",
            (DOMAIN % (2, "-0.2, -0.2, -0.2, 0.2, 0.2, 0.2")).rstrip()]
    boxes = [((-0.04, -0.01, -0.01), (-0.02, 0.01, 0.01)),
             ((0.02, -0.01, -0.01), (0.04, 0.01, 0.01))]
    for g, (lo, hi) in enumerate(boxes, start=1):
        text.append(box(g, lo, hi).rstrip())
        text.append(soil(g, g, 0.0, z).rstrip())
        text += ["*BC_MOTION", "G, %d, YZ, 0, 0, 0, 0.0, 5.0e-4" % g,
                 "V, X, 7, %g, 0" % (20.0 if g == 1 else -20.0)]
    text += ["*END", ""]
    return "\n".join(text)


def judge_head_on(z):
    """Kinetic energy of the soil after the impact over that before: e^2,
    with e = 1 without damping (2 %) and exp(-pi zeta / sqrt(1 - zeta^2)),
    zeta = 2 z sqrt(k m) / (2 sqrt(k m / 2)) = sqrt(2) z for the stored
    damping 2 z sqrt(k m) of two like grains (3 %)."""
    def judge(folders):
        table = rows(folders[0])
        before = [r for r in table if 5.5e-4 < r[0] < 7.5e-4]
        after = table[-20:]
        check(before and all(r[7] == 0.0 for r in before), "the grains touched too early")
        check(any(r[7] > 0.0 for r in table), "the grains never touched")
        check(all(r[7] == 0.0 for r in after), "the grains are still in contact at the end")
        ke0, ke1 = before[0][6], after[-1][6]
        zeta = math.sqrt(2.0) * z
        e = math.exp(-math.pi * zeta / math.sqrt(1.0 - zeta * zeta))
        measured = math.sqrt(ke1 / ke0)
        tolerance = 0.02 if z == 0.0 else 0.03
        check(abs(measured - e) <= tolerance * e, "restitution %g, %g expected" % (measured, e))
        print("restitution %g (%g expected)" % (measured, e))
    return judge


def rows(folder, name="particle_domain.out"):
    with open(os.path.join(folder, name)) as f:
        return [[float(v) for v in l.split()] for l in f if l.strip() and not l.startswith("#")]


def judge_ignition(folders):
    """Threshold 1e-3 K: the air's collisions ignite the charge and its
    chemical energy is released; 1e9 K: it never ignites."""
    hot, cold = rows(folders[0]), rows(folders[2])
    check(len(hot) > 50 and len(cold) > 50, "%d and %d rows" % (len(hot), len(cold)))
    check(hot[0][5] > 0.0, "no chemical energy at the start")
    check(all(r[5] == cold[0][5] for r in cold), "the cold charge lost chemical energy")
    check(hot[-1][5] < 0.5 * hot[0][5], "the hot charge kept %g of %g" % (hot[-1][5], hot[0][5]))
    total = [sum(r[1:7]) + r[14] + r[15] for r in hot]
    check(abs(total[-1] - total[0]) <= 1e-5 * total[0],
          "total energy %g -> %g" % (total[0], total[-1]))
    print("chemical energy %g -> %g with ignition, kept without" % (hot[0][5], hot[-1][5]))


CASES = {"bc_motion": (bc_motion_deck, judge_bc_motion),
         "follow": (follow_deck, judge_follow),
         "ignition": (lambda: ignition_deck(1e-3), judge_ignition),
         "soil_elastic": (lambda: head_on_deck(0.0), judge_head_on(0.0)),
         "soil_damped": (lambda: head_on_deck(0.1), judge_head_on(0.1))}


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    make, judge = CASES[case]
    folders, screen = [], ""
    try:
        for threads in (1, 4):
            folder, rc, screen = run(exe, make(), threads)
            folders.append(folder)
            check(rc == 0, "exit code %d at %d threads" % (rc, threads))
            check("Termination at time" in screen, "the run did not end normally")
        for name in ("particle_domain.out", "particle_sub_domain.out"):
            a, b = (os.path.join(f, name) for f in folders)
            check(os.path.exists(a), "no %s" % name)
            check(filecmp.cmp(a, b, shallow=False), "%s differs at 1 and 4 threads" % name)
        if case == "ignition":
            folder, rc, screen = run(exe, ignition_deck(1e9), 2)
            folders.append(folder)
            check(rc == 0, "exit code %d without ignition" % rc)
            judge(folders)
            return 0
        if case.startswith("soil_"):
            judge(folders)
            return 0
        frames = grains(folders[0])
        if case == "follow":
            judge(frames, folders[0])
        else:
            judge(frames, folders[0])
    except (Failure, OSError, ValueError, IndexError, KeyError) as fault:
        print_failure(fault, screen, case, tail=15)
        return 1
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
