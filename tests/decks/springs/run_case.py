#!/usr/bin/env python3
"""Spring connector decks, written here from their parameters, run in a
fresh folder and checked against the answers of physics.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="spring.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="spring.k", args=(), threads=None):
    return run_deck_ok(exe, text, folder, name, args, threads)


# ---- Deck text ----------------------------------------------------------------------------
H = 0.05           # element edge of the block
RHO, E = 7800.0, 2.0e11
BLOCK_MASS = RHO * (2 * H) ** 3
X0 = 0.5           # x of the block's spring face
CENTRE = 1         # ID of the node at the centre of that face (see block_nodes)
HELD = 1001        # the held end of the spring


def block_nodes():
    """Nodes of a 2 x 2 x 2 block of hexahedra on x in [X0, X0 + 2H]; node 1 is
    the centre of its face x = X0, so a spring along x through it pulls through
    the block's centre of mass."""
    ids, lines, n = {}, [], 1
    order = [(0, 1, 1)] + [(i, j, k) for i in range(3) for j in range(3) for k in range(3)
                           if (i, j, k) != (0, 1, 1)]
    for (i, j, k) in order:
        ids[(i, j, k)] = n
        lines.append("%d, %.6f, %.6f, %.6f" % (n, X0 + i * H, j * H, k * H))
        n += 1
    elements = []
    e = 1
    for i in range(2):
        for j in range(2):
            for k in range(2):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)],
                     ids[(i, j + 1, k)], ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)],
                     ids[(i + 1, j + 1, k + 1)], ids[(i, j + 1, k + 1)]]
                elements.append("%d, 1, %s" % (e, ", ".join(map(str, c))))
                e += 1
    return lines, elements


def held_element():
    """A fixed cube whose corner HELD is on the block's axis y = z = H."""
    corners = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1),
               (0, 1, 1)]
    lines = []
    for n, (i, j, k) in enumerate(corners):
        lines.append("%d, %.6f, %.6f, %.6f, 7.0" % (HELD + n, -0.1 * (1 - i), H + 0.05 * j,
                                                    H + 0.05 * k))
    # Corner (1, 0, 0) sits at x = 0 on the axis.
    element = "101, 2, " + ", ".join(str(HELD + n) for n in range(8))
    return lines, element


def spring_mass_deck(spring_card, t_end, ascii_dt, extra="", dump_dt=1.0):
    nodes, elements = block_nodes()
    held_nodes, held = held_element()
    return "\n".join([
        "*KEYWORD",
        "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E),
        "*MAT_ELASTIC", "2, %g, %g, 0.3" % (RHO, E),
        "*PART", '"block"', "1, 1",
        "*PART", '"held"', "2, 2",
        "*NODE"] + nodes + held_nodes + ["*ELEMENT_SOLID"] + elements + [held] + [
        "*CONNECTOR_SPRING", spring_card,
        "*SET_NODE", "1", "%d" % CENTRE,
        "*OUTPUT_NODE", "1, 1",
        extra.rstrip("\n"),
        "*END", ""]).replace("\n\n", "\n")


def peaks(times, values):
    """Maxima of a sampled signal, placed by a parabola through three samples."""
    found = []
    for i in range(1, len(values) - 1):
        if values[i] > 0.0 and values[i] > values[i - 1] and values[i] >= values[i + 1]:
            a, b, c = values[i - 1], values[i], values[i + 1]
            d = 0.5 * (a - c) / (a - 2.0 * b + c)
            found.append((times[i] + d * (times[i + 1] - times[i]), b - 0.25 * (a - c) * d))
    return found


# ---- Spring and mass ----------------------------------------------------------------------
K, SPRING_MASS, STRETCH = 1.0e5, 0.01, 0.01
LENGTH = X0  # distance of the held node to the block's face centre


def spring_card(zeta, k=K, mass=SPRING_MASS, length=LENGTH - STRETCH, limit=0.0, flag=0):
    return "1, %d, %d, %g, %g, %g, %g, %d, %.9g" % (HELD + 1, CENTRE, mass, k, zeta, limit,
                                                    flag, length)


def displacement_rows():
    out = [r for r in rows("node.out") if int(r[1]) == CENTRE]
    return [r[0] for r in out], [r[5] for r in out]


