#!/usr/bin/env python3
"""Coarse copies of the particle blast example (examples/particle_blast_plate.py),
run on the real executable and checked against physics:

- held: the clamped plate's impulse (particle_contact.out, the plate) within
  [0.5, 2] of the positive-phase reflected impulse of the empirical blast
  curves (the Kingery-Bulmash fits of the air-blast load, evaluated here and
  integrated over the plate's front face); nothing on the plate before half
  the empirical arrival time at its centre; the in-plane impulse below 1 % of
  the normal one (symmetry); every ".out" file alike at 1 and 8 threads (the
  clock column of "dt.out" aside) and the last frame's particle records too;
  the last frame read through scripts/zek.py: every live particle of the
  final dump in it with its position, a finite velocity and its kind, the
  plate's nodes where node.out puts them;
- free: the free plate: particle momentum (the particles that left through
  the open faces counted, checked against the particles of the dumps)
  + plate momentum stays within 1 % of the peak plate momentum at every
  output row, the detonation's included, in x, y and z; the energy balance (particle energies +
  boundary flux + contact account + plate energies) within 2 % of the
  charge's energy at every output row;
- deflection (the example's own deck, deflection_long, run by hand, not
  among the CTest cases): the held plate's peak centre deflection within
  30 % of that under LOAD_AIR_BLAST, each peak a true one (the centre has
  sprung back from it before the run ends); at 10,000 and 40,000 particles
  it is about 0.68 of it, as the plate's impulse is about 0.7 of the
  empirical one, so the check fails by a few per cent;
- convergence (convergence_long, the example's own deck): the held plate's
  impulse at 2,500, 10,000 and 40,000 particles, the two finest within 5 %
  of each other;
- buried: the charge under soil gives the free plate more impulse than the
  same charge in free air at the same stand-off, no soil particle passes
  through the plate, momentum and energy as above, and the balance of
  "energy.out", which holds the particle contacts' dissipation (Wcont), moves
  as those energies do and stays within 0.2 % of the charge's energy where
  it started at every row.

usage: check_particle_blast_plate.py <kestrom> <particle_blast_plate.py> <case>
       (a case name ending in "_long" runs the example's own deck, 10,000
       particles, instead of the coarse copy)
"""
import math
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from history_rows import rows  # noqa: E402
from scratch_runs import check  # noqa: E402
import compare_dumps  # noqa: E402
import example_runs  # noqa: E402
import zek  # noqa: E402
from check_perforation import without_clock  # noqa: E402

# The coarse copy: 0.1 kg TNT 0.25 m below a 300 mm square, 4 mm plate of
# 10 x 10 x 2 elements, 3,000 particles, 0.3 ms (the empirical positive
# phase on the plate ends by about 0.25 ms).
CHARGE, STANDOFF, SIZE, THICKNESS = 0.1, 0.25, 0.3, 4.0e-3
END, OUTPUT = 3.0e-4, 5.0e-6
COARSE = ["--charge", str(CHARGE), "--standoff", str(STANDOFF), "--size", str(SIZE),
          "--thickness", str(THICKNESS), "--particles", "3000", "--across", "10",
          "--end", str(END), "--output", str(OUTPUT), "--frames", "1.0e-4"]
KINDS = {1: "air", 2: "HE", 3: "soil"}


# ---- the empirical blast curves ---------------------------------------------------------

def fit(coefficients, z):
    ln = math.log(z)
    return math.exp(sum(c * ln ** k for k, c in enumerate(coefficients)))


