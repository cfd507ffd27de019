#!/usr/bin/env python3
"""Particle-domain decks in which the gas particles load the structure,
written here from their parameters, run in a fresh folder at 1 and 4
threads (history files alike byte for byte) and checked against the answers
of physics:

- ideal_gas: a closed box of six fixed walls holding an ideal gas: each
  wall's impulse rate per area in "particle_contact.out" is the gas pressure
  p = (gamma - 1) e = rho R T / M, opposite walls feel the same, the
  particle energy stays, and no particle gets out of the cavity (the result
  frames hold every particle inside it);
- gas_threads: the gas box at 1, 3 and 8 threads, a run that drops from 8
  to 3 threads midway and one that also returns to 8, every ".out" file
  alike;
- slug: an air slug at v0 onto a free flat plate in an open domain: particle
  plus plate momentum stays that of the slug, and the plate takes between
  m v0 and 2 m v0;
- blast (blast_long with ten times the particles): a TNT sphere detonated
  at its centre facing a fixed steel plate at Z = 2 m/kg^(1/3): the plate's
  overpressure impulse and the shock's arrival against LOAD_AIR_BLAST.
  Particle counts: 3.06e4 (CI: impulse 218 N s against 232, -6 %; arrival
  1.66 ms against 2.17 ms, -23 %), 3.06e5 slots, 295,022 air and 7,749 HE
  particles placed (long: impulse 207 N s against 232, -10.5 %; arrival
  1.88 ms against 2.17 ms, -13 %).

Columns of "particle_contact.out" (0-based): 0 time, 1 part id, 2..4 total
impulse, 5..7 from air, 8..10 from HE, ..., 17 largest penetration.

usage: run_contact_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts"))
import zek  # noqa: E402

R_GAS = 8.3145
STEEL = (7850.0, 2.1e11, 0.3)


def hexl(part, first_node, first_element, lo, hi):
    """One linear hexahedron of the part over the box lo..hi."""
    x = [(lo[0], lo[1], lo[2]), (hi[0], lo[1], lo[2]), (hi[0], hi[1], lo[2]),
         (lo[0], hi[1], lo[2]), (lo[0], lo[1], hi[2]), (hi[0], lo[1], hi[2]),
         (hi[0], hi[1], hi[2]), (lo[0], hi[1], hi[2])]
    nodes = ["%d, %.6f, %.6f, %.6f" % (first_node + k, p[0], p[1], p[2]) for k, p in enumerate(x)]
    element = "%d, %d, " % (first_element, part) + ", ".join(
        str(first_node + k) for k in range(8))
    return nodes, [element]


def plate(part, first_node, first_element, lo, hi, n):
    """A plate of n x n hexahedra over lo..hi (x and y divided, one layer)."""
    nodes, elements = [], []
    idx = {}
    for j in range(n + 1):
        for i in range(n + 1):
            for k in range(2):
                nid = first_node + len(idx)
                idx[(i, j, k)] = nid
                nodes.append("%d, %.6f, %.6f, %.6f" % (
                    nid, lo[0] + (hi[0] - lo[0]) * i / n, lo[1] + (hi[1] - lo[1]) * j / n,
                    lo[2] if k == 0 else hi[2]))
    e = first_element
    for j in range(n):
        for i in range(n):
            c = [idx[(i, j, 0)], idx[(i + 1, j, 0)], idx[(i + 1, j + 1, 0)], idx[(i, j + 1, 0)],
                 idx[(i, j, 1)], idx[(i + 1, j, 1)], idx[(i + 1, j + 1, 1)], idx[(i, j + 1, 1)]]
            elements.append("%d, %d, " % (e, part) + ", ".join(str(v) for v in c))
            e += 1
    return nodes, elements


def air_card(geometry, rho, e, gamma, covolume, molar):
    return ["*PARTICLE_AIR", '"air"', "1, 0", "USER%26d" % geometry,
            "%.6e, %.6e, %.6e, %.6e, %.6e, 0.2095" % (rho, e, gamma, covolume, molar), "0.0"]


# ---- ideal gas in a closed box ---------------------------------------------------------

GAS = dict(rho=1.2, e=2.5e5, gamma=1.4, covolume=0.001, molar=0.029)


def ideal_gas_deck(count, termination, t_ascii, t_frame=0.0, t_dump=0.0):
    """Cavity 0..1 (m) closed by six fixed steel walls 0.1 thick (parts 1..6:
    x0, x1, y0, y1, z0, z1), the gas only in the cavity; result frames every
    t_frame (0: none), restart dumps every t_dump (0: none)."""
    walls = [((-0.1, -0.1, -0.1), (0.0, 1.1, 1.1)), ((1.0, -0.1, -0.1), (1.1, 1.1, 1.1)),
             ((0.0, -0.1, -0.1), (1.0, 0.0, 1.1)), ((0.0, 1.0, -0.1), (1.0, 1.1, 1.1)),
             ((0.0, 0.0, -0.1), (1.0, 1.0, 0.0)), ((0.0, 0.0, 1.0), (1.0, 1.0, 1.1))]
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
           "*OUTPUT", "%s, %.6e" % ("%.6e" % t_frame if t_frame > 0.0 else "0.0", t_ascii) +
           (", %.6e" % t_dump if t_dump > 0.0 else ""),
           "*MAT_ELASTIC", '"steel"', "1, %g, %g, %g" % STEEL]
    for p in range(1, 7):
        out += ["*PART", '"wall %d"' % p, "%d, 1" % p]
    for p, (lo, hi) in enumerate(walls, start=1):
        nodes, elements = hexl(p, 100 * p + 1, p, lo, hi)
        out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
        out += ["*BC_MOTION", "6, %d, 7, 0" % p]
    out += ["*PARTICLE_DOMAIN", "100, 0, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "-0.2, -0.2, -0.2, 1.2, 1.2, 1.2", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
            "*GEOMETRY_BOX", '"cavity"', "5, 0", "0.0, 0.0, 0.0, 1.0, 1.0, 1.0"]
    out += air_card(5, **GAS)
    out.append("*END")
    return "\n".join(out) + "\n"


def run_both(exe, text, folder, names, timeout=600):
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "particles.k", threads=threads, timeout=timeout)
        files[threads] = {n: open(os.path.join(sub, n)).read() for n in names}
    for n in names:
        check(files[1][n] == files[4][n], "%s differs at 1 and 4 threads" % n)
    return os.path.join(folder, "t4")


def slope(points):
    """Least-squares slope of (t, y) points."""
    n = len(points)
    mt = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    num = sum((p[0] - mt) * (p[1] - my) for p in points)
    den = sum((p[0] - mt) ** 2 for p in points)
    return num / den


def contact_rows(path):
    """Rows of "particle_contact.out" by part id (0: the summary row)."""
    by_part = {}
    for r in rows(path):
        by_part.setdefault(int(r[1]), []).append(r)
    return by_part


def particles_outside(folder, lo, hi, slack):
    """[(time, count, lowest, highest coordinate)] of the live particles of
    every result frame that lie outside the box lo..hi by more than slack."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        frame = db.frame(number)
        live = {r.word(2): r.data[20:] for r in frame.records if r.kind() == 1050}
        xs = {r.word(2): r.floats(20) for r in frame.records
              if r.kind() == 1052 and r.word(4) == 2000}
        count, low, high = 0, hi, lo
        for group, flags in live.items():
            for j, flag in enumerate(flags):
                if not flag:
                    continue
                x = xs[group][3 * j:3 * j + 3]
                low, high = min(low, min(x)), max(high, max(x))
                if min(x) < lo - slack or max(x) > hi + slack:
                    count += 1
        out.append((time, count, low, high))
    return out