def spring_mass(exe, work):
    period = 2.0 * math.pi * math.sqrt((BLOCK_MASS + 0.5 * SPRING_MASS) / K)
    run_ok(exe, spring_mass_deck(spring_card(0.0), 2.2 * period, period / 400.0), work)
    os.chdir(work)
    t, u = displacement_rows()
    # Stretched by STRETCH and released: u = -STRETCH (1 - cos wt).
    troughs = peaks(t, [-x for x in u])
    check(len(troughs) >= 2, "%d troughs of the block's displacement" % len(troughs))
    measured = troughs[1][0] - troughs[0][0]
    check(near(measured, period, 5e-3), "period %g, expected %g" % (measured, period))
    check(near(troughs[0][1], 2.0 * STRETCH, 5e-3), "amplitude %g" % troughs[0][1])
    # Elastic (spring) plus kinetic energy stays at the initial spring energy.
    e0 = 0.5 * K * STRETCH ** 2
    energy = rows("energy.out")
    total = [r[ELASTIC] + r[KINETIC] for r in energy]
    for r, s in zip(energy, total):
        check(near(s, e0, 1e-3), "elastic + kinetic energy %g at t = %g, expected %g" %
              (s, r[0], e0))
    steps = rows("dt.out")
    expected = math.sqrt(0.5 * SPRING_MASS / K)
    for r in steps[1:]:
        check(near(r[CONNECTOR_STEP], expected, 1e-7),
              "connector step %g at t = %g, expected %g" % (r[CONNECTOR_STEP], r[0], expected))
    print("spring and mass: period %g (expected %g), energy %g .. %g of %g" %
          (measured, period, min(total), max(total), e0))


def spring_mass_damped(exe, work):
    zeta = 2.0
    zeta_b = zeta * math.sqrt(SPRING_MASS / (BLOCK_MASS + 0.5 * SPRING_MASS))
    period = 2.0 * math.pi * math.sqrt((BLOCK_MASS + 0.5 * SPRING_MASS) / K)
    run_ok(exe, spring_mass_deck(spring_card(zeta), 3.2 * period, period / 400.0), work)
    os.chdir(work)
    t, u = displacement_rows()
    # Swings about the rest position u = -STRETCH.
    swing = [-(x + STRETCH) for x in u]
    found = peaks(t, swing)
    check(len(found) >= 2, "%d peaks of the damped swing" % len(found))
    ratio = found[1][1] / found[0][1]
    expected = math.exp(-2.0 * math.pi * zeta_b / math.sqrt(1.0 - zeta_b ** 2))
    check(near(ratio, expected, 0.02), "peak ratio %g, expected %g" % (ratio, expected))
    print("damped spring and mass: peak ratio %g (expected %g)" % (ratio, expected))


# ---- Failure -------------------------------------------------------------------------------
LIMIT, PULL = 800.0, 1.0


def spring_rows():
    return [r for r in rows("spring.out")]


