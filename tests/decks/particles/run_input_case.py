#!/usr/bin/env python3
"""Particle-domain input in whole runs and check runs.

units: every converted field of MAT_FLUID, PART (its particle fields),
PARTICLE_DOMAIN, PARTICLE_AIR, PARTICLE_HE, PARTICLE_SOIL, PARTICLE_SPH and
PARTICLE_DETONATION written in SI and inside ~CONVERT_FROM_ of each other
unit system: the echo of the model (in SI) is the same, value for value, and
the domain's end time ends its rows at the same time; counts and codes
("Discrete particles" 100) stay as written.

refused: bad particle input (negative soil damping, friction, stiffness or
density, a USER explosive of negative density or energy, a USER air of gamma
1 or negative density, a negative domain friction (the penalty stiffness is
taken by its magnitude), a detonation naming a missing or a non-explosive
sub-domain) ends in its message at its own command, line and field, and the
sound deck runs.

sph_mass: the SPH particles of a water block carry the block's mass rho V
(within 1e-6) at any requested count.

usage: run_input_case.py <kestrom> <case>
"""
import math
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
import compare_dumps  # noqa: E402
from scratch_runs import check, check_refused, data_lines, near, run_deck, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

# Mass, length and time units of each system per kilogram, metre and second.
SYSTEMS = {
    "MMTONS": (1.0e-3, 1.0e3, 1.0), "CMGUS": (1.0e3, 1.0e2, 1.0e6),
    "IPS": (1.0 / 175.1268, 1.0 / 0.0254, 1.0), "MMKGMS": (1.0, 1.0e3, 1.0e3),
    "CMGS": (1.0e3, 1.0e2, 1.0), "MMGMS": (1.0e3, 1.0e3, 1.0e3),
    "MMMGMS": (1.0e6, 1.0e3, 1.0e3),
}
# Dimensions as exponents of mass, length and time.
LENGTH, TIME, DENSITY, STRESS = (0, 1, 0), (0, 0, 1), (1, -3, 0), (1, -1, -2)
SPEED, MASS, VISCOSITY, STRESS_PER_LENGTH = (0, 1, -1), (1, 0, 0), (1, -1, -1), (1, -2, -2)


def value(v, dim, system):
    if dim is None or system is None:
        return v
    m, l, t = SYSTEMS[system]
    return v * m ** dim[0] * l ** dim[1] * t ** dim[2]


def card(fields, system, fixed_name=None):
    """A card of free fields (value, dimension) in the block's units; a card
    whose first field is a 20-character name is written in fixed columns."""
    if fixed_name is not None:
        geometry, reals = fields[0][0], fields[1:]
        return "%-20s%10d" % (fixed_name, geometry) + "".join(
            "%10.4g" % value(v, d, system) for v, d in reals)
    return ", ".join(repr(value(v, d, system)) if isinstance(v, float) else str(v)
                     for v, d in fields)


