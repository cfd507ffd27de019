#!/usr/bin/env python3
"""Writes a contact deck with contact outputs, runs it in a fresh folder and
checks "contact_force.out" and the wear export against the answers of
physics.

usage: check_contact_outputs.py <kestrom> <case>
cases:
  resting   an elastic block (mass m, mu = 0) resting under gravity on a
            fixed block, both 2 x 2 x 4 linear hexahedra; one command on
            the fixed block's top faces (a face set), one on a geometry
            box that holds no face. After the settling the mean rows of the
            first give Fn_z = -m g (1 %), Ft = 0, Pavg = m g / A (1 %) and
            Area = A; the second gives "Number of faces 0" and zero rows;
            rows come at every ASCII output time (those of "contact.out")
            and in every cycle from the termination time on; the header is
            the file's catalogue header, byte for byte.
  sliding   the block pushed at v0 along a long fixed base, mu = 0.3, a
            strongly damped contact: once its first vibrations have died
            down, the mean rows while it slides give the friction force on
            the base's top faces Ft_x = mu m g (2 %) beside Fn_z = -m g.
  wear      the block gliding along the base (mu = 0, a strongly damped
            contact, so it never lifts off) with a constant wear function c
            on its own side: each bottom face of the block, in full contact
            for the whole run t, wears the volume c A t, so every bottom node
            moves by c t along -n (1 %) in "_contact_wear.k"; a second deck
            that includes the file starts with those nodes moved by the
            amounts written.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import number, rows  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contact"))
from check_contact import box, box_elements  # noqa: E402


class Failure(Exception):
    pass


PROBLEMS = []


def check(condition, message):
    if not condition and not any(m.split(" at ")[0] == message.split(" at ")[0]
                                 for m in PROBLEMS):
        PROBLEMS.append(message)


def verdict():
    if PROBLEMS:
        raise Failure("\n  ".join([""] + PROBLEMS))


E, RHO, L, WIDTH, NX, NZ, G = 1.0e7, 1000.0, 0.04, 0.02, 2, 4, 9.81
H = L / NZ
K = 10.0 * E / H
MASS = RHO * L * WIDTH * WIDTH
SETTLE = 0.02
V0, MU, BASE = 1.0, 0.3, 0.26
WEAR_RATE = 1.0e-3
WEAR_END = 0.01
SLIDE_FROM, SLIDE_END = 0.03, 0.1

BOX = [
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
    "#    time    |   ID    |    Fn_x    |    Fn_y    |    Fn_z    |     Ft_x   |    Ft_y    |"
    "    Ft_z    |    Pavg    |    Pmax    |    Area    |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
]


def top_faces(ids, block, counts):
    """SET_FACE lines of the top faces of a box (four corner node IDs)."""
    nx, ny, nz = counts
    return ["%d, %d, %d, %d" % (ids[(block, ix, jy, nz)], ids[(block, ix + 1, jy, nz)],
                                ids[(block, ix + 1, jy + 1, nz)], ids[(block, ix, jy + 1, nz)])
            for jy in range(ny) for ix in range(nx)]


def head(t_end, interval):
    return ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%10.3e%10.3e" % (t_end, 0.9),
            "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, 1.0),
            "*CURVE", "        42", "0.0, %g" % G, "10.0, %g" % G,
            "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E),
            "*PART", '"base"', "1, 1", "*PART", '"block"', "2, 1", "*NODE"]


def contact(mu, damping, wear):
    return ["*CONTACT", '"rest"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, mu, K),
            "%10d%10.3e%10d%10d" % (0, damping, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (wear, 0, 0, 0.0, 0, 2),
            "*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42"]


def force_commands(faces):
    return (["*SET_FACE", "5"] + faces +
            ["*GEOMETRY_BOX", '"far away"', "%10d%10d" % (9, 0), "5.0, 5.0, 5.0, 6.0, 6.0, 6.0",
             "*OUTPUT_CONTACT_FORCE", '"base top"', "%10d%10d%10d" % (7, 3, 5),
             "*OUTPUT_CONTACT_FORCE", "%10d%10d%10d" % (8, 9, 9)])


def resting_deck():
    out = head(0.05, 1.0e-4)
    ids = {}
    box(out, ids, 1, (0.0, 0.0, 0.0), (NX, NX, NZ), (WIDTH / NX, WIDTH / NX, H))
    box(out, ids, 2, (0.0, 0.0, L), (NX, NX, NZ), (WIDTH / NX, WIDTH / NX, H))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, (NX, NX, NZ), 0)
    box_elements(out, ids, 2, (NX, NX, NZ), last)
    out += contact(0.0, 0.0, 0) + force_commands(top_faces(ids, 1, (NX, NX, NZ))) + ["*END"]
    return "\n".join(out) + "\n"


def sliding_layout(out):
    ids = {}
    base = (int(round((BASE + H) / H)), 2, 1)
    block = (NZ, NX, NX)
    box(out, ids, 1, (-H, 0.0, -H), base, (H, WIDTH / 2, H))
    box(out, ids, 2, (0.0, 0.0, 0.0), block, (H, WIDTH / NX, WIDTH / NX))
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, base, 0)
    box_elements(out, ids, 2, block, last)
    return ids, base, block


def sliding_deck(t_end, wear):
    """The contact is strongly damped, so that the block never leaves the
    base after touching down and every row sees it sliding; with wear the
    block glides (mu = 0)."""
    out = head(t_end, 1.0e-3)
    ids, base, _ = sliding_layout(out)
    out += contact(0.0, 0.5, 43) if wear else contact(MU, 0.5, 0)
    out += ["*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, V0, 0.0, 0.0)]
    if wear:
        out += ["*CURVE", "        43", "0.0, %g" % WEAR_RATE, "10.0, %g" % WEAR_RATE]
    else:
        out += force_commands(top_faces(ids, 1, base))
    out.append("*END")
    return "\n".join(out) + "\n", ids


def worn_deck(ids):
    """The block alone, its bottom nodes written to node.out, with the wear
    include."""
    out = head(1.0e-6, 1.0e-6)
    out.pop()  # no "*NODE" yet
    out += ["*INCLUDE", "_contact_wear.k", "*NODE"]
    out[out.index('"base"') + 1] = "1, 1"
    block = (NZ, NX, NX)
    mine = {}
    box(out, mine, 2, (0.0, 0.0, 0.0), block, (H, WIDTH / NX, WIDTH / NX))
    # The same node IDs as in the worn run.
    lines = out[out.index("*NODE") + 1:]
    shifted = []
    for key, line in zip(sorted(mine, key=mine.get), lines):
        fields = line.split(", ")
        fields[0] = str(ids[key])
        shifted.append(", ".join(fields))
    out[out.index("*NODE") + 1:] = shifted
    out.append("*ELEMENT_SOLID")
    element = 0
    for kz in range(NX):
        for jy in range(NX):
            for ix in range(NZ):
                element += 1
                corners = [ids[(2, ix + a, jy + b, kz + c)] for (a, b, c) in
                           ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                            (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                out.append(", ".join(str(x) for x in [element, 2] + corners))
    out.append("*OUTPUT_NODE")
    for jy in range(NX + 1):
        for ix in range(NZ + 1):
            out.append("0, %d" % ids[(2, ix, jy, 0)])
    out.append("*END")
    return "\n".join(out) + "\n"


def force_rows(command):
    return [r for r in rows("contact_force.out") if int(r[1]) == command]


def header_lines():
    with open("contact_force.out") as f:
        return [line.rstrip("\n") for line in f if line.startswith("#")]


def resting():
    lines = header_lines()
    for text in BOX:
        check(text in lines, "header line missing: %r" % text)
    check(any(line.startswith("#! Area") for line in lines), "no area column record")
    check("#%" + "base top (7)".ljust(60) + "%10d" % 7 in lines, "title table row of command 7")
    check("#%" + " " * 60 + "%10d" % 8 in lines, "title table row of command 8")
    with open("kestrom.info") as f:
        info = f.read()
    check("[ CONTACT FORCE OUTPUT ]" in info, "no contact-force echo")
    echo = info[info.find("[ CONTACT FORCE OUTPUT ]"):].splitlines()
    counts = [line.split()[-1] for line in echo if line.startswith("  Number of faces    ")]
    check(counts == ["4", "0"], "face counts echoed %s, expected 4 and 0" % counts)
    weight = MASS * G
    area = WIDTH * WIDTH
    later = [r for r in force_rows(7) if r[0] >= SETTLE]
    check(len(later) > 100, "contact_force.out holds %d rows after the settling" % len(later))
    if later:
        mean = [sum(r[c] for r in later) / len(later) for c in range(2, 11)]
        check(abs(mean[2] + weight) <= 0.01 * weight, "mean Fn_z %g, expected -m g = %g"
              % (mean[2], -weight))
        check(abs(mean[0]) + abs(mean[1]) <= 1e-3 * weight, "Fn_x, Fn_y %g %g" % tuple(mean[:2]))
        check(all(abs(r[c]) == 0.0 for r in later for c in (5, 6, 7)), "friction without mu")
        check(abs(mean[6] - weight / area) <= 0.01 * weight / area,
              "mean Pavg %g, expected m g / A = %g" % (mean[6], weight / area))
        check(all(abs(r[10] - area) <= 1e-6 * area for r in later), "area %g, expected %g"
              % (later[0][10], area))
    empty = force_rows(8)
    check(empty and all(r[2:] == [0.0] * 9 for r in empty), "the empty command's rows")
    # Row times: those of contact.out.
    times = [r[0] for r in rows("contact.out")]
    check([r[0] for r in force_rows(7)] == times, "rows at other times than contact.out's")


def sliding():
    fit = [r for r in force_rows(7) if r[0] >= SLIDE_FROM]
    check(len(fit) > 50, "contact_force.out holds %d rows while the block slides" % len(fit))
    weight = MASS * G
    for r in fit:
        check(r[5] > 0.0 and r[4] < 0.0, "no sliding contact at t = %g" % r[0])
    if fit:
        ft = sum(r[5] for r in fit) / len(fit)
        fn = sum(r[4] for r in fit) / len(fit)
        check(abs(ft - MU * weight) <= 0.02 * MU * weight,
              "mean Ft_x %g, expected mu m g = %g" % (ft, MU * weight))
        check(abs(fn + weight) <= 0.02 * weight, "mean Fn_z %g, expected -m g = %g" % (fn, -weight))


def wear_lines():
    moved = {}
    with open("_contact_wear.k") as f:
        lines = [line.rstrip("\n") for line in f]
    check(lines[:3] == ["*PARAMETER", "%wear_sf = 1.0", "*INITIAL_DISPLACEMENT"],
          "wear file head %r" % lines[:3])
    check(lines[-1] == "*END", "wear file end %r" % lines[-1])
    for line in lines[3:-1]:
        check(line.startswith("N, "), "wear line %r" % line)
        parts = line[3:].split(", ")
        moved[int(parts[0])] = [number(p.strip("[]").split("*")[0]) for p in parts[1:]]
    return moved


def wear(exe, work):
    moved = wear_lines()
    ids = WORN_IDS[0]
    depth = WEAR_RATE * WEAR_END
    bottom = [ids[(2, ix, jy, 0)] for jy in range(NX + 1) for ix in range(NZ + 1)]
    check(sorted(moved) == sorted(bottom), "worn nodes %s, expected the block's bottom %s"
          % (sorted(moved), sorted(bottom)))
    for node in bottom:
        d = moved.get(node, [0.0, 0.0, 0.0])
        check(abs(d[2] - depth) <= 0.01 * depth, "node %d worn by %g, expected c t = %g"
              % (node, d[2], depth))
        check(abs(d[0]) + abs(d[1]) <= 1e-3 * depth, "node %d worn sideways %s" % (node, d))
    verdict()
    # A new deck that includes the export starts with the nodes moved.
    second = os.path.join(work, "worn")
    os.mkdir(second)
    shutil.copy("_contact_wear.k", second)
    run(exe, worn_deck(ids), second)
    os.chdir(second)
    first = {}
    for r in rows("node.out"):
        first.setdefault(int(r[1]), r)
    for node in bottom:
        r = first.get(node)
        check(r is not None, "node %d not in node.out" % node)
        if r is not None:
            check(abs(r[4] - moved[node][2]) <= 5e-4 * depth + 1e-12,
                  "node %d starts at z = %g, expected %g" % (node, r[4], moved[node][2]))


WORN_IDS = [None]


def run(exe, deck, work):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(deck)
    timeout = float(os.environ.get("KESTROM_RUN_TIMEOUT", "170"))
    result = subprocess.run([exe, "i=deck.k"], cwd=work, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout)
    if result.returncode != 0:
        print(result.stdout.decode(errors="replace"))
        raise Failure("exit code %d" % result.returncode)


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_contact_outputs_")
    try:
        if case == "resting":
            run(exe, resting_deck(), work)
            os.chdir(work)
            resting()
        elif case == "sliding":
            run(exe, sliding_deck(SLIDE_END, False)[0], work)
            os.chdir(work)
            sliding()
        elif case == "wear":
            deck, ids = sliding_deck(WEAR_END, True)
            WORN_IDS[0] = ids
            run(exe, deck, work)
            os.chdir(work)
            wear(exe, work)
        verdict()
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