def failure(exe, work):
    """The block pulled away at PULL: the spring fails in the first cycle whose
    tension passes the limit, writes that row, then rows of zeros; the energy
    balance holds across the failure."""
    moving = "*INITIAL_VELOCITY\n6, 1, %g, 0.0, 0.0" % PULL
    run_ok(exe, spring_mass_deck(spring_card(0.0, length=LENGTH, limit=LIMIT), 0.012, 1e-12,
                                 moving), work)
    os.chdir(work)
    out = spring_rows()
    check(len(out) > 100, "spring.out holds %d rows" % len(out))
    first = next((j for j, r in enumerate(out) if r[3] > LIMIT), None)
    check(first is not None and first > 10, "no row passes the limit: %s" % out[-1])
    for r in out[:first]:
        check(r[3] <= LIMIT and r[3] >= 0.0, "row before the failure: %s" % r)
    for r in out[first + 1:]:
        check(r[2:] == [0.0, 0.0, 0.0], "row after the failure: %s" % r)
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    at = [j for j, line in enumerate(info) if line.startswith(" Spring failure at time")]
    check(len(at) == 1, "%d failure reports in the info file" % len(at))
    j = at[0]
    check(info[j - 1] == "", "no blank line before the failure report")
    check(near(float(info[j].split()[-1]), out[first][0], 1e-5), "failure time %s" % info[j])
    check(info[j + 1].split() == ["ID:", "1", "1"], "failure ID line %r" % info[j + 1])
    check(info[j + 2].split() == ["force:", "800"], "failure force line %r" % info[j + 2])
    # The energy the spring held when it failed is booked as dissipated
    # work: the balance column keeps the initial kinetic energy.
    energy = rows("energy.out")
    for r in energy:
        check(near(r[-1], energy[0][-1], 1e-3), "balance %g at t = %g, %g at the start" %
              (r[-1], r[0], energy[0][-1]))
    check(energy[-1][DAMPING_WORK] > 0.5 * LIMIT ** 2 / K, "dissipated work %g after the failure" %
          energy[-1][DAMPING_WORK])
    # A heavy spring: its mass stays on the nodes after the failure, and so
    # does its kinetic energy in the balance.
    heavy = os.path.join(work, "heavy")
    run_ok(exe, spring_mass_deck(spring_card(0.0, length=LENGTH, limit=LIMIT, mass=20.0), 0.02,
                                 1e-3, moving), heavy)
    with open(os.path.join(heavy, "kestrom.info")) as f:
        check("Spring failure" in f.read(), "the heavy spring did not fail")
    energy = rows(os.path.join(heavy, "energy.out"))
    for r in energy:
        check(near(r[-1], energy[0][-1], 1e-3), "heavy spring: balance %g at t = %g, %g at the "
              "start" % (r[-1], r[0], energy[0][-1]))
    # Pushed towards the held node the spring carries more than the limit in
    # compression and never fails.
    pulled = out
    pushing = "*INITIAL_VELOCITY\n6, 1, %g, 0.0, 0.0" % (-2.0 * PULL)
    run_ok(exe, spring_mass_deck(spring_card(0.0, length=LENGTH, limit=LIMIT), 0.03, 1e-4,
                                 pushing), os.path.join(work, "compression"))
    os.chdir(os.path.join(work, "compression"))
    out = spring_rows()
    check(min(r[3] for r in out) < -2.0 * LIMIT, "the compression stays below the limit")
    with open("kestrom.info") as f:
        check("Spring failure" not in f.read(), "a compressed spring failed")
    print("failure: row %d of %d at t = %g with %g N" % (first, len(pulled), pulled[first][0],
                                                          pulled[first][3]))


# ---- Pure damper given by a function ---------------------------------------------------------
DAMPING_C = 250.0


def damper_function(exe, work):
    """Stiffness 0 and D(rate) = c rate: the damping column and the force are
    c v at the start, for a table of speeds."""
    for speed in (0.5, -2.0, 7.0):
        folder = os.path.join(work, "v%g" % speed)
        extra = "\n".join(["*FUNCTION", "5", "%g*vnorm" % DAMPING_C,
                            "*INITIAL_VELOCITY", "6, 1, %g, 0.0, 0.0" % speed])
        card = "1, %d, %d, 0.0, 0.0, fcn(5), 0.0, 0, 0.0" % (HELD + 1, CENTRE)
        run_ok(exe, spring_mass_deck(card, 2e-4, 1e-12, extra), folder)
        os.chdir(folder)
        first = spring_rows()[0]
        expected = DAMPING_C * speed
        check(near(first[4], expected, 1e-12), "damping %g at v = %g, expected %g" %
              (first[4], speed, expected))
        check(near(first[3], expected, 1e-12), "force %g at v = %g" % (first[3], speed))
        check(first[2] == 0.0, "elongation %g at the start" % first[2])
    print("damper function: F = c v at three speeds")


# ---- Refused input -------------------------------------------------------------------------
def refusals(exe, work):
    """Cards the set-up refuses, each naming its command and field."""
    table = [
        ("repeated ID", [spring_card(0.0), spring_card(0.0)], "Multiply defined spring ID (1)"),
        ("ID below 1", [spring_card(0.0).replace("1,", "0,", 1)], "Value must be larger than 0"),
        ("no node", [spring_card(0.0).replace("%d," % (HELD + 1), "77777,", 1)],
         "Invalid node ID (77777)"),
        ("no function", ["1, %d, %d, 0.01, fcn(9), 0.0, 0.0, 0, 0.0" % (HELD + 1, CENTRE)],
         "Invalid function ID (9)"),
        ("massless", [spring_card(0.0, mass=0.0)], "Mass must be positive"),
        ("negative mass without stiffness", [spring_card(0.0, k=0.0, mass=-0.01)],
         "Mass must be positive"),
    ]
    for name, cards, message in table:
        folder = os.path.join(work, name.replace(" ", "_"))
        code, out = run(exe, spring_mass_deck("\n".join(cards), 1e-3, 1e-4), folder)
        scratch_runs.check_refused(name, code, out, message, "CONNECTOR_SPRING")
    print("refusals: %d cards" % len(table))