def free_air(w, r, theta):
    """Positive-phase impulse (Pa s) and arrival time (s) of a free-air burst
    of w kg TNT at r m, seen at incidence theta: the surface-burst curves of
    the mass w/1.8, the peak blended from side-on to reflected by cos(theta)
    and the Friedlander wave of the reflected impulse scaled with that peak."""
    w3 = (w / 1.8) ** (1.0 / 3.0)
    z = r / w3
    pr = 1e3 * fit((9.006, -2.6893, -0.6295, 0.1011, 0.29255, 0.13505, 0.019736) if z < 2 else
                   (8.8396, -1.733, -2.64, 2.293, -0.8232, 0.14247, -0.0099), z)
    if z < 2.9:
        pso = fit((7.2106, -2.1069, -0.3229, 0.1117, 0.0685), z)
    elif z < 23.8:
        pso = fit((7.5938, -3.0523, 0.40977, 0.0261, -0.01267), z)
    else:
        pso = fit((6.0536, -1.4066), z)
    pso *= 1e3
    ir = fit((6.7853, -1.3466, 0.101, -0.01123), z) * w3  # kPa ms = Pa s
    if 0.06 <= z < 1.59:
        ta = fit((-0.7604, 1.8058, 0.1257, -0.0437, -0.031, -0.00669), z)
    else:
        ta = fit((-0.7137, 1.5732, 0.5561, -0.4213, 0.1054, -0.00929), z)
    p0 = pso + (pr - pso) * max(math.cos(theta), 0.0)
    return ir * p0 / pr, 1e-3 * ta * w3


def empirical_plate_impulse(w, standoff, size, cells=60):
    """The normal impulse of the curves over the square front face (midpoint
    rule on cells x cells) and the arrival at its centre."""
    h = size / cells
    total = 0.0
    for i in range(cells):
        for j in range(cells):
            x, y = -0.5 * size + (i + 0.5) * h, -0.5 * size + (j + 0.5) * h
            r = math.sqrt(x * x + y * y + standoff * standoff)
            impulse, _ = free_air(w, r, math.acos(standoff / r))
            total += impulse * h * h
    return total, free_air(w, standoff, 0.0)[1]


# ---- runs and their files ---------------------------------------------------------------

def write_deck(generator, folder, args, dump=None):
    os.makedirs(folder, exist_ok=True)
    text = subprocess.run([sys.executable, generator] + args, stdout=subprocess.PIPE,
                          check=True, text=True).stdout
    if dump is not None:  # the "*OUTPUT" card gains the dump interval
        lines = text.split("\n")
        at = lines.index("*OUTPUT") + 2
        lines[at] += ", %.4e" % dump
        text = "\n".join(lines)
    with open(os.path.join(folder, "p.k"), "w") as f:
        f.write(text)


