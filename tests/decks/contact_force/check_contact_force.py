#!/usr/bin/env python3
"""The contact pair force against the answers of physics: damping, friction,
initial penetrations and the notes. Each deck runs in a fresh folder at 1
and at 4 threads, and the two "energy.out" files must match byte for byte.

usage: check_contact_force.py <kestrom> <case>
cases:
  damping   an elastic block dropped at v0 onto a fixed block (no gravity)
            with the damping coefficients 0.5 and 20: a passive damper only
            takes energy out, so the energy of the blocks (kinetic, elastic,
            contact elastic) stays within the 3 % swing that the stiff
            undamped contact spring shows, ends below 1/2 m v0^2, and the
            block leaves the base upward no faster than v0.
  stick     a block resting on a 30 degree slope (the whole mesh turned, the
            gravity vertical) with mu = 0.7 > tan 30: after the first
            settling (50 ms) its corners drift downhill by less than 1e-6 of
            its length in the 0.25 s that follow, and the energy balance
            stays within 1 % of the external work.
  stick_ramped
            the sticking block with mu = 0.6, 4 % above tan 30 = 0.577,
            the gravity rising from 0 to g over the settling time: after it
            the block creeps less than 1e-6 of its length, the balance
            within 1 %.
  stick_margin, stick_dropped
            not yet met, so not in the suite: the same block under gravity
            from the start, and with mu = 0.7 dropped onto the slope from
            0.1 mm; each must creep less than 1e-6 of its length after the
            settling. The sudden load sets the block sliding; the sliding
            elastic block (no material damping) rings at some 700 Hz, its
            base in and out of contact, and the ringing, fed by the sliding,
            lowers the mean friction below tan 30: it slides on. A 100
            times stiffer block, or the same block under a rising gravity,
            sticks.
  drop_balance
            a frictionless block dropped 0.1 mm onto a fixed block under
            gravity; its bounces die out, and the energy they lose must be
            the damping work booked (balance within 1 % of the gravity work
            m g 0.1 mm).
  slide     the same with mu = 0.3 < tan 30 and the default damping: it
            slides at g (sin 30 - mu cos 30) (0.5 %); the friction energy
            is mu cos 30 / sin 30 of the gravity work (1 %: the friction
            force times the distance) and the balance within 1 % of the
            external work.
  deep_overlaps
            three blocks starting 1 %, 30 % and 100 % of an element inside
            their bases, each contact with the default admission of 0.2 of
            an element: each section counts the same points, the deepest
            at the block's depth (1 %); the shallow block is pushed apart,
            the two deep ones are ignored, on the screen as well.
  damping_balance
            a block pressed 1.5 times its resting penetration into its base
            under gravity (penalty stiffness K/100 and K/10, the default
            damping) rings on its contact without leaving it: over the
            second half of the run the energy balance stands within 1 % of
            the damping energy booked of where it started,
            which is a tenth of the contact energy at the start or more.
  damping_work
            the contact damping books the work its force does: the energy
            balance holds to a share of the damping energy booked, from the
            start of the run to its end (the balance counts kinetic,
            internal, contact and damping energy less the external work):
              strike c=20, c=0.5   the elastic block of "damping" dropped at
                                   v0 onto its base: 2 %;
              touch at rest        a block set on its base at no gap under
                                   gravity from the start: 1 %.
            The springs' share of a touch and of a parting (a spring comes
            on and goes off within a step) counts with the damping energy.
  overlaps  two blocks, each starting 1 % of an element inside its base
            (two contacts); the second contact admits initial penetrations
            of 0.2 % of an element only: the info file and the screen report
            for each how many contact points start inside (the same number
            for both, a point tried against two masters counted once), the
            deepest (1 %
            of the element size, 1 %), and that the first contact pushes
            them apart while the second ignores them.
  soft      a block resting under gravity with a penalty stiffness so soft
            that the quasi-static penetration m g / (k A) is 0.8 of the
            element thickness: one attention line names the penetration
            beyond half the element thickness, in the attention file and on
            the screen; with the stiff contact of the resting deck none.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from hexa_boxes import box, box_elements  # noqa: E402
from history_rows import rows  # noqa: E402

PROBLEMS = []


class Failure(Exception):
    pass


def check(condition, message):
    if not condition and not any(m.split(" at ")[0] == message.split(" at ")[0]
                                 for m in PROBLEMS):
        PROBLEMS.append(message)


# Elastic blocks of 2 x 2 x 4 linear hexahedra, 0.02 x 0.02 x 0.04 m.
E, RHO, LENGTH, WIDTH, NX, NL, G = 1.0e7, 1000.0, 0.04, 0.02, 2, 4, 9.81
H = LENGTH / NL  # element size
K = 10.0 * E / H
MASS = RHO * LENGTH * WIDTH * WIDTH






def head(threads, t_end, interval, parts, ramp=0.0):
    """Gravity g from the start, or rising from 0 to g over the ramp time."""
    gravity = ["0.0, %g" % G] if ramp == 0.0 else ["0.0, 0.0", "%g, %g" % (ramp, G)]
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*SMP", "%10d" % threads, "*TIME",
           "%10.3e%10.3e" % (t_end, 0.9), "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, interval, 1.0),
           "*CURVE", "        42"] + gravity + ["10.0, %g" % G,
           "*MAT_ELASTIC", "1, %g, %g, 0.0" % (RHO, E)]
    for p in range(1, parts + 1):
        out += ["*PART", '"part %d"' % p, "%d, 1" % p]
    return out


def contact(cid, block, base, mu, stiffness, damping):
    return ["*CONTACT", '"contact %d"' % cid, "%10d%10d%10d" % (cid, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, block, 6, base, mu, stiffness),
            "%10d%10.3e%10d%10d" % (0, damping, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2)]


# ---- Damping: a block dropped onto a fixed block -----------------------------------
V0, GAP = 1.0, 1.0e-4
COEFFICIENTS = (0.5, 20.0)


def drop_deck(threads, damping):
    out = head(threads, 0.01, 2.0e-5, 2)
    out.append("*NODE")
    ids = {}
    sizes = (WIDTH / NX, WIDTH / NX, H)
    box(out, ids, 1, (0.0, 0.0, -LENGTH), (NX, NX, NL), sizes, digits=12)
    box(out, ids, 2, (0.0, 0.0, GAP), (NX, NX, NL), sizes, digits=12)
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, (NX, NX, NL), 0, part=1)
    box_elements(out, ids, 2, (NX, NX, NL), last, part=2)
    out += contact(1, 2, 1, 0.0, K, damping)
    out += ["*BC_MOTION", "6, 1, 7, 0",
            "*INITIAL_VELOCITY", "%10d%10d%10.3e%10.3e%10.3e" % (6, 2, 0.0, 0.0, -V0), "*END"]
    return "\n".join(out) + "\n"


def damping():
    impact = 0.5 * MASS * V0 * V0
    for r in rows("energy.out"):
        held = r[1] + r[7] + r[14]  # elastic, kinetic, contact elastic
        check(held <= 1.03 * impact,
              "energy %g above the impact energy %g at t = %g" % (held, impact, r[0]))
    last = rows("energy.out")[-1]
    check(last[1] + last[7] + last[14] < impact, "energy %g at the end, impact energy %g" %
          (last[1] + last[7] + last[14], impact))
    block = [r for r in rows("part.out") if int(r[1]) == 2]
    check(0.0 < block[-1][14] <= V0, "the block leaves at %g m/s, dropped at %g" %
          (block[-1][14], V0))


# ---- Friction: a block on a slope ------------------------------------------------------
THETA = math.radians(30.0)
SETTLE = 0.05


def turned(x, z):
    c, s = math.cos(THETA), math.sin(THETA)
    return c * x - s * z, s * x + c * z


def slope_deck(threads, mu, damping, gap=0.0, ramp=0.0):
    """The base x in [-0.3, L + h], z in [-h, 0], fixed; the block x in
    [0, L], z in [0, W]; then both turned about y by 30 degrees, so that
    the block's downhill direction is -x'."""
    out = head(threads, 0.3, 1.0e-3, 2, ramp)
    out.append("*NODE")
    first = len(out)
    ids = {}
    run = 0.3
    base = (int(round((run + LENGTH + H) / H)), 2, 1)
    box(out, ids, 1, (-run, 0.0, -H), base, (H, WIDTH / 2, H), digits=12)
    box(out, ids, 2, (0.0, 0.0, gap), (NL, NX, NX), (H, WIDTH / NX, WIDTH / NX), digits=12)
    for i in range(first, len(out)):
        n, x, y, z = out[i].split(", ")
        xt, zt = turned(float(x), float(z))
        out[i] = "%s, %.12g, %s, %.12g" % (n, xt, y, zt)
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, base, 0, part=1)
    box_elements(out, ids, 2, (NL, NX, NX), last, part=2)
    out += contact(1, 2, 1, mu, K / 10.0, damping)
    out += ["*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42",
            "*OUTPUT_NODE", "0, %d" % ids[(2, 0, 0, 0)], "0, %d" % ids[(2, NL, NX, NX)], "*END"]
    return "\n".join(out) + "\n"


def downhill(r):
    """Position and velocity of the block along the slope, downhill positive."""
    c, s = math.cos(THETA), math.sin(THETA)
    return -(c * r[21] + s * r[23]), -(c * r[12] + s * r[14])


def balance_within(fraction):
    energy = rows("energy.out")
    work = max(abs(r[11]) for r in energy)
    worst = max(energy, key=lambda r: abs(r[29]))
    check(abs(worst[29]) <= fraction * work,
          "energy balance %g at t = %g, external work %g" % (worst[29], worst[0], work))
    return energy


def stick():
    """Downhill displacements of two opposite corners of the block (node.out
    columns 6 and 8) after the settling: the block rings elastically on its
    contact by about 1e-7 m, so the creep is the least-squares drift of the
    displacement over the time that follows."""
    c, s = math.cos(THETA), math.sin(THETA)
    nodes = {}
    for r in rows("node.out"):
        if r[0] >= SETTLE:
            nodes.setdefault(int(r[1]), []).append((r[0], -(c * r[5] + s * r[7])))
    check(len(nodes) == 2, "node.out holds %d nodes" % len(nodes))
    for node, later in nodes.items():
        n = len(later)
        check(n > 200, "node.out holds %d rows of node %d" % (n, node))
        mt = sum(t for t, _ in later) / n
        md = sum(d for _, d in later) / n
        speed = sum((t - mt) * (d - md) for t, d in later) / sum((t - mt) ** 2 for t, _ in later)
        creep = speed * (later[-1][0] - later[0][0])
        check(abs(creep) <= 1e-6 * LENGTH, "node %d of the block creeps %g m on the slope" %
              (node, creep))
    balance_within(0.01)


def slide():
    mu = 0.3
    block = [r for r in rows("part.out") if int(r[1]) == 2]
    fit = [(r[0], downhill(r)[1]) for r in block if SETTLE <= r[0] <= 0.28]
    n = len(fit)
    mt = sum(t for t, _ in fit) / n
    mv = sum(v for _, v in fit) / n
    slope = sum((t - mt) * (v - mv) for t, v in fit) / sum((t - mt) ** 2 for t, _ in fit)
    expected = G * (math.sin(THETA) - mu * math.cos(THETA))
    check(abs(slope - expected) <= 0.005 * expected,
          "acceleration %g, expected g (sin - mu cos) = %g" % (slope, expected))
    energy = balance_within(0.01)
    last = energy[-1]
    friction = mu * math.cos(THETA) / math.sin(THETA) * last[11]
    check(abs(last[15] - friction) <= 0.01 * friction,
          "friction energy %g, friction force times distance %g" % (last[15], friction))


# ---- Initial penetrations ---------------------------------------------------------------
DEPTH = 0.01
ADMITTED = (0.0, 0.002)  # max initial penetration of each contact, in elements
# Deep overlaps: a shallow block that the contact pushes apart beside blocks a
# third and a whole element inside their bases, deeper than the 0.2 element
# that a contact admits by default.
DEEP = (0.01, 0.3, 1.0)


def overlap_deck(threads, depths=(DEPTH, DEPTH), admitted_depths=ADMITTED):
    """Fixed bases side by side; on each a block that starts the given
    fraction of an element inside it, one contact per pair with the given
    admitted initial penetration (0: the default)."""
    out = head(threads, 2.0e-4, 1.0e-4, 2 * len(depths))
    out.append("*NODE")
    ids = {}
    sizes = (WIDTH / NX, WIDTH / NX, H)
    for k, depth in enumerate(depths):
        x0 = 2.0 * k * WIDTH
        box(out, ids, 2 * k + 1, (x0, 0.0, -LENGTH), (NX, NX, NL), sizes, digits=12)
        box(out, ids, 2 * k + 2, (x0, 0.0, -depth * H), (NX, NX, NL), sizes, digits=12)
    out.append("*ELEMENT_SOLID")
    last = 0
    for block in range(1, 2 * len(depths) + 1):
        last = box_elements(out, ids, block, (NX, NX, NL), last, part=block)
    for k, admitted in enumerate(admitted_depths):
        cards = contact(k + 1, 2 * k + 2, 2 * k + 1, 0.0, K, 0.0)
        cards[4] = "%10d%10.3e%10d%10d%10.3e%10.3e" % (0, 0.0, 0, 0, 0.0, admitted * H)
        out += cards
    for k in range(len(depths)):
        out += ["*BC_MOTION", "6, %d, 7, 0" % (2 * k + 1)]
    out.append("*END")
    return "\n".join(out) + "\n"


def info_sections():
    with open("kestrom.info") as f:
        lines = f.read().splitlines()
    sections = []
    for i, line in enumerate(lines):
        if line == "[ INITIAL CONTACT PENETRATIONS ]":
            values = {}
            for entry in lines[i + 2:i + 9]:
                if entry.strip():
                    values[entry[:30].strip()] = entry[30:].strip()
            sections.append(values)
    return sections


def overlaps():
    sections = info_sections()
    check(len(sections) == 2, "%d sections of initial penetrations" % len(sections))
    # The blocks stand alike in their bases: the same contact points start
    # inside, whether the contact takes them or not, each counted once.
    counts = [values.get("Penetrating contact points") for values in sections]
    check(len(set(counts)) == 1, "penetrating points %s of two like blocks" % counts)
    for values, admitted, cid in zip(sections, ADMITTED, (1, 2)):
        depth = DEPTH
        check(values.get("CONTACT ID") == str(cid), "section of contact %s" % values)
        deepest = float(values.get("Largest penetration", "0"))
        check(abs(deepest - depth * H) <= 0.01 * depth * H,
              "contact %d: deepest %g, expected %g" % (cid, deepest, depth * H))
        count = int(values.get("Penetrating contact points", "0"))
        ignored = int(values.get("Ignored (no contact force)", "-1"))
        check(count > 0, "contact %d: no penetrating point" % cid)
        if admitted == 0.0:
            check(ignored == 0, "contact %d: %d of %d ignored" % (cid, ignored, count))
        else:
            check(ignored == count, "contact %d: %d of %d ignored" % (cid, ignored, count))
    with open("screen.txt") as f:
        screen = f.read()
    check(screen.count("contact points start inside the other surface") == 2,
          "the screen does not name both initial penetrations")
    check("lie beyond what the contact admits and get no contact force" in screen,
          "the screen does not say that the deep penetration is ignored")
    check("the contact pushes them apart" in screen,
          "the screen does not say that the shallow penetration is pushed apart")


def deep_overlaps():
    """Every block's points start inside its base, the same points however
    deep: the report counts them alike, with the deepest at the block's
    depth; the shallow block is pushed apart, the deep ones get no force."""
    sections = info_sections()
    check(len(sections) == len(DEEP), "%d sections of initial penetrations" % len(sections))
    counts = [values.get("Penetrating contact points") for values in sections]
    check(len(set(counts)) == 1, "penetrating points %s of like blocks" % counts)
    for values, depth in zip(sections, DEEP):
        deepest = float(values.get("Largest penetration", "0"))
        check(abs(deepest - depth * H) <= 0.01 * depth * H,
              "%g of an element: deepest %g, expected %g" % (depth, deepest, depth * H))
        count = int(values.get("Penetrating contact points", "0"))
        ignored = int(values.get("Ignored (no contact force)", "-1"))
        check(count > 0, "%g of an element: no penetrating point" % depth)
        expected = 0 if depth < 0.2 else count
        check(ignored == expected, "%g of an element: %d of %d ignored, expected %d" %
              (depth, ignored, count, expected))
        if depth >= 0.2:
            largest = float(values.get("Largest ignored penetration", "0"))
            check(abs(largest - depth * H) <= 0.01 * depth * H,
                  "%g of an element: deepest ignored %g" % (depth, largest))
    with open("screen.txt") as f:
        screen = f.read()
    check(screen.count("contact points start inside the other surface") == len(DEEP),
          "the screen does not name every initial penetration")
    check(screen.count("get no contact force") == 2,
          "the screen does not name both deep penetrations as ignored")


# ---- A soft penalty stiffness ------------------------------------------------------------
SOFT_RATIO = 0.8


def resting_deck(threads, stiffness, gap=0.0):
    out = head(threads, 0.05, 1.0e-3, 2)
    out.append("*NODE")
    ids = {}
    sizes = (WIDTH / NX, WIDTH / NX, H)
    box(out, ids, 1, (0.0, 0.0, -LENGTH), (NX, NX, NL), sizes, digits=12)
    box(out, ids, 2, (0.0, 0.0, gap), (NX, NX, NL), sizes, digits=12)
    out.append("*ELEMENT_SOLID")
    last = box_elements(out, ids, 1, (NX, NX, NL), 0, part=1)
    box_elements(out, ids, 2, (NX, NX, NL), last, part=2)
    out += contact(1, 2, 1, 0.0, stiffness, 0.0)
    out += ["*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 42", "*END"]
    return "\n".join(out) + "\n"


# ---- Damping work in lasting contact -----------------------------------------------------
# A block pressed 1.5 times its resting penetration into its base under
# gravity swings between 0.5 and 1.5 times it and never leaves: the energy
# the contact damping takes out is all the balance may lose.
PRESS = 1.5
PRESSED = (0.01, 0.1)  # penalty stiffness in units of K


def pressed_deck(threads, fraction):
    k = fraction * K
    return resting_deck(threads, k, -PRESS * MASS * G / (k * WIDTH * WIDTH))


def damping_balance():
    energy = rows("energy.out")
    booked = energy[-1][16]
    check(booked > 0.1 * energy[0][14], "damping energy %g, contact energy at the start %g" %
          (booked, energy[0][14]))
    # The sudden start rings the block at every frequency; the kinetic and
    # internal energies at the nodes' time settle within some ms.
    later = [r for r in energy if r[0] >= 0.5 * energy[-1][0]]
    worst = max(later, key=lambda r: abs(r[29] - energy[0][29]))
    check(abs(worst[29] - energy[0][29]) <= 0.01 * booked,
          "energy balance moves by %g at t = %g, damping energy %g" %
          (worst[29] - energy[0][29], worst[0], booked))


def balance_of_damping(fraction):
    def physics():
        energy = rows("energy.out")
        booked = energy[-1][16]
        check(booked > 0.0, "no damping energy booked")
        worst = max(energy, key=lambda r: abs(r[29] - energy[0][29]))
        check(abs(worst[29] - energy[0][29]) <= fraction * booked,
              "energy balance moves by %g at t = %g, damping energy %g" %
              (worst[29] - energy[0][29], worst[0], booked))
    return physics


# Case, deck and the share of the damping energy the balance may move by.
DAMPING_WORK = (
    ("strike c=20", lambda n: drop_deck(n, 20.0), 0.02),
    ("strike c=0.5", lambda n: drop_deck(n, 0.5), 0.02),
    ("touch at rest", lambda n: resting_deck(n, K), 0.01),
)


def soft_stiffness():
    """k with m g / (k A) = 0.8 h."""
    return MASS * G / (WIDTH * WIDTH * SOFT_RATIO * H)


NOTE = "more than half the element thickness"


def soft():
    with open("screen.txt") as f:
        check(f.read().count(NOTE) == 1, "the screen does not note the deep penetration once")
    with open("kestrom.att") as f:
        check(f.read().count(NOTE) == 1, "the attention file does not note it once")
    deepest = max(r[14] for r in rows("contact.out"))
    check(deepest > 0.5 * H, "deepest penetration %g, not beyond half the element" % deepest)


def stiff():
    with open("screen.txt") as f:
        check(NOTE not in f.read(), "a deep penetration noted with a stiff contact")


def run(exe, deck, work):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(deck)
    timeout = float(os.environ.get("KESTROM_RUN_TIMEOUT", "170"))
    result = subprocess.run([exe, "i=deck.k"], cwd=work, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=timeout)
    with open(os.path.join(work, "screen.txt"), "wb") as f:
        f.write(result.stdout)
    if result.returncode != 0:
        print(result.stdout.decode(errors="replace"))
        raise Failure("exit code %d" % result.returncode)


def one_case(exe, make, physics):
    one = tempfile.mkdtemp(prefix="kestrom_contact_force_")
    four = tempfile.mkdtemp(prefix="kestrom_contact_force_")
    try:
        run(exe, make(1), one)
        run(exe, make(4), four)
        with open(os.path.join(one, "energy.out"), "rb") as a, \
                open(os.path.join(four, "energy.out"), "rb") as b:
            check(a.read() == b.read(), "energy.out differs between 1 and 4 threads")
        os.chdir(one)
        physics()
    finally:
        os.chdir("/")
        shutil.rmtree(one, ignore_errors=True)
        shutil.rmtree(four, ignore_errors=True)


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = {
        "damping": [(lambda n, c=c: drop_deck(n, c), damping) for c in COEFFICIENTS],
        "stick": [(lambda n: slope_deck(n, 0.7, 0.0), stick)],
        "slide": [(lambda n: slope_deck(n, 0.3, 0.0), slide)],
        "stick_ramped": [(lambda n: slope_deck(n, 0.6, 0.0, ramp=SETTLE), stick)],
        "stick_margin": [(lambda n: slope_deck(n, 0.6, 0.0), stick)],
        "stick_dropped": [(lambda n: slope_deck(n, 0.7, 0.0, 1.0e-4), stick)],
        "drop_balance": [(lambda n: resting_deck(n, K, 1.0e-4), lambda: balance_within(0.01))],
        "overlaps": [(overlap_deck, overlaps)],
        "deep_overlaps": [(lambda n: overlap_deck(n, DEEP, (0.0,) * len(DEEP)), deep_overlaps)],
        "damping_balance": [(lambda n, f=f: pressed_deck(n, f), damping_balance)
                            for f in PRESSED],
        "damping_work": [(make, balance_of_damping(share)) for _, make, share in DAMPING_WORK],
        "soft": [(lambda n: resting_deck(n, soft_stiffness()), soft),
                 (lambda n: resting_deck(n, K), stiff)],
    }[case]
    try:
        for make, physics in runs:
            one_case(exe, make, physics)
        if PROBLEMS:
            raise Failure("\n  ".join([""] + PROBLEMS))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
