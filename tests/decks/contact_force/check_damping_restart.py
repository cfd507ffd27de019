#!/usr/bin/env python3
"""A keyword-deck restart in the middle of a damped strike keeps the energy
balance of the continued run.

usage: check_damping_restart.py <kestrom>

The elastic block of check_contact_force.py's "damping" case strikes its
base with the damping coefficient 20 and writes a state deck in the middle
of the strike, while its contact points hold damping forces whose second
halves of work the next cycle would book. The continuation (the deck's
commands, the state deck, the contact side file and the velocity file, in
another folder) starts its energies at the dumped state: the kinetic energy
that the last step's damping took out is already gone from it, and its
damping column starts at 0. Checks:
- the contact side file holds the points in contact;
- over the continuation the energy balance (kinetic, internal, contact and
  damping energy less the external work) moves by at most 2 % of the
  damping energy it books, the bound of the uninterrupted strikes
  (check_contact_force.py damping_work); a lost or doubled second half of
  the last cycle's damping work (about 3.5e-6 J here, a sixth of what the
  continuation books) would move it by several times that;
- the uninterrupted run's balance holds to the same share.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
import check_contact_force as cf  # noqa: E402
from history_rows import rows  # noqa: E402

DAMPING = 20.0
T_END = 4.0e-4
DUMP = 1.6e-4
SHARE = 0.02


def fail(message):
    print("FAILED: %s" % message)
    sys.exit(1)


def run(exe, folder, deck):
    timeout = float(os.environ.get("KESTROM_RUN_TIMEOUT", "170"))
    done = subprocess.run([exe, "i=" + deck], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    screen = done.stdout.decode(errors="replace")
    if done.returncode != 0 or "Termination at time" not in screen:
        fail("%s: exit code %d\n%s" % (deck, done.returncode, screen[-1500:]))


def drift(energy):
    """Largest move of the balance from the first row, and the damping
    energy booked over the rows."""
    moved = max(abs(r[29] - energy[0][29]) for r in energy)
    return moved, energy[-1][16] - energy[0][16]


def main():
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrom_damping_restart_%d_" % os.getpid())
    try:
        full, cont = os.path.join(work, "full"), os.path.join(work, "continued")
        os.makedirs(full)
        os.makedirs(cont)
        deck = cf.drop_deck(1, DAMPING)
        head = "*TIME\n%10.3e%10.3e\n*OUTPUT\n%10.3e%10.3e%10.3e\n" % (0.01, 0.9, 1.0, 2.0e-5, 1.0)
        if head not in deck:
            fail("no time and output cards in the drop deck")
        # Rows every cycle (the step is about 1e-5 s), one state deck at DUMP.
        dumping = ("*TIME\n%10.3e%10.3e\n*OUTPUT\n%10.3e%10.3e%10.3e\n0, 0, 0, 0, 0\n0, 1\n"
                   "*OUTPUT_STATE\n       100\n" % (T_END, 0.9, 1.0, 1.0e-6, DUMP))
        with open(os.path.join(full, "drop.k"), "w") as f:
            f.write(deck.replace(head, dumping))
        run(exe, full, "drop.k")

        side = open(os.path.join(full, "kestrom_state_contact1.k")).read().splitlines()
        if len(side) < 3 or side[0] != "*INITIAL_CONTACT":
            fail("no point in contact at the dump:\n%s" % "\n".join(side[:3]))

        commands = deck[deck.index("*MAT_ELASTIC"):deck.index("*NODE")]
        contact = deck[deck.index("*CONTACT"):deck.index("*BC_MOTION")]
        with open(os.path.join(cont, "continued.k"), "w") as f:
            f.write("*KEYWORD\n*UNIT_SYSTEM\nSI\n*SMP\n         1\n"
                    "*TIME\n%10.3e%10.3e\n*OUTPUT\n%10.3e%10.3e%10.3e\n" %
                    (T_END - DUMP, 0.9, 1.0, 1.0e-6, 1.0) + commands + contact +
                    "*BC_MOTION\n6, 1, 7, 0\n" +
                    "".join("*INCLUDE\n%s\n" % os.path.join(full, n)
                            for n in ("kestrom_state1.k", "kestrom_state_contact1.k")) +
                    "*INCLUDE_BINARY\n%s\n*END\n" % os.path.join(full, "kestrom_state_velo1.bin"))
        run(exe, cont, "continued.k")

        whole = rows(os.path.join(full, "energy.out"))
        after = [r for r in whole if r[0] >= DUMP]
        later = rows(os.path.join(cont, "energy.out"))
        for name, energy in (("uninterrupted, after the dump", after), ("continued", later)):
            moved, booked = drift(energy)
            print("%s: balance moves by %.3g J, damping booked %.4g J" % (name, moved, booked))
            if booked <= 0.0:
                fail("%s: no damping booked" % name)
            if moved > SHARE * booked:
                fail("%s: the balance moves by %g J, damping energy %g J" % (name, moved, booked))
        moved, booked = drift(whole)
        if moved > SHARE * booked:
            fail("uninterrupted: the balance moves by %g J, damping energy %g J" % (moved, booked))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
