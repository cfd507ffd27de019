#!/usr/bin/env python3
"""Runs a damping or added-mass deck in a fresh folder and checks its
histories against the answers of physics.

usage: run_damping_case.py <kestrom> <case> <deck>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def near(value, exact, relative, floor=0.0):
    return abs(value - exact) <= relative * abs(exact) + floor


def run(exe, deck, folder, text=None):
    """Runs the deck (or the given deck text under the deck's name) in folder."""
    os.makedirs(folder, exist_ok=True)
    name = os.path.basename(deck)
    if text is None:
        shutil.copy(deck, folder)
    else:
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    done = subprocess.run([exe, "i=" + name], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    check(done.returncode == 0, "the run of %s ended with %d:\n%s" %
          (name, done.returncode, done.stdout.decode(errors="replace")[-2000:]))


def without_command(deck, keyword):
    """The deck's text without the named command (its keyword line and data)."""
    out, skipping = [], False
    with open(deck) as f:
        for line in f:
            if line.startswith("*"):
                skipping = line.strip() == "*" + keyword
            if not skipping:
                out.append(line)
    return "".join(out)


def steps():
    """(time, time step, cycle) of the rows of dt.out."""
    return [(r[0], r[1], int(r[13])) for r in rows("dt.out")]


# Energy columns of energy.out (after the time).
KINETIC, WORK, DAMPING, BALANCE = 7, 11, 13, 29

# ---- Mass damping of a free block ------------------------------------------------------
BLOCK_MASS, BLOCK_V0, BLOCK_ALPHA = 7800.0 * 0.1**3, 2.0, 20.0


def mass_block(exe, deck, work):
    run(exe, deck, work)
    os.chdir(work)
    dt = steps()[1][1]
    nodes = [r for r in rows("node.out") if r[0] > 0.0]
    check(len(nodes) >= 8 * 9, "node.out holds %d rows" % len(nodes))
    for r in nodes:
        t, v = r[0], r[8]
        # First order in the step: the first cycle is not damped and the
        # velocity is half a step behind.
        expected = BLOCK_V0 * math.exp(-BLOCK_ALPHA * t)
        check(near(v, expected, 2.0 * BLOCK_ALPHA * dt),
              "node %d at t = %g: v = %g, expected %g" % (int(r[1]), t, v, expected))
        check(abs(r[9]) < 1e-9 and abs(r[10]) < 1e-9, "the block turns at t = %g" % t)
    e0 = 0.5 * BLOCK_MASS * BLOCK_V0**2
    energy = rows("energy.out")
    check(len(energy) >= 10, "energy.out holds %d rows" % len(energy))
    for r in energy:
        t = r[0]
        damping = e0 * (1.0 - math.exp(-2.0 * BLOCK_ALPHA * t))
        check(near(r[DAMPING], damping, 0.0, 4.0 * BLOCK_ALPHA * dt * e0),
              "damping energy at t = %g: %g, expected %g" % (t, r[DAMPING], damping))
        # What the block loses in motion the damping takes.
        check(near(r[KINETIC] + r[DAMPING], e0, 1e-3), "kinetic %g + damping %g at t = %g" %
              (r[KINETIC], r[DAMPING], t))
        check(near(r[BALANCE], e0, 1e-3), "energy balance at t = %g: %g" % (t, r[BALANCE]))
    print("mass damping of a block: %d node rows, damping energy %g of %g" %
          (len(nodes), energy[-1][DAMPING], e0))


# ---- Mass damping of a bar in free vibration ---------------------------------------------
BAR_ALPHA = 400.0


def mass_bar(exe, deck, work):
    run(exe, deck, work)
    os.chdir(work)
    end = [r for r in rows("node.out") if int(r[1]) == 81]
    t = [r[0] for r in end]
    u = [r[5] for r in end]
    # Maxima of the end displacement, placed by a parabola through three samples.
    peaks = []
    for i in range(1, len(u) - 1):
        if u[i] > 0.0 and u[i] > u[i - 1] and u[i] >= u[i + 1]:
            a, b, c = u[i - 1], u[i], u[i + 1]
            d = 0.5 * (a - c) / (a - 2.0 * b + c)
            peaks.append((t[i] + d * (t[i + 1] - t[i]), b - 0.25 * (a - c) * d))
    check(len(peaks) >= 4, "%d peaks of the end displacement" % len(peaks))
    period = 2.0 / math.sqrt(2.0e11 / 7800.0)
    for (t0, u0), (t1, u1) in zip(peaks, peaks[1:]):
        check(near(t1 - t0, period, 0.02), "period %g, expected %g" % (t1 - t0, period))
        expected = math.exp(-BAR_ALPHA * (t1 - t0) / 2.0)
        check(near(u1 / u0, expected, 0.02), "peak ratio %g at t = %g, expected %g" %
              (u1 / u0, t1, expected))
    print("mass damping of a bar: %d peaks, last ratio %g, expected %g" %
          (len(peaks), peaks[-1][1] / peaks[-2][1], math.exp(-BAR_ALPHA * period / 2.0)))


# ---- Stiffness damping -----------------------------------------------------------------
E, RHO, AREA, LENGTH, RATE = 2.0e11, 7800.0, 0.01, 0.1, 1.0


def strain(r):
    """Strain of the block from the displacement of one end face (row of prescribed.out)."""
    return 2.0 * abs(r[4]) / LENGTH


def stiff_rate(exe, deck, work):
    beta = 2.0e7
    run(exe, deck, os.path.join(work, "plain"), without_command(deck, "LOAD_DAMPING"))
    plain_step = rows(os.path.join(work, "plain", "dt.out"))[1][2]
    run(exe, deck, work)
    os.chdir(work)
    # The step shrinks by sqrt(1 + xi^2) - xi, xi = beta / sqrt(2 E rho) / h,
    # with h the element length of the plain step, c h / c.
    h = plain_step * math.sqrt(E / RHO)
    xi = beta / math.sqrt(2.0 * E * RHO) / h
    step = rows("dt.out")[1][2]
    expected = plain_step * (math.sqrt(1.0 + xi * xi) - xi)
    check(near(step, expected, 1e-3), "damped step %g, expected %g" % (step, expected))
    reaction = [r for r in rows("prescribed.out") if int(r[1]) == 2 and r[0] > 0.0]
    check(len(reaction) >= 15, "prescribed.out holds %d rows" % len(reaction))
    for r in reaction:
        force = (E * strain(r) + beta * RATE) * AREA
        check(near(r[6], force, 0.01), "reaction at t = %g: %g, expected %g" % (r[0], r[6], force))
    for r in rows("energy.out"):
        t = r[0]
        damping = beta * RATE**2 * AREA * LENGTH * t
        check(near(r[DAMPING], damping, 0.01, 1e-6), "damping energy at t = %g: %g, expected %g" %
              (t, r[DAMPING], damping))
    print("stiffness damping: step %g of %g, reaction %g at the end" %
          (step, plain_step, reaction[-1][6]))


def stiff_relax(exe, deck, work):
    beta, tau, stop = 2.0e8, 1.0e-4, 4.0001e-4
    run(exe, deck, work)
    os.chdir(work)
    held = [r for r in rows("prescribed.out") if int(r[1]) == 2 and r[0] > stop]
    check(len(held) >= 30, "prescribed.out holds %d rows after the stop" % len(held))

    def extra(r):
        return r[6] - E * strain(r) * AREA

    t0, x0 = held[0][0], extra(held[0])
    check(near(x0, beta * RATE * AREA, 0.2), "damping reaction at the stop: %g" % x0)
    for r in held[1:]:
        expected = x0 * math.exp(-(r[0] - t0) / tau)
        check(near(extra(r), expected, 0.02, 1e-3 * x0),
              "damping reaction at t = %g: %g, expected %g" % (r[0], extra(r), expected))
    print("stiffness damping relaxes: %g -> %g over %g s" % (x0, extra(held[-1]),
                                                             held[-1][0] - t0))


# ---- Added mass ------------------------------------------------------------------------
BLOCK_ADDED, PUSH, G = 2.2, 20.0, 9.81


def half_unit(printed):
    """Half a unit of the last printed digit of an "e13.5" value."""
    if printed == 0.0:
        return 0.0
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(printed))) + 1 - 5)


