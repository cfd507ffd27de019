#!/usr/bin/env python3
"""Soil grains pressing on structure faces, each deck written here from its
parameters and run at 1 and at 4 threads: "particle_domain.out",
"particle_sub_domain.out" and "particle_contact.out" must be the same byte
for byte, and the grains must behave as physics says.

usage: run_soil_contact_case.py <kestrom> <case>

soil_column: grains poured on a fixed plate under gravity come to rest; the
  plate's soil force in "particle_contact.out" then carries their weight,
  m g (1 %).
grain_on_face: one grain driven at a fixed plate (face mass far above the
  grain's) and let go before it touches: the penalty spring with the damping
  sqrt(k m) is an oscillator of damping ratio 1/2, so the grain leaves with
  e = exp(-pi 0.5 / sqrt(0.75)) = 0.163 of its speed (5 %).
grain_sphere: the same with contact type 1 (the grain as a sphere, half the
  damping, ratio 1/4): e = exp(-pi 0.25 / sqrt(1 - 1/16)) = 0.444 (5 %).
repose: a column of GRAINS grains (grain friction mu equal to the domain's,
  damping 0.3) collapses on a fixed plate until the grains' kinetic energy is
  below 1e-6 of the potential energy released; the slope of the heap, from a
  least-squares fit of its surface grains, is at most 5 degrees without
  friction, 20 to 45 degrees with mu = 0.5, grows with mu (0.2, 0.5, 0.8) and
  its two flanks agree within 3 degrees. The grains have no rotation (the
  pair and face laws act on their centres), so they cannot roll and the heap
  stands near the sliding limit of interlocked grains. Figures (1200
  grains, column 0.1 x 0.36, rest at about 1 s): mu 0: the grains slide off,
  no heap; mu 0.2: 11 and 9 degrees; mu 0.5: 41 and 45; mu 0.8: the column
  jams into a tower of 65 to 75 degrees that keeps shedding grains.
  Other decks tried, at rest by the same rule: the column 0.05 x 0.72 dropped
  from 0.1 (poured): mu 0.5: 45.7 and 41.2, mu 0.8: 47.5 and 64.6; the slab
  walls and the domain ends as fixed structure faces (they carry the grain
  friction): mu 0.2: 19.3 and 16.5, mu 0.5: 49.6 and 44.8, mu 0.8: 78 and 72
  (still creeping at 1.1 s).
  With 1200 grains the two flanks of one heap move by 3 to 5 degrees with the
  share of the flank fitted (the poured mu 0.5 heap: 43.7 and 42.7 over 10 to
  90 %, 41.0 and 41.3 over the whole flank), the size of the 3 degrees
  allowed, so the flank test needs more grains. Without friction the grains
  do not come to rest within 2.5 s: in the open domain they slide on the
  frictionless plate until they leave; closed by reflecting ends they lie
  flat (0 to 1.5 degrees) with a kinetic energy still 1.4e-4 of the
  potential energy released at 2.5 s (energy balance closed within 2 %, the
  late rises of the kinetic energy matched by potential energy released);
  with structure walls 3e-3, level from 1 to 2.5 s. The box faces act on
  grain centres by mirror reflection only, and over a fifth of the grains
  sit on the slab's wall lines.

domain_end: the grain of grain_on_face at 300 m/s, pressed into the plate
  when the particle domain's end time comes: the energy balance of
  "energy.out" holds (1 % of the grain's kinetic energy) across that row,
  the spring's energy leaving with the grain in the boundary flux.

push_through: the grain at 600 m/s comes to rest deep in the plate with a
  third of its energy in the spring, then lies beyond the face, which finds
  it no more: the balance holds (1 % of the grain's kinetic energy), what the
  spring held booked among the contact losses; continued from a dump taken
  while the spring holds its energy, bitwise as the whole run.

sphere_balance: the grain of grain_sphere (contact type 1) at 30 m/s, let go
  before it touches: its spring holds its energy in the domain's
  contact-spring column while it presses on the plate, its damping books
  (1 - e^2) of the grain's kinetic energy among the contact losses (1 %),
  and the balance holds (1 % of the grain's kinetic energy) at every row.

two_soils: air and two soil sub-domains (a bed on the plate, a block falling
  onto it) at 1 and 8 threads alike, and continued from a halfway dump
  bitwise as the whole run.

walled_slide: a frictionless column collapses on a fixed plate between two
  fixed end walls 0.02 thick standing on it (separate blocks, all of the
  part with ID 1, the reflecting domain box just outside them): no grain gets
  through a wall in any result frame. The grains at the bottom of the heap
  are held by the plate and pressed on by the heap; the wall must push
  them back as well, at the corner where it stands on the plate.

Columns of "particle_contact.out" (0-based): 0 time, 1 part id, 2..4 total
impulse, 5..16 air, HE, soil and SPH impulses, 17 largest penetration,
18..20 soil force, 21..23 SPH force. Columns of "particle_sub_domain.out":
0 time, 1 id, 2 mass, 3..5 velocity.
"""
import filecmp
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from deck_case import Failure, check, print_failure  # noqa: E402
from scratch_runs import hex_block, run_deck  # noqa: E402
import scratch_runs  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import zek  # noqa: E402

