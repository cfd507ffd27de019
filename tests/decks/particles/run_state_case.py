#!/usr/bin/env python3
"""Particle state files of the dumps in whole runs:
- dump: a closed box of air dumped twice writes a packed particle state file
  at each dump; read back by field, its records agree with their counts, no
  particle is marked as left, every position lies in the box with its radius
  as fourth value, every velocity carries its mass, the gas energy
  (kinetic plus internal) is the same at both dumps (1e-6), and the files are
  alike byte for byte at 1 and 4 threads; OUTPUT_STATE is taken in the deck;
- read_back: a new deck that names the file in INCLUDE_BINARY starts with
  its particles (masses and radii bitwise equal, in their order) and keeps
  the gas energy (1e-6) over its run and the air's oxygen (0.2095 of its
  mass in the sub-domain rows of both runs);
- wall_pressure: a gas box closed by six fixed walls dumped at t1; a new
  deck (the same walls, no particles of its own) reads the state file and
  its walls feel the pressure of the first run's after t1 (3 %), with the
  contact and domain rows of the new run alike at 1 and 4 threads;
- wall_energy: the walled gas box dumped at t1 and continued from the state
  file by a deck with the same walls: every particle in play at t1 is in
  play a few cycles into the continued run, none taken out by the start-up
  test against the walls, and the gas energy is that of t1 (1e-6);
- missing: a file that cannot be opened stops the run naming INCLUDE_BINARY;
- prescribe_read_back: a deck that reads the gas back and holds part of the
  box at the ambient state with PARTICLE_PRESCRIBE_STATE keeps the gas read
  in play (count and energy within 5 %); holding the whole box at 2 p0 gives
  the gas the shock temperature of air, 360.62 K (2 %);
- two_files: two state files of gases of different sub-domain IDs read
  into one deck stand one before the other with their own records and keep
  their energy; the same file named twice stops the run (message 227);
- burning_read_back: a charge dumped while it burns, read back in a deck
  without a detonation of its own, keeps its particles' detonation times.

usage: run_state_case.py <kestrom> <case>
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import scratch_runs  # noqa: E402
from scratch_runs import check, run_deck_ok  # noqa: E402


def deck(extra=()):
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "2.0e-4",
            "*OUTPUT", "1.0e-4, 1.0e-4, 1.0e-4",
            "*OUTPUT_STATE", "         0         0         0         0         0",
            "*PARTICLE_DOMAIN", "0, 0, 20000, 0.0, 0.0, 0.0, 0.0, 0.0",
            "0.0, 0.0, 0.0, 1.0, 1.0, 1.0", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
            "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0"]
    text += list(extra) + ["*END"]
    return "\n".join(text) + "\n"


def records(path):
    data = open(path, "rb").read()
    out, at = [], 0
    while at < len(data):
        check(at + 4 <= len(data), "%s: cut marker" % path)
        n = struct.unpack_from("<i", data, at)[0]
        check(n >= 0 and at + 8 + n <= len(data), "%s: record %d cut" % (path, len(out) + 1))
        check(struct.unpack_from("<i", data, at + 4 + n)[0] == n,
              "%s: record %d markers differ" % (path, len(out) + 1))
        out.append(data[at + 4:at + 4 + n])
        at += n + 8
    return out


def fields(path, subdomains=1):
    r = records(path)
    check(struct.unpack("<i", r[0]) == (16,), "%s: type %s" % (path, r[0]))
    counts = struct.unpack("<8i", r[1])
    m = sum(counts[:4])
    check(counts[1:4] == (0, 0, 0) and counts[4:6] == (subdomains, 0), "counts %s" % (counts,))
    check(len(r) == 18, "%d records" % len(r))
    widths = [1, 1, 4, 4, 1, 1, 1, 1, 1, 5, 1, 5, 1]
    for k, w in enumerate(widths):
        check(len(r[3 + k]) == 4 * w * m, "record %d: %d bytes for %d particles" % (k + 4, len(r[3 + k]), m))
    check(len(r[16]) == 40 * subdomains and len(r[17]) == 100 * subdomains,
          "sub-domain records %d %d" % (len(r[16]), len(r[17])))
    f = {"m": m}
    f["leak"] = struct.unpack("<%di" % m, r[3])
    f["coord"] = struct.unpack("<%df" % (4 * m), r[5])
    f["velo"] = struct.unpack("<%df" % (4 * m), r[6])
    f["rad"], f["eint"], f["mass"] = (struct.unpack("<%df" % m, r[i]) for i in (7, 8, 9))
    f["ids"] = struct.unpack("<%di" % m, r[15])
    f["subdomain"] = struct.unpack("<10i", r[16][:40])
    return f


def energy(f):
    e = 0.0
    for i in range(f["m"]):
        if f["leak"][i] != 0:
            continue  # free slots hold no gas
        v = f["velo"][4 * i:4 * i + 3]
        e += 0.5 * f["mass"][i] * sum(x * x for x in v) + f["eint"][i]
    return e


def dump(exe, folder):
    runs = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, deck(), sub, "state.k", threads=threads)
        runs[threads] = sub
    names = ["kestrom_state_particle%d.bin" % n for n in (1, 2)]
    for name in names:
        a, b = (open(os.path.join(runs[t], name), "rb").read() for t in (1, 4))
        check(a == b, "%s differs between 1 and 4 threads" % name)
    first, second = (fields(os.path.join(runs[1], name)) for name in names)
    for f in (first, second):
        check(1 not in f["leak"], "a particle marked as left was written")
        check(set(f["ids"]) == {1}, "sub-domain IDs %s" % sorted(set(f["ids"]))[:5])
        check(f["subdomain"][0] == 1 and f["subdomain"][2] == f["m"], "record %s" % (f["subdomain"],))
        live = [i for i in range(f["m"]) if f["leak"][i] == 0]
        check(len(live) > 1000, "%d live particles" % len(live))
        for i in live:
            x = f["coord"][4 * i:4 * i + 4]
            check(all(-1e-6 <= c <= 1.0 + 1e-6 for c in x[:3]), "particle %d at %s" % (i, x))
            check(x[3] == f["rad"][i], "particle %d: fourth position value %g" % (i, x[3]))
            check(f["velo"][4 * i + 3] == f["mass"][i], "particle %d: fourth velocity value" % i)
    e1, e2 = energy(first), energy(second)
    check(e1 > 0 and abs(e2 / e1 - 1.0) < 1e-6, "gas energy %.9g at t1, %.9g at t2" % (e1, e2))


def read_back(exe, folder):
    made = os.path.join(folder, "made")
    run_deck_ok(exe, deck(), made, "state.k", threads=2)
    sub = os.path.join(folder, "read")
    os.makedirs(sub, exist_ok=True)
    shutil.copy(os.path.join(made, "kestrom_state_particle2.bin"), os.path.join(sub, "gas.bin"))
    # The new deck asks for no particles of its own: all come from the file.
    text = deck(["*INCLUDE_BINARY", "gas.bin"]).replace("0, 0, 20000,", "0, 0, 0,")
    text = text.replace("*TIME\n2.0e-4", "*TIME\n1.0e-4")
    run_deck_ok(exe, text, sub, "read.k", threads=2)
    start = fields(os.path.join(sub, "gas.bin"))
    later = fields(os.path.join(sub, "kestrom_state_particle1.bin"))
    check(later["m"] == start["m"], "%d particles read, %d dumped" % (start["m"], later["m"]))
    check(later["mass"] == start["mass"] and later["rad"] == start["rad"],
          "masses or radii of the particles read back differ")
    e0, e1 = energy(start), energy(later)
    check(abs(e1 / e0 - 1.0) < 1e-6, "gas energy %.9g read, %.9g after the new run" % (e0, e1))
    # The air read back holds its oxygen, which the file does not carry: the
    # tabulated air's mass fraction of its mass, as in the first run.
    for name in (made, sub):
        rows = scratch_runs.data_lines(name, "particle_sub_domain.out")
        check(len(rows) > 0, "no sub-domain rows in %s" % name)
        for row in rows:
            v = row.split()
            mass, oxygen = float(v[2]), float(v[12])
            check(abs(oxygen / mass - 0.2095) < 1e-4, "%s: oxygen %g of a mass of %g"
                  % (os.path.basename(name), oxygen, mass))


def wall_pressure(exe, folder):
    from history_rows import rows
    from run_contact_case import contact_rows, ideal_gas_deck, slope
    t1, termination, t_ascii = 2.0e-3, 4.0e-3, 4.0e-5
    text = ideal_gas_deck(20000, termination, t_ascii)
    text = text.replace("*OUTPUT\n0.0, %.6e" % t_ascii, "*OUTPUT\n0.0, %.6e, %.6e\n*OUTPUT_STATE\n"
                        "         0         0         0         0         0" % (t_ascii, t1))
    first = os.path.join(folder, "first")
    run_deck_ok(exe, text, first, "particles.k", threads=4)
    state = os.path.join(first, "kestrom_state_particle1.bin")
    check(os.path.exists(state), "no state file after the dump at t1")
    # The new deck carries on for the rest of the first run's time.
    again = text.replace("100, 0, 20000,", "100, 0, 0,").replace(
        "*TIME\n%.6e" % termination, "*TIME\n%.6e" % (termination - t1))
    # Its gas comes from the file alone: a plain air card asking for none.
    air = '*PARTICLE_AIR\n"air"\n1, 0\nAIR                          0\n0.0\n0.0\n'
    again = again[:again.index("*PARTICLE_AIR")] + air + "*INCLUDE_BINARY\ngas.bin\n*END\n"
    check(again != text and "100, 0, 0," in again, "the new deck is not made")
    names = ("particle_contact.out", "particle_domain.out")
    runs = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "again%d" % threads)
        os.makedirs(sub, exist_ok=True)
        shutil.copy(state, os.path.join(sub, "gas.bin"))
        run_deck_ok(exe, again, sub, "particles.k", threads=threads)
        runs[threads] = {n: open(os.path.join(sub, n)).read() for n in names}
    for n in names:
        check(runs[1][n] == runs[4][n], "%s of the new run differs at 1 and 4 threads" % n)
    before = contact_rows(os.path.join(first, "particle_contact.out"))
    after = contact_rows(os.path.join(folder, "again4", "particle_contact.out"))
    domain = rows(os.path.join(folder, "again4", "particle_domain.out"))
    check(len(domain) > 0 and domain[0][1] + domain[0][2] > 0, "the new run starts without gas")
    # Wall normals out of the cavity: x0 feels -x, x1 +x, ... (area 1 m^2).
    axis = {1: (2, -1), 2: (2, 1), 3: (3, -1), 4: (3, 1), 5: (4, -1), 6: (4, 1)}
    for p, (col, sign) in axis.items():
        old = [(r[0], r[col]) for r in before.get(p, []) if r[0] >= t1 - 1e-9]
        new = [(r[0], r[col]) for r in after.get(p, [])]
        check(len(old) > 20 and len(new) > 20, "wall %d: %d and %d rows" % (p, len(old), len(new)))
        p_old, p_new = sign * slope(old), sign * slope(new)
        check(p_old > 0 and abs(p_new - p_old) <= 0.03 * p_old,
              "wall %d: pressure %.5e after the read-back, %.5e in the first run after t1"
              % (p, p_new, p_old))


def walled(count, termination, t_dump):
    """The gas box closed by six fixed walls (particles/run_contact_case.py)
    with a particle state file every t_dump."""
    from run_contact_case import ideal_gas_deck
    t_ascii = 4.0e-5
    text = ideal_gas_deck(count, termination, t_ascii)
    old = "*OUTPUT\n0.0, %.6e" % t_ascii
    check(old in text, "no output card in the walled deck")
    return text.replace(old, "*OUTPUT\n0.0, %.6e, %.6e\n*OUTPUT_STATE\n"
                        "         0         0         0         0         0" % (t_ascii, t_dump))


def wall_energy(exe, folder):
    t1, later = 2.0e-3, 2.0e-5
    first = os.path.join(folder, "first")
    run_deck_ok(exe, walled(20000, t1, t1), first, "particles.k", threads=2)
    state = os.path.join(first, "kestrom_state_particle1.bin")
    check(os.path.exists(state), "no state file after the dump at t1")
    # The same walls, the gas from the file alone, a state file a few cycles on.
    again = walled(0, later, later)
    air = '*PARTICLE_AIR\n"air"\n1, 0\nAIR                          0\n0.0\n0.0\n'
    again = again[:again.index("*PARTICLE_AIR")] + air + "*INCLUDE_BINARY\ngas.bin\n*END\n"
    sub = os.path.join(folder, "again")
    os.makedirs(sub, exist_ok=True)
    shutil.copy(state, os.path.join(sub, "gas.bin"))
    run_deck_ok(exe, again, sub, "particles.k", threads=2)
    start, carried = (fields(p) for p in (state, os.path.join(sub, "kestrom_state_particle1.bin")))
    check(carried["m"] == start["m"], "%d particles in play at t1, %d in the continued run"
          % (start["m"], carried["m"]))
    e0, e1 = energy(start), energy(carried)
    check(e0 > 0 and abs(e1 / e0 - 1.0) < 1e-6,
          "gas energy %.9g at t1, %.9g in the continued run" % (e0, e1))


def kinetic_temperature(f):
    mass = mv2 = 0.0
    p = [0.0, 0.0, 0.0]
    for i in range(f["m"]):
        if f["leak"][i] != 0:
            continue
        v, m = f["velo"][4 * i:4 * i + 3], f["mass"][i]
        mass += m
        mv2 += m * sum(x * x for x in v)
        for q in range(3):
            p[q] += m * v[q]
    mean2 = sum((x / mass) ** 2 for x in p)
    return (mv2 / mass - mean2) * 0.029 / (3 * 8.3145)


def prescribe_read_back(exe, folder):
    made = os.path.join(folder, "made")
    run_deck_ok(exe, deck(), made, "state.k", threads=2)

    def read_with(name, pressure, box, interval, subdomains):
        sub = os.path.join(folder, name)
        os.makedirs(sub, exist_ok=True)
        shutil.copy(os.path.join(made, "kestrom_state_particle2.bin"), os.path.join(sub, "gas.bin"))
        text = deck(["*CURVE", '"held"', "9", "0.0, %.1f" % pressure, "1.0, %.1f" % pressure,
                     "*GEOMETRY_BOX", '"held"', "3, 0", box,
                     "*PARTICLE_PRESCRIBE_STATE", '"held"', "1",
                     "3, 9, 0.0, 0.0, 0.0, %s, 0.0" % interval,
                     "*INCLUDE_BINARY", "gas.bin"]).replace("0, 0, 20000,", "0, 0, 0,")
        text = text.replace("*TIME\n2.0e-4", "*TIME\n1.0e-4")
        run_deck_ok(exe, text, sub, "read.k", threads=2)
        return (fields(os.path.join(sub, "gas.bin")),
                fields(os.path.join(sub, "kestrom_state_particle1.bin"), subdomains))

    # The lower half held at the ambient state: the gas read back stays in
    # play and keeps its energy.
    start, later = read_with("ambient", 101300.0, "0.0, 0.0, 0.0, 1.0, 1.0, 0.5", "5.0e-5", 1)
    live = sum(1 for x in later["leak"] if x == 0)
    check(abs(live / start["m"] - 1.0) < 0.05,
          "%d particles read, %d in play after the run" % (start["m"], live))
    e0, e1 = energy(start), energy(later)
    check(abs(e1 / e0 - 1.0) < 0.05, "gas energy %.9g read, %.9g after the new run" % (e0, e1))
    # The whole box held at twice the ambient pressure in every cycle: the
    # gas read back (air, kappa 1.4) takes the shock temperature of P = 2;
    # the copies made stand in the free slots' own sub-domain record.
    _, held = read_with("twice", 202600.0, "0.0, 0.0, 0.0, 1.0, 1.0, 1.0", "0.0", 2)
    t = kinetic_temperature(held)
    check(abs(t / 360.62 - 1.0) < 0.02, "kinetic temperature %.2f K, the shock gives 360.62 K" % t)


def two_files(exe, folder):
    """Two state files of gases with the sub-domain IDs 1 and 2 read into one
    deck: the second file's particles stand in front of the first's, each
    with its own sub-domain record, and the gas of both keeps its energy;
    the same file named twice stops the run with message 227."""
    made = {}
    for sub_id, count in ((1, 20000), (2, 10000)):
        where = os.path.join(folder, "made%d" % sub_id)
        text = deck().replace("0, 0, 20000,", "0, 0, %d," % count)
        text = text.replace('"air"\n1, 0', '"air"\n%d, 0' % sub_id)
        run_deck_ok(exe, text, where, "state.k", threads=2)
        made[sub_id] = os.path.join(where, "kestrom_state_particle2.bin")
    sub = os.path.join(folder, "read")
    os.makedirs(sub, exist_ok=True)
    for sub_id in (1, 2):
        shutil.copy(made[sub_id], os.path.join(sub, "gas%d.bin" % sub_id))
    text = deck(["*INCLUDE_BINARY", "gas1.bin", "*INCLUDE_BINARY", "gas2.bin"])
    text = text.replace("0, 0, 20000,", "0, 0, 0,").replace("*TIME\n2.0e-4", "*TIME\n1.0e-4")
    run_deck_ok(exe, text, sub, "read.k", threads=2)
    one, two = (fields(os.path.join(sub, "gas%d.bin" % k)) for k in (1, 2))
    later = fields(os.path.join(sub, "kestrom_state_particle1.bin"), 2)
    check(later["m"] == one["m"] + two["m"],
          "%d particles after the run, the files hold %d and %d" % (later["m"], one["m"], two["m"]))
    expected = (2,) * two["m"] + (1,) * one["m"]
    check(later["ids"] == expected, "the particles' sub-domain IDs are not those of their files")
    subs = struct.unpack("<20i", records(os.path.join(sub, "kestrom_state_particle1.bin"))[16])
    check(subs[0] == 2 and subs[2] == two["m"] and subs[10] == 1 and subs[12] == one["m"],
          "sub-domain records %s" % (subs,))
    e0, e1 = energy(one) + energy(two), energy(later)
    check(abs(e1 / e0 - 1.0) < 1e-5, "gas energy %.9g read, %.9g after the new run" % (e0, e1))
    # The same file twice: its sub-domain ID is met twice.
    again = os.path.join(folder, "again")
    os.makedirs(again, exist_ok=True)
    shutil.copy(made[1], os.path.join(again, "gas1.bin"))
    text = deck(["*INCLUDE_BINARY", "gas1.bin", "*INCLUDE_BINARY", "gas1.bin"])
    code, out = scratch_runs.run_deck(exe, text.replace("0, 0, 20000,", "0, 0, 0,"), again,
                                      "read.k", threads=2)
    check(code == 1 and "*INCLUDE_BINARY" in out and "Multiply defined sub-domain ID" in out,
          "the same file twice: exit code %d\n%s" % (code, out[-2000:]))


def detonation_times(path):
    """Class counts and detonation times (relative to the dump) of a file."""
    r = records(path)
    counts = struct.unpack("<8i", r[1])
    m = sum(counts[:4])
    return counts, struct.unpack("<%df" % m, r[13])


def burning_read_back(exe, folder):
    """A TNT charge dumped while its detonation front runs through it; a new
    deck (no detonation of its own) reads the file and runs on for 1e-5 s:
    the particles the front had not reached detonate at their own times, so
    those whose time lies beyond the new run's end are still waiting, their
    times 1e-5 s nearer."""
    charge = ["*GEOMETRY_SPHERE", '"charge"', "2, 0", "0.5, 0.5, 0.5, 0.3",
              "*PARTICLE_HE", '"charge"', "2, 0", "TNT                          2", "0.0", "0.0"]
    text = deck(charge + ["*PARTICLE_DETONATION", "2, 0", "0.5, 0.5, 0.5, 0.0, 0.0, 0, 0, 0"])
    text = text.replace("*TIME\n2.0e-4", "*TIME\n2.0e-5").replace(
        "*OUTPUT\n1.0e-4, 1.0e-4, 1.0e-4", "*OUTPUT\n1.0e-4, 1.0e-4, 2.0e-5")
    made = os.path.join(folder, "made")
    run_deck_ok(exe, text, made, "state.k", threads=2)
    counts, before = detonation_times(os.path.join(made, "kestrom_state_particle1.bin"))
    na, nh = counts[0], counts[1]
    he = before[na:na + nh]
    waiting = [i for i, t in enumerate(he) if t > 2.0e-5]
    check(nh > 100 and len(waiting) > 10 and any(t < 0.0 for t in he),
          "the charge is not partly burnt at the dump: %d HE, %d waiting" % (nh, len(waiting)))
    sub = os.path.join(folder, "read")
    os.makedirs(sub, exist_ok=True)
    shutil.copy(os.path.join(made, "kestrom_state_particle1.bin"), os.path.join(sub, "gas.bin"))
    again = deck(["*INCLUDE_BINARY", "gas.bin"]).replace("0, 0, 20000,", "0, 0, 0,")
    again = again.replace("*TIME\n2.0e-4", "*TIME\n1.0e-5").replace(
        "*OUTPUT\n1.0e-4, 1.0e-4, 1.0e-4", "*OUTPUT\n1.0e-4, 1.0e-4, 1.0e-5")
    run_deck_ok(exe, again, sub, "read.k", threads=2)
    later_counts, after = detonation_times(os.path.join(sub, "kestrom_state_particle1.bin"))
    check(later_counts[:2] == counts[:2], "counts %s after, %s before" % (later_counts, counts))
    late = after[na:na + nh]
    for i in waiting:
        check(abs(late[i] - (he[i] - 1.0e-5)) <= 1e-9,
              "HE particle %d: detonation time %g at the dump, %g after 1e-5 s more"
              % (i, he[i], late[i]))


def missing(exe, folder):
    text = deck(["*INCLUDE_BINARY", "nothere.bin"])
    code, out = scratch_runs.run_deck(exe, text, folder, "read.k", threads=2)
    check(code == 1, "missing: exit code %d\n%s" % (code, out[-2000:]))
    check("*INCLUDE_BINARY" in out and "Can not find file" in out, "missing:\n%s" % out[-2000:])


CASES = {"dump": dump, "read_back": read_back, "wall_pressure": wall_pressure,
         "wall_energy": wall_energy, "missing": missing,
         "prescribe_read_back": prescribe_read_back, "two_files": two_files,
         "burning_read_back": burning_read_back}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particle_state"))