def ideal_gas(exe, folder):
    count = 20000
    out = run_both(exe, ideal_gas_deck(count, 8.0e-3, 8.0e-5, 2.0e-3), folder,
                   ("particle_contact.out", "particle_domain.out"))
    # Every particle stays in the cavity: one that got through a wall lies
    # beyond it, up to the domain box 0.2 outside.
    frames = particles_outside(out, 0.0, 1.0, 1e-4)
    check(len(frames) >= 4, "%d result frames" % len(frames))
    for time, outside, low, high in frames:
        check(outside == 0, "t = %g: %d particles outside the cavity (coordinates %g .. %g)"
              % (time, outside, low, high))
    domain = rows(os.path.join(out, "particle_domain.out"))
    # Particle energy (bulk and thermal air) of the unit cavity: the
    # translational part is 3/5 of it for gamma = 1.4, so p = (2/3) E_tr / V
    # = (gamma - 1) E / V, and with the gas's own values rho R T / M.
    e0 = domain[0][1] + domain[0][2]
    p_gas = (GAS["gamma"] - 1.0) * e0
    temperature = GAS["molar"] * (GAS["gamma"] - 1.0) * GAS["e"] / (R_GAS * GAS["rho"])
    p_ideal = GAS["rho"] * R_GAS * temperature / GAS["molar"]
    check(abs(p_gas - p_ideal) <= 0.03 * p_ideal, "gas energy %.5e against rho R T / M %.5e"
          % (p_gas, p_ideal))
    walls = contact_rows(os.path.join(out, "particle_contact.out"))
    # Wall normals out of the cavity: x0 feels -x, x1 +x, ...
    axis = {1: (2, -1), 2: (2, 1), 3: (3, -1), 4: (3, 1), 5: (4, -1), 6: (4, 1)}
    rate = {}
    for p, (col, sign) in axis.items():
        data = walls[p]
        check(len(data) > 50, "wall %d: only %d rows" % (p, len(data)))
        late = data[len(data) // 4:]
        rate[p] = sign * slope([(r[0], r[col]) for r in late])  # area 1 m^2
        check(abs(rate[p] - p_gas) <= 0.03 * p_gas,
              "wall %d: impulse rate %.5e, gas pressure %.5e" % (p, rate[p], p_gas))
    for a, b in ((1, 2), (3, 4), (5, 6)):
        check(abs(rate[a] - rate[b]) <= 0.03 * 0.5 * (rate[a] + rate[b]),
              "walls %d and %d: %.5e and %.5e" % (a, b, rate[a], rate[b]))
    for r in domain:
        check(abs(r[1] + r[2] - e0) <= 1e-4 * e0,
              "t = %g: particle energy %.6e, at start %.6e" % (r[0], r[1] + r[2], e0))


def ideal_gas_continued(exe, folder):
    """The gas box dumped halfway and continued from the dump with "d=": the
    first cycle after the dump is no start-up cycle (the gas contact's first
    pass belongs to the start time only), so the continued run ends with the
    whole run's dump bit for bit and writes rows of the whole run."""
    def run_ok(exe, text, sub, name="particles.k", args=(), threads=None):
        return run_deck_ok(exe, text, sub, name, args, threads)
    end = 1.0e-3
    names = ("particle_contact.out", "particle_domain.out")
    _, cont = scratch_runs.whole_and_continued(
        run_ok, exe, ideal_gas_deck(2000, end, end / 20, 0.0, 0.5 * end), folder, names,
        continued_rows=names)
    print("continued: %d contact rows after the dump, dumps bitwise equal"
          % len(scratch_runs.data_lines(cont, "particle_contact.out")))


def every_out(folder):
    """Every ".out" file of a run folder, "dt.out" without its clock column
    (the last one)."""
    files = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".out"):
            continue
        with open(os.path.join(folder, name)) as f:
            text = f.read()
        if name == "dt.out":
            text = "\n".join(l.rsplit(None, 1)[0] if l.strip() and not l.startswith("#") else l
                             for l in text.split("\n"))
        files[name] = text
    return files


