#!/usr/bin/env python3
"""Runs the teleport deck in a fresh folder and checks the jump of the two
blocks, the cycle it happens in, and their velocities after it.

usage: run_teleport_case.py <kestrom> <deck> [all | contact]
With "all" the first command moves every part (entity type 100) and the
second is left out: both blocks jump and keep moving. With "contact" the
deck is a block lifted off the base it rests on through a contact: after
the jump it falls at g, no contact force acting on it.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402

TRIGGER, JUMP, SPEED = 0.005, 0.5, 1.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


G, LIFT_TIME = 9.81, 0.002


def lifted_block(exe, deck, work):
    shutil.copy(deck, work)
    done = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    check(done.returncode == 0, "the run ended with %d" % done.returncode)
    os.chdir(work)
    dt = max(r[1] for r in rows("dt.out") if r[0] <= LIFT_TIME)
    block = [(r[0], r[14]) for r in rows("part.out") if int(r[1]) == 2]
    before = [v for (t, v) in block if t <= LIFT_TIME]
    after = [(t, v) for (t, v) in block if t > LIFT_TIME + dt]
    check(len(after) >= 20, "part.out holds %d rows after the lift" % len(after))
    check(max(abs(v) for v in before) < 1e-3, "the block does not rest before the lift")
    # Free fall from the lift on: the velocity drops at g between rows (the
    # row of the lifting cycle's end still holds that cycle's acceleration).
    for (t0, v0), (t1, v1) in zip(after[1:], after[2:]):
        if t1 - t0 < 2.5e-5:
            continue  # the last row: too close for the printed digits
        slope = (v1 - v0) / (t1 - t0)
        check(abs(slope + G) <= 2e-3 * G, "the block accelerates at %g between t = %g and %g" %
              (slope, t0, t1))
    # The velocity is half a step behind its time, and the steps grow once
    # the contact no longer limits them.
    largest = max(r[1] for r in rows("dt.out"))
    t, v = after[1]
    check(abs(v + G * (t - LIFT_TIME)) <= G * (dt + largest) + 1e-8,
          "velocity %g at t = %g just after the lift" % (v, t))
    print("teleport off a contact: the block falls at g after the lift (%d rows)" % len(after))


def main():
    exe, deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if len(sys.argv) > 3 and sys.argv[3] == "contact":
        work = tempfile.mkdtemp(prefix="kestrom_teleport_%d_" % os.getpid())
        try:
            lifted_block(exe, deck, work)
        except Failure as failure:
            print("FAIL teleport: %s" % failure)
            return 1
        finally:
            os.chdir("/")
            shutil.rmtree(work, ignore_errors=True)
        return 0
    every = len(sys.argv) > 3 and sys.argv[3] == "all"
    work = tempfile.mkdtemp(prefix="kestrom_teleport_%d_" % os.getpid())
    try:
        with open(deck) as f:
            text = f.read()
        if every:
            first = text.index("*BC_TELEPORT")
            second = text.index("*BC_TELEPORT", first + 1)
            text = text[:first] + text[first:second].replace(
                "         6         1         0", "       100         0         0") + \
                text[text.index("*SET_NODE", second):]
        with open(os.path.join(work, os.path.basename(deck)), "w") as f:
            f.write(text)
        done = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        check(done.returncode == 0, "the run ended with %d" % done.returncode)
        os.chdir(work)
        dt = rows("dt.out")[1][1]
        with open("kestrom.info") as f:
            notices = [line.rstrip("\n") for line in f if "Teleportation" in line]
        check(len(notices) == (1 if every else 2), "notices in the info file: %s" % notices)
        for cid, line in zip((3, 4), notices):
            m = re.fullmatch(r" Teleportation ID %d active at time (\S+)" % cid, line)
            check(m is not None, "notice: %r" % line)
            # The first cycle with t > the trigger time, printed to three digits.
            t = float(m.group(1))
            check(TRIGGER - 5e-6 <= t <= TRIGGER + dt + 5e-6, "fired at %g, step %g" % (t, dt))
        nodes = rows("node.out")
        stop_dx = None
        for r in nodes:
            t, node, dx, dz, vx = r[0], int(r[1]), r[5], r[7], r[8]
            if t <= TRIGGER:
                check(abs(dz) < 1e-9 and abs(vx - SPEED) < 1e-6,
                      "node %d at t = %g before the trigger: dz %g, vx %g" % (node, t, dz, vx))
            elif t >= TRIGGER + dt:
                check(abs(dz - JUMP) < 1e-9, "node %d at t = %g: dz %g" % (node, t, dz))
                if node == 1 or every:
                    check(abs(vx - SPEED) < 1e-6 and abs(dx - SPEED * t) <= 1e-4 * t,
                          "kept block at t = %g: dx %g, vx %g" % (t, dx, vx))
                else:
                    stop_dx = dx if stop_dx is None else stop_dx
                    check(abs(vx) < 1e-6 and abs(dx - stop_dx) < 1e-9,
                          "stopped block at t = %g: dx %g, vx %g" % (t, dx, vx))
        check(every or (stop_dx is not None and abs(stop_dx - TRIGGER) <= 2 * dt),
              "the stopped block stopped at %s" % stop_dx)
        print("teleport: both blocks jumped by %g after t = %g (%s)" %
              (JUMP, TRIGGER, "every part" if every else "one kept moving, one stopped"))
    except Failure as failure:
        print("FAIL teleport: %s" % failure)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
