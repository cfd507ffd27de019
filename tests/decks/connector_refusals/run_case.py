#!/usr/bin/env python3
"""Bad connector input: each row adds its commands to one small model of
two facing elastic blocks and two rigid cubes, and the run must stop at the
model build with the numbered message naming the command, the line and the
field that holds the value.

usage: run_case.py <kestrom> table|timings
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from scratch_runs import Failure, check, run_deck  # noqa: E402,F401
import scratch_runs  # noqa: E402

PITCH = 0.03125
THICK = 0.03125
GAP = 0.0078125


def block(first_node, first_element, part, x0):
    """A 1 x 4 x 4 slab of hexahedra across x from x0."""
    def position(i, j, k):
        return (x0 + i * THICK, (j - 2) * PITCH, (k - 2) * PITCH)
    nodes, elements, _ = scratch_runs.hex_block((1, 4, 4), position, part, first_node,
                                                first_element, digits=12)
    return nodes, elements


def cube(first_node, first_element, part, x0):
    def position(i, j, k):
        return (x0 + 0.1 * i, 0.1 * j, 0.1 * k)
    return scratch_runs.hex_block((1, 1, 1), position, part, first_node, first_element)[:2]


def model(extra):
    s_nodes, s_elements = block(1, 1, 1, -GAP - THICK)
    m_nodes, m_elements = block(101, 101, 2, GAP)
    a_nodes, a_elements = cube(201, 201, 3, 1.0)
    b_nodes, b_elements = cube(301, 301, 4, 2.0)
    return "\n".join([
        "*KEYWORD", "*TIME", "1e-5",
        "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
        "*MAT_RIGID", "2, 7800.0, 2.0e11, 0.3",
        "*PART", '"slave"', "1, 1", "*PART", '"master"', "2, 1",
        "*PART", '"cube a"', "3, 2", "*PART", '"cube b"', "4, 2",
        "*NODE"] + s_nodes + m_nodes + a_nodes + b_nodes + ["*ELEMENT_SOLID"] + s_elements +
        m_elements + a_elements + b_elements + [
        "*COORDINATE_SYSTEM_FIXED", "5, 0.0, 0.0, 0.0", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
        "*CURVE", "8", "0.0, 4e8", "0.1, 5e8",
        "*CURVE", "9", "0.0, -4e8", "0.1, 5e8",
        "*TABLE", "6", "11, 0.0, 0.0, 0.0"] + extra.split("\n") + ["*END", ""])


def weld(entity_type=7, tol=0.0, h=2.0 * GAP, fn=6000.0):
    return "\n".join(["*CONNECTOR_SPOT_WELD", "7, 2",
                      "%d, -100, 6, %g, 0.0, 0.0" % (entity_type, tol),
                      "0.003, %g, 1e-4, 1e8, %g, 6000.0, 1.0, 1.0" % (h, fn)])


def damper(c):
    return "*CONNECTOR_DAMPER\n12\n1, 2, 5, 0.1, %g, 0.01, %g, 0.0, 0\n0, 0, 0, 0" % (2 * GAP, c)


def spring(k=1e6, zeta=0.0, fail=0.0, flag=0):
    return "*CONNECTOR_SPRING\n1, 1, 101, 0.001, %g, %g, %g, %d, 0.0" % (k, zeta, fail, flag)


def merge(definition):
    return "*MERGE\n6, 2, 6, 1, 0.02, 5, 0, 1, 0.0, 0\n" + definition


def rebar(second):
    return "*MAT_REBAR\n5, 7800.0, 2.0e11\n" + second


# name, commands, the command named, its line (1 = the line after the
# keyword) and field, the message.
CASES = [
    ("rigid damping c < 0", "*RIGID_BODY_DAMPING\n3, 4, -10.0", "RIGID_BODY_DAMPING", 1, 3,
     "Invalid value"),
    ("spring k < 0", spring(k=-1e6), "CONNECTOR_SPRING", 1, 5, "Invalid value"),
    ("spring damping < 0", spring(zeta=-0.5), "CONNECTOR_SPRING", 1, 6, "Invalid value"),
    ("spring failure force < 0", spring(fail=-10.0), "CONNECTOR_SPRING", 1, 7, "Invalid value"),
    ("spring direction 3", spring(flag=3), "CONNECTOR_SPRING", 1, 8, "Invalid value"),
    ("damper c < 0", damper(-0.1), "CONNECTOR_DAMPER", 2, 7, "Invalid value"),
    ("damper c > 1", damper(1.5), "CONNECTOR_DAMPER", 2, 7, "Invalid value"),
    ("cohesive GI < 0", merge("*MERGE_FAILURE_COHESIVE\n5, 1e6, 1e6, -100.0, 100.0, 0.0, 0.0"),
     "MERGE_FAILURE_COHESIVE", 1, 4, "Invalid value"),
    ("cohesive shape 2", merge("*MERGE_FAILURE_COHESIVE\n5, 1e6, 1e6, 100.0, 100.0, 0.0, 2.0"),
     "MERGE_FAILURE_COHESIVE", 1, 7, "Invalid value"),
    ("force fn < 0", merge("*MERGE_FAILURE_FORCE\n5, -1000.0, 0.0"), "MERGE_FAILURE_FORCE", 1, 2,
     "Invalid value"),
    ("weld h < 0", weld(h=-0.01), "CONNECTOR_SPOT_WELD", 3, 2, "Invalid value"),
    ("weld tol < 0", weld(tol=-0.001), "CONNECTOR_SPOT_WELD", 2, 4, "Invalid value"),
    ("weld entity type 42", weld(entity_type=42), "CONNECTOR_SPOT_WELD", 2, 1,
     "Invalid entity type"),
    ("weld Fn < 0", weld(fn=-6000.0), "CONNECTOR_SPOT_WELD", 3, 5, "Invalid value"),
    ("rebar tauf < 0", rebar("8, 0, 0, 0, -5e6, 0"), "MAT_REBAR", 2, 5, "Invalid value"),
    ("rebar Wc < 0", rebar("8, 0, 0, -1e6, 5e6, 0"), "MAT_REBAR", 2, 4, "Invalid value"),
    ("rebar yield curve < 0", rebar("9, 0, 0, 0, 5e6, 0"), "MAT_REBAR", 2, 1, "Invalid value"),
    ("rebar bend 3", rebar("8, 0, 0, 0, 5e6, 3"), "MAT_REBAR", 2, 6, "Invalid value"),
    ("joint of a part to itself",
     "*RIGID_BODY_JOINT\n1\n6, 3, 6, 3, 7, 4, 5, 0\n0, 0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0",
     "RIGID_BODY_JOINT", 2, 4, "Invalid part ID"),
    ("rebar contact 2", "*CONTACT_REBAR\n2", "CONTACT_REBAR", 1, 1, "Invalid number"),
    ("rotation of a deformable part", "*BC_MOTION\n6, 1, 0, 7", "BC_MOTION", 1, 4,
     "Rotational constraint"),
]


def table(exe, work):
    for n, (name, commands, keyword, line, field, message) in enumerate(CASES):
        text = model(commands)
        lines = text.split("\n")
        at = lines.index("*" + keyword.split("_FAILURE")[0] if keyword.startswith("MERGE_FAIL")
                         else "*" + keyword)
        if keyword.startswith("MERGE_FAIL"):
            at = lines.index("*" + keyword)
        code, out = run_deck(exe, text, os.path.join(work, "case%d" % n), "bad.k")
        scratch_runs.check_refused(name, code, out, message)
        place = re.search(r"Error in command \*(\S+) at line (\d+),(\d+) in file bad\.k", out)
        check(place is not None, "%s: no command, line and field in\n%s" % (name, out[-1500:]))
        check(place.group(1) == keyword, "%s: names *%s" % (name, place.group(1)))
        check((int(place.group(2)), int(place.group(3))) == (at + 1 + line, field),
              "%s: line %s field %s, expected line %d field %d" %
              (name, place.group(2), place.group(3), at + 1 + line, field))
    print("%d bad connector inputs refused at their fields" % len(CASES))


def timings(exe, work):
    """The same model, its connectors valid: kestrom.info times each kind of
    connector stage on its own row."""
    commands = "\n".join([
        spring(), damper(0.2), weld(),
        "*RIGID_BODY_JOINT\n1\n6, 3, 6, 4, 7, 4, 5, 0\n0, 0, 0, 0, 0, 0, 0, 0, 0\n"
        "0, 0, 0, 0, 0, 0"])
    folder = os.path.join(work, "run")
    scratch_runs.run_deck_ok(exe, model(commands), folder, "connectors.k")
    with open(os.path.join(folder, "kestrom.info")) as f:
        text = f.read()
    start = text.index(" TIMING INFORMATION")
    for label in (" springs and dampers", " rigid body joints", " spot welds, rivets and bolts",
                  " rigid body update"):
        check(re.search("^" + re.escape(label) + " ", text[start:], re.M) is not None,
              "no row %r in\n%s" % (label, text[start:start + 2000]))
    print("connector stage rows in kestrom.info")


if __name__ == "__main__":
    sys.exit(scratch_runs.main({"table": table, "timings": timings}, "connector_refusals"))