def gas_threads(exe, folder):
    """The gas box with more gas particles than the gas contact runs alone
    (16,384): at 1, 3 and 8 threads the contact team differs, the bookings
    stay in particle order, and every ".out" file is the same byte for byte."""
    text = ideal_gas_deck(20000, 1.0e-3, 5.0e-5)
    files = {}
    for threads in (1, 3, 8):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "particles.k", threads=threads)
        files[threads] = every_out(sub)
    # A run that drops from 8 to 3 threads at cycle 20, as it does when other
    # work takes the cores, writes the same files and says so in kestrom.info.
    sub = os.path.join(folder, "t8to3")
    os.environ["KESTROM_TEST_THREAD_FALLBACK"] = "20:3"
    try:
        run_deck_ok(exe, text, sub, "particles.k", threads=8)
    finally:
        del os.environ["KESTROM_TEST_THREAD_FALLBACK"]
    with open(os.path.join(sub, "kestrom.info")) as f:
        check("goes on with 3 threads from cycle 20." in f.read(),
              "kestrom.info does not name the drop to 3 threads")
    files["8to3"] = every_out(sub)
    # A run that also returns to 8 threads at cycle 40, as it does when the
    # cores are free again.
    sub = os.path.join(folder, "t8to3to8")
    os.environ["KESTROM_TEST_THREAD_FALLBACK"] = "20:3:40"
    try:
        run_deck_ok(exe, text, sub, "particles.k", threads=8)
    finally:
        del os.environ["KESTROM_TEST_THREAD_FALLBACK"]
    with open(os.path.join(sub, "kestrom.info")) as f:
        info = f.read()
    check("goes on with 3 threads from cycle 20." in info and
          "goes on with 8 threads from cycle 40." in info,
          "kestrom.info does not name the drop to 3 threads and the return to 8")
    files["8to3to8"] = every_out(sub)
    check("particle_contact.out" in files[1], "no particle_contact.out")
    contact = contact_rows(os.path.join(folder, "t1", "particle_contact.out"))
    check(any(abs(r[2]) > 0.0 for r in contact[1]), "wall 1 took no impulse")
    for threads in (3, 8, "8to3", "8to3to8"):
        check(sorted(files[threads]) == sorted(files[1]),
              "other .out files at %s threads: %s" % (threads, sorted(files[threads])))
        for name in files[1]:
            check(files[threads][name] == files[1][name],
                  "%s differs at 1 and %s threads" % (name, threads))
    print("%d .out files alike at 1, 3 and 8 threads, from 8 to 3 and back to 8" % len(files[1]))