GRAVITY = 9.81
FILES = ("particle_domain.out", "particle_sub_domain.out", "particle_contact.out")


def plate(lo, hi, counts, youngs=2.1e9):
    """A fixed plate, the part with ID 1 (elastic, steel density), over lo..hi
    meshed with counts hexahedra; its top face is the contact face."""
    def position(i, j, k):
        return tuple(lo[a] + (hi[a] - lo[a]) * (i, j, k)[a] / counts[a] for a in range(3))
    nodes, elements, _ = hex_block(counts, position, 1)
    return (["*MAT_ELASTIC", "1, 7850.0, %g, 0.3" % youngs,
             "*PART", '"plate"', "1, 1", "*ELEMENT_SOLID"] + elements + ["*NODE"] + nodes +
            ["*BC_MOTION", "6, 1, 7, 0", "0, 0"])


def domain(count, lo, hi, friction=0.0, penalty=1.0e9, contact_type=0, faces=(1,) * 6,
           end=0.0):
    """The particle domain over lo..hi loading the part with ID 1, ending at
    end (0: never); the box faces x0, y0, z0, x1, y1, z1 reflect (1) or
    remove the particles that cross them (0), by default all reflecting."""
    return ["*PARTICLE_DOMAIN",
            "6, 1, %d, %g, %g, 0.0, 0.0, %g" % (count, friction, penalty, end),
            ", ".join("%g" % v for v in lo + hi),
            ", ".join("%d" % f for f in faces),
            "0.0, %d, 0" % contact_type]


def soil(sub, geometry, friction=0.0, damping=0.0, fill=0.6, stiffness=1.0e8):
    return ["*PARTICLE_SOIL", '"grains %d"' % sub, "%d, 0" % sub, "USER%26d" % geometry,
            "1600.0, %g, %g, %g, %g" % (stiffness, friction, damping, fill), "0.0"]


def box(gid, lo, hi):
    return ["*GEOMETRY_BOX", '"g%d"' % gid, "%d, 0" % gid,
            ", ".join("%g" % v for v in lo + hi)]


def gravity():
    return ["*CURVE", "9", "0.0, %g" % GRAVITY, "100.0, %g" % GRAVITY, "*LOAD_GRAVITY", "3, 9"]


