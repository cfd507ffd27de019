"""The Taylor bar continued from its keyword-deck restart ends where the
uninterrupted run ends.

The example's rod (coarse mesh) with its constraints as commands (symmetry
planes x = 0 and y = 0, the wall's node set held in z), so the state deck's
*NODE lines need no codes, and a restart selection of all parts with a dump
interval of 4e-5: state deck 1 is written in the first cycle past 4e-5 (t_d),
deck 2 at the end, 8e-5. A continuation deck (material, part, constraints,
*TIME 8e-5 - t_d, *INCLUDE of state deck 1 and *INCLUDE_BINARY of its
velocity file) runs in another folder. Checked: its nodes end within 1e-6 of
the rod length of the uninterrupted run's, and its kinetic and internal
energies within 1e-6 of the impact energy (the 8 digits of *NODE are the
only loss).
Case "frame0": the continued run's frame 0 holds the state file's values;
case "end": the end against the uninterrupted run.
usage: run_taylor_state_case.py <kestrom> <taylor_bar.py> <frame0|end>"""
import math
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "restart"))
from dump_reader import Dump  # noqa: E402
import compare_dumps  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resultdb"))
import zek  # noqa: E402

L0 = 32.4e-3
R0 = 3.2e-3
V0 = 227.0
END = 8e-5


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(exe, deck, folder):
    out = subprocess.run([exe, "i=" + deck], cwd=folder, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
                         env=dict(os.environ, OMP_WAIT_POLICY="passive"))
    screen = out.stdout.decode(errors="replace")
    check(out.returncode == 0, "%s/%s: exit code %d: %s" % (folder, deck, out.returncode, screen[-1500:]))
    return screen


def commands_deck(text):
    """The example deck with node codes replaced by commands; returns the deck
    and the constraint commands."""
    lines = text.split("\n")
    start = lines.index("*NODE") + 1
    wall = []
    k = start
    while not lines[k].startswith("*"):
        line = lines[k]
        nid, z, code = int(line[0:8]), float(line[40:56]), float(line[56:66])
        if abs(z) < 1e-12:
            wall.append(nid)
        check(0.0 <= code <= 7.0, "node code %g" % code)
        lines[k] = line[:56] + "%10.1f" % 0.0
        k += 1
    constraints = ["*BC_SYMMETRY", "%10d%10d%10d%10d%10.3e" % (4, 0, 0, 0, 0.0), "*SET_NODE", '"wall"', "%10d" % 5]
    for i in range(0, len(wall), 8):
        constraints.append("".join("%10d" % n for n in wall[i:i + 8]))
    constraints += ["*BC_MOTION", '"wall"', "%10d%10d%10d%10d" % (1, 5, 3, 0)]
    return "\n".join(lines), constraints


def block(lines, keyword):
    """The command `keyword` and its cards."""
    k = lines.index(keyword)
    end = k + 1
    while end < len(lines) and not lines[end].startswith("*"):
        end += 1
    return lines[k:end]


def last_energy_row(folder):
    rows = [l.split() for l in open(os.path.join(folder, "energy.out")) if re.match(r"^\s*[0-9.]", l)]
    return [float(v) for v in rows[-1]]


def state_entries(path):
    """History values 1..60 of every entry of a state file's point block, by
    (user element ID, point)."""
    data = open(path, "rb").read()
    records, at = [], 0
    while at < len(data):
        (n,) = struct.unpack_from("<i", data, at)
        records.append(data[at + 4:at + 4 + n])
        at += 8 + n
    kind, count = struct.unpack("<2i", records[1])
    check(kind == 1003, "block kind %d" % kind)
    ints = struct.unpack("<%di" % (4 * count), records[2])
    reals = struct.unpack("<%dd" % (83 * count), records[3])
    return {(ints[4 * k], ints[4 * k + 2]): reals[83 * k + 22:83 * k + 82] for k in range(count)}


def node_coordinates(dump_path):
    """x, y, z of every node held by a dump, in internal order."""
    d = Dump(dump_path)
    names = compare_dumps.slot_names()["r"]
    k = names.index("ip_node_coord")
    raw = compare_dumps.content(d, "r", k, len(names))
    n = d.ig(11)
    return struct.unpack("<%dd" % (3 * n), raw[:24 * n])