# ---- an air slug onto a free plate --------------------------------------------------------

SLUG = dict(rho=100.0, e=250.0, gamma=1.4, covolume=0.001, molar=0.029)
V0 = 200.0


def slug_deck(count, termination, t_ascii):
    """A cold dense air slug (z 0.3..0.5, the whole box across) carried at
    start by the velocity V0 of the carrier (ID 3; its elements are no contact faces and
    meet nothing), onto the free steel plate (ID 2) at z 0.7..0.72. The side
    walls of the domain reflect, its ends let particles out."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
           "*OUTPUT", "0.0, %.6e" % t_ascii,
           "*MAT_ELASTIC", '"steel"', "1, %g, %g, %g" % STEEL,
           "*PART", '"plate"', "2, 1", "*PART", '"carrier"', "3, 1"]
    nodes, elements = plate(2, 1, 1, (-0.05, -0.05, 0.7), (1.05, 1.05, 0.72), 4)
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    nodes, elements = hexl(3, 1001, 1001, (0.0, 0.0, 0.3), (1.0, 1.0, 0.5))
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    out += ["*INITIAL_VELOCITY", "6, 3, 0.0, 0.0, %g" % V0,
            "*PARTICLE_DOMAIN", "6, 2, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "0.0, 0.0, 0.0, 1.0, 1.0, 1.2", "1, 1, 0, 1, 1, 0", "0.0, 0, 0",
            "*GEOMETRY_PART", '"slug"', "7, 0", "3.0"]
    out += air_card(7, **SLUG)
    out.append("*END")
    return "\n".join(out) + "\n"


def printed_half(v):
    """Half a unit of the last digit of an e13.5 value."""
    return 0.0 if v == 0.0 else 0.5e-5 * 10.0 ** (math.floor(math.log10(abs(v))) + 1)


def slug(exe, folder):
    """The particle rows and the contact file hold the state before the gas
    contact of their cycle, the part file the plate after that cycle's
    forces: during the impact the plate runs one contact pass ahead, so the
    balance at every output is taken with the impulse the contact booked,
    the plate is checked between the impulse of its row and of the next, and
    gas plus plate equal the slug's momentum before and after the impact."""
    out = run_both(exe, slug_deck(10000, 2.5e-3, 2.5e-5), folder,
                   ("particle_contact.out", "particle_domain.out", "part.out"))
    domain = rows(os.path.join(out, "particle_domain.out"))
    body = [r for r in rows(os.path.join(out, "part.out")) if int(r[1]) == 2]
    booked = [r for r in rows(os.path.join(out, "particle_contact.out")) if int(r[1]) == 2]
    check(len(domain) == len(body) == len(booked) and len(domain) > 50,
          "%d domain rows, %d plate rows, %d contact rows" % (len(domain), len(body), len(booked)))
    p0 = domain[0][18]  # z momentum of the air
    mass = p0 / V0
    check(abs(mass - SLUG["rho"] * 0.2) <= 0.02 * SLUG["rho"] * 0.2,
          "slug mass %.5e, expected %.5e" % (mass, SLUG["rho"] * 0.2))
    for k, (gas, plate, imp) in enumerate(zip(domain, body, booked)):
        check(abs(gas[0] - plate[0]) <= 1e-9 and abs(gas[0] - imp[0]) <= 1e-9,
              "rows at %g, %g and %g" % (gas[0], plate[0], imp[0]))
        total = gas[18] + imp[4]
        allowed = 1e-5 * abs(p0) + printed_half(gas[18]) + printed_half(imp[4])
        check(abs(total - p0) <= allowed, "t = %g: particle %.6e + booked %.6e = %.6e, slug %.6e"
              % (gas[0], gas[18], imp[4], total, p0))
        ahead = booked[min(k + 1, len(booked) - 1)][4]
        floor = 1e-9 * abs(p0)  # the standing plate's round-off
        check(imp[4] - printed_half(imp[4]) - floor <= plate[17]
              <= ahead + printed_half(ahead) + floor,
              "t = %g: plate %.6e outside the booked %.6e .. %.6e" % (gas[0], plate[17], imp[4],
                                                                      ahead))
    for gas, plate in ((domain[1], body[1]), (domain[-1], body[-1])):
        total = gas[18] + plate[17]
        allowed = 1e-5 * abs(p0) + printed_half(gas[18]) + printed_half(plate[17])
        check(abs(total - p0) <= allowed, "t = %g: particle %.6e + plate %.6e = %.6e, slug %.6e"
              % (gas[0], gas[18], plate[17], total, p0))
    check(booked[-1][4] - booked[-2][4] == 0.0, "the impact is not over at the end")
    final = body[-1][17]
    check(mass * V0 <= final <= 2.0 * mass * V0,
          "plate momentum %.5e outside m v0 .. 2 m v0 = %.5e .. %.5e"
          % (final, mass * V0, 2 * mass * V0))