def particle_commands(system):
    """The particle commands and the fluid of the unit table, in the block's units."""
    c = lambda fields, name=None: card(fields, system, name)  # noqa: E731
    return [
        "*MAT_FLUID", '"water"',
        c([(1, None), (1000.0, DENSITY), (2.2e9, STRESS), (1.0e-3, VISCOSITY), (-1.0e5, STRESS),
           (0, None)]),
        c([(3.0e6, STRESS)]),
        "*PART", '"plate"',
        c([(1, None), (1, None), (0, None), (0.002, LENGTH), (0.0, None), (1.0e-6, TIME),
           (0.0, None), (0.0, None), (100.0, None), (0.003, LENGTH), (2.0e-4, TIME)]),
        "*PARTICLE_DOMAIN",
        c([(0, None), (0, None), (3000.0, None), (0.1, None), (2.0e13, STRESS_PER_LENGTH),
           (2.0e-5, TIME), (0.0, None), (2.5e-5, TIME)]),
        c([(0.0, LENGTH), (0.0, LENGTH), (0.0, LENGTH), (0.2, LENGTH), (0.1, LENGTH),
           (0.05, LENGTH)]),
        "0, 0, 0, 0, 0, 0", c([(0.004, LENGTH), (0, None), (0, None)]),
        "*PARTICLE_AIR", '"air"', "11, 0",
        c([(0, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None),
           (5.0e-4, TIME)], "USER"),
        c([(1.2, DENSITY), (2.5e5, STRESS), (1.4, None), (0.03, None), (0.029, MASS),
           (0.2, None)]),
        "0.0",
        "*GEOMETRY_BOX", '"bed"', "2, 0",
        c([(0.0, LENGTH), (0.0, LENGTH), (0.0, LENGTH), (0.2, LENGTH), (0.1, LENGTH),
           (0.02, LENGTH)]),
        "*PARTICLE_SOIL", '"soil"', "12, 0",
        c([(2, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None),
           (6.0e-4, TIME)], "USER"),
        c([(1600.0, DENSITY), (5.0e8, STRESS), (0.4, None), (0.01, None), (0.6, None),
           (1.0, None)]),
        "0.0",
        "*GEOMETRY_SPHERE", '"charge"', "3, 0",
        c([(0.1, LENGTH), (0.05, LENGTH), (0.035, LENGTH), (0.01, LENGTH)]),
        "*PARTICLE_HE", '"charge"', "13, 0",
        c([(3, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None),
           (7.0e-4, TIME)], "USER"),
        c([(1630.0, DENSITY), (7.0e9, STRESS), (1.3, None), (0.3, None), (6930.0, SPEED),
           (1.0e8, STRESS), (0.0, None), (1.0, None)]),
        c([(2.0e-6, TIME), (0.029, MASS)]),
        "*GEOMETRY_BOX", '"water"', "4, 0",
        c([(0.0, LENGTH), (0.0, LENGTH), (0.04, LENGTH), (0.2, LENGTH), (0.1, LENGTH),
           (0.05, LENGTH)]),
        "*PARTICLE_SPH", '"water"', "14, 0",
        c([(4, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None), (0.0, None),
           (8.0e-4, TIME)], "1"),
        "0.0", "0.0",
        "*PARTICLE_DETONATION", '"point"', "1, 0",
        c([(0.1, LENGTH), (0.05, LENGTH), (0.035, LENGTH), (1.0e-6, TIME), (0.02, LENGTH),
           (0, None), (0, None), (0, None)]),
    ]


def units_deck(system):
    commands = particle_commands(system)
    if system is not None:
        commands = ["~CONVERT_FROM_" + system] + commands + ["~END_CONVERT"]
    return "\n".join(["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "4.0e-5", "*OUTPUT",
                      "1.0e-5, 1.0e-6"] + commands + ["*END"]) + "\n"


NUMBER = re.compile(r"^(  [A-Za-z][^0-9]*?) +(-?[0-9.]+(?:E[+-][0-9]+)?)$")


def echoed(folder):
    """The labelled numbers of the echo from the material data on."""
    with open(os.path.join(folder, "kestrom.info")) as f:
        text = f.read()
    start = text.index("[ MATERIAL PROPERTIES ]")
    end = text.index("[ NUMBER OF NODES ]")
    rows = []
    for line in text[start:end].splitlines():
        m = NUMBER.match(line)
        if m:
            rows.append((m.group(1).strip(), float(m.group(2))))
    return rows


