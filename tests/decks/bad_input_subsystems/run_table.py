#!/usr/bin/env python3
"""Bad input of the heat, crack, activation, petrify and refinement commands
through the real executable: each row adds commands to a deck of one
hexahedron (part 1, material 1 with thermal property 5) and names the card
line and field the run must stop at, with the numbered message's text.

usage: run_table.py <kestrom>

Each row runs in a fresh folder; the run must end with a non-zero exit code,
without reaching its end time, naming "Error in command *<keyword> at line
<line>,<field> in file deck.k" (or "Error at line ..." for a keyword without
a message name) and the message. All rows run; the failures are
listed together.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BASE = [
    "*KEYWORD",
    "*TIME",
    "0.01",
    "*MAT_ELASTIC",
    "1, 1000.0, 1.0e3, 0.0, 0, 5",
    "*PROP_THERMAL",
    "5, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1",
    "*PART",
    '"p"',
    "1, 1",
    "*NODE",
    "1, 0, 0, 0", "2, 1, 0, 0", "3, 1, 1, 0", "4, 0, 1, 0",
    "5, 0, 0, 1", "6, 1, 0, 1", "7, 1, 1, 1", "8, 0, 1, 1",
    "*ELEMENT_SOLID",
    "1, 1, 1, 2, 3, 4, 5, 6, 7, 8",
]

# A second material and part (no elements) for the property cards of a row.
def second_material(damage=0, thermal=0):
    return ["*MAT_ELASTIC", f"2, 1000.0, 1.0e3, 0.0, {damage}, {thermal}",
            "*PART", '"q"', "2, 2"]


def concrete(ft):
    # MAT_CONCRETE_2017 with its cohesive energy (card 4); ft on card 2, field 7.
    return ["*MAT_CONCRETE_2017", '"cohesive concrete"',
            "2, 2400.0, 1.2e10, 0.2, 0.0, 0.0, 0.0",
            f"1.6e10, 3.2e10, 4.0e7, 2.0e9, 0.1, 2.0, {ft}, 4.0e7",
            "0.0, 0.0, 0.001, 0.05, 0.0, 0.0, 0.0, 0.0",
            "45.0",
            "*PART", '"q"', "2, 2"]


CONTACT = ["*CONTACT", "1, 0, 0", "6, 1, 6, 1, 0.0, 1.0e9, 0.0, 0.0",
           "0, 0.0, 0, 0, 0.0, 0.0, 0.0"]

# Rows: name, commands after the base deck, the index in them of the line
# named (for a card left out: the line after the command), the field, the
# keyword and the message (a regular expression). REFINE_INTERFACE and
# COLLAPSE_PART_THICKNESS have no name in the messages: their heading names
# the line and field alone (keyword None).
ROWS = [
    ("thermal_conductivity_negative",
     second_material(thermal=6) + ["*PROP_THERMAL", "6, 0.0, 1.0, -1.0, 0.0, 0.0, 0.0, 1"],
     6, 4, "PROP_THERMAL", r"Invalid value"),
    ("thermal_heat_capacity_negative",
     second_material(thermal=6) + ["*PROP_THERMAL", "6, 0.0, -1.0, 1.0, 0.0, 0.0, 0.0, 1"],
     6, 3, "PROP_THERMAL", r"Invalid value"),
    ("initial_temperature_below_absolute_zero",
     ["*INITIAL_TEMPERATURE", "6, 1, 0, -50.0"], 1, 4, "INITIAL_TEMPERATURE", r"Invalid value"),
    ("contact_conductance_function_negative",
     CONTACT + ["0, 0, 9, 0.0, 0, 0, 0.0, 0.0", "*CURVE", "9", "0.0, -1.0", "1.0e9, -1.0"],
     4, 3, "CONTACT", r"Invalid value \(9\)"),
    ("contact_friction_heat_fraction_negative",
     CONTACT + ["0, 0, 0, 0.0, 0, 0, 0.0, -0.5"], 4, 8, "CONTACT", r"Invalid value"),
    ("radiation_without_card_2",
     ["*LOAD_THERMAL_RADIATION", "1, 0"], 2, 1, "LOAD_THERMAL_RADIATION",
     r"No input has been defined"),
    ("radiation_cut_off_negative",
     ["*LOAD_THERMAL_RADIATION", "1, 0", "6, 1, 300.0, -1.0, 0.0, 0.0"], 2, 4,
     "LOAD_THERMAL_RADIATION", r"Invalid value"),
    ("radiation_pair_count_negative",
     ["*LOAD_THERMAL_RADIATION", "1, -5", "6, 1, 300.0, 0.0, 0.0, 0.0"], 1, 2,
     "LOAD_THERMAL_RADIATION", r"Invalid value"),
    ("radiation_unknown_part",
     ["*LOAD_THERMAL_RADIATION", "1, 0", "6, 9, 300.0, 0.0, 0.0, 0.0"], 2, 2,
     "LOAD_THERMAL_RADIATION", r"Invalid part ID \(9\)"),
    ("damage_failure_type_negative",
     second_material(damage=3) + ["*PROP_DAMAGE_STRAIN", "3, -3", "0.0, 0.01"], 6, 2,
     "PROP_DAMAGE_STRAIN", r"Invalid value"),
    ("damage_split_increment_negative",
     second_material(damage=3) + ["*PROP_DAMAGE_STRAIN", "3, 3, 0, -1.0", "0.0, 0.01"], 6, 4,
     "PROP_DAMAGE_STRAIN", r"Invalid value"),
    ("damage_without_card_2",
     second_material(damage=3) + ["*PROP_DAMAGE_STRAIN", "3, 3"], 7, 1,
     "PROP_DAMAGE_STRAIN", r"No input has been defined"),
    ("brittle_strength_zero",
     second_material(damage=3) + ["*PROP_DAMAGE_BRITTLE", "3, 3", "0.0, 1.0e6"], 7, 1,
     "PROP_DAMAGE_BRITTLE", r"Invalid value"),
    ("brittle_strength_negative",
     second_material(damage=3) + ["*PROP_DAMAGE_BRITTLE", "3, 3", "-1.0e6, 1.0e6"], 7, 1,
     "PROP_DAMAGE_BRITTLE", r"Invalid value"),
    ("concrete_tensile_strength_zero", concrete("0.0"), 3, 7, "MAT_CONCRETE_2017",
     r"Invalid value"),
    ("concrete_tensile_strength_negative", concrete("-4.0e6"), 3, 7, "MAT_CONCRETE_2017",
     r"Invalid value"),
    ("activation_after_deactivation",
     ["*ACTIVATE_ELEMENT", "1, 6, 1, 2.0e-3, 1.0e-3, 0.0"], 1, 4, "ACTIVATE_ELEMENT",
     r"Invalid value"),
    ("activation_stress_factor_negative",
     ["*ACTIVATE_ELEMENT", "1, 6, 1, 0.0, 0.0, -0.5"], 1, 6, "ACTIVATE_ELEMENT",
     r"Invalid value"),
    ("refine_level_negative", ["*REFINE", "6, 1, -1"], 1, 3, "REFINE", r"Invalid value \(-1\)"),
    ("refine_direction_code_9", ["*REFINE", "6, 1, 2, 0, 0, 0.0, 0.0, 9"], 1, 8, "REFINE",
     r"Invalid value \(9\)"),
    ("refine_minimum_length_negative", ["*REFINE", "6, 1, 2, 0, 0, -1.0"], 1, 6, "REFINE",
     r"Invalid value"),
    ("refine_interface_unknown_node", ["*REFINE_INTERFACE", "1, 2, 3, 99"], 1, 4,
     None, r"Invalid node ID \(99\)"),
    ("refine_interface_node_0", ["*REFINE_INTERFACE", "1, 0, 3, 4"], 1, 2,
     None, r"Invalid node ID \(0\)"),
    ("collapse_entity_type_3", ["*COLLAPSE_PART_THICKNESS", "1", "3, 1"], 2, 1,
     None, r"Invalid entity type \(3\)"),
    ("collapse_unknown_part", ["*COLLAPSE_PART_THICKNESS", "1", "6, 9"], 2, 2,
     None, r"Invalid part ID \(9\)"),
    ("collapse_unknown_part_after_a_title",
     ["*COLLAPSE_PART_THICKNESS", '"thin"', "1", "6, 9"], 3, 2,
     None, r"Invalid part ID \(9\)"),
    ("petrify_entity_type_3", ["*PETRIFY", "1, 0", "3, 1, 0.0, 0.0, 0"], 2, 1, "PETRIFY",
     r"Invalid entity type \(3\)"),
    ("petrify_without_card_2", ["*PETRIFY", "1, 0"], 2, 1, "PETRIFY",
     r"No input has been defined"),
]


def run_row(exe, row):
    name, commands, index, field, keyword, message = row
    lines = BASE + commands + ["*END"]
    line = len(BASE) + index + 1
    work = tempfile.mkdtemp(prefix=f"kestrom_bad_input_{os.getpid()}_{name}_")
    try:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write("\n".join(lines) + "\n")
        proc = subprocess.run([exe, "i=deck.k"], cwd=work, capture_output=True, text=True,
                              timeout=120, stdin=subprocess.DEVNULL)
        screen = proc.stdout + proc.stderr
        where = f"at line {line},{field} in file deck.k"
        context = f" Error in command *{keyword} {where}" if keyword else f" Error {where}"
        faults = []
        if proc.returncode == 0:
            faults.append("exit code 0")
        if "Termination at time" in screen:
            faults.append("the run reached its end")
        shown = screen.splitlines()
        if context not in shown:
            faults.append(f"no line {context.strip()!r}")
        elif not any(re.fullmatch(" " + message, s) for s in shown):
            faults.append(f"no message {message!r}")
        if faults:
            errors = [s for s in shown if "Error" in s or s.startswith(" Invalid")]
            return f"{name}: {'; '.join(faults)} (saw: {' | '.join(shown[-6:]) if not errors else ' | '.join(errors[:4])})"
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    exe = os.path.abspath(sys.argv[1])
    failures = [f for f in (run_row(exe, row) for row in ROWS) if f]
    for f in failures:
        print("FAILED:", f)
    if failures:
        sys.exit(1)
    print(f"{len(ROWS)} bad inputs refused at their fields")


if __name__ == "__main__":
    main()
