#!/usr/bin/env python3
"""Frames of the example decks through the reader of scripts/ (zek.Database),
against what is known without the solver:
- Taylor bar (coarse mesh of the example): frame 0 holds the coordinates the
  mesh generator wrote into *NODE, the structure holds the *ELEMENT_SOLID node
  lists, every node starts at the initial velocity; in the last frame every
  direction a node boundary code fixes has zero velocity and (for the
  symmetry planes) its initial coordinate; the plastic strain is zero at
  frame 0 in every integration point and never negative later, and its
  largest point value is the maximum of the frame's min/max record.
- Plate perforation (coarse mesh): the erosion list of every frame is the set
  of elements of "eroded_elements.info" eroded up to the frame's time, all of
  them in the plate and under the projectile.
usage: frame_reader.py <kestrom> <examples folder>"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

# The result-database reader of scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts"))
import zek  # noqa: E402

SPEED = 227.0
FIXED = {0: (0, 0, 0), 1: (1, 0, 0), 2: (0, 1, 0), 3: (0, 0, 1), 4: (1, 1, 0), 5: (0, 1, 1),
         6: (1, 0, 1), 7: (1, 1, 1)}
PROJECTILE_RADIUS = 3.0e-3
PLATE_ELEMENT = 12.0e-3 / 12  # half-width over the elements across of the coarse plate


def fail(message):
    print("FAILED: %s" % message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def run(exe, generator, args, folder):
    os.mkdir(folder)
    deck = os.path.join(folder, "deck.k")
    with open(deck, "w") as out:
        subprocess.run(["python3", generator] + args, stdout=out, check=True)
    done = subprocess.run([exe, "i=deck.k"], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600,
                          env=dict(os.environ, OMP_WAIT_POLICY="passive"))
    check(done.returncode == 0, "%s: exit code %d" % (generator, done.returncode))
    return deck


def deck_blocks(deck):
    """{keyword: [data lines]} of the deck's commands (comments left out)."""
    blocks, current = {}, None
    for line in open(deck):
        if line.startswith("*"):
            current = blocks.setdefault(line.strip()[1:], [])
        elif current is not None and not line.startswith("$") and line.strip():
            current.append(line.rstrip("\n"))
    return blocks


def taylor(exe, examples, work):
    deck = run(exe, os.path.join(examples, "taylor_bar.py"), ["3", "2", "36"],
               os.path.join(work, "taylor"))
    blocks = deck_blocks(deck)
    nodes = {}
    for line in blocks["NODE"]:
        f = line.split()
        nodes[int(f[0])] = ([float(v) for v in f[1:4]], int(float(f[4])))
    db = zek.Database(os.path.dirname(deck))
    frames = db.frames()
    check(len(frames) == 9, "%d frames" % len(frames))
    ids = list(db.node_ids())
    check(sorted(ids) == sorted(nodes), "node IDs of the database and the deck differ")
    first, last = db.frame(0), db.frame(frames[-1][0])
    xyz0 = first.array("Coordinate")
    for k, node in enumerate(ids):
        check(list(xyz0[k]) == nodes[node][0], "node %d at %s, deck %s"
              % (node, list(xyz0[k]), nodes[node][0]))
    for k, v in enumerate(first.array("Velocity")):
        check(list(v) == [0.0, 0.0, -SPEED], "node %d starts at %s" % (ids[k], list(v)))
    structure = [list(r) for r in db.array("Structure")]
    elements = list(db.array("Element ID"))
    given = {int(l.split()[0]): [int(v) for v in l.split()[2:10]] for l in blocks["ELEMENT_SOLID"]}
    for k, e in enumerate(elements):
        check(structure[k] == given[e], "element %d: %s, deck %s" % (e, structure[k], given[e]))
    # Fixed directions stay at rest; the symmetry planes keep their nodes.
    xyz, velocity = last.array("Coordinate"), last.array("Velocity")
    for k, node in enumerate(ids):
        for c, fixed in enumerate(FIXED[nodes[node][1]]):
            if fixed:
                check(velocity[k][c] == 0.0, "node %d direction %d moves at %g"
                      % (node, c, velocity[k][c]))
                check(xyz[k][c] == nodes[node][0][c], "node %d left its plane" % node)
    eps0 = first.array("Effective plastic strain")
    check(all(v == 0.0 for row in eps0 for v in row), "plastic strain at frame 0")
    eps = last.array("Effective plastic strain")
    check(len(eps) == len(elements) and all(len(row) == len(eps[0]) for row in eps),
          "one row of point values per element")
    check(min(v for row in eps for v in row) >= 0.0, "negative plastic strain")
    largest = max(v for row in eps for v in row)
    minmax = [r for r in db.records if r.kind() == zek.MINMAX][-1]
    entry = [g for g in zek.minmax_pairs(minmax) if g[0] == "Effective plastic strain"]
    check(entry and entry[0][6] == largest, "largest point value %r, min/max %s" % (largest, entry))


def perforation(exe, examples, work):
    deck = run(exe, os.path.join(examples, "plate_perforation.py"), ["400", "12", "3"],
               os.path.join(work, "plate"))
    folder = os.path.dirname(deck)
    rows = [l.split() for l in open(os.path.join(folder, "eroded_elements.info"))
            if l.strip() and not l.startswith("#")]
    eroded = [(int(r[0]), int(r[1]), float(r[2])) for r in rows]
    check(eroded, "nothing eroded")
    db = zek.Database(folder)
    ids = list(db.node_ids())
    xyz0 = db.frame(0).array("Coordinate")
    where = {node: xyz0[k] for k, node in enumerate(ids)}
    elements = list(db.array("Element ID"))
    parts = dict(zip(elements, db.array("Part ID")))
    structure = dict(zip(elements, db.array("Structure")))
    for number, time in db.frames():
        listed = sorted(db.frame(number).eroded())
        # Times in the list are printed to six digits.
        known = sorted(e for e, _, t in eroded if t <= time * (1 + 1e-6))
        check(listed == known, "frame %d at %g: %d eroded, the list has %d"
              % (number, time, len(listed), len(known)))
    for e, part, _ in eroded:
        check(parts[e] == part == 2, "eroded element %d of part %d" % (e, parts[e]))
        corners = [where[n] for n in structure[e]]
        x = sum(p[0] for p in corners) / len(corners)
        y = sum(p[1] for p in corners) / len(corners)
        check(math.hypot(x, y) < PROJECTILE_RADIUS + PLATE_ELEMENT,
              "eroded element %d at %.2f mm from the shot line" % (e, 1e3 * math.hypot(x, y)))


def main():
    exe, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="kestrom_frame_reader_%d_" % os.getpid())
    try:
        taylor(exe, examples, work)
        perforation(exe, examples, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
