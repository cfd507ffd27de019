#!/usr/bin/env python3
"""The Taylor bar continued from its state deck, on the real executable.

The rod (coarse mesh of the example) runs to 80 us with its constraints as
commands (symmetry planes x = 0 and y = 0, the wall's node set held in z),
dumps every 40 us and writes the state deck of all parts. A continuation deck
in another folder holds the material, the part, the constraints, the time
left after the first dump, the state deck (*INCLUDE) and the velocity file
(*INCLUDE_BINARY). Checks:
- the continuation's frame-0 plastic strain at every point equals the value
  in the binary state file (float32, 1e-6 relative);
- it ends with the node coordinates of the uninterrupted run within 1e-6 of
  the rod length (the 8 digits of the written nodes are the only loss);
- the kinetic and internal energy of the end states that both runs write
  (velocity files, point energies and undeformed volumes, in doubles) agree
  within 1e-6 of the impact energy; the last row of energy.out (five digits)
  and the elastic and plastic energy of its first row agree with the
  uninterrupted run's within 5e-5.
Measured: 1.9e-8 of the rod length; end energies within 4e-9 of the impact
energy.
usage: check_taylor_continuation.py <kestrom> <taylor_bar.py>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# The result-database reader of scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import zek  # noqa: E402

L0, V0, DENSITY = 32.4e-3, 227.0, 8930.0
T_END, DUMP = 80e-6, 40e-6
RGLOBAL_WORDS = 11657
PLASTIC_STRAIN_SLOT = 1  # of the Johnson-Cook history


def fail(message):
    print("FAILED: %s" % message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def records(path):
    """The records of a length-marked record file (no sub-records here)."""
    data = open(path, "rb").read()
    at, out = 0, []
    while at < len(data):
        n = struct.unpack_from("<i", data, at)[0]
        check(n >= 0, "%s: sub-records at %d" % (path, at))
        out.append(data[at + 4:at + 4 + n])
        at += n + 8
    return out


def state_records(folder, end):
    """The records of the state deck, state file and velocity file of the
    dump at time `end`."""
    for d in range(1, 10):
        dump = os.path.join(folder, "kestrom_database%d.bin" % d)
        if os.path.exists(dump) and abs(dump_time(dump) - end) < 1e-12:
            return (open(os.path.join(folder, "kestrom_state%d.k" % d)).read(),
                    records(os.path.join(folder, "kestrom_state%d.bin" % d)),
                    records(os.path.join(folder, "kestrom_state_velo%d.bin" % d)))
    fail("%s: no dump at %g" % (folder, end))


def end_energies(folder, end):
    """Kinetic and internal energy of the state written at the end: lumped
    masses (an eighth of rho V0 of each hexahedron to each of its nodes) with
    the written velocities, and the sum of the point energies."""
    deck, state, velo = state_records(folder, end)
    n = struct.unpack_from("<2i", state[1])[1]
    ints = struct.unpack_from("<%di" % (4 * n), state[2])
    reals = struct.unpack_from("<%dd" % (83 * n), state[3])
    volume, internal = {}, 0.0
    for j in range(n):
        volume[ints[4 * j]] = volume.get(ints[4 * j], 0.0) + reals[83 * j]
        internal += reals[83 * j + 82]
    body = deck[deck.index("*ELEMENT_SOLID\n") + 15:]
    mass = {}
    for line in body.splitlines():
        if line.startswith("*"):
            break
        fields = [int(v) for v in line.split(",")]
        for node in fields[2:10]:
            mass[node] = mass.get(node, 0.0) + DENSITY * volume[fields[0]] / 8.0
    kind, count = struct.unpack_from("<2i", velo[1])
    check(kind == 1002 and count == len(mass), "velocity file of %d nodes" % count)
    ids = struct.unpack_from("<%di" % count, velo[2])
    v = struct.unpack_from("<%dd" % (3 * count), velo[3])
    kinetic = sum(0.5 * mass[nid] * (v[3 * k] ** 2 + v[3 * k + 1] ** 2 + v[3 * k + 2] ** 2)
                  for k, nid in enumerate(ids))
    return kinetic, internal


def dump_time(path):
    """Word 1 of the global real record of a restart dump: its time."""
    for r in records(path):
        if len(r) == 8 * RGLOBAL_WORDS:
            return struct.unpack_from("<d", r, 0)[0]
    fail("%s holds no global real record" % path)


def run(exe, folder, deck):
    done = subprocess.run([exe, "i=" + deck], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
                          env=dict(os.environ, OMP_WAIT_POLICY="passive"))
    screen = done.stdout.decode(errors="replace")
    check(done.returncode == 0 and "Termination at time" in screen,
          "%s: exit code %d\n%s" % (deck, done.returncode, screen[-1500:]))


def split_deck(text):
    """The generated deck's material and part commands, node lines without
    their codes, wall node IDs, and the rest."""
    head = text[:text.index("*NODE\n")]
    nodes = text[text.index("*NODE\n") + 6:text.index("*ELEMENT_SOLID\n")]
    tail = text[text.index("*ELEMENT_SOLID\n"):]
    plain, wall = [], []
    for line in nodes.splitlines():
        nid, x, y, z = int(line[0:8]), line[8:24], line[24:40], line[40:56]
        plain.append("%8d%s%s%s" % (nid, x, y, z))
        if abs(float(z)) < 1e-12:
            wall.append(nid)
    material = head[head.index("*MAT_JC\n"):head.index("*INITIAL_VELOCITY\n")]
    return head, "\n".join(plain) + "\n", wall, tail, material


def constraints(wall):
    ids = "".join("%10d%s" % (n, "\n" if k % 8 == 7 else "") for k, n in enumerate(wall))
    return ("*SET_NODE\n\"wall\"\n9\n" + ids.rstrip("\n") + "\n"
            "*BC_SYMMETRY\n         4         0         0         0\n"
            "*BC_MOTION\n\"wall\"\n         1         9         3\n")


def outputs(end, dump):
    # Results every 10 us at every point; dumps every `dump`.
    return ("*TIME\n%.9e, 0.9\n*OUTPUT\n1.0e-5, 1.0e-6, %.9e\n0, 0, 0, 0, 0\n0, 1\n"
            % (end, dump))


def rows_of(path):
    return [[float(v) for v in l.split()] for l in open(path) if not l.startswith("#") and l.strip()]


def last_row(path):
    return rows_of(path)[-1]


def first_row(path):
    return rows_of(path)[0]


def final_coordinates(folder):
    _, main = zek.read(os.path.join(folder, "kestrom.zek"), True)
    ids = [r for r in main if r.kind() == 1004][0].ints(8)
    frames = sorted(n for n in os.listdir(folder) if re.match(r"kestrom_\d{4}\.zek$", n))
    _, last = zek.read(os.path.join(folder, frames[-1]), False)
    coords = [r for r in last if r.kind() == 1007 and r.name(12) == "Coordinate"][0].doubles(52)
    return {nid: coords[3 * i:3 * i + 3] for i, nid in enumerate(ids)}


def frame0_plastic_strain(folder):
    _, f0 = zek.read(os.path.join(folder, "kestrom_0000.zek"), False)
    found = [r for r in f0 if r.kind() == 1008 and r.name(16) == "Effective plastic strain"]
    check(len(found) == 1, "%d plastic strain records in frame 0" % len(found))
    return found[0].floats(56)


def state_file_plastic_strain(path):
    recs = records(path)
    check(struct.unpack_from("<i", recs[0])[0] == 1, "state file type")
    kind, n = struct.unpack_from("<2i", recs[1])
    check(kind == 1003, "state file block kind %d" % kind)
    reals = struct.unpack_from("<%dd" % (83 * n), recs[3])
    return [reals[83 * j + 22 + PLASTIC_STRAIN_SLOT - 1] for j in range(n)]


def main():
    exe, generator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="kestrom_taylor_continuation_%d_" % os.getpid())
    try:
        full, cont = os.path.join(work, "full"), os.path.join(work, "continued")
        os.makedirs(full)
        os.makedirs(cont)
        text = subprocess.run(["python3", generator, "3", "2", "36"], stdout=subprocess.PIPE,
                              check=True).stdout.decode()
        # The deck is taken apart by its commands: its "$" comment lines go.
        text = "".join(l for l in text.splitlines(True) if not l.startswith("$"))
        head, nodes, wall, tail, material = split_deck(text)
        check(wall, "no wall nodes")
        head = re.sub(r"\*TIME\n[^\n]*\n\*OUTPUT\n[^\n]*\n", "", head)
        with open(os.path.join(full, "taylor.k"), "w") as f:
            f.write(head + outputs(T_END, DUMP) + constraints(wall) + "*OUTPUT_STATE\n       100\n"
                    + "*NODE\n" + nodes + tail)
        run(exe, full, "taylor.k")
        t_d = dump_time(os.path.join(full, "kestrom_database1.bin"))
        check(abs(t_d - DUMP) < 1e-6, "first dump at %g" % t_d)
        for name in ("kestrom_state1.k", "kestrom_state1.bin", "kestrom_state_velo1.bin"):
            check(os.path.exists(os.path.join(full, name)), "%s missing" % name)
        with open(os.path.join(cont, "continued.k"), "w") as f:
            f.write("*KEYWORD\n" + outputs(T_END - t_d, T_END - t_d) + material + "*PART\n\"rod\"\n1, 1\n"
                    + constraints(wall) + "*OUTPUT_STATE\n       100\n"
                    + "*INCLUDE\n%s\n" % os.path.join(full, "kestrom_state1.k")
                    + "*INCLUDE_BINARY\n%s\n*END\n" % os.path.join(full, "kestrom_state_velo1.bin"))
        run(exe, cont, "continued.k")

        # Frame 0 of the continuation holds the written state.
        written = state_file_plastic_strain(os.path.join(full, "kestrom_state1.bin"))
        shown = frame0_plastic_strain(cont)
        check(len(shown) == len(written), "%d points shown, %d written" % (len(shown), len(written)))
        check(max(written) > 0.1, "largest written plastic strain %g" % max(written))
        for j, (a, b) in enumerate(zip(shown, written)):
            check(abs(a - b) <= 1e-6 * abs(b) + 1e-30, "point %d: %r shown, %r written" % (j, a, b))

        # The end of both runs.
        x_full, x_cont = final_coordinates(full), final_coordinates(cont)
        check(set(x_full) == set(x_cont), "node sets differ")
        worst = max(abs(a - b) for n in x_full for a, b in zip(x_full[n], x_cont[n]))
        check(worst <= 1e-6 * L0, "coordinates differ by %g (rod length %g)" % (worst, L0))
        # Energies against the impact energy, the uninterrupted run's balance.
        rows_full = os.path.join(full, "energy.out")
        rows_cont = os.path.join(cont, "energy.out")
        a, b, b0 = last_row(rows_full), last_row(rows_cont), first_row(rows_cont)
        impact = a[29]
        # The continuation's first row is the uninterrupted run's row at the
        # dump: the restored internal energy holds the elastic energy of its
        # points, which the plastic work does not count again.
        a_d = min(rows_of(rows_full), key=lambda r: abs(r[0] - t_d))
        check(abs(a_d[0] - t_d) < 1e-9, "no energy.out row at the dump")
        # (Its kinetic energy is not compared: the uninterrupted run's row
        # takes the velocities half a step before the dump.)
        for k, what in ((1, "elastic"), (2, "plastic")):
            check(abs(a_d[k] - b0[k]) <= 5e-5 * impact,
                  "energy.out at the start: %s %g continued, %g uninterrupted"
                  % (what, b0[k], a_d[k]))
        check(abs(impact - 0.5 * 0.25 * 3.14159265 * 3.2e-3 ** 2 * L0 * DENSITY * V0 * V0)
              < 0.05 * impact, "energy balance %g" % impact)
        pairs = (("kinetic", a[7], b[7]), ("internal", a[1] + a[2], b[1] + b[2]))
        for what, x, y in pairs:
            check(abs(x - y) <= 5e-5 * impact,
                  "energy.out: %s energy %g continued, %g uninterrupted" % (what, y, x))
        pairs = zip(("kinetic", "internal"), end_energies(full, T_END),
                    end_energies(cont, T_END - t_d))
        for what, x, y in pairs:
            print("%s energy at the end %.9g uninterrupted, %.9g continued (%.2g of the impact "
                  "energy)" % (what, x, y, abs(x - y) / impact))
            check(abs(x - y) <= 1e-6 * impact,
                  "%s energy %g continued, %g uninterrupted" % (what, y, x))
        print("ok: dump at %.9g s, coordinates within %.3g m (%.2g of the rod length)"
              % (t_d, worst, worst / L0))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