def run(exe, folder, threads):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    done = subprocess.run([exe, "i=p.k"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1200)
    screen = done.stdout.decode(errors="replace")
    check(done.returncode == 0 and "Termination at time" in screen,
          "the run in %s at %d threads ended with %d:\n%s"
          % (folder, threads, done.returncode, screen[-2000:]))


def plate_rows(folder, name, column):
    return [(r[0], r[column:column + 3]) for r in rows(os.path.join(folder, name))
            if int(r[1]) == 1]


class ParticleState:
    """Particle arrays of one restart dump."""

    def __init__(self, path):
        dump = compare_dumps.Dump(path)
        names = compare_dumps.slot_names()
        self.time = dump.rg(1)

        def array(pool, name):
            k = names[pool].index(name)
            raw = compare_dumps.content(dump, pool, k, len(names[pool]))
            fmt, width = compare_dumps.POOL_FORMATS[pool]
            return struct.unpack("<%d%s" % (len(raw) // width, fmt[1]), raw)

        idata = array("i", "ip_pdomain_idata")
        self.counts = idata[:4]
        self.coord = array("s", "ip_pdomain_coord")
        self.velo = array("s", "ip_pdomain_velo")
        self.mass = array("s", "ip_pdomain_mass")
        self.leak = array("i", "ip_pdomain_leak")
        self.element = array("i", "ip_pdomain_element")
        self.n = sum(self.counts)
        # The plate's momentum (every node of the model is the plate's).
        mass = array("r", "ip_node_mass")
        velo = array("r", "ip_node_velo")
        self.plate = [sum(m * velo[3 * j + c] for j, m in enumerate(mass)) for c in range(3)]

    def kind(self, i):
        """1 air, 2 HE, 3 soil, 4 SPH of particle i (0-based)."""
        bound = 0
        for k, c in enumerate(self.counts, start=1):
            bound += c
            if i < bound:
                return k
        raise IndexError(i)

    def momenta(self):
        """Momentum of the particles out of play that no element holds (those
        that left through the open faces; the slots never filled carry no
        velocity) and of the particles in play."""
        out, live = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]
        for i in range(self.n):
            if self.leak[i] == 0:
                into = live
            elif self.leak[i] == 1 and self.element[2 * i] == 0:
                into = out
            else:
                continue
            for c in range(3):
                into[c] += self.mass[i] * self.velo[4 * i + c]
        return out, live


def dumps(folder):
    return [os.path.join(folder, f) for f in sorted(os.listdir(folder))
            if f.startswith("kestrom_database") and f.endswith(".bin")]


def printed_half(v):
    """Half a unit of the last digit of an e13.5 value."""
    return 0.0 if v == 0.0 else 0.5e-5 * 10.0 ** (math.floor(math.log10(abs(v))) + 1)


def nearest_row(data, t):
    return min(data, key=lambda r: abs(r[0] - t))


# ---- checks ---------------------------------------------------------------------------------

def check_balance(folder):
    """Momentum (at the dumps) and energy (at every row) of a free plate; the
    peak plate momentum."""
    domain = rows(os.path.join(folder, "particle_domain.out"))
    plate = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 1]
    check(len(domain) == len(plate) and len(domain) > 20,
          "%d domain rows, %d plate rows" % (len(domain), len(plate)))
    peak = max(math.sqrt(sum(v * v for v in r[15:18])) for r in plate)
    check(peak > 0.0, "the plate never moves")
    # The charge's energy: the chemical energy before the detonation.
    charge = max(r[5] for r in domain)
    energy = []
    for d, p in zip(domain, plate):
        particles = sum(d[k] for k in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
        energy.append(particles + p[6] + p[9] + p[10] + p[11])  # kinetic, elastic, plastic, heat
    worst = max(abs(e - energy[0]) for e in energy)
    check(worst <= 0.02 * charge, "energy balance moves by %.4g J of the charge's %.4g J"
          % (worst, charge))
    # The momenta of "particle_domain.out" hold the particles that left
    # through the open faces with the velocity they left at: at every dump
    # at an output time they are the in-play particles' plus the outflow.
    # The dump holds particles and plate at one instant; the part rows may run
    # one contact pass ahead of the particle rows, so the plate's momentum is
    # taken from each side's own source and a pass's share (within the 1 % of
    # the peak plate momentum of the balance below) is allowed beyond the
    # printed digits: the outflow itself is larger than the peak.
    check(domain[-1][5] <= 1e-6 * charge, "the charge has not burnt out")
    states = sorted((ParticleState(path) for path in dumps(folder)), key=lambda s: s.time)
    states = [s for s in states if abs(nearest_row(domain, s.time)[0] - s.time) <= 1e-9]
    check(len(states) >= 3, "only %d dumps at output rows" % len(states))
    for s in states:
        d, p = nearest_row(domain, s.time), nearest_row(plate, s.time)
        out, live = s.momenta()
        for c in range(3):
            listed = sum(d[16 + 3 * k + c] for k in range(4)) + p[15 + c] - s.plate[c]
            # Five printed digits of each kind's value, 32-bit velocities.
            allowed = sum(printed_half(d[16 + 3 * k + c]) + 1e-5 * abs(d[16 + 3 * k + c])
                          for k in range(4)) + printed_half(p[15 + c]) + 0.01 * peak
            check(abs(listed - live[c] - out[c]) <= allowed,
                  "t = %g: momentum %s %.6g listed, %.6g in play + %.6g left"
                  % (s.time, "xyz"[c], listed, live[c], out[c]))
    out, _ = states[-1].momenta()
    check(max(abs(v) for v in out) > 0.1 * peak, "little momentum left the box: %s" % out)
    # From the start on: the detonation gives the charge no momentum.
    reference = [sum(domain[0][16 + 3 * k + c] for k in range(4)) + plate[0][15 + c]
                 for c in range(3)]
    for d, p in zip(domain, plate):
        for c in range(3):
            total = sum(d[16 + 3 * k + c] for k in range(4)) + p[15 + c]
            check(abs(total - reference[c]) <= 0.01 * peak,
                  "t = %g: momentum %s %.5g, at %g %.5g (peak plate momentum %.4g)"
                  % (d[0], "xyz"[c], total, domain[0][0], reference[c], peak))
    return peak, worst / charge, domain[-1], plate[-1]


def frame_check(folder):
    """The last frame through the reader: every particle in play in the
    final dump is live in the frame with the dump's position, a finite
    velocity and its kind; the plate's history nodes where node.out puts
    them."""
    db = zek.Database(folder)
    number, time = db.frames()[-1]
    check(abs(time - END) <= 1e-3 * END, "last frame at %g" % time)
    _, records = zek.read(os.path.join(folder, "kestrom_%04d.zek" % number), False,
                          db.compressed)
    live, coords, velos = {}, {}, {}
    for r in records:
        key = (r.word(2), r.word(3))
        if r.kind() == 1050:
            live[key] = list(struct.unpack_from("<%dB" % (len(r.data) - 20), r.data, 20))
        elif r.kind() == 1052 and r.word(4) == 2000:
            coords[key] = r.floats(20)
        elif r.kind() == 1052 and r.word(4) == 2001:
            velos[key] = r.floats(20)
    state = ParticleState(dumps(folder)[-1])
    check(abs(state.time - time) <= 1e-9, "final dump at %g, frame at %g" % (state.time, time))
    in_play = {}
    for i in range(state.n):
        if state.leak[i] == 0:
            in_play.setdefault(state.kind(i), []).append(
                tuple(state.coord[4 * i:4 * i + 3]))
    found = {}
    for key, flags in live.items():
        kind = key[1] // 1000
        check(kind in KINDS, "particle group kind %d" % key[1])
        x, v = coords[key], velos[key]
        check(len(x) == len(v) == 3 * len(flags), "group %s: %d flags, %d and %d values"
              % (key, len(flags), len(x), len(v)))
        for j, f in enumerate(flags):
            if f != 1:
                continue
            check(all(math.isfinite(c) and abs(c) < 1e5 for c in v[3 * j:3 * j + 3]),
                  "group %s particle %d: velocity %s" % (key, j, v[3 * j:3 * j + 3]))
            found.setdefault(kind, []).append(tuple(x[3 * j:3 * j + 3]))
    for kind in set(found) | set(in_play):
        check(sorted(found.get(kind, [])) == sorted(in_play.get(kind, [])),
              "%s: %d live particles in the frame, %d in play in the dump"
              % (KINDS.get(kind, kind), len(found.get(kind, [])), len(in_play.get(kind, []))))
    # The plate: the history nodes (back and front face centre) in the frame.
    ids = list(db.node_ids())
    xyz = db.frame(number).array("Coordinate")
    last = {}
    for r in rows(os.path.join(folder, "node.out")):
        last[int(r[1])] = r
    for node, r in last.items():
        k = ids.index(node)
        check(abs(xyz[k][2] - r[4]) <= 1.01 * printed_half(r[4]),
              "node %d at z = %.7g in the frame, %.7g in node.out" % (node, xyz[k][2], r[4]))
    return {KINDS[k]: len(v) for k, v in found.items()}


def at_one_and_eight(exe, generator, work, args):
    """The deck at 1 and 8 threads: every ".out" file alike (the clock
    column of "dt.out" aside), every frame file byte for byte."""
    one, eight = os.path.join(work, "t1"), os.path.join(work, "t8")
    for folder, threads in ((one, 1), (eight, 8)):
        write_deck(generator, folder, args, dump=END)
        run(exe, folder, threads)
    outs = sorted(n for n in os.listdir(one) if n.endswith(".out"))
    check(len(outs) >= 5 and outs == sorted(n for n in os.listdir(eight) if n.endswith(".out")),
          "files: %s" % outs)
    for name in outs:
        check(without_clock(os.path.join(one, name)) == without_clock(os.path.join(eight, name)),
              "%s differs between 1 and 8 threads" % name)
    # The frame files (the main file "kestrom.zek" carries the run's date).
    frames = sorted(n for n in os.listdir(one) if n.startswith("kestrom_") and n.endswith(".zek"))
    check(len(frames) >= 3, "frames: %s" % frames)
    for name in frames:
        with open(os.path.join(one, name), "rb") as a, open(os.path.join(eight, name), "rb") as b:
            check(a.read() == b.read(), "%s differs between 1 and 8 threads" % name)
    return one


def held(exe, generator, work):
    one = at_one_and_eight(exe, generator, work, COARSE)
    check("particle_contact.out" in os.listdir(one), "no particle_contact.out")
    impulse = plate_rows(one, "particle_contact.out", 2)
    final = impulse[-1][1]
    expected, arrival = empirical_plate_impulse(CHARGE, STANDOFF, SIZE)
    ratio = final[2] / expected
    print("plate impulse %.4g N s, empirical reflected impulse %.4g N s (ratio %.3f); "
          "in-plane %.3g, %.3g N s" % (final[2], expected, ratio, final[0], final[1]))
    check(0.5 <= ratio <= 2.0, "plate impulse %.4g N s against the empirical %.4g N s"
          % (final[2], expected))
    quiet = [(t, v) for t, v in impulse if t <= 0.5 * arrival]
    check(len(quiet) >= 3, "no rows before the arrival at %g s" % arrival)
    for t, v in quiet:
        check(max(abs(c) for c in v) <= 0.01 * final[2],
              "t = %g: impulse %s before the shock can arrive (%g s)" % (t, v, arrival))
    # The ambient air touches the plate from the start; the explosive's
    # products none at all before they can have crossed the stand-off.
    for t, v in plate_rows(one, "particle_contact.out", 8):
        if t <= 0.5 * arrival:
            check(v == [0.0, 0.0, 0.0], "t = %g: HE impulse %s before the products can "
                  "arrive (%g s)" % (t, v, arrival))
    for c in (0, 1):
        check(abs(final[c]) <= 0.01 * final[2], "in-plane impulse %s %.4g of %.4g"
              % ("xy"[c], final[c], final[2]))
    counts = frame_check(one)
    print("live particles in the last frame: %s" % counts)
    return final[2]


def free(exe, generator, work):
    folder = os.path.join(work, "free")
    # About twelve dumps, each at an output time.
    write_deck(generator, folder, COARSE + ["--free-plate"],
               dump=OUTPUT * max(1, round(END / 12 / OUTPUT)))
    run(exe, folder, 2)
    peak, worst, d, p = check_balance(folder)
    print("peak plate momentum %.4g N s; energy balance within %.2f %% of the charge's energy; "
          "at the end: plate kinetic %.4g J, plastic %.4g J; particles air %.4g J, HE %.4g J, "
          "outflow %.4g J" % (peak, 100 * worst, p[6], p[10], d[1] + d[2], d[3] + d[4], d[14]))


def buried(exe, generator, work):
    """Both plates free, 0.5 ms (the coarse copy's soil-driven load takes
    longer than the free-air one)."""
    longer = ["--end", "5.0e-4", "--free-plate"] if COARSE else ["--free-plate"]
    impulse = {}
    for name, extra in (("buried", ["--buried", "--frames", "5.0e-5"]), ("air", [])):
        folder = os.path.join(work, name)
        write_deck(generator, folder, COARSE + longer + extra, dump=5.0e-5)
        run(exe, folder, 2)
        impulse[name] = plate_rows(folder, "particle_contact.out", 2)[-1][1][2]
    folder = os.path.join(work, "buried")
    peak, worst, d, p = check_balance(folder)
    print("buried: plate impulse %.4g N s, in free air %.4g N s; energy balance within %.2f %%"
          % (impulse["buried"], impulse["air"], 100 * worst))
    check(impulse["buried"] > impulse["air"], "buried impulse %.4g N s, free air %.4g N s"
          % (impulse["buried"], impulse["air"]))
    # The balance of "energy.out" holds what the particle contacts dissipate
    # (Wcont), the energy the contact springs hold and that of the grain
    # springs a grain takes out of the box: it moves as the particles' and
    # the plate's energies do and stays within 0.2 % of the charge's energy
    # at every row.
    domain = rows(os.path.join(folder, "particle_domain.out"))
    plate = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 1]
    charge = max(r[5] for r in domain)
    held = [sum(r[1:16]) + q[6] + q[9] + q[10] + q[11] for r, q in zip(domain, plate)]
    balance = [r[-1] for r in rows(os.path.join(folder, "energy.out"))]
    moved, held_moved = balance[-1] - balance[0], held[-1] - held[0]
    worst = max(balance, key=lambda b: abs(b - balance[0])) - balance[0]
    print("buried: energy.out balance moves by at most %.4g J (%.3f %% of the charge)"
          % (worst, 100.0 * worst / charge))
    print("buried: energy.out balance moves by %.4g J, the particles' and plate's energies by "
          "%.4g J, of the charge's %.4g J; Wcont %.4g J" % (moved, held_moved, charge, d[15]))
    check(abs(moved - held_moved) <= 0.002 * charge,
          "buried: the balance of energy.out moves by %.6g J, the energies by %.6g J (charge "
          "%.4g J, Wcont %.4g J)" % (moved, held_moved, charge, d[15]))
    check(abs(worst) <= 0.002 * charge, "buried: the balance of energy.out moves by %.6g J "
          "from %.6g J (charge %.4g J)" % (worst, balance[0], charge))
    # No soil particle in play over the plate beyond its back face: at each
    # dump with a frame at its time, the back face's height there is that of
    # its nearest node in the frame (within a thickness, for the face between
    # the nodes).
    db = zek.Database(folder)
    ids = list(db.node_ids())
    start = db.frame(0).array("Coordinate")
    back = [k for k, x in enumerate(start) if x[2] > STANDOFF + 0.5 * THICKNESS]
    frames = {round(t, 9): n for n, t in db.frames()}
    checked = 0
    for path in dumps(folder):
        s = ParticleState(path)
        number = frames.get(round(s.time, 9))
        if number is None:
            continue
        xyz = db.frame(number).array("Coordinate")
        face = [xyz[k] for k in back]
        checked += 1
        for i in range(s.n):
            x = s.coord[4 * i:4 * i + 3]
            if s.kind(i) != 3 or s.leak[i] != 0 or max(abs(x[0]), abs(x[1])) >= 0.5 * SIZE:
                continue
            near = min(face, key=lambda q: (q[0] - x[0]) ** 2 + (q[1] - x[1]) ** 2)
            check(x[2] < near[2] + THICKNESS, "t = %g: soil particle %d at %s beyond the "
                  "plate's back face (z = %g there)" % (s.time, i + 1, list(x), near[2]))
    check(checked >= 3 and len(back) == len(ids) // 3, "%d dumps at frames, %d back-face nodes"
          % (checked, len(back)))


def peak_deflection(folder):
    """Largest displacement along z of the centre of the plate's back face
    (the history node of the higher ID) and its time. A largest value at
    the end of the run is no peak: the centre must have sprung back from it
    by a tenth of the way before the run ends."""
    data = rows(os.path.join(folder, "node.out"))
    back = max(int(r[1]) for r in data)
    centre = [r for r in data if int(r[1]) == back]
    peak = max(centre, key=lambda r: r[7])
    check(centre[-1][7] <= 0.9 * peak[7],
          "%s: the centre's deflection %.4g m at the end (%.4g s), largest %.4g m at %.4g s: "
          "the run ends before the peak" % (folder, centre[-1][7], centre[-1][0], peak[7], peak[0]))
    return peak[7], peak[0]


def deflection(exe, generator, work):
    """The held plate's peak centre deflection under the particles within
    30 % of that under LOAD_AIR_BLAST of the same charge and stand-off (the
    example's own resolution: 3,000 particles leave the load too low)."""
    peaks = {}
    for name, extra in (("particles", []), ("air_blast", ["--air-blast"])):
        folder = os.path.join(work, name)
        write_deck(generator, folder, COARSE + extra)
        run(exe, folder, 2)
        peaks[name] = peak_deflection(folder)
    impulse = plate_rows(os.path.join(work, "particles"), "particle_contact.out", 2)[-1][1][2]
    expected, _ = empirical_plate_impulse(CHARGE, STANDOFF, SIZE)
    (d_p, t_p), (d_a, t_a) = peaks["particles"], peaks["air_blast"]
    print("peak centre deflection %.4g m at %.4g s (LOAD_AIR_BLAST %.4g m at %.4g s, ratio %.3f); "
          "impulse %.4g N s, %.3f of the empirical" % (d_p, t_p, d_a, t_a, d_p / d_a, impulse,
                                                        impulse / expected))
    check(d_a > THICKNESS, "the air blast dents the plate by %.4g m only" % d_a)
    check(abs(d_p - d_a) <= 0.3 * d_a, "peak deflection %.4g m, under LOAD_AIR_BLAST %.4g m"
          % (d_p, d_a))


def convergence(exe, generator, work):
    """The held plate's impulse at three particle counts, each four times
    the last: the two finest within 5 % of each other."""
    impulse = []
    for count in (2500, 10000, 40000):
        folder = os.path.join(work, "n%d" % count)
        write_deck(generator, folder, COARSE + ["--particles", str(count)])
        run(exe, folder, 2)
        impulse.append(plate_rows(folder, "particle_contact.out", 2)[-1][1][2])
    expected, _ = empirical_plate_impulse(CHARGE, STANDOFF, SIZE)
    print("plate impulse at 2,500 / 10,000 / 40,000 particles: %s N s (%s of the empirical "
          "%.4g N s)" % (" / ".join("%.4g" % v for v in impulse),
                         " / ".join("%.3f" % (v / expected) for v in impulse), expected))
    check(abs(impulse[2] - impulse[1]) <= 0.05 * impulse[2],
          "plate impulse %.4g N s at 10,000 particles, %.4g N s at 40,000"
          % (impulse[1], impulse[2]))


def threads_buried(exe, generator, work):
    at_one_and_eight(exe, generator, work, COARSE + ["--buried"])


def threads_air_blast(exe, generator, work):
    at_one_and_eight(exe, generator, work, COARSE + ["--air-blast"])


CASES = {"held": held, "free": free, "buried": buried, "threads_buried": threads_buried,
         "threads_air_blast": threads_air_blast, "deflection": deflection,
         "convergence": convergence}


def main():
    global COARSE, END
    if sys.argv[3].endswith("_long"):  # the example as the generator writes it by default
        sys.argv[3], COARSE, END = sys.argv[3][:-5], [], 8.0e-4
    return example_runs.main(CASES, lambda case: "kestrom_particle_blast_%s_%d_" % (case, os.getpid()))


if __name__ == "__main__":
    sys.exit(main())