def case_units(exe, work):
    si_dir = os.path.join(work, "si")
    run_deck_ok(exe, units_deck(None), si_dir, "deck.k")
    si = echoed(si_dir)
    labels = dict(si)
    # The counts and codes are read as written; the converted fields the
    # echo shows are spot-checked against the SI deck's own values.
    for label, expected in (("Discrete particles", 100), ("Discrete particle radius", 0.003),
                            ("Discrete particle life span", 2.0e-4), ("R", 0.02),
                            ("Temporal impulse smoothing", 2.0e-5),
                            ("Penalty stiffness", 2.0e13), ("Bulk modulus", 2.2e9),
                            ("Artificial shear stiffness", 3.0e6)):
        check(label in labels and near(labels[label], expected, 1e-4),
              "SI: %s is %s, not %s" % (label, labels.get(label), expected))
    si_rows = data_lines(si_dir, "particle_domain.out")
    for system in SYSTEMS:
        folder = os.path.join(work, system)
        run_deck_ok(exe, units_deck(system), folder, "deck.k")
        rows = echoed(folder)
        check(len(rows) == len(si), "%s: %d echoed values against %d" % (system, len(rows), len(si)))
        for (label, a), (label_b, b) in zip(si, rows):
            check(label == label_b and near(b, a, 2e-4, 1e-12),
                  "%s: %s %s against %s %s in SI" % (system, label_b, b, label, a))
        # The end time of the domain: the rows stop where the SI deck's stop.
        last = [float(r.split()[0]) for r in data_lines(folder, "particle_domain.out")][-1]
        check(near(last, float(si_rows[-1].split()[0]), 1e-6),
              "%s: the domain's rows end at %g, in SI at %s" % (system, last, si_rows[-1].split()[0]))
    check(float(si_rows[-1].split()[0]) < 3.0e-5,
          "SI: the domain's rows run past its end time (%s)" % si_rows[-1].split()[0])