def near_printed(printed, exact, floor=0.0):
    return abs(printed - exact) <= 1.0001 * half_unit(exact) + floor


def check_added_force(label):
    accel = PUSH / (BLOCK_MASS + BLOCK_ADDED)
    nodes = [r for r in rows("node.out") if r[0] > 0.0]
    check(len(nodes) >= 8 * 9, "%s: node.out holds %d rows" % (label, len(nodes)))
    for r in nodes:
        check(near_printed(r[11], accel), "%s: node %d at t = %g: ax = %g, expected %g" %
              (label, int(r[1]), r[0], r[11], accel))
    first = {int(r[1]): r for r in rows("node.out") if r[0] == 0.0}
    added = rows("add_mass.out")
    check(len(added) >= 10, "%s: add_mass.out holds %d rows" % (label, len(added)))
    check(added[0][0] == 0.0 and added[1][0] > 0.0, "%s: the start time has one row" % label)
    node1 = {r[0]: r for r in rows("node.out") if int(r[1]) == 1}
    for r in added:
        check(int(r[1]) == 5 and near_printed(r[2], BLOCK_ADDED), "%s: row %s" % (label, r[:3]))
        n = node1[round(r[0], 6)] if round(r[0], 6) in node1 else None
        if n is None:
            continue
        # The block moves as one: the added mass's centre is the cube's centre.
        for k, centre in enumerate((0.05, 0.05, 1.05)):
            check(near_printed(r[3 + k], centre + n[5 + k], 1e-12), "%s: centre %d at t = %g: %g" %
                  (label, k, r[0], r[3 + k]))
        v = n[8]
        check(near_printed(r[6], v, 1e-20), "%s: velocity at t = %g: %g, node %g" % (label, r[0], r[6], v))
        check(near_printed(r[9], BLOCK_ADDED * v, 1e-20), "%s: momentum at t = %g: %g" % (label, r[0], r[9]))
        check(near_printed(r[12], 0.5 * BLOCK_ADDED * v * v, 1e-20),
              "%s: kinetic energy at t = %g: %g" % (label, r[0], r[12]))
    dt = steps()[1][1]
    total = BLOCK_MASS + BLOCK_ADDED
    for r in rows("energy.out"):
        # The kinetic energy, that of the added mass too, lags the work by
        # half a step.
        lag = 0.5 * total * accel * accel * r[0] * dt
        check(abs(r[BALANCE]) <= lag + 1e-12, "%s: energy balance at t = %g: %g" % (label, r[0], r[BALANCE]))
    del first