def rows(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [[float(v) for v in l.split()] for l in f if l.strip() and not l.startswith("#")]


# ---- soil column ----------------------------------------------------------------------

COLUMN_END = 0.4


def soil_column_deck():
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % COLUMN_END,
            "*OUTPUT", "1.0, 0.005, 0.0"]
    text += plate((-0.05, -0.05, -0.02), (0.25, 0.25, 0.0), (6, 6, 1))
    text += domain(200, (0.0, 0.0, -0.05), (0.2, 0.2, 0.4), friction=0.3)
    text += box(2, (0.0, 0.0, 0.005), (0.2, 0.2, 0.2))
    text += soil(1, 2, friction=0.3, damping=0.3, stiffness=1.0e7)
    text += gravity() + ["*END", ""]
    return "\n".join(text)


def judge_soil_column(folder):
    contact = [r for r in rows(folder, "particle_contact.out") if int(r[1]) == 1]
    subs = rows(folder, "particle_sub_domain.out")
    check(len(contact) > 40, "%d contact rows" % len(contact))
    mass = sum(r[2] for r in subs if r[0] == subs[-1][0])
    late = [r for r in contact if r[0] > 0.75 * COLUMN_END]
    force = sum(r[20] for r in late) / len(late)
    weight = mass * GRAVITY
    check(abs(-force - weight) <= 0.01 * weight,
          "plate soil force %g, weight %g (mass %g)" % (force, weight, mass))
    print("plate soil force %g, weight %g" % (-force, weight))


# ---- two soil beds in air, threads and a restart -------------------------------------------

TWO_SOILS_END = 0.08


def two_soils_deck():
    """Air over the whole domain, then two soil sub-domains of other laws (the
    soil range starts after the air particles and holds two sub-domains): a
    bed on the fixed plate and a block above it that falls onto it under
    gravity; the grains keep contact lists across the cycles. Dumps halfway
    and at the end."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % TWO_SOILS_END,
            "*OUTPUT", "1.0, 0.002, %g" % (0.5 * TWO_SOILS_END)]
    text += plate((-0.05, -0.05, -0.02), (0.25, 0.25, 0.0), (6, 6, 1))
    text += domain(3000, (0.0, 0.0, -0.05), (0.2, 0.2, 0.3), friction=0.3)
    text += ["*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0"]
    text += box(2, (0.0, 0.0, 0.002), (0.2, 0.2, 0.06))
    text += box(3, (0.05, 0.05, 0.07), (0.15, 0.15, 0.12))
    text += soil(2, 2, friction=0.3, damping=0.3, stiffness=1.0e7)
    text += soil(3, 3, friction=0.5, damping=0.2, stiffness=2.0e7)
    text += gravity() + ["*END", ""]
    return "\n".join(text)


def two_soils(exe, work):
    """1 and 8 threads alike byte for byte; the 1-thread run continued from
    its halfway dump with "d=" ends bitwise as the whole run (its final dump
    and its history rows); the upper block has landed on the bed."""
    text = two_soils_deck()
    folders = {}
    for threads in (1, 8):
        folder = os.path.join(work, "t%d" % threads)
        code, screen = run_deck(exe, text, folder, "deck.k", threads=threads)
        check(code == 0 and "Termination at time" in screen,
              "the run at %d threads ended with %d:\n%s" % (threads, code, screen[-2500:]))
        folders[threads] = folder
    for name in FILES:
        a, b = (os.path.join(folders[t], name) for t in (1, 8))
        check(os.path.exists(a), "no %s" % name)
        check(filecmp.cmp(a, b, shallow=False), "%s differs at 1 and 8 threads" % name)
    final = "kestrom_database2.bin"
    scratch_runs.dumps_alike(os.path.join(folders[1], final), os.path.join(folders[8], final))
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(folders[1], name), cont)
    code, screen = run_deck(exe, None, cont, "deck.k", args=["d=kestrom_database1.bin"], threads=1)
    check(code == 0 and "Termination at time" in screen,
          "the continued run ended with %d:\n%s" % (code, screen[-2500:]))
    scratch_runs.dumps_equal(os.path.join(folders[1], final), os.path.join(cont, final))
    for name in FILES:
        scratch_runs.rows_of_whole_run(folders[1], cont, name)
    # Sub-domains 2 and 3 both hold grains, and the falling block has been
    # stopped by the bed: its mean vertical velocity is far below free fall's.
    subs = rows(folders[1], "particle_sub_domain.out")
    last = {int(r[1]): r for r in subs if r[0] == subs[-1][0]}
    check(2 in last and 3 in last and last[2][2] > 0.0 and last[3][2] > 0.0,
          "sub-domains at the end: %s" % sorted(last))
    free_fall = GRAVITY * TWO_SOILS_END
    check(abs(last[3][5]) < 0.5 * free_fall,
          "upper block falls at %g m/s (free fall %g)" % (last[3][5], free_fall))
    print("1 and 8 threads alike, the continued run bitwise; upper block at %g m/s"
          % last[3][5])


# ---- one grain on a rigid face -----------------------------------------------------------

V0 = 1.0
GRAIN_END = 0.05


def grain_deck(contact_type, speed=V0, end=GRAIN_END, step=1.5e-6, output=1.0e-4,
               release=0.015, domain_end=0.0, dump=0.0):
    """One grain (radius 0.0105) in a box 0.02 to 0.04 above the plate's top
    face, or its radius higher for the sphere, driven down at speed by
    BC_MOTION until release, then coasting into the plate. The step
    is held to a fiftieth of the contact's step limit (penalty 1e9 Pa/m)."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g, 0.0, 0.0, %g" % (end, step),
            "*OUTPUT", "1.0, %g, %g" % (output, dump), "*CURVE", "7", "0.0, 1.0", "1.0, 1.0"]
    text += plate((-0.05, -0.05, -0.05), (0.05, 0.05, 0.0), (1, 1, 1))
    text += domain(1, (-0.1, -0.1, -0.1), (0.1, 0.1, 0.1), contact_type=contact_type,
                   end=domain_end)
    lift = 0.015 if contact_type == 1 else 0.0
    text += box(2, (-0.01, -0.01, 0.02 + lift), (0.01, 0.01, 0.04 + lift))
    text += soil(1, 2)
    text += ["*BC_MOTION", "G, 2, XY, 0, 0, 0, 0.0, %g" % release, "V, Z, 7, %g, 0" % -speed]
    text += ["*END", ""]
    return "\n".join(text)


