"""Keyword-deck restarts written by the real executable from the ten-element
elastic bar (tests/decks/energy/elastic_bar.k), one case per call:
usage: run_state_case.py <kestrom> <case> <elastic_bar.k>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "restart"))
from dump_reader import Dump  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def bar(end="5.0e-5", dump="2.0e-5", kept=0, state=None, sets=""):
    """The bar deck ending at `end`, dumping every `dump`, keeping `kept`
    dump files (0: the default), with an *OUTPUT_STATE card of the given
    fields (None: no command) and extra commands."""
    text = open(DECK).read()
    text = text.replace("    2.0e-4      0.05       0.0       0.0", "%10s      0.05       0.0       0.0" % end)
    output = "    1.0e-3    1.0e-5%10s" % dump
    if kept:
        output += "\n         0         0         0         0%10d" % kept
    text = text.replace("    1.0e-3    1.0e-5    1.0e-3", output)
    extra = sets
    if state is not None:
        extra += "*OUTPUT_STATE\n" + "".join("%10d" % f for f in state) + "\n"
    return text.replace("*PART\n", extra + "*PART\n", 1)


def run(deck_text, name="deck.k", rc=0):
    with open(name, "w") as f:
        f.write(deck_text)
    out = subprocess.run([EXE, "i=" + name], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=150)
    screen = out.stdout.decode(errors="replace")
    check(out.returncode == rc, "exit code %d, not %d:\n%s" % (out.returncode, rc, screen[-2000:]))
    return screen


def records(path):
    data = open(path, "rb").read()
    out, at = [], 0
    while at < len(data):
        (n,) = struct.unpack_from("<i", data, at)
        (m,) = struct.unpack_from("<i", data, at + 4 + n)
        check(n == m, "%s: record markers %d and %d" % (path, n, m))
        out.append(data[at + 4:at + 4 + n])
        at += 8 + n
    return out


def node_x(deck_path, node_id):
    for line in open(deck_path):
        fields = line.split(",")
        if len(fields) == 4 and fields[0].strip() == str(node_id):
            return float(fields[1])
    raise Failure("node %d not in %s" % (node_id, deck_path))


def case_cycle():
    # Two files kept, dumps at 2e-5, 4e-5 and the end 5e-5: digits 1, 2, 1.
    run(bar(kept=2, state=[6, 1]))
    check(os.path.exists("kestrom_state1.k") and os.path.exists("kestrom_state2.k"), "state decks 1, 2")
    check(not os.path.exists("kestrom_state3.k"), "a third state deck")
    # The free end moves outward at 10 m/s: deck 1 (the end) is beyond deck 2.
    check(node_x("kestrom_state1.k", 41) > node_x("kestrom_state2.k", 41), "deck 1 is not the last")
    check(Dump("kestrom_database1.bin").rg(1) == 5e-5, "dump 1 is not the last")
    for d in (1, 2):
        lines = open("kestrom_state%d.k" % d).read().split("\n")
        check(lines[:2] == ["*INCLUDE_BINARY", "kestrom_state%d.bin" % d], "deck %d names its state file" % d)
        check(lines[-2] == "*END", "deck %d ends with *END" % d)
        check(lines.count("*NODE") == 1 and sum(1 for l in lines if re.match(r"^ +\d+, ", l)) == 44 + 10,
              "deck %d holds 44 nodes and 10 elements" % d)
        r = records("kestrom_state%d.bin" % d)
        check(struct.unpack("<2i", r[1]) == (1003, 80), "state file %d: one block of 80 points" % d)
        v = records("kestrom_state_velo%d.bin" % d)
        check(struct.unpack("<2i", v[1]) == (1002, 44), "velocity file %d: 44 nodes" % d)
    check(not any(n.endswith(".tmp") for n in os.listdir(".")), "temporary files left")


# The bar against itself, with a penalty stiffness: no point is in contact.
SELF_CONTACT = ('*CONTACT\n"self"\n         1         0         0\n'
                '         6         1         6         1       0.0     1e+12\n'
                '         0       0.0         0         0\n'
                '         0         0         0       0.0         0         2\n')


def switch_case(field, velocities, state_file, contact_text):
    """OUTPUT_STATE field `field` set to 1 in the bar with a self-contact
    (contact_text: the contact file expected; None: no contact command)."""
    def case():
        fields = [6, 1, 0, 0, 0]
        if field:
            fields[field - 1] = 1
        run(bar(state=fields, sets=SELF_CONTACT if contact_text is not None else ""))
        check(os.path.exists("kestrom_state_velo1.bin"), "no velocity file")
        check((os.path.getsize("kestrom_state_velo1.bin") > 0) == velocities, "velocity file size")
        check(os.path.exists("kestrom_state1.bin") == state_file, "binary state file")
        check(("*INCLUDE_BINARY" in open("kestrom_state1.k").read()) == state_file, "*INCLUDE_BINARY line")
        if contact_text is None:
            check(not os.path.exists("kestrom_state_contact1.k"), "a contact file without contact")
        else:
            check(open("kestrom_state_contact1.k").read() == contact_text, "contact file")
    return case


def entity_case(state, sets, nodes, words):
    def case():
        run(bar(state=state, sets=sets))
        text = open("kestrom_state1.k").read()
        check(text.count("\n") > 2, "no state deck")
        count = sum(1 for l in text.split("\n") if re.match(r"^ +\d+,[ -]\d\.", l))
        check(count == nodes, "%d node lines, not %d" % (count, nodes))
        dump = Dump("kestrom_database1.bin")
        check((dump.ig(221), dump.ig(222)) == words, "selection words %s" % ((dump.ig(221), dump.ig(222)),))
        check(dump.ig(173) == 1, "restart list length %d" % dump.ig(173))
    return case


def message_case(state, sets, text, rc=1):
    def case():
        screen = run(bar(state=state, sets=sets), rc=rc)
        check(text in screen, "no '%s' in the output" % text)
        check(not os.path.exists("kestrom_state1.k"), "a state deck")
    return case


def case_input_name():
    deck = bar(kept=3, state=[6, 1])
    run(deck, name="kestrom_state2.k")
    check(open("kestrom_state2.k").read() == deck, "the input deck was overwritten")
    check(os.path.exists("_kestrom_state2.k"), "no _kestrom_state2.k")
    # Deck 1 comes before the name changed; the "_" stays for later decks.
    check(os.path.exists("kestrom_state1.k") and os.path.exists("_kestrom_state3.k"), "decks 1 and 3")
    lines = open("_kestrom_state2.k").read().split("\n")
    check(lines[:2] == ["*INCLUDE_BINARY", "kestrom_state2.bin"], "deck 2 names its state file")


def case_sensors():
    """A deck with sensors and a restart selection runs; its sensor file
    holds the sensor at its position, and a deck that includes the state
    deck and the sensor file runs on from it."""
    sensor = '*OUTPUT_SENSOR\n"probe"\n8, 1, 0.05, 0.005, 0.005, 0.0, 0, 0\n'
    run(bar(state=[6, 1], sets=sensor))
    lines = open("kestrom_state_sensor1.k").read().split("\n")
    check(lines[:2] == ["*OUTPUT_SENSOR", '"probe"'] and lines[-2:] == ["*END", ""],
          "sensor file %r" % lines)
    fields = [f.strip() for f in lines[2].split(",")]
    check(fields[:2] == ["8", "1"] and len(fields) == 5, "sensor card %r" % lines[2])
    check(all(abs(float(a) - b) <= 1e-4 for a, b in zip(fields[2:], (0.05, 0.005, 0.005))),
          "sensor position %r" % fields[2:])
    os.mkdir("again")
    for name in ("kestrom_state1.k", "kestrom_state1.bin", "kestrom_state_sensor1.k"):
        shutil.copy(name, os.path.join("again", name))
    os.chdir("again")
    # The bar's commands before its mesh, then the restart files.
    deck = bar()
    text = deck[:deck.index("*NODE")] + \
        "*INCLUDE\nkestrom_state1.k\n*INCLUDE\nkestrom_state_sensor1.k\n*END\n"
    run(text, name="again.k")
    check(os.path.exists("sensor.out"), "no sensor.out from the included sensor file")


SET = "*SET_PART\n\"bar\"\n5\n1\n"
CASES = {
    "cycle": case_cycle,
    "field3_empty_velocity_file": switch_case(3, False, True, None),
    "field4_no_state_file": switch_case(4, True, False, None),
    "contact_without_points_in_contact": switch_case(0, True, True, "*END\n"),
    "field5_no_contact_state": switch_case(5, True, True, ""),
    "entity_part": entity_case([6, 1], "", 44, (6, 1)),
    "entity_part_set": entity_case([7, 5], SET, 44, (7, 5)),
    "entity_all_parts": entity_case([100], "", 44, (7, -100)),
    "message_1_invalid_part": message_case([6, 99], "", "Invalid part ID"),
    "message_2_invalid_part_set": message_case([7, 99], "", "Invalid part set ID"),
    "message_11_invalid_entity_type": message_case([5, 1], "", "Invalid entity type"),
    "input_named_like_a_state_deck": case_input_name,
    "sensors_with_a_restart_selection": case_sensors,
}


def main(argv):
    global EXE, DECK
    EXE, case, DECK = os.path.abspath(argv[1]), argv[2], os.path.abspath(argv[3])
    work = tempfile.mkdtemp(prefix="kestrom_state_%d_" % os.getpid())
    try:
        os.chdir(work)
        CASES[case]()
    except (Failure, OSError, ValueError, struct.error) as fault:
        print("FAILED: %s" % fault)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
