#!/usr/bin/env python3
"""Rebar set-up decks, written here, run as check runs (m=4) in a fresh
folder: the info blocks, the part table of rebar.out and the rebar row of
contact.out against their golden texts; bad decks as a table of message,
command, line, field, ID and exit code; the deck as a real run.

A concrete block of 2 x 2 x 2 hexahedra of edge 0.5 and a steel plate
beside it; a grid of bars in the block, a given bar into the plate.

usage: run_case.py <kestrom> <case>
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import Failure, check, run_deck, main  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
UNNAMED = {"CHANGE_PART_ID"}


def block():
    lines, n = ["*NODE"], 1
    ids = {}
    for k in range(3):
        for j in range(3):
            for i in range(3):
                ids[(i, j, k)] = n
                lines.append("%d, %g, %g, %g" % (n, 0.5 * i, 0.5 * j, 0.5 * k))
                n += 1
    lines.append("*ELEMENT_SOLID")
    e = 1
    for k in range(2):
        for j in range(2):
            for i in range(2):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]]
                lines.append("%d, 1, %s" % (e, ", ".join(map(str, c))))
                e += 1
    # The plate: one hexahedron x in [1.5, 2].
    lines.append("*NODE")
    for k in range(2):
        for j in range(2):
            for i in range(2):
                lines.append("%d, %g, %g, %g" % (500 + i + 2 * j + 4 * k, 1.5 + 0.5 * i, j, k))
    lines += ["*ELEMENT_SOLID", "100, 4, 500, 501, 503, 502, 504, 505, 507, 506"]
    return lines


def deck(component=None, element=None, coupling=None, extra=(), concrete=1):
    component = component if component is not None else [
        '"grid in the block"', "7, 2, 2, 2, -1, 0", "0.1, 0.1, 0.25, 0.9, 0.9, 0.75, 0.2, 1"]
    element = element if element is not None else ["1, 3, 901, 902, 0", "2, 3, 902, 903, 0"]
    coupling = coupling if coupling is not None else [
        '"only the concrete holds the bars of the plate part"', "3", "6, 3, 6, 1, 1, 0"]
    lines = ["*KEYWORD", "*TIME", "1e-3, 0, 0, 1e-4",
             "*MAT_ELASTIC", "1, 2400.0, 3.0e10, 0.2",
             "*MAT_ELASTIC", "3, 7800.0, 2.0e11, 0.3",
             "*MAT_REBAR", "2, 7800.0, 2.0e11", "5, 0, 0, 0, 5e6, 0",
             "*CURVE", "5", "0.0, 4e8", "0.1, 5e8",
             "*PART", '"concrete"', "1, %d" % concrete,
             "*PART", '"grid bars"', "2, 2, 0, 0.01",
             "*PART", '"plate bars"', "3, 2, 0, 0.012",
             "*PART", '"plate"', "4, 3"] + block()
    lines += ["*NODE", "901, 0.6, 0.3, 0.3", "902, 1.2, 0.3, 0.3", "903, 1.7, 0.3, 0.3"]
    if component:
        lines += ["*COMPONENT_REBAR"] + component
    for card in element:
        lines += ["*ELEMENT_REBAR", card]
    if coupling:
        lines += ["*COUPLING_REBAR"] + coupling
    lines += ["*CONTACT_REBAR", "1"] + list(extra) + ["*END", ""]
    return "\n".join(lines)


def block_of(path, heading):
    """The lines of an info-file block from its heading to the next heading."""
    with open(path) as f:
        lines = f.read().split("\n")
    start = lines.index(heading)
    end = start + 1
    while end < len(lines) and not lines[end].startswith("["):
        end += 1
    return "\n".join(l.rstrip() for l in lines[start:end]).rstrip() + "\n"


def head_of(path, count):
    with open(path) as f:
        return "".join(f.readlines()[:count])


def golden(name):
    with open(os.path.join(HERE, name)) as f:
        return f.read()


def compare(got, name):
    want = golden(name)
    check(got == want, "%s differs:\n--- got\n%s--- want\n%s" % (name, got, want))


def info_blocks(exe, work):
    code, out = run_deck(exe, deck(), work, "rebar.k", ["m=4"], 2)
    check(code == 0, "the check run ended with %d:\n%s" % (code, out[-2000:]))
    info = os.path.join(work, "kestrom.info")
    compare(block_of(info, "[ COMPONENT REBAR ]"), "golden_component_rebar.txt")
    compare(block_of(info, "[ COUPLING REBAR ]"), "golden_coupling_rebar.txt")
    compare(head_of(os.path.join(work, "rebar.out"), 8), "golden_rebar_out.txt")
    compare(head_of(os.path.join(work, "contact.out"), 7), "golden_contact_out.txt")
    print("info_blocks: 4 texts")


def line_of(text, card, after):
    """1-based line number of the first line equal to `card` after the line
    `after` (the command's keyword line)."""
    lines = text.split("\n")
    start = lines.index(after)
    return lines.index(card, start) + 1


def bad_decks(exe, work):
    """Each bad deck stops the check run with exit code 1 and the message
    naming its command, line and field, and the ID where the message shows
    one."""
    grid = '"grid in the block"'
    table = [
        # (name, deck arguments, message, command, card text, field, shown ID)
        ("element ID below 1", dict(element=["0, 3, 901, 902, 0"]),
         "Invalid element ID", "ELEMENT_REBAR", "0, 3, 901, 902, 0", 1, 0),
        ("unknown part of a bar", dict(element=["1, 8, 901, 902, 0"]),
         "Invalid part ID", "ELEMENT_REBAR", "1, 8, 901, 902, 0", 2, 8),
        ("unknown second node", dict(element=["1, 3, 901, 999, 0"]),
         "Invalid node ID", "ELEMENT_REBAR", "1, 3, 901, 999, 0", 4, 999),
        ("a bar from a node to itself", dict(element=["1, 3, 901, 901, 0"]),
         "Invalid node ID", "ELEMENT_REBAR", "1, 3, 901, 901, 0", 4, 901),
        ("bar part not MAT_REBAR", dict(element=["1, 4, 901, 902, 0"]),
         "Invalid material type", "ELEMENT_REBAR", "1, 4, 901, 902, 0", 2, None),
        ("solid part of MAT_REBAR", dict(concrete=2), "Invalid material type", "PART", "1, 2", 2,
         None),
        ("unknown component part", dict(component=[grid, "7, 9, 2, 2, -1, 0",
                                                   "0.1, 0.1, 0.25, 0.9, 0.9, 0.75, 0.2, 1"]),
         "Invalid part ID", "COMPONENT_REBAR", "7, 9, 2, 2, -1, 0", 2, 9),
        ("intervals on a flat box", dict(component=[grid, "7, 2, 2, 2, -1, 0",
                                                    "0.1, 0.1, 0.25, 0.9, 0.1, 0.75, 0.2, 1"]),
         "Invalid discretization of component", "COMPONENT_REBAR", "7, 2, 2, 2, -1, 0", 4, None),
        ("negative length", dict(component=[grid, "7, 2, 2, 2, -1, 0",
                                            "0.1, 0.1, 0.25, 0.9, 0.9, 0.75, -0.2, 1"]),
         "Invalid discretization of component", "COMPONENT_REBAR",
         "0.1, 0.1, 0.25, 0.9, 0.9, 0.75, -0.2, 1", 7, None),
        ("unknown coordinate system", dict(component=[grid, "7, 2, 2, 2, -1, 44",
                                                      "0.1, 0.1, 0.25, 0.9, 0.9, 0.75, 0.2, 1"]),
         "Invalid coordinate system ID", "COMPONENT_REBAR", "7, 2, 2, 2, -1, 44", 6, 44),
        ("unknown concrete part", dict(coupling=["3", "6, 3, 6, 77, 1, 0"]),
         "Invalid part ID", "COUPLING_REBAR", "6, 3, 6, 77, 1, 0", 4, 77),
        ("missing part set", dict(coupling=["3", "7, 55, 6, 1, 1, 0"]),
         "Part set does not exist", "COUPLING_REBAR", None, None, 55),
        ("initial state of ID 0", dict(extra=["*INITIAL_STATE_REBAR", "0, 0.01, 0.5"]),
         "Invalid element ID", "INITIAL_STATE_REBAR", "0, 0.01, 0.5", 1, 0),
        ("merge entity type 5", dict(extra=["*MERGE_DUPLICATED_NODES", "5, 2, 6, 3, 1e-6"]),
         "Invalid entity type", "MERGE_DUPLICATED_NODES", "5, 2, 6, 3, 1e-6", 1, 5),
        ("merge of an unknown part", dict(extra=["*MERGE_DUPLICATED_NODES", "6, 2, 6, 8, 1e-6"]),
         "Invalid part ID", "MERGE_DUPLICATED_NODES", "6, 2, 6, 8, 1e-6", 4, 8),
        ("part change to a solid material", dict(extra=["*CHANGE_PART_ID", "4", "3, 4, 0"]),
         "Invalid material type", "CHANGE_PART_ID", "3, 4, 0", 2, None),
        ("merge collapsing a bar",
         dict(extra=["*MERGE_DUPLICATED_NODES", "6, 3, 6, 3, 0.7"]),
         "Too large distance tolerance", "MERGE_DUPLICATED_NODES", "6, 3, 6, 3, 0.7", 5, None),
    ]
    for name, args, message, command, card, field, shown in table:
        folder = os.path.join(work, name.replace(" ", "_"))
        text = deck(**args)
        code, out = run_deck(exe, text, folder, "rebar.k", ["m=4"], 2)
        check(code == 1, "%s: exit code %d:\n%s" % (name, code, out[-1500:]))
        # CHANGE_PART_ID has no message name: its messages give the line alone.
        named = "Error in command *%s" % command if command not in UNNAMED else "Error at line"
        check(named in out, "%s: no %r in:\n%s" % (name, named, out[-1500:]))
        if card is not None:
            where = "at line %d,%d " % (line_of(text, card, "*" + command), field)
            check(where in out, "%s: no %r in:\n%s" % (name, where, out[-1500:]))
        expected = message if shown is None else "%s (%d)" % (message, shown)
        check(expected in out, "%s: no %r in:\n%s" % (name, expected, out[-1500:]))
    # A merge naming a part with solid elements and a rebar part: each merge
    # takes its own parts (the solid nodes in the keyword store, none of them
    # within the tolerance of another), and the check run ends normally.
    folder = os.path.join(work, "merge_of_solids")
    code, out = run_deck(exe, deck(extra=["*MERGE_DUPLICATED_NODES", "6, 1, 6, 3, 1e-6"]),
                         folder, "rebar.k", ["m=4"], 2)
    info = open(os.path.join(folder, "kestrom.info")).read() if code == 0 else ""
    check(code == 0 and "  Number of merged nodes      0\n" in info,
          "merge of solids: %d\n%s" % (code, out[-1500:]))
    print("bad_decks: %d decks" % (len(table) + 1))


def part_change(exe, work):
    """The part change moves the plate bars inside a geometry around their
    first truss's midpoint and reports them in the part-change summary."""
    extra = ["*GEOMETRY_BOX", "9, 0", "0.5, 0.0, 0.0, 1.0, 1.0, 1.0",
             "*CHANGE_PART_ID", '"plate bars to grid bars"', "4", "3, 2, 9"]
    code, out = run_deck(exe, deck(extra=extra), work, "rebar.k", ["m=4"], 2)
    check(code == 0, "the check run ended with %d:\n%s" % (code, out[-2000:]))
    text = block_of(os.path.join(work, "kestrom.info"), "[ CHANGE PART ID ]")
    want = "  Converted rebar elements    1"
    check(want in text, "no %r in:\n%s" % (want, text))
    print("part_change: 1 of 2 bars")


def real_run(exe, work):
    """Without a check run the deck runs: its rebar.out has a row per output
    of its two rebar parts after the part table, and contact.out the rebar
    row."""
    code, out = run_deck(exe, deck(), work, "rebar.k", [], 2)
    check(code == 0, "exit code %d:\n%s" % (code, out[-1500:]))
    with open(os.path.join(work, "rebar.out")) as f:
        rows = [l.split() for l in f if l.strip() and not l.startswith("#")]
    check(len(rows) >= 4 and {r[1] for r in rows} == {"2", "3"},
          "rebar.out rows: %s" % rows[:4])
    with open(os.path.join(work, "contact.out")) as f:
        contact = [l for l in f if l.strip() and not l.startswith("#")]
    check(len(contact) >= 2, "no rebar row in contact.out")
    print("real_run: %d rebar rows" % len(rows))

if __name__ == "__main__":
    sys.exit(main({"info_blocks": info_blocks, "bad_decks": bad_decks, "part_change": part_change,
                  "real_run": real_run}, "rebar"))