def added_force(exe, deck, work):
    run(exe, deck, work)
    os.chdir(work)
    check_added_force("constant mass")
    # The same mass given by a function.
    with open(deck) as f:
        text = f.read().replace("       2.2         0", "   fcn(44)         0")
        text = text.replace("*ADD_MASS", "*FUNCTION\n        44\n2.2+0*t\n*ADD_MASS")
    os.chdir("/")
    run(exe, deck, os.path.join(work, "curve"), text)
    os.chdir(os.path.join(work, "curve"))
    check_added_force("mass curve")
    # A function of the node's position, 22 (z - 0.95): 1.1 on the lower face
    # and 3.3 on the upper one, each node taking an eighth (equal nodal
    # masses): 2.2 in all, its centre at z = (4.4 + 3.3 x 4 x 1.1) / 8 / 2.2 = 1.075.
    with open(deck) as f:
        text = f.read().replace("       2.2         0", "   fcn(45)         0")
        text = text.replace("*ADD_MASS", "*FUNCTION\n        45\n22*(z-0.95)\n*ADD_MASS")
    os.chdir("/")
    run(exe, deck, os.path.join(work, "field"), text)
    os.chdir(os.path.join(work, "field"))
    added = rows("add_mass.out")
    check(len(added) >= 10, "field function: add_mass.out holds %d rows" % len(added))
    for r in added:
        check(near_printed(r[2], BLOCK_ADDED) and near_printed(r[5], 1.075, 1e-9),
              "field function at t = %g: mass %g, centre z %g" % (r[0], r[2], r[5]))
    print("added mass: the block accelerates at %g" % (PUSH / (BLOCK_MASS + BLOCK_ADDED)))


def added_gravity(exe, deck, work, accel):
    run(exe, deck, work)
    os.chdir(work)
    nodes = rows("node.out")
    check(len(nodes) >= 8 * 20, "node.out holds %d rows" % len(nodes))
    for r in nodes:
        t = r[0]
        drop = accel * t * t / 2.0
        # The time is printed to six digits: the drop may differ by a t dt.
        late = accel * t * 0.5 * 10.0 ** (math.floor(math.log10(t)) - 5) if t > 0.0 else 0.0
        check(near_printed(r[7], -drop, late), "node %d at t = %g: dz = %g, expected %g" %
              (int(r[1]), t, r[7], -drop))
        check(t == 0.0 or near_printed(r[13], -accel), "node %d at t = %g: az = %g, expected %g" %
              (int(r[1]), t, r[13], -accel))
    energy = rows("energy.out")
    work_done = max(abs(r[WORK]) for r in energy)
    for r in energy:
        check(abs(r[BALANCE]) <= 1e-3 * work_done, "energy balance at t = %g: %g of %g" %
              (r[0], r[BALANCE], work_done))
    print("added mass under gravity: falls at %g" % accel)


CASES = {"mass_block": mass_block, "mass_bar": mass_bar, "stiff_rate": stiff_rate,
         "stiff_relax": stiff_relax, "added_force": added_force,
         "added_gravity": lambda e, d, w: added_gravity(e, d, w, G),
         "added_gravity_off": lambda e, d, w: added_gravity(
             e, d, w, G * BLOCK_MASS / (BLOCK_MASS + BLOCK_ADDED))}


def main():
    exe, case, deck = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    work = tempfile.mkdtemp(prefix="kestrom_damping_%d_" % os.getpid())
    try:
        CASES[case](exe, deck, work)
    except Failure as failure:
        print("FAIL %s: %s" % (case, failure))
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