# ---- Dump and continue, thread counts --------------------------------------------------------
def continued(exe, work):
    """A damped spring with a stiffness function and a damping function:
    the run dumped at half time and continued with "d=" ends with a dump
    bitwise equal to the uninterrupted run's and writes rows of that run; the
    uninterrupted run gives the same files at 1 and 4 threads."""
    period = 2.0 * math.pi * math.sqrt((BLOCK_MASS + 0.5 * SPRING_MASS) / K)
    t_end = 0.5 * period
    extra = "\n".join(["*FUNCTION", "5", "%g*dnorm+%g*dnorm*dnorm" % (K, 10.0 * K),
                        "*FUNCTION", "6", "20*vnorm"])
    cards = "\n".join([spring_card(0.5),
                        "2, %d, %d, %g, fcn(5), fcn(6), 0.0, 0, %.9g" %
                        (HELD + 2, CENTRE, SPRING_MASS, LENGTH - STRETCH + 0.05)])
    text = spring_mass_deck(cards, t_end, t_end / 50.0, extra, dump_dt=0.5 * t_end)
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, ("spring.out", "node.out", "energy.out"),
        continued_rows=("spring.out", "node.out"), kinds="rs")
    print("continued: %d spring rows after the dump, dumps bitwise equal" %
          len(data_lines(cont, "spring.out")))


# ---- Energy balance of a stiffness function with damping --------------------------------------
def function_energy(exe, work):
    """A stiffness function F(e) = K e damped by a ratio or by a damping
    function: the elastic energy stays at K e^2 / 2 (never above the initial
    spring energy), and the balance column of energy.out keeps the initial
    energy while the damping work grows."""
    period = 2.0 * math.pi * math.sqrt((BLOCK_MASS + 0.5 * SPRING_MASS) / K)
    e0 = 0.5 * K * STRETCH ** 2
    table = [("ratio", "2.0", ""), ("function", "fcn(6)", "*FUNCTION\n6\n%g*vnorm" % 300.0)]
    for name, damping, extra in table:
        folder = os.path.join(work, name)
        extra = "\n".join(["*FUNCTION", "5", "%g*dnorm" % K] + ([extra] if extra else []))
        card = "1, %d, %d, %g, fcn(5), %s, 0.0, 0, %.9g" % (HELD + 1, CENTRE, SPRING_MASS, damping,
                                                            LENGTH - STRETCH)
        run_ok(exe, spring_mass_deck(card, 2.2 * period, period / 50.0, extra), folder)
        os.chdir(folder)
        energy = rows("energy.out")
        check(energy[-1][DAMPING_WORK] > 0.3 * e0, "%s: damping work %g" %
              (name, energy[-1][DAMPING_WORK]))
        for r in energy:
            check(r[ELASTIC] <= e0 * (1.0 + 1e-3), "%s: elastic energy %g at t = %g" %
                  (name, r[ELASTIC], r[0]))
            check(near(r[-1], e0, 1e-3), "%s: balance %g at t = %g, expected %g" %
                  (name, r[-1], r[0], e0))
        for r, s in zip(energy, spring_rows()):
            check(near(r[ELASTIC], 0.5 * K * s[2] ** 2, 1e-3, 1e-4 * e0),
                  "%s: elastic energy %g at elongation %g" % (name, r[ELASTIC], s[2]))
    print("function energy: balance kept with a damping ratio and a damping function")


# Columns of energy.out (the spring energies are in its elastic and kinetic
# columns) and of dt.out.
ELASTIC, DAMPING_WORK, KINETIC = 1, 2, 7
CONNECTOR_STEP = 6

CASES = {
    "spring_mass": spring_mass,
    "spring_mass_damped": spring_mass_damped,
    "failure": failure,
    "damper_function": damper_function,
    "refusals": refusals,
    "continued": continued,
    "function_energy": function_energy,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "springs"))