def judge_grain(expected):
    def judge(folder):
        subs = rows(folder, "particle_sub_domain.out")
        coast = [r for r in subs if 0.016 < r[0] < 0.017]
        check(coast, "no rows while the grain coasts")
        check(all(abs(r[5] + V0) < 1e-3 * V0 for r in coast),
              "the grain does not coast at %g: %s" % (-V0, [r[5] for r in coast]))
        after = subs[-1][5]
        check(after > 0.0, "the grain did not bounce back: vz %g" % after)
        e = after / V0
        check(abs(e - expected) <= 0.05 * expected, "restitution %g, %g expected" % (e, expected))
        print("restitution %g (%g expected)" % (e, expected))
    return judge


# ---- the domain ending while a grain presses on a face ------------------------------------

FAST = 300.0  # m/s
DOMAIN_END = 0.0151


def domain_end_deck():
    """The grain of grain_deck at FAST, let go just before it touches; the
    particle domain ends at DOMAIN_END while the grain is pressed into the
    plate and its penalty spring holds about a fifth of its energy."""
    return grain_deck(0, speed=FAST, end=0.015 + 0.1 / FAST, step=0.02 / FAST / 50,
                      output=0.002 / FAST, release=0.0148, domain_end=DOMAIN_END)


def balance_holds(energy, kinetic):
    """The energy balance of "energy.out" (its last column) stays within 1 %
    of the grain's kinetic energy at every row."""
    worst = max(abs(r[-1] - energy[0][-1]) for r in energy)
    check(worst <= 0.01 * kinetic, "energy balance moves by %g J of the grain's %g J"
          % (worst, kinetic))
    print("energy balance within %g J of the grain's %g J" % (worst, kinetic))


