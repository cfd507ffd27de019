#!/usr/bin/env python3
"""Values past a card's end and text in number fields, on one elastic unit
cube (hex_states.k: 7850 kg/m^3, a point state holding 7.5 J, gravity along z
written as the word Z, pulled towards +z by the scale -1).

Closed forms: volume 1 m^3 and mass 7850 kg; the cube falls freely, so
v_z = 9.81 t and p_z = 7850 * 9.81 t; the internal energy is the 7.5 J of the
state. A hexahedron with corner 8 moved by d along y has the volume 1 + d/4:
the node cut from 123456789 to 12345678 (d = 1) would give 1.25.

Variants of the deck are refused where input would be dropped or a text
read as a number, naming the command, line and field.

usage: check_reader_values.py <kestrom> <case> <deck>
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import Failure, check, print_failure  # noqa: E402

RHO, G, ENERGY = 7850.0, 9.81, 7.5
# Columns of part.out (part rows have id 1) and energy.out.
TIME, PART, VOLUME, MASS, VZ, PZ = 0, 1, 2, 3, 14, 17
ENERGY_ELASTIC = 1

ELEMENT = ("       1       1       1       2       3       4       5       6       7       8")
NODE_8 = "       8             0.0             1.0             1.0"
LAST_STATE_CARD = ("       0.0       0.0       0.0       0.0       0.0       0.0       0.0"
                   "       7.5")
# The two nodes of the cut-ID cases: 123456789 where node 8 was, 12345678 one
# metre further along y.
TWO_NODES = "123456789, 0.0, 1.0, 1.0\n12345678, 0.0, 2.0, 1.0"
# The state block left out (its point state is that of the unit cube).
NO_STATE = ("*INITIAL_STATE", "*LOAD_GRAVITY")


def near(value, expected, tolerance, what):
    check(abs(value - expected) <= tolerance * max(abs(expected), 1e-30),
          "%s: %.9g, expected %.9g" % (what, value, expected))


def free_fall(volume, energy):
    """Every part row: the volume given, mass rho * V, v_z = g t, p_z = m g t;
    the internal energy at the start (None: not checked)."""
    part_rows = [r for r in rows("part.out") if r[PART] == 1]
    check(len(part_rows) >= 10, "%d part rows" % len(part_rows))
    for r in part_rows:
        # Exact at the start; the distorted cube deforms a little as it falls.
        near(r[VOLUME], volume, 1e-9 if r[TIME] == 0.0 else 1e-3, "volume at t = %g" % r[TIME])
        near(r[MASS], RHO * volume, 1e-6, "mass")
        if r[TIME] > 0.0:
            near(r[VZ], G * r[TIME], 1e-4, "v_z at t = %g" % r[TIME])
            near(r[PZ], RHO * volume * G * r[TIME], 1e-4, "p_z at t = %g" % r[TIME])
    if energy is not None:
        near(rows("energy.out")[0][ENERGY_ELASTIC], energy, 1e-6, "internal energy at t = 0")


def refused(line, text, note=None):
    def judge(rc, screen):
        check(rc == 1, "exit code %d, expected 1" % rc)
        for expected in [line, text] + ([note] if note else []):
            check(expected in screen.split("\n"), "no line %r" % expected)
        check("Termination at time" not in screen, "the run went on")
    return judge


def ran(volume, energy=ENERGY):
    def judge(rc, screen):
        check(rc == 0, "exit code %d" % rc)
        check("Termination at time" in screen, "the run did not end normally")
        free_fall(volume, energy)
    return judge


def at(command, line, field=None):
    place = "%d,%d" % (line, field) if field else "%d" % line
    return " Error in command *%s at line %s in file deck.k" % (command, place)


# case: (replacements of the seed's text, judge)
CASES = {
    "seed": ([], ran(1.0)),
    # The direction as its number: the same fall.
    "gravity_direction_number": ([("         Z        42", "         3        42")], ran(1.0)),
    # Node 123456789 written in comma form: the element keeps its node.
    "node_id_of_nine_digits": ([(NODE_8, TWO_NODES), NO_STATE,
                                (ELEMENT, "1, 1, 1, 2, 3, 4, 5, 6, 7, 123456789")],
                               ran(1.0, None)),
    # The node the cut ID would name: the volume 1 + 1/4.
    "node_cut_id_volume": ([(NODE_8, TWO_NODES), NO_STATE,
                            (ELEMENT, "1, 1, 1, 2, 3, 4, 5, 6, 7, 12345678")], ran(1.25, None)),
    # 123456789 in the eight columns 73-80 and column 81: refused, not cut.
    "node_id_past_column_80": (
        [(NODE_8, TWO_NODES), (ELEMENT, ELEMENT[:72] + "123456789")],
        refused(at("ELEMENT_SOLID", 33), " Invalid input format",
                " Field 10 runs past its last column 80")),
    "element_value_past_the_card": (
        [(ELEMENT, ELEMENT + "       9")],
        refused(at("ELEMENT_SOLID", 32), " Invalid input format",
                " A value stands in field 11, past the card's 10 fields")),
    # The energy written as a ninth value of the last state card.
    "state_value_past_the_card": (
        [(LAST_STATE_CARD, LAST_STATE_CARD[:70] + "       0.0       7.5")],
        refused(at("INITIAL_STATE", 43, 9), " Invalid input format")),
    "state_comma_value_past_the_card": (
        [(LAST_STATE_CARD, "0, 0, 0, 0, 0, 0, 0, 0, 7.5")],
        refused(at("INITIAL_STATE", 43, 9), " Invalid input format")),
    # A word is no number where no code stands: Young's modulus "E".
    "modulus_written_as_a_word": (
        [("    7850.0   2.1e+11       0.3", "    7850.0         E       0.3")],
        refused(at("MAT_ELASTIC", 16, 3), " Invalid expression")),
    "lone_minus_for_a_number": (
        [("    1.0e-5       0.0       0.0    1.0e-6", "1.0e-5, 0.0, -, 1.0e-6")],
        refused(at("TIME", 6, 3), " Invalid expression")),
    "lone_plus_for_a_number": (
        [("    1.0e-5       0.0       0.0    1.0e-6", "1.0e-5, +, 0.0, 1.0e-6")],
        refused(at("TIME", 6, 2), " Invalid expression")),
}


def main(argv):
    exe, case, seed = os.path.abspath(argv[1]), argv[2], argv[3]
    replacements, judge = CASES[case]
    text = open(seed).read()
    for old, new in replacements:
        if (old, new) == NO_STATE:
            text = text[:text.index(old)] + text[text.index(new):]
            continue
        if old not in text:
            print("FAILED: the seed has no %r" % old)
            return 1
        text = text.replace(old, new, 1)
    work = tempfile.mkdtemp(prefix="kestrom_reader_values_%d_" % os.getpid())
    try:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write(text)
        os.chdir(work)
        run = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=150)
        screen = run.stdout.decode(errors="replace")
        try:
            judge(run.returncode, screen)
        except (Failure, OSError, ValueError, IndexError) as fault:
            print_failure(fault, screen)
            return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