def main():
    exe, generator = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    case = sys.argv[3]
    work = tempfile.mkdtemp(prefix="kestrom_taylor_state_%d_" % os.getpid())
    try:
        first, cont = os.path.join(work, "first"), os.path.join(work, "continued")
        os.makedirs(first)
        os.makedirs(cont)
        example = subprocess.run(["python3", generator, "3", "2", "36"], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        deck, constraints = commands_deck(example)
        check("1.0e-5, 1.0e-6\n" in deck, "the example's *OUTPUT card")
        deck = deck.replace("1.0e-5, 1.0e-6\n", "1.0e-5, 1.0e-6, 4.0e-5\n*OUTPUT_STATE\n       100\n"
                            + "\n".join(constraints) + "\n", 1)
        open(os.path.join(first, "t.k"), "w").write(deck)
        run(exe, "t.k", first)
        t_d = Dump(os.path.join(first, "kestrom_database1.bin")).rg(1)
        check(4e-5 <= t_d < 4.1e-5, "state deck 1 at %g" % t_d)
        lines = deck.split("\n")
        cont_deck = (["*KEYWORD"] + block(lines, "*MAT_JC") + block(lines, "*PART") + constraints +
                     ["*TIME", "%.17g, 0.9" % (END - t_d), "*OUTPUT", "1.0e-5, 1.0e-6",
                      "*INCLUDE", "../first/kestrom_state1.k",
                      "*INCLUDE_BINARY", "../first/kestrom_state_velo1.bin", "*END"])
        open(os.path.join(cont, "c.k"), "w").write("\n".join(cont_deck) + "\n")
        run(exe, "c.k", cont)

        # Frame 0 of the continued run: every point's effective plastic strain
        # is the state file's value of one history slot of that point.
        entries = state_entries(os.path.join(first, "kestrom_state1.bin"))
        _, main_records = zek.read(os.path.join(cont, "kestrom.zek"), True)
        ids = [r for r in main_records if r.kind() == 1005 and r.word(2) == 2][0].ints(12)
        _, f0 = zek.read(os.path.join(cont, "kestrom_0000.zek"), False)
        strain = [r for r in f0 if r.kind() == 1008 and r.name(16) == "Effective plastic strain"]
        check(len(strain) == 1, "%d plastic strain records in frame 0" % len(strain))
        values = strain[0].floats(56)
        per = len(values) // len(ids)
        check(per >= 1 and per * len(ids) == len(values), "%d values for %d elements" % (len(values), len(ids)))
        def f32(v):
            return struct.unpack("<f", struct.pack("<f", v))[0]

        def agrees(got, expected):
            return abs(got - f32(expected)) <= 1e-6 * max(abs(f32(expected)), 1e-30)

        check(values[0] > 0.05, "the impact-face element has not yielded: %g" % values[0])
        # The slot of the plastic strain: one whose value at every point is
        # the contour's value there.
        slots = [h for h in range(60)
                 if all(agrees(values[per * i + j], entries[(uid, j + 1)][h])
                        for i, uid in enumerate(ids) for j in range(per))]
        check(slots, "no history slot of the state file gives frame 0's plastic strain "
              "(element %d point 1: %r, state %r)" % (ids[0], values[0], entries[(ids[0], 1)][:8]))

        if case != "end":
            print("ok")
            return 0
        # The end against the uninterrupted run.
        x_u = node_coordinates(os.path.join(first, "kestrom_database2.bin"))
        x_c = node_coordinates(os.path.join(cont, "kestrom_database1.bin"))
        check(len(x_u) == len(x_c), "%d and %d coordinates" % (len(x_u), len(x_c)))
        worst = max(abs(a - b) for a, b in zip(x_u, x_c))
        check(worst <= 1e-6 * L0, "coordinates differ by up to %.3g m" % worst)
        e_u, e_c = last_energy_row(first), last_energy_row(cont)
        impact = 0.5 * 8930.0 * 0.25 * math.pi * R0 ** 2 * L0 * V0 ** 2
        for name, column in (("elastic energy", 1), ("plastic work", 2), ("kinetic energy", 7)):
            check(abs(e_c[column] - e_u[column]) <= 1e-6 * impact,
                  "%s %.9g, uninterrupted %.9g" % (name, e_c[column], e_u[column]))
    except Failure as fault:
        print("FAILED: %s" % fault)
        return 1
    finally:
        os.chdir("/")
        if not os.environ.get("KESTROM_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(work)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