# ---- a TNT charge in front of a fixed plate ---------------------------------------------------

CHARGE = 1.0      # kg TNT
STANDOFF = 2.0    # m: Z = 2 m/kg^(1/3)
RHO_TNT = 1630.0


def blast_plate(extra, termination, t_ascii):
    """The fixed steel plate 1 x 1 x 0.05 m (ID 1, 4 x 4 elements) whose
    front face z = STANDOFF faces the charge at the origin."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
           "*OUTPUT", "0.0, %.6e" % t_ascii,
           "*MAT_ELASTIC", '"steel"', "1, %g, %g, %g" % STEEL, "*PART", '"plate"', "1, 1"]
    nodes, elements = plate(1, 1, 1, (-0.5, -0.5, STANDOFF), (0.5, 0.5, STANDOFF + 0.05), 4)
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + ["*BC_MOTION", "6, 1, 7, 0"]
    return "\n".join(out + extra + ["*END"]) + "\n"


def blast_particles_deck(count, termination, t_ascii):
    """Air over the domain box, which ends just behind the plate's front face
    (no air behind the plate), and the TNT sphere detonated at its centre.
    The box walls reflect, far enough that the shock they send back reaches
    the plate's centre after its positive phase."""
    radius = (3.0 * CHARGE / (4.0 * math.pi * RHO_TNT)) ** (1.0 / 3.0)
    return blast_plate([
        "*PARTICLE_DOMAIN", "6, 1, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
        "-1.5, -1.5, -1.5, 1.5, 1.5, %.3f" % (STANDOFF + 0.02), "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
        "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0",
        "*GEOMETRY_SPHERE", '"charge"', "2, 0", "0.0, 0.0, 0.0, %.5f" % radius,
        "*PARTICLE_HE", '"charge"', "2, 0", "TNT                          2", "0.0", "0.0",
        "*PARTICLE_DETONATION", "2, 0", "0.0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0"],
        termination, t_ascii)


def blast_reference_deck(termination, t_ascii):
    """The same plate under LOAD_AIR_BLAST of the same charge in free air,
    positive phase only."""
    return blast_plate([
        "*LOAD_AIR_BLAST", '"charge"', "7",
        "6, 1, %g, 0.0, 0.0, 0.0, 0, 0" % CHARGE, "0, 0, 0.0, 0, 0.0"], termination, t_ascii)


def integrate(points):
    """Running trapezoidal integral of (t, f) points."""
    out, total = [(points[0][0], 0.0)], 0.0
    for (t0, f0), (t1, f1) in zip(points, points[1:]):
        total += 0.5 * (f0 + f1) * (t1 - t0)
        out.append((t1, total))
    return out