def judge_domain_end(folder):
    """The energy balance holds across the row at which the domain ends: the
    grain leaves play with its spring's energy in the boundary flux."""
    energy = rows(folder, "energy.out")
    kinetic = max(r[18] for r in energy)
    before = [r for r in energy if r[0] < DOMAIN_END]
    check(any(r[14] > 0.05 * kinetic for r in before),
          "the spring never holds a twentieth of the grain's %g J: %s"
          % (kinetic, max(r[14] for r in before)))
    check(energy[-1][0] > DOMAIN_END, "the run ends before the domain")
    balance_holds(energy, kinetic)


# ---- a grain as a sphere pushed against a face ------------------------------------------

SPHERE_SPEED = 30.0  # m/s
SPHERE_RELEASE = 0.02 / SPHERE_SPEED  # before the sphere touches


def sphere_balance_deck():
    return grain_deck(1, speed=SPHERE_SPEED, end=SPHERE_RELEASE + 0.08 / SPHERE_SPEED,
                      output=0.001 / SPHERE_SPEED, release=SPHERE_RELEASE)


def judge_sphere_balance(folder):
    energy = rows(folder, "energy.out")
    kinetic = 0.5 * rows(folder, "particle_sub_domain.out")[0][2] * SPHERE_SPEED ** 2
    check(abs(energy[0][18] - kinetic) <= 1e-3 * kinetic,
          "the grain starts with %g J, %g expected" % (energy[0][18], kinetic))
    spring = [r[14] for r in energy]
    check(max(spring) > 0.3 * kinetic, "the spring never holds 0.3 of the grain's %g J: %g"
          % (kinetic, max(spring)))
    check(spring[-1] == 0.0, "the contact has not ended: %g J still held" % spring[-1])
    e = rows(folder, "particle_sub_domain.out")[-1][5] / SPHERE_SPEED
    expected = math.exp(-math.pi * 0.25 / math.sqrt(1.0 - 1.0 / 16.0))
    check(abs(e - expected) <= 0.05 * expected, "restitution %g, %g expected" % (e, expected))
    losses = energy[-1][16]
    check(abs(losses - (1.0 - e * e) * kinetic) <= 0.01 * kinetic,
          "contact losses %g J, (1 - e^2) of %g J is %g" % (losses, kinetic,
                                                             (1.0 - e * e) * kinetic))
    balance_holds(energy, kinetic)
    print("restitution %g, losses %g J of %g, the spring held up to %g J"
          % (e, losses, kinetic, max(spring)))


# ---- a grain pushing through the plate's back face ----------------------------------------

PUSH = 600.0  # m/s
PUSH_DUMP = 0.0151  # the grain pressed into the plate, the spring holding 677 J


def push_through_deck():
    """The grain of grain_deck at PUSH: it comes to rest deep in the plate
    with a third of its energy in the penalty spring, then lies beyond the
    face it touched, which finds it no more. Dumps at PUSH_DUMP, while the
    spring holds its energy, and at the end."""
    return grain_deck(0, speed=PUSH, end=0.015 + 0.1 / PUSH, step=0.02 / PUSH / 50,
                      output=0.002 / PUSH, release=0.0148, dump=PUSH_DUMP)


