"""WELD through the real executable: beads along the joint of two plates at a
right angle checked against the closed forms of a fillet (legs sqrt(2) a,
section area a^2, volume by Pappus' rule around corners), the layout of
"weld.k", the end of the run, the messages, and the bead read back."""

import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from weld_decks import (HEAD, column, node_set, plates, read_weld, run, volumes, weld)  # noqa: E402

A = 0.3                      # throat
H = math.sqrt(2.0) * A       # nominal leg
TERMINATION = "*** Termination after weld generation ***"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def near(a, b, tol):
    return abs(a - b) <= tol


def straight_deck(section, elements, offset=0.0, extra="", cubic=False):
    text, _, web = plates(cubic)
    path = [web[(1, j, 0)] for j in range(5)]
    return (HEAD.format(end="1e-6") + text + node_set(1, path) +
            weld(1, section, 3, elements, A, offset) + extra + "*END\n")


def column_deck(nx, ny, path_of, section, elements, bend2=0, extra=""):
    text, foot = column(nx, ny)
    return (HEAD.format(end="1e-6") + text + node_set(1, [foot[p] for p in path_of]) +
            weld(1, section, 3, elements, A, bend2=bend2) + extra + "*END\n")


def generated(folder, deck, case):
    r = run(KESTROM, folder, deck)
    check(r.returncode == 0, f"{case}: exit code {r.returncode}: {r.stdout[-400:]}")
    blocks, lines = read_weld(os.path.join(folder, "weld.k"))
    return r, blocks, lines


def on_plates(x, tol):
    """On the web's face x = 1 (z >= 1) or on the base's top z = 1 (x >= 1)."""
    return (near(x[0], 1.0, tol) and x[2] >= 1.0 - tol) or (near(x[2], 1.0, tol) and x[0] >= 1.0 - tol)


