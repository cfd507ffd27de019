#!/usr/bin/env python3
"""A striker hits a failing target with contact of every face, interior
faces included, and friction work turned into heat; the run dumps half-way
and a second run in a fresh folder continues from dump 1 with "d=".

usage: check_heated_continuation.py <kestrom> <case>

Cases (the target's failure):
  eroding    failed target elements are removed;
  splitting  the target's nodes split where its elements fail.
Checked, for the whole run and its continuation: both end at the end time
without stopping; the target lost mass; friction heat is on and the contact
carried load; the continued run's energy.out, contact.out and part.out are
byte for byte those of the whole run.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import Failure, check, hex_block, run_deck_ok, main  # noqa: E402

T_END, DUMP = 1.0e-4, 5.0e-5
THREADS = 2


def block(first_node, first_element, part, z0, cells, size):
    a = size / cells
    return hex_block((cells, cells, cells), lambda i, j, k: (i * a, j * a, z0 + k * a), part,
                     first_node, first_element, digits=17)


def deck(failure):
    """A 40 mm steel cube of 4 x 4 x 4 hexahedra (Johnson-Cook, failure
    `failure`) struck at 600 m/s by an elastic 20 mm cube of 2 x 2 x 2."""
    target, target_elements, _ = block(1, 1, 1, 0.0, 4, 0.04)
    striker, striker_elements, _ = block(1001, 1001, 2, 0.04 + 1e-4, 2, 0.02)
    contact = ["*CONTACT", '"all faces"', "%10d%10d%10d" % (7, 0, 0),
               "%10d%10d%10d%10d%10s%10s" % (100, 0, 100, 0, "0.3", "0.0"),
               "%10d%10s%10d%10d" % (0, "0.0", 0, 0),
               "%10d%10d%10d%10s%10d%10d%10s%10s" % (0, 0, 0, "0.0", 0, 1, "0.0", "0.9")]
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.5" % T_END,
             "*OUTPUT", "1.0e-5, 1.0e-6, %.17g" % DUMP, "*UNIT_SYSTEM", "SI",
             "*MAT_JC", '"target steel"', "1, 7850.0, 2.1e11, 0.3, 3",
             "2.0e8, 0.0, 0.5, 0.0, 0.0, 293.0, 1800.0, 1.0",
             "*PROP_DAMAGE_JC", '"target damage"', "3, %d" % failure, "0.05, 0.2, -1.5, 0.0, 0.0",
             "*MAT_ELASTIC", "2, 7800.0, 2.1e11, 0.3",
             "*PART", '"target"', "1, 1", "*PART", '"striker"', "2, 2",
             "*NODE"] + target + striker + ["*ELEMENT_SOLID"] + target_elements + \
        striker_elements + contact + \
        ["*INITIAL_VELOCITY", "6, 2, 0.0, 0.0, -600.0", "*END", ""]
    return "\n".join(lines)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def eroded_mass(out):
    m = re.search(r"eroded mass\s+([0-9.E+-]+)", out)
    check(m is not None, "no eroded mass in the summary")
    return float(m.group(1))


def contact_loaded(folder):
    for line in read(folder, "contact.out").decode().splitlines():
        words = line.split()
        if len(words) > 2 and re.match(r"^[0-9.]+E[+-][0-9]+$", words[0]):
            if any(float(w) != 0.0 for w in words[2:] if re.match(r"^-?[0-9.]+E[+-][0-9]+$", w)):
                return True
    return False


def continuation(failure):
    def case(exe, work):
        whole = os.path.join(work, "whole")
        continued = os.path.join(work, "continued")
        out = run_deck_ok(exe, deck(failure), whole, "strike.k", threads=THREADS)
        check("array not kept" not in out, "the whole run missed an array")
        check(eroded_mass(out) > 0.0, "the target lost no mass")
        info = read(whole, "kestrom.info").decode(errors="replace")
        check(re.search(r"Friction work to heat\s+yes", info) is not None, "no friction heat")
        check(contact_loaded(whole), "the contact carried no load")
        os.makedirs(continued)
        for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
            shutil.copy(os.path.join(whole, name), continued)
        out_c = run_deck_ok(exe, None, continued, None, args=("d=kestrom_database1.bin",),
                            threads=THREADS)
        check("array not kept" not in out_c, "the continuation missed an array")
        check("Termination at time  1e-04" in out_c, "the continuation ends elsewhere")
        for name in ("energy.out", "contact.out", "part.out"):
            check(read(whole, name) == read(continued, name), "%s of the continuation differs" % name)
        print("%s: eroded %.3g kg, continued alike" % (os.path.basename(work), eroded_mass(out)))
    return case


CASES = {
    "eroding": continuation(1),
    "splitting": continuation(2),
}

if __name__ == "__main__":
    sys.exit(main(CASES, "heated_continuation"))