def at(points, t):
    """Linear interpolation of (t, y) points at t."""
    for (t0, y0), (t1, y1) in zip(points, points[1:]):
        if t0 <= t <= t1:
            return y0 + (y1 - y0) * (t - t0) / (t1 - t0) if t1 > t0 else y1
    return points[-1][1]


def reaching(points, level):
    """First time the (t, y) points reach level."""
    for (t0, y0), (t1, y1) in zip(points, points[1:]):
        if y1 >= level:
            return t0 + (t1 - t0) * (level - y0) / (y1 - y0) if y1 > y0 else t1
    return points[-1][0]


def blast(exe, folder, count=30000, impulse_tolerance=0.4, arrival_tolerance=0.4,
          timeout=600):
    """The plate's normal overpressure impulse over the positive phase and
    the arrival of the shock (the time its impulse reaches a fifth of that
    of the positive phase) against LOAD_AIR_BLAST on the same plate (the
    force on the fixed plate is its reaction in "prescribed.out"). The
    particles also carry the ambient pressure: the impulse rate before any
    particle of the charge arrives is taken off as a line."""
    termination, t_ascii = 4.2e-3, 2.0e-5
    ref = os.path.join(folder, "reference")
    run_deck_ok(exe, blast_reference_deck(termination, t_ascii), ref, "blast.k", threads=2)
    force = [(r[0], -r[8]) for r in rows(os.path.join(ref, "prescribed.out")) if int(r[1]) == 1]
    peak = max(p[1] for p in force)
    positive = [p for p in force if p[1] > 1e-6 * peak]  # above round-off
    check(len(positive) > 10, "no positive phase in the reference")
    t_a, t_end = positive[0][0], positive[-1][0]
    # The positive phase: from the arrival to the first change of sign.
    for p in force:
        if p[0] > t_a and p[1] <= 1e-6 * peak:
            t_end = p[0]
            break
    ref_impulse = integrate([p for p in force if p[0] <= t_end])
    i_ref = ref_impulse[-1][1]
    arrival_ref = reaching(ref_impulse, 0.2 * i_ref)
    out = run_both(exe, blast_particles_deck(count, termination, t_ascii), folder,
                   ("particle_contact.out", "particle_domain.out"), timeout)
    plate = [r for r in rows(os.path.join(out, "particle_contact.out")) if int(r[1]) == 1]
    # Impulse on the plate along +z (away from the charge), HE impulse apart.
    total = [(r[0], r[4]) for r in plate]
    he = [(r[0], r[10]) for r in plate]
    first_he = next((t for t, v in he if v != 0.0), termination)
    quiet = [p for p in total if p[0] <= min(0.5 * arrival_ref, 0.9 * first_he)]
    check(len(quiet) > 5, "no quiet start: HE arrives at %g" % first_he)
    ambient = quiet[-1][1] / quiet[-1][0]
    check(abs(ambient - 1.01325e5) <= 0.1 * 1.01325e5, "ambient force %.4e, expected 1 atm"
          % ambient)
    excess = [(t, v - ambient * t) for t, v in total]
    arrival = reaching(excess, 0.2 * i_ref)
    duration = t_end - arrival_ref
    i_part = at(excess, min(arrival + duration, termination)) - at(excess, arrival) \
        + 0.2 * i_ref
    print("reference: arrival %.4e s, positive phase %.4e s, impulse %.4e N s"
          % (arrival_ref, duration, i_ref))
    print("particles: arrival %.4e s, impulse %.4e N s, ambient %.4e N"
          % (arrival, i_part, ambient))
    check(abs(i_part - i_ref) <= impulse_tolerance * i_ref,
          "impulse %.4e against %.4e" % (i_part, i_ref))
    check(abs(arrival - arrival_ref) <= arrival_tolerance * arrival_ref,
          "arrival %.4e against %.4e" % (arrival, arrival_ref))


def blast_long(exe, folder):
    # One run at 4 threads takes about 12 minutes on a loaded machine, the
    # run at 1 thread several times that.
    blast(exe, folder, count=300000, impulse_tolerance=0.25, arrival_tolerance=0.2,
          timeout=12000)


CASES = {"ideal_gas": ideal_gas, "ideal_gas_continued": ideal_gas_continued, "slug": slug,
         "gas_threads": gas_threads,
         "blast": blast, "blast_long": blast_long}



if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particles_contact"))