def straight_cases(folder):
    # Type 2, one element per segment: 5 stations of 7 nodes, 4 x 3 cells.
    r, blocks, lines = generated(folder, straight_deck(2, 0), "straight type 2")
    check(len(blocks) == 1, "straight type 2: one block")
    nodes, elements = blocks[0]
    check(len(nodes) == 35 and len(elements) == 12, f"straight type 2: {len(nodes)} nodes, {len(elements)} elements")
    v = volumes(blocks[0])
    check(min(v) > 0.0, f"straight type 2: smallest volume {min(v)}")
    check(near(sum(v), A * A * 4.0, 1e-6 * A * A * 4.0), f"straight type 2: volume {sum(v)} for {A * A * 4.0}")
    ids = sorted(nodes)
    check(ids[0] == 1041 and ids == list(range(1041, 1076)), "straight type 2: node IDs continue from 1040")
    check([e[0] for e in elements] == list(range(1013, 1025)), "straight type 2: element IDs continue from 1012")
    check(all(e[1] == 3 for e in elements), "straight type 2: part ID 3")
    ab = [(0, 0), (1, 0), (0, 1), (0.33, 0.33), (0.5, 0), (0, 0.5), (0.5, 0.5)]
    for s in range(5):
        for j, (a, b) in enumerate(ab):
            x = nodes[1041 + 7 * s + j]
            want = (1.0 + b * H, float(s), 1.0 + a * H)
            check(all(near(x[c], want[c], 1e-8) for c in range(3)), f"straight type 2: station {s} node {j + 1} {x} {want}")
    # Throat: distance from the root to the free face joining the toes.
    root, toe1, toe2 = nodes[1041], nodes[1042], nodes[1043]
    d = [toe2[c] - toe1[c] for c in range(3)]
    r0 = [root[c] - toe1[c] for c in range(3)]
    t = sum(d[c] * r0[c] for c in range(3)) / sum(c * c for c in d)
    throat = math.dist(root, [toe1[c] + t * d[c] for c in range(3)])
    check(near(throat, A, 1e-8), f"straight type 2: throat {throat}")
    check(near(math.dist(root, toe1), H, 1e-8) and near(math.dist(root, toe2), H, 1e-8), "straight type 2: legs sqrt(2) a")
    with open(GOLDEN) as f:
        check(f.read().splitlines() == lines, "straight type 2: weld.k differs from the golden file")
    check(lines.count("*END") == 1 and lines[-1] == "*END", "straight type 2: one *END at the end")
    screen = r.stdout.splitlines()
    check(TERMINATION + " " * (58 - len(TERMINATION)) in screen, "termination line padded to 58 on the screen")
    with open(os.path.join(folder, "kestrom.info")) as f:
        check(TERMINATION + " " * 17 in f.read().splitlines(), "termination line in kestrom.info")
    check(not os.path.exists(os.path.join(folder, "weld.k.tmp")), "no temporary file left")

    # Leg directions from Node 1 (up the web), Node 2 (along the base) or
    # both give the bead of the legs found from the plates' faces.
    text, base, web = plates()
    deck_lines = straight_deck(2, 0).splitlines()
    for name, node1, node2 in (("node 1", web[(1, 0, 1)], 0), ("node 2", 0, base[(2, 0, 1)]),
                               ("nodes 1 and 2", web[(1, 0, 1)], base[(2, 0, 1)])):
        card = weld(1, 2, 3, 0, A, node1=node1, node2=node2).splitlines()
        at = deck_lines.index("*WELD")
        deck = "\n".join(deck_lines[:at] + card + deck_lines[at + 3:]) + "\n"
        _, _, given = generated(folder, deck, name)
        check(given == lines, f"{name}: the bead differs from the one of the plates' faces")

    # Types 1 and 3: 3 and 4 nodes per station, every node on a plate surface.
    for section, offset, per, area in ((1, 0.0, 3, A * A), (3, 0.05, 4, ((0.05 + H) ** 2 - 0.05 ** 2) / 2.0)):
        _, blocks, _ = generated(folder, straight_deck(section, 0, offset), f"type {section}")
        nodes, elements = blocks[0]
        check(len(nodes) == 5 * per and len(elements) == 4, f"type {section}: {len(nodes)} nodes, {len(elements)} elements")
        check(all(on_plates(x, 1e-9) for x in nodes.values()), f"type {section}: nodes on the plates")
        v = volumes(blocks[0])
        check(min(v) > 0.0 and near(sum(v), 4.0 * area, 1e-6 * 4.0 * area), f"type {section}: volume {sum(v)} for {4 * area}")

    # Plates of cubic hexahedra: the faces' corners carry the same bead.
    _, blocks, _ = generated(folder, straight_deck(2, 0, cubic=True), "cubic plates")
    nodes, elements = blocks[0]
    v = volumes(blocks[0])
    check(len(nodes) == 35 and len(elements) == 12 and min(v) > 0.0, "cubic plates: 35 nodes, 12 elements")
    check(near(sum(v), A * A * 4.0, 1e-6 * A * A * 4.0), f"cubic plates: volume {sum(v)}")
    snapped = [x for n, x in sorted(nodes.items()) if (n - min(nodes)) % 7 not in (3, 6)]
    check(all(on_plates(x, 1e-9) for x in snapped), "cubic plates: nodes on the plates")

    # Several commands: IDs continue across them, one *END.
    second = node_set(2, [1001 + 2 * j + 1 for j in range(5)]) + weld(2, 1, 4, 0, A)
    _, blocks, lines = generated(folder, straight_deck(2, 0, extra=second), "two commands")
    check(len(blocks) == 2 and lines.count("*END") == 1, "two commands: two blocks, one *END")
    if len(blocks) == 2:
        check(sorted(blocks[1][0]) == list(range(1076, 1091)), "two commands: node IDs continue")
        check([e[0] for e in blocks[1][1]] == list(range(1025, 1029)), "two commands: element IDs continue")
        check(all(e[1] == 4 for e in blocks[1][1]), "two commands: the second part ID")

    # A count of 10 on the straight path: 10 equal elements.
    _, blocks, _ = generated(folder, straight_deck(1, 10), "count 10 straight")
    check(len(blocks[0][1]) == 10 and len(blocks[0][0]) == 33, "count 10 straight: 11 stations, 10 elements")