def push_through(exe, work):
    """The spring's energy, left behind when the contact ends, stays in the
    balance (booked once among the contact losses), at 1 and 4 threads alike;
    the run continued from its dump taken during the contact ends bitwise as
    the whole run."""
    folder = run_both(exe, push_through_deck(), work)
    energy = rows(folder, "energy.out")
    kinetic = max(r[18] for r in energy)
    held = [r[14] for r in energy]
    check(max(held) > 0.2 * kinetic, "the spring never holds a fifth of the grain's %g J: %g"
          % (kinetic, max(held)))
    check(held[-1] < 1e-3 * kinetic, "the contact has not ended: %g J still held" % held[-1])
    balance_holds(energy, kinetic)
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(folder, name), cont)
    code, screen = run_deck(exe, None, cont, "deck.k", args=["d=kestrom_database1.bin"], threads=1)
    check(code == 0 and "Termination at time" in screen,
          "the continued run ended with %d:\n%s" % (code, screen[-2500:]))
    final = "kestrom_database2.bin"
    scratch_runs.dumps_equal(os.path.join(folder, final), os.path.join(cont, final))
    for name in FILES + ("energy.out",):
        scratch_runs.rows_of_whole_run(folder, cont, name)
    print("the continued run bitwise")


# ---- angle of repose --------------------------------------------------------------------

REPOSE_END = 2.5
REPOSE_FRAMES = 0.1
SLAB = 0.08  # thickness in y
COLUMN = (0.1, 0.36)  # width in x, height
GRAINS = 1200
REACH = 1.0  # the domain's half width in x
RUN_LIMIT = 3600  # s per run


def repose_deck(mu):
    """A column of GRAINS grains in a slab between reflecting walls y = 0 and
    SLAB collapses on a fixed plate wider than the domain; grains that slide
    out of the domain at x = +-REACH leave it (frictionless grains would
    otherwise bank up against reflecting walls). Result frames every
    REPOSE_FRAMES, history rows at the same times."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % REPOSE_END,
            "*OUTPUT", "%g, %g, 0.0" % (REPOSE_FRAMES, REPOSE_FRAMES)]
    text += plate((-REACH - 0.05, -0.05, -0.02), (REACH + 0.05, SLAB + 0.05, 0.0), (42, 1, 1))
    text += domain(GRAINS, (-REACH, 0.0, -0.05), (REACH, SLAB, COLUMN[1] + 0.1), friction=mu,
                   faces=(0, 1, 1, 0, 1, 1))
    half = 0.5 * COLUMN[0]
    text += box(2, (-half, 0.0, 0.005), (half, SLAB, 0.005 + COLUMN[1]))
    text += soil(1, 2, friction=mu, damping=0.3, stiffness=1.0e7)
    text += gravity() + ["*END", ""]
    return "\n".join(text)


def positions(folder):
    """[(time, [(x, y, z) of every live grain])] of the result frames."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        frame = db.frame(number)
        live = {r.word(2): r.data[20:] for r in frame.records if r.kind() == 1050}
        xs = {r.word(2): r.floats(20) for r in frame.records
              if r.kind() == 1052 and r.word(4) == 2000}
        grains = []
        for group, flags in live.items():
            grains += [tuple(xs[group][3 * j:3 * j + 3]) for j, flag in enumerate(flags) if flag]
        out.append((time, grains))
    return out


def surface(grains, radius):
    """{column: height of its top grain} over columns of width 2 r."""
    top = {}
    for x, _, z in grains:
        b = math.floor(x / (2.0 * radius))
        top[b] = max(top.get(b, -1.0), z)
    return top


def flank_slope(grains, radius, side):
    """Slope angle (degrees) of one flank of the heap (side +1: towards +x,
    -1: towards -x) from a least-squares line through its surface grains, the
    top grain of each column of width 2 r. The flank runs from the column of
    the summit outwards to its foot, the first column lower than 15 % of the
    summit (the grains spread on the plate beyond the toe lie in one or two
    layers); the line is fitted over the middle of that run, 20 to 80 % of
    its width from the summit, which leaves out grains perched on the summit
    and the toe of the heap. A flank of fewer than three columns is flat."""
    top = surface(grains, radius)
    if not top:
        return 0.0
    summit = max(top, key=lambda b: (top[b], -abs(b)))
    b = summit
    while b in top and top[b] >= 0.15 * top[summit]:
        b += side
    run = abs(b - summit)
    points = [((c + 0.5) * 2.0 * radius, top[c]) for c in range(summit, b, side)
              if 0.2 * run <= abs(c - summit) <= 0.8 * run]
    if len(points) < 3:
        return 0.0
    n = len(points)
    mx = sum(p[0] for p in points) / n
    mz = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    sxz = sum((p[0] - mx) * (p[1] - mz) for p in points)
    return math.degrees(math.atan(max(0.0, -side * sxz / sxx))) if sxx > 0.0 else 0.0