def refusal_deck(domain="0, 0, 2000, 0.0, 0.0", air="AIR", air_data="0.0",
                 soil="1600.0, 5.0e8, 0.4, 0.01", he="1630.0, 7.0e9, 1.3, 0.3, 6930.0",
                 detonation="0.1, 0.05, 0.035, 0.0, 0.0, 0, 0, 0"):
    """Air over a USER soil bed with a USER charge in it, detonated at its
    centre: each argument is one card of the deck."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1.0e-5",
        "*PARTICLE_DOMAIN", domain, "0.0, 0.0, 0.0, 0.2, 0.1, 0.05", "0, 0, 0, 0, 0, 0",
        "0.0, 0, 0",
        "*PARTICLE_AIR", '"air"', "11, 0", "%-20s%10d" % (air, 0), air_data, "0.0",
        "*GEOMETRY_BOX", '"bed"', "2, 0", "0.0, 0.0, 0.0, 0.2, 0.1, 0.02",
        "*PARTICLE_SOIL", '"soil"', "12, 0", "%-20s%10d" % ("USER", 2), soil, "0.0",
        "*GEOMETRY_SPHERE", '"charge"', "3, 0", "0.1, 0.05, 0.01, 0.008",
        "*PARTICLE_HE", '"charge"', "13, 0", "%-20s%10d" % ("USER", 3), he, "0.0",
        "*PARTICLE_DETONATION", '"point"', "1, 0", detonation, "*END"]) + "\n"


# Bad particle input, each refused at its own command, line and field with
# its message: (name, card arguments, command, field, message); the line is
# that of the card given.
REFUSALS = [
    ("soil_damping", {"soil": "1600.0, 5.0e8, 0.4, -0.5"}, "PARTICLE_SOIL", 4, "Invalid value"),
    ("soil_friction", {"soil": "1600.0, 5.0e8, -0.5, 0.01"}, "PARTICLE_SOIL", 3,
     "A negative coefficient of friction is not allowed"),
    ("soil_stiffness", {"soil": "1600.0, -5.0e8, 0.4, 0.01"}, "PARTICLE_SOIL", 2,
     "Value must be larger than 0"),
    ("soil_stiffness_zero", {"soil": "1600.0, 0.0, 0.4, 0.01"}, "PARTICLE_SOIL", 2,
     "Value must be larger than 0"),
    ("soil_density", {"soil": "-1600.0, 5.0e8, 0.4, 0.01"}, "PARTICLE_SOIL", 1, "Invalid density"),
    # Once an abort in the particle shares (std::length_error).
    ("he_density", {"he": "-1630.0, 7.0e9, 1.3, 0.3, 6930.0"}, "PARTICLE_HE", 1,
     "Invalid density"),
    ("he_energy", {"he": "1630.0, -7.0e9, 1.3, 0.3, 6930.0"}, "PARTICLE_HE", 2, "Invalid value"),
    ("air_gamma", {"air": "USER", "air_data": "1.2, 2.5e5, 1.0, 0.03"}, "PARTICLE_AIR", 3,
     "Invalid value"),
    ("air_density", {"air": "USER", "air_data": "-1.2, 2.5e5, 1.4, 0.03"}, "PARTICLE_AIR", 1,
     "Invalid density"),
    ("domain_friction", {"domain": "0, 0, 2000, -0.5, 0.0"}, "PARTICLE_DOMAIN", 4,
     "A negative coefficient of friction is not allowed"),
    ("detonation_missing", {"detonation": "0.1, 0.05, 0.035, 0.0, 0.0, 0, 0, 77"},
     "PARTICLE_DETONATION", 8, "Invalid sub-domain ID (77)"),
    ("detonation_air", {"detonation": "0.1, 0.05, 0.035, 0.0, 0.0, 0, 0, 11"},
     "PARTICLE_DETONATION", 8, "Invalid sub-domain ID (11)"),
]


def case_refused(exe, work):
    run_deck_ok(exe, refusal_deck(), os.path.join(work, "sound"), "deck.k")
    for name, cards, command, field, message in REFUSALS:
        text = refusal_deck(**cards)
        card_text = list(cards.values())[-1]
        line = text.split("\n").index(card_text) + 1
        code, out = run_deck(exe, text, os.path.join(work, name), "deck.k")
        check_refused(name, code, out, message,
                      " Error in command *%s at line %d,%d in file deck.k" % (command, line, field))


def sph_masses(folder):
    """Masses of the SPH particles in play in the first restart dump."""
    dump = compare_dumps.Dump(os.path.join(folder, "kestrom_database1.bin"))
    names = compare_dumps.slot_names()

    def array(pool, name):
        raw = compare_dumps.content(dump, pool, names[pool].index(name), len(names[pool]))
        fmt, width = compare_dumps.POOL_FORMATS[pool]
        return struct.unpack("<%d%s" % (len(raw) // width, fmt[1]), raw)

    counts = array("i", "ip_pdomain_idata")[:4]
    mass, leak = array("s", "ip_pdomain_mass"), array("i", "ip_pdomain_leak")
    first = sum(counts[:3])
    return [mass[i] for i in range(first, first + counts[3]) if leak[i] == 0]


def case_sph_mass(exe, work):
    """A 60 x 60 x 100 mm water block at rest: its particles weigh rho V =
    0.36 kg, whatever share of the requested count the lattice placed; the
    echo gives the same mass."""
    for count in (2000, 3000, 5000):
        text = "\n".join([
            "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1.0e-6", "*OUTPUT", "1.0, 1.0, 1.0e-6",
            "*MAT_FLUID", '"water"', "1, 1000.0, 2.2e9, 0.0, 0.0, 0, 0", "0.0",
            "*GEOMETRY_BOX", '"block"', "2, 0", "0.0, 0.0, 0.0, 0.06, 0.06, 0.1",
            "*PARTICLE_DOMAIN", "0, 0, %d" % count, "-0.01, -0.01, -0.01, 0.07, 0.07, 0.11",
            "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
            "*PARTICLE_SPH", '"water"', "2, 0", "%-20s%10d" % ("1", 2), "0.0", "0.0",
            "*END"]) + "\n"
        folder = os.path.join(work, "n%d" % count)
        run_deck_ok(exe, text, folder, "deck.k")
        masses = sph_masses(folder)
        check(len(masses) > 0.8 * count, "%d: %d particles placed" % (count, len(masses)))
        total = math.fsum(masses)
        check(near(total, 0.36, 1e-6), "%d: %d particles weigh %.8g kg, not 0.36 kg"
              % (count, len(masses), total))
        with open(os.path.join(folder, "kestrom.info")) as f:
            echo = f.read()
        m = re.search(r"^  Mass +([0-9.E+-]+)$", echo[echo.index("Sub-domain type"):], re.M)
        check(m is not None and near(float(m.group(1)), 0.36, 1e-5),
              "%d: the echo's mass is %s" % (count, m.group(1) if m else None))


CASES = {"units": case_units, "refused": case_refused, "sph_mass": case_sph_mass}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particle_input"))
