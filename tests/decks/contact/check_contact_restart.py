#!/usr/bin/env python3
"""The block impact of check_contact.py with the contact search on the device,
dumped in the middle of the contact and continued from its state deck.

usage: check_contact_restart.py <kestrom>

The uninterrupted run dumps at 25 us (the blocks touch from 10 us to 42 us,
with short partings as the facing nodes bounce on the contact springs) and
writes the state deck of all parts with its contact side file. Checks:
- the contact side file holds *INITIAL_CONTACT records of the points in
  contact, their masters named by triangles (six node IDs of the deck), not
  columns;
- the continuation (the commands of the deck, the state deck, the contact
  side file and the velocity file, in another folder) keeps the momentum
  within 1e-5 m v0 at every output and ends within 1.5 % of the
  uninterrupted run's target velocity.
The continuation starts with every restored pair in contact and none within
reach, so its first steps are the contact's critical step (4.3e-7 s), not
the smaller step of the pairs within reach (1.8e-7 s) that the bouncing
contact keeps in the uninterrupted run; the end velocity differs by 1.0 %
from a dump at 25 us, 1.1 % at 22 us and 1.2 % at 28 us (the CPU path: 1.2 %
at 25 us), and by 0.06 % to 0.7 % from dumps at moments without a point in
contact."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_contact as cc  # noqa: E402
from history_rows import rows  # noqa: E402

DUMP = 2.5e-5
INTERVAL = 2.5e-7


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


def part_rows(folder, part):
    here = os.getcwd()
    os.chdir(folder)
    try:
        return [r for r in rows("part.out") if int(r[1]) == part]
    finally:
        os.chdir(here)


def main():
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="kestrom_contact_restart_%d_" % os.getpid())
    try:
        full, cont = os.path.join(work, "full"), os.path.join(work, "continued")
        os.makedirs(full)
        os.makedirs(cont)
        deck = cc.on_device(cc.impact_deck(2))
        output = "*OUTPUT\n%10.3e%10.3e%10.3e\n" % (1.0, INTERVAL, 1.0)
        if output not in deck:
            fail("no output card in the impact deck")
        dumping = ("*OUTPUT\n%10.3e%10.3e%10.3e\n0, 0, 0, 0, 0\n0, 1\n*OUTPUT_STATE\n       100\n"
                   % (1.0, INTERVAL, DUMP))
        with open(os.path.join(full, "impact.k"), "w") as f:
            f.write(deck.replace(output, dumping))
        run(exe, full, "impact.k")

        with open(os.path.join(full, "kestrom_state_contact1.k")) as f:
            side = f.read().splitlines()
        if not side or side[0] != "*INITIAL_CONTACT" or side[-1] != "*END":
            fail("contact side file:\n%s" % "\n".join(side[:5]))
        records = [line.split(",") for line in side[1:-1]]
        nodes = 2 * (cc.NX + 1) ** 2 * (cc.NZ + 1)
        for r in records:
            ids = [int(v) for v in r[1:7]]
            if not all(1 <= n <= nodes for n in ids) or len(set(ids)) != 6:
                fail("record %s names no two triangles" % ",".join(r))
        if len(records) < (cc.NX * cc.NX):
            fail("%d points in contact at the dump" % len(records))

        head = deck[deck.index("*MAT_ELASTIC"):deck.index("*NODE")]
        contact = deck[deck.index("*CONTACT"):deck.index("*INITIAL_VELOCITY")]
        history = deck[deck.index("*OUTPUT_NODE"):deck.index("*END")]
        with open(os.path.join(cont, "continued.k"), "w") as f:
            f.write("*KEYWORD\n*UNIT_SYSTEM\nSI\n*SMP\n         2\n" + cc.DEVICE_CARD +
                    "*TIME\n%10.3e%10.3e\n" % (cc.T_END - DUMP, 0.9) + output + head + contact +
                    history + "".join("*INCLUDE\n%s\n" % os.path.join(full, n)
                                      for n in ("kestrom_state1.k", "kestrom_state_contact1.k")) +
                    "*INCLUDE_BINARY\n%s\n*END\n" % os.path.join(full, "kestrom_state_velo1.bin"))
        run(exe, cont, "continued.k")

        momentum = cc.MASS * cc.V0
        total = part_rows(cont, 0)
        for r in total:
            if abs(r[17] - total[0][17]) > 1e-5 * momentum:
                fail("momentum at t = %g: %g, at the start %g" % (r[0], r[17], total[0][17]))
        a, b = part_rows(full, 1)[-1][14], part_rows(cont, 1)[-1][14]
        print("target velocity %.5f uninterrupted, %.5f continued" % (a, b))
        if abs(b - a) > 0.015 * abs(a):
            fail("target velocity %g continued, %g uninterrupted" % (b, a))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