def echoed_radius(folder):
    """The grain radius the set-up echoes to "kestrom.info"."""
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line.strip().startswith("Particle radius"):
                return float(line.split()[-1])
    raise Failure("no grain radius in kestrom.info")


def repose_angles(folder):
    """The two flank angles of the heap in the first frame in which the
    grains are at rest: kinetic energy (history row of that time) below 1e-6
    of the potential energy released since the start."""
    frames = positions(folder)
    subs = rows(folder, "particle_sub_domain.out")
    history = rows(folder, "particle_domain.out")
    first = frames[0][1]
    check(first, "no grains at the start")
    grain_mass = subs[0][2] / len(first)
    rest = None
    for time, grains in frames[1:]:
        check(grains, "no grains left at %g" % time)
        # Grains that slid off the plate left the domain at the plate's level.
        released = grain_mass * GRAVITY * (sum(g[2] for g in first) - sum(g[2] for g in grains))
        kinetic = min(history, key=lambda r: abs(r[0] - time))[6]
        if released > 0.0 and kinetic < 1e-6 * released:
            rest = grains
            break
    check(rest is not None, "the grains never came to rest (last kinetic energy %g, released %g)"
          % (kinetic, released))
    radius = echoed_radius(folder)
    return flank_slope(rest, radius, 1), flank_slope(rest, radius, -1)


def judge_repose(exe, work):
    angles = {}
    for mu in (0.0, 0.2, 0.5, 0.8):
        text = repose_deck(mu)
        if mu == 0.5:
            folder = run_both(exe, text, os.path.join(work, "mu05"), RUN_LIMIT)
        else:
            folder = os.path.join(work, "mu%g" % mu)
            code, screen = run_deck(exe, text, folder, "deck.k", threads=2, timeout=RUN_LIMIT)
            check(code == 0, "mu %g: the run ended with %d:\n%s" % (mu, code, screen[-2500:]))
        right, left = repose_angles(folder)
        print("mu %g: flanks %.1f and %.1f degrees" % (mu, right, left))
        check(abs(right - left) <= 3.0, "mu %g: flanks %g and %g degrees" % (mu, right, left))
        angles[mu] = 0.5 * (right + left)
    check(angles[0.0] <= 5.0, "without friction the heap stands at %g degrees" % angles[0.0])
    check(20.0 <= angles[0.5] <= 45.0, "mu 0.5: %g degrees" % angles[0.5])
    check(angles[0.2] < angles[0.5] < angles[0.8],
          "the angle does not grow with mu: %s" % sorted(angles.items()))


# ---- a column sliding against thin end walls ---------------------------------------------

WALL_AT = 0.3  # inner faces of the end walls, x = +-WALL_AT
WALL = 0.02  # wall thickness
WALLED_END = 0.45