def corner_cases(folder):
    # A 90 degree bend at a column's convex corner: the centroid of the
    # section (h / 3 from the walls) sweeps 2 + h/3 on each leg of the path.
    bend = [(0, 0), (1, 0), (2, 0), (2, 1), (2, 2)]
    for bend2 in (0, 1):
        _, blocks, _ = generated(folder, column_deck(2, 2, bend, 1, 0, bend2), f"bend (leg 2 {bend2})")
        nodes, elements = blocks[0]
        v = volumes(blocks[0])
        want = A * A * (4.0 + 2.0 * H / 3.0)
        check(len(elements) == 4 and min(v) > 0.0, f"bend: {len(elements)} elements, smallest {min(v)}")
        check(near(sum(v), want, 1e-6 * want), f"bend (leg 2 {bend2}): volume {sum(v)} for {want}")
        ids = sorted(nodes)
        for s, (i, j) in enumerate(bend):
            root, toe1, toe2 = (nodes[ids[3 * s + q]] for q in range(3))
            # Leg 1 runs up the column wall unturned; leg 2 follows the turn on the base.
            check(near(toe1[2] - root[2], H, 1e-8) and near(toe1[0], root[0], 1e-8) and near(toe1[1], root[1], 1e-8),
                  f"bend: leg 1 at station {s}")
            check(near(toe2[2], 1.0, 1e-9), f"bend: toe 2 on the base at station {s}")
        corner_toe = nodes[ids[3 * 2 + 2]]
        check(near(corner_toe[0], 4.0 + H, 1e-8) and near(corner_toe[1], 2.0 - H, 1e-8), f"bend: mitred toe {corner_toe}")

    # A closed square of 5 members: 4 stations, the last element back to station 1.
    ring = [(0, 0), (2, 0), (2, 2), (0, 2), (0, 0)]
    _, blocks, _ = generated(folder, column_deck(2, 2, ring, 1, 0), "closed")
    nodes, elements = blocks[0]
    v = volumes(blocks[0])
    want = A * A * 4.0 * (2.0 + 2.0 * H / 3.0)
    check(len(nodes) == 12 and len(elements) == 4, f"closed: {len(nodes)} nodes, {len(elements)} elements")
    check(min(v) > 0.0 and near(sum(v), want, 1e-6 * want), f"closed: volume {sum(v)} for {want}")
    first = min(nodes)
    last = elements[-1][2:]
    check(set(last) >= {first, first + 1, first + 2} and set(last) >= {first + 9, first + 10, first + 11},
          f"closed: the last element joins station 4 to 1: {last}")
    _, blocks, _ = generated(folder, column_deck(2, 2, ring, 2, 0), "closed type 2")
    check(len(blocks[0][0]) == 28 and len(blocks[0][1]) == 12 and min(volumes(blocks[0])) > 0.0, "closed type 2")

    # The ring through its mid-side nodes with 12 elements: 3 per side.
    ring = [(0, 0), (1, 0), (2, 0), (2, 1), (2, 2), (1, 2), (0, 2), (0, 1), (0, 0)]
    _, blocks, _ = generated(folder, column_deck(2, 2, ring, 1, 12), "closed count 12")
    v = volumes(blocks[0])
    check(len(blocks[0][0]) == 36 and len(blocks[0][1]) == 12, "closed count 12: 12 stations, 12 elements")
    check(min(v) > 0.0 and near(sum(v), want, 1e-6 * want), f"closed count 12: volume {sum(v)} for {want}")

    # A count of 10 on a path of root lengths 3 and 1 with one corner: 7 + 3.
    path = [(0, 0), (1, 0), (2, 0), (3, 0), (3, 1)]
    _, blocks, _ = generated(folder, column_deck(3, 1, path, 1, 10), "count 10")
    nodes, elements = blocks[0]
    ids = sorted(nodes)
    roots = [nodes[ids[3 * s]] for s in range(len(ids) // 3)]
    along_x = sum(1 for a, b in zip(roots, roots[1:]) if near(a[1], b[1], 1e-8))
    check(len(elements) == 10 and along_x == 7, f"count 10: {len(elements)} elements, {along_x} on the long side")
    check(all(near(math.dist(a, b), 3.0 / 7.0, 1e-8) for a, b in zip(roots[:7], roots[1:8])), "count 10: equal steps")
    check(min(volumes(blocks[0])) > 0.0, "count 10: positive volumes")


MESSAGES = [
    # (name, deck addition replacing the command, expected lines)
    ("section type", weld(1, 4, 3, 0, A), ["Error in command *WELD at line {w},2 in file deck.k", "Invalid weld section type"]),
    ("node 1", weld(1, 2, 3, 0, A, node1=77777), ["Error in command *WELD at line {w} in file deck.k", "Invalid node ID (77777)"]),
    ("node 2", weld(1, 2, 3, 0, A, node2=88888), ["Error in command *WELD at line {w} in file deck.k", "Invalid node ID (88888)"]),
    ("zero offset", weld(1, 3, 3, 0, A), ["Error in command *WELD at line {w},6 in file deck.k",
                                         "1-quad section type is not allowed if the root offset is zero"]),
    ("offset", weld(1, 2, 3, 0, A, 0.1), ["Error in command *WELD at line {w},6 in file deck.k",
                                         "Only 1-quad section type is allowed for non-zero root offset"]),
    ("set", weld(9, 2, 3, 0, A), ["Error in command *WELD at line {w} in file deck.k", "Invalid node set ID"]),
    ("empty set", node_set(3, []) + weld(3, 2, 3, 0, A), ["Error in command *SET_NODE at line {s} in file deck.k", "Empty set"]),
    ("member", node_set(3, [1001, 999999]) + weld(3, 2, 3, 0, A),
     ["Error in command *SET_NODE at line {s1},2 in file deck.k", "Invalid node ID (999999)"]),
    ("negative count", weld(1, 2, 3, -2, A), ["Error in command *WELD at line {w},4 in file deck.k", "Invalid value (-2)"]),
    ("one node", node_set(3, [1001, 0]) + weld(3, 2, 3, 0, A), ["Error in command *WELD at line {w3},1 in file deck.k", "Invalid value (3)"]),
    ("zero throat", weld(1, 2, 3, 0, 0.0), ["Error in command *WELD at line {w},5 in file deck.k", "Invalid value"]),
    ("negative throat", weld(1, 2, 3, 0, -A), ["Error in command *WELD at line {w},5 in file deck.k", "Invalid value"]),
    # A given node on the line of the path's first segment gives no leg direction.
    ("node 1 on the path", weld(1, 2, 3, 0, A, node1=1006), ["Error in command *WELD at line {w},7 in file deck.k",
                                                            "Invalid value (1006)"]),
    ("node 2 on the path", weld(1, 2, 3, 0, A, node2=1006), ["Error in command *WELD at line {w},8 in file deck.k",
                                                            "Invalid value (1006)"]),
    # A count whose element IDs cannot fit eight columns is refused before the bead is built.
    ("huge count", weld(1, 2, 3, 150000000, A), ["Error in command *WELD at line {w},4 in file deck.k",
                                                 "Invalid value (150000000)"]),
    # A repeated node (a segment of no length) or a path doubling back on itself
    # has no section there: zero or inverted elements.
    ("repeated node", node_set(3, [1002, 1004, 1004, 1006]) + weld(3, 2, 3, 0, A),
     ["Error in command *WELD at line {w3},1 in file deck.k", "Invalid value (3)"]),
    ("doubling back", node_set(3, [1002, 1004, 1006, 1004]) + weld(3, 2, 3, 0, A),
     ["Error in command *WELD at line {w3},1 in file deck.k", "Invalid value (3)"]),
    # Along the web's free top edge there is no second plate to lay leg 1 on.
    ("free edge", node_set(3, [1032 + 2 * j for j in range(5)]) + weld(3, 2, 3, 0, A),
     ["Error in command *WELD at line {w3},1 in file deck.k", "Invalid value (3)"]),
]


def message_cases(folder):
    text, _, web = plates()
    path = node_set(1, [web[(1, j, 0)] for j in range(5)])
    head = HEAD.format(end="1e-6") + text + path
    base = head.count("\n") + 1
    for name, addition, expected in MESSAGES:
        lines = {"w": base + 1, "s": base + 1, "s1": base + 2, "w3": base + addition.count("\n") - 2}
        r = run(KESTROM, folder, head + addition + "*END\n")
        screen = [l.strip() for l in r.stdout.splitlines()]
        check(r.returncode == 1, f"message {name}: exit code {r.returncode}")
        for e in expected:
            check(e.format(**lines) in screen, f"message {name}: no line '{e.format(**lines)}' in {screen[-4:]}")
    # A count below the number of intervals (a path with a corner) writes no
    # bead without elements.
    r = run(KESTROM, folder, column_deck(2, 2, [(0, 0), (2, 0), (2, 2)], 1, 1))
    check(r.returncode == 1 and "Invalid value (1)" in r.stdout, "count below the intervals refused")


def file_cases(folder):
    # A failing later command leaves an existing weld.k as it was.
    old = "*NODE\n*END\n"
    path = os.path.join(folder, "weld.k")
    with open(path, "w") as f:
        f.write(old)
    r = run(KESTROM, folder, straight_deck(2, 0, extra=weld(9, 2, 3, 0, A)))
    with open(path) as f:
        check(r.returncode == 1 and f.read() == old, "a failed run leaves weld.k as it was")
    # IDs beyond eight columns stop the run before a line is written.
    hexahedron = ("*NODE\n" + "".join(f"{5001 + k}, {10 + k % 2}, {10 + k // 2 % 2}, {10 + k // 4}\n" for k in range(8)) +
                  "*ELEMENT_SOLID\n99999995, 1, " + ", ".join(str(5001 + k) for k in (0, 1, 3, 2, 4, 5, 7, 6)) + "\n")
    for name, extra, text in (("node", "*NODE\n99999980, 10.0, 10.0, 10.0\n", "Invalid node ID (100000015)"),
                              ("element", hexahedron, "Invalid element ID (100000007)")):
        os.remove(path)
        r = run(KESTROM, folder, straight_deck(2, 0, extra=extra))
        screen = [l.strip() for l in r.stdout.splitlines()]
        check(r.returncode == 1 and text in screen and any(l.startswith("Error in command *WELD") for l in screen),
              f"{name} IDs beyond eight columns: {screen[-4:]}")
        check(not os.path.exists(path) and not os.path.exists(path + ".tmp"), f"{name} IDs: no weld.k written")
        with open(path, "w") as f:
            f.write(old)
    # A run killed at any moment leaves the old file or the whole new one.
    with open(GOLDEN) as f:
        golden = f.read()
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(straight_deck(2, 0))
    for delay in (0.05, 0.15, 0.3, 0.5, 0.8):
        with open(path, "w") as f:
            f.write(old)
        p = subprocess.Popen([KESTROM, "i=deck.k"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        p.send_signal(signal.SIGKILL)
        p.wait()
        with open(path) as f:
            check(f.read() in (old, golden), f"killed after {delay} s: weld.k cut")


def include_case(folder):
    # The bead read back beside the plates, set up and run for 100 cycles.
    generated(folder, straight_deck(2, 0), "include source")
    text, _, _ = plates()
    deck = (HEAD.format(end="1e-5, 0.9, 0.0, 1e-7") + '*PART\n"bead"\n3, 1\n' + text +
            "*INCLUDE\nweld.k\n*END\n")
    r = run(KESTROM, folder, deck, name="with_bead.k")
    screen = r.stdout.splitlines()
    check(r.returncode == 0, f"include: exit code {r.returncode}: {r.stdout[-500:]}")
    check(" Termination at time  1e-05" in screen, "include: runs to the end time")
    check(not any("Error" in l or "Warning" in l for l in screen), "include: no message")
    with open(os.path.join(folder, "kestrom.info")) as f:
        info = f.read()
    check(" Time, dt: 9.9e-06 1e-07   cycle 99, 99.0 % of the end time" in info, "include: 100 cycles")
    check(any(l.split() == ["Linear", "hexahedra", "40"] for l in info.splitlines()), "include: 28 plate + 12 bead hexahedra")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_weld.py <kestrom>")
    KESTROM = os.path.abspath(sys.argv[1])
    GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "straight_type2_weld.k")
    folder = tempfile.mkdtemp(prefix=f"weld_{os.getpid()}_")
    try:
        for case in (straight_cases, corner_cases, message_cases, file_cases, include_case):
            case(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(failures)} failures")
    sys.exit(1 if failures else 0)