def walled_slide_deck():
    """Plate z -0.02 .. 0 and two walls z 0 .. 0.4 at x = +-(WALL_AT .. WALL_AT +
    WALL), all fixed, of the part with ID 1; 600 grains (radius about 0.009)
    in a column 0.1 wide, 0.36 high between the reflecting slab walls y = 0
    and SLAB; result frames every 0.05 s."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g" % WALLED_END,
            "*OUTPUT", "0.05, 0.05, 0.0",
            "*MAT_ELASTIC", "1, 7850.0, 2.1e9, 0.3", "*PART", '"walls"', "1, 1"]
    nodes, elements = [], []
    first_node = first_element = 1
    outer = WALL_AT + WALL
    for lo, hi, counts in (((-outer, -0.05, -0.02), (outer, SLAB + 0.05, 0.0), (12, 1, 1)),
                           ((-outer, -0.05, 0.0), (-WALL_AT, SLAB + 0.05, 0.4), (1, 1, 8)),
                           ((WALL_AT, -0.05, 0.0), (outer, SLAB + 0.05, 0.4), (1, 1, 8))):
        def position(i, j, k, lo=lo, hi=hi, counts=counts):
            return tuple(lo[a] + (hi[a] - lo[a]) * (i, j, k)[a] / counts[a] for a in range(3))
        n, e, ids = hex_block(counts, position, 1, first_node, first_element)
        nodes += n
        elements += e
        first_node += len(ids)
        first_element += len(e)
    text += ["*ELEMENT_SOLID"] + elements + ["*NODE"] + nodes + ["*BC_MOTION", "6, 1, 7, 0", "0, 0"]
    text += domain(600, (-outer - 0.01, 0.0, -0.05), (outer + 0.01, SLAB, 0.46))
    text += box(2, (-0.05, 0.0, 0.005), (0.05, SLAB, 0.365))
    text += soil(1, 2, friction=0.0, damping=0.3, stiffness=1.0e7)
    text += gravity() + ["*END", ""]
    return "\n".join(text)


def judge_walled_slide(folder):
    frames = positions(folder)
    check(len(frames) >= 8, "%d result frames" % len(frames))
    reached = 0.0
    for time, grains in frames:
        check(grains, "no grains at %g" % time)
        through = [g for g in grains if abs(g[0]) > WALL_AT + 1e-3]
        check(not through, "t = %g: %d grains through the walls, at x %s"
              % (time, len(through), sorted(round(g[0], 4) for g in through)[:10]))
        reached = max(reached, max(abs(g[0]) for g in grains))
    # The heap spread to the walls: the test met the corner.
    check(reached > WALL_AT - 0.02, "the grains reached only |x| = %g" % reached)
    print("no grain through the walls; the grains reached |x| = %g" % reached)


CASES = {
    "soil_column": (soil_column_deck, judge_soil_column),
    "grain_on_face": (lambda: grain_deck(0),
                      judge_grain(math.exp(-math.pi * 0.5 / math.sqrt(0.75)))),
    "grain_sphere": (lambda: grain_deck(1),
                     judge_grain(math.exp(-math.pi * 0.25 / math.sqrt(1.0 - 1.0 / 16.0)))),
    "walled_slide": (walled_slide_deck, judge_walled_slide),
    "domain_end": (domain_end_deck, judge_domain_end),
    "sphere_balance": (sphere_balance_deck, judge_sphere_balance),
}


def run_both(exe, text, work, timeout=600):
    """The deck at 1 and 4 threads; the history files alike byte for byte."""
    folders = []
    for threads in (1, 4):
        folder = os.path.join(work, "t%d" % threads)
        code, screen = run_deck(exe, text, folder, "deck.k", threads=threads, timeout=timeout)
        check(code == 0 and "Termination at time" in screen,
              "the run at %d threads ended with %d:\n%s" % (threads, code, screen[-2500:]))
        folders.append(folder)
    for name in FILES:
        a, b = (os.path.join(f, name) for f in folders)
        check(os.path.exists(a), "no %s" % name)
        check(filecmp.cmp(a, b, shallow=False), "%s differs at 1 and 4 threads" % name)
    return folders[0]


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_particle_contact_%s_%d_" % (case, os.getpid()))
    try:
        if case == "repose":
            judge_repose(exe, work)
        elif case == "two_soils":
            two_soils(exe, work)
        elif case == "push_through":
            push_through(exe, work)
        else:
            make, judge = CASES[case]
            judge(run_both(exe, make(), work))
    except (Failure, OSError, ValueError, IndexError, KeyError, ZeroDivisionError) as fault:
        print_failure(fault, "", case)
        print("work folder:", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
