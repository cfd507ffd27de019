#!/usr/bin/env python3
"""Rebar in the run: whole runs of decks written here, checked against the
answers of physics.

A concrete block (linear hexahedra, Poisson's ratio 0) of length L along x
holds a straight steel bar along its axis, given as *ELEMENT_REBAR trusses
between nodes of its own. The block's face x = 0 is held along x, the face
x = L is drawn along x by a smooth prescribed displacement, so the block
strains uniformly.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, run_deck, run_deck_ok, main, hex_block  # noqa: E402,F401
from scratch_runs import dump_array  # noqa: E402

# Block and bar.
LENGTH, WIDTH, CELLS = 1.0, 0.25, 8
RHO_C, E_C = 2400.0, 3.0e10
RHO_S, E_S, D = 7800.0, 2.0e11, 0.02
AREA = 0.785398 * D * D
BAR_FROM, BAR_TO, BAR_TRUSSES = 0.05, 0.95, 15
CURVE_MOTION, CURVE_YIELD, CURVE_BOND = 9, 5, 6


def block_lines(cells=CELLS, length=LENGTH, width=WIDTH, part=1, first=1):
    """Nodes and hexahedra of the block; returns (node lines, element lines,
    node IDs of the face x = 0, of the face x = L)."""
    a = length / cells
    ids, nodes, n = {}, [], first
    for i in range(cells + 1):
        for j in range(2):
            for k in range(2):
                ids[(i, j, k)] = n
                nodes.append("%d, %.17g, %.17g, %.17g" % (n, i * a, j * width, k * width))
                n += 1
    elements = []
    for i in range(cells):
        c = [ids[(i, 0, 0)], ids[(i + 1, 0, 0)], ids[(i + 1, 1, 0)], ids[(i, 1, 0)],
             ids[(i, 0, 1)], ids[(i + 1, 0, 1)], ids[(i + 1, 1, 1)], ids[(i, 1, 1)]]
        elements.append("%d, %d, %s" % (first + i, part, ", ".join(map(str, c))))
    start = [ids[(0, j, k)] for j in range(2) for k in range(2)]
    end = [ids[(cells, j, k)] for j in range(2) for k in range(2)]
    return nodes, elements, start, end


def bar_lines(first_node=901, first_element=1, part=2, trusses=BAR_TRUSSES, x0=BAR_FROM,
              x1=BAR_TO, y=WIDTH / 2, z=WIDTH / 2):
    nodes = ["%d, %.17g, %.17g, %.17g" % (first_node + i, x0 + (x1 - x0) * i / trusses, y, z)
             for i in range(trusses + 1)]
    bars = ["%d, %d, %d, %d, 0" % (first_element + i, part, first_node + i, first_node + i + 1)
            for i in range(trusses)]
    return nodes, bars


def curve(number, points):
    return ["*CURVE", "%d" % number] + ["%.17g, %.17g" % p for p in points]


def smooth_pull(u_end, t_end, samples=64):
    """Displacement u_end (1 - cos(pi t / t_end)) / 2 as a curve."""
    return [(t_end * i / samples, u_end * 0.5 * (1.0 - math.cos(math.pi * i / samples)))
            for i in range(samples + 1)] + [(10.0 * t_end, u_end)]


def rebar_material(yield_stress=4e8, hardening=0.0, tauf=0.0, bend=0, wc=0.0, rate=(0.0, 0.0),
                   bond_curve=None, neck=0.0):
    bond = "fcn(%d)" % CURVE_BOND if bond_curve is not None else "%.17g" % tauf
    lines = ["*MAT_REBAR", "2, %.17g, %.17g" % (RHO_S, E_S),
             "%d, %.17g, %.17g, %.17g, %s, %d, %.17g" % (CURVE_YIELD, rate[0], rate[1], wc,
                                                          bond, bend, neck)]
    lines += curve(CURVE_YIELD, [(0.0, yield_stress), (1.0, yield_stress + hardening)])
    if bond_curve is not None:
        lines += curve(CURVE_BOND, bond_curve)
    return lines


def pull_deck(u_end, t_end, material, ascii_dt, extra=(), bar=None):
    nodes, elements, start, end = block_lines()
    bar_nodes, bars = bar if bar is not None else bar_lines()
    lines = ["*KEYWORD", "*TIME", "%.17g, 0, 0, 0" % t_end,
             "*OUTPUT", "1.0, %.17g, 0.0" % ascii_dt,
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + material + [
        "*PART", '"concrete"', "1, 1",
        "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements
    lines += ["*ELEMENT_REBAR"] + bars
    lines += ["*SET_NODE", "1", ", ".join(map(str, start)),
              "*SET_NODE", "2", ", ".join(map(str, end)),
              "*BC_MOTION", "1, 1, 1, 0",
              "*BC_MOTION", "1, 2, 0, 0", "2, 1, %d, 1.0" % CURVE_MOTION]
    lines += curve(CURVE_MOTION, smooth_pull(u_end, t_end))
    lines += ["*OUTPUT_SENSOR", "1, -8, 0.5, %.17g, %.17g, 0, 0, 0" % (WIDTH / 2, WIDTH / 2)]
    lines += list(extra) + ["*END", ""]
    return "\n".join(lines)


# Columns of sensor_rebar.out and rebar.out.
S_TIME, S_ID, S_X, S_Y, S_Z, S_VX, S_VY, S_VZ, S_SIG, S_TAU, S_FN, S_FT, S_EPS, S_RATE, S_DMG, \
    S_SLIP = range(16)
R_TIME, R_ID, R_MASS, R_WK, R_WE, R_WP, R_WS = range(7)


def sensor_rows(folder):
    return rows(os.path.join(folder, "sensor_rebar.out"))


def rebar_rows(folder):
    return rows(os.path.join(folder, "rebar.out"))


def bonded_pull(exe, work):
    """A bar bonded to a block drawn to strain e carries E_s ln(1 + e)
    (perfect bond, 0.5 %), E_s A ln(1 + e) A0 / A as its force."""
    strain, t_end = 1e-4, 0.02
    folder = os.path.join(work, "bonded")
    deck = pull_deck(strain * LENGTH, t_end, rebar_material(tauf=1e20), t_end / 20)
    run_deck_ok(exe, deck, folder, "pull.k")
    last = sensor_rows(folder)[-1]
    sigma = E_S * math.log(1.0 + strain)
    check(near(last[S_SIG], sigma, 5e-3), "bar stress %g, want %g" % (last[S_SIG], sigma))
    check(near(last[S_FN], sigma * AREA / (1.0 + strain), 5e-3),
          "bar force %g, want %g" % (last[S_FN], sigma * AREA))
    check(last[S_SLIP] == 0.0 and last[S_DMG] == 0.0 and last[S_EPS] == 0.0,
          "a bonded elastic bar slid or yielded: %s" % last)
    r = rebar_rows(folder)[-1]
    mass = RHO_S * AREA * (BAR_TO - BAR_FROM)
    check(near(r[R_MASS], mass, 1e-4), "rebar mass %g, want %g" % (r[R_MASS], mass))
    we = sigma * sigma / (2.0 * E_S) * AREA * (BAR_TO - BAR_FROM)
    check(near(r[R_WE], we, 1e-2), "rebar elastic energy %g, want %g" % (r[R_WE], we))
    check(r[R_WP] == 0.0 and r[R_WS] == 0.0, "plastic or slip work in an elastic bond: %s" % r)
    print("bonded_pull: sigma %.6g (want %.6g)" % (last[S_SIG], sigma))


def sliding_pull(exe, work):
    """With a bond strength tauf below the demand, the middle of the bar
    carries at most tauf times the bond surface of one half of the bar (3 %),
    and the bar slides: slip energy grows."""
    strain, t_end, tauf = 1e-3, 0.02, 2e5
    folder = os.path.join(work, "sliding")
    deck = pull_deck(strain * LENGTH, t_end, rebar_material(tauf=tauf), t_end / 20)
    run_deck_ok(exe, deck, folder, "pull.k")
    last = sensor_rows(folder)[-1]
    half = (BAR_TO - BAR_FROM) / 2.0
    cap = tauf * math.pi * D * half
    bonded = E_S * strain * AREA
    check(cap < 0.5 * bonded, "the deck does not test sliding")
    check(near(last[S_FN], cap, 3e-2), "middle force %g, want the bond cap %g" % (last[S_FN], cap))
    r = rebar_rows(folder)
    check(r[-1][R_WS] > 0.0, "no slip energy: %s" % r[-1])
    check(all(b[R_WS] >= a[R_WS] for a, b in zip(r, r[1:])), "slip energy fell")
    print("sliding_pull: middle force %.6g (cap %.6g)" % (last[S_FN], cap))


# ---- A bar without host ---------------------------------------------------------------------
def free_bar_deck(t_end, material, ascii_dt, pull=None, speed=None, trusses=10, length=1.0,
                  sensor_x=0.5, part_extra="", time_extra="", extra=()):
    """A straight bar of `trusses` trusses along x from the origin, no solid:
    node 1 held, the far node drawn along x by the curve `pull`
    (displacement) or at the constant `speed`; every node held across."""
    nodes = ["%d, %.17g, 0.0, 0.0" % (1 + i, length * i / trusses) for i in range(trusses + 1)]
    bars = ["%d, 2, %d, %d, 0" % (1 + i, 1 + i, 2 + i) for i in range(trusses)]
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0%s" % (t_end, time_extra),
             "*OUTPUT", "1.0, %.17g, 0.0" % ascii_dt] + material + [
        "*PART", '"bar"', "2, 2, 0, %.17g%s" % (D, part_extra),
        "*NODE"] + nodes + ["*ELEMENT_REBAR"] + bars
    ids = [str(1 + i) for i in range(trusses + 1)]
    lines += ["*SET_NODE", "3"] + [", ".join(ids[i:i + 8]) for i in range(0, len(ids), 8)]
    lines += ["*BC_MOTION", "1, 3, 5, 0", "*BC_MOTION", "0, 1, 1, 0"]
    far = trusses + 1
    if pull is not None:
        lines += ["*BC_MOTION", "0, %d, 0, 0" % far, "2, 1, %d, 1.0" % CURVE_MOTION]
        lines += curve(CURVE_MOTION, pull)
    elif speed is not None:
        lines += ["*BC_MOTION", "0, %d, 0, 0" % far, "1, 1, %d, %.17g" % (CURVE_MOTION, speed)]
        lines += curve(CURVE_MOTION, [(0.0, 1.0), (10.0 * t_end, 1.0)])
    lines += ["*OUTPUT_SENSOR", "1, -8, %.17g, 0.0, 0.0, 0, 0, 0" % sensor_x]
    lines += list(extra) + ["*END", ""]
    return "\n".join(lines)


def free_stretch(exe, work):
    """Drawn slowly to 1.1 L0 an elastic bar of 0.73 m carries E ln 1.1
    (0.5 %) and holds We = A L sigma^2 / (2 E) = A0 L0 sigma^2 / (2 E)
    (1 %); a perfectly plastic one with Wc fails at ep = Wc / sy (1 %) and
    carries nothing afterwards, the strain energy it held kept in its work."""
    t_end, length = 0.02, 0.73
    folder = os.path.join(work, "elastic")
    deck = free_bar_deck(t_end, rebar_material(yield_stress=1e13), t_end / 20,
                         pull=smooth_pull(0.1 * length, t_end), trusses=7, length=length,
                         sensor_x=0.31)
    run_deck_ok(exe, deck, folder, "bar.k")
    last = sensor_rows(folder)[-1]
    want = E_S * math.log(1.1)
    check(near(last[S_SIG], want, 5e-3), "stress %g at 1.1 L0, want %g" % (last[S_SIG], want))
    check(near(last[S_FN], want * AREA / 1.1, 5e-3), "force %g" % last[S_FN])
    we = AREA * length * want * want / (2.0 * E_S)
    we_got = rebar_rows(folder)[-1][R_WE]
    check(near(we_got, we, 1e-2), "elastic energy %g at 1.1 L0, want %g" % (we_got, we))
    sy, wc = 4e8, 8e6
    folder = os.path.join(work, "failing")
    # One truss: a perfectly plastic bar of several would neck in one of them.
    deck = free_bar_deck(t_end, rebar_material(yield_stress=sy, wc=wc), t_end / 200,
                         pull=smooth_pull(0.1, t_end), trusses=1)
    run_deck_ok(exe, deck, folder, "bar.k")
    got = sensor_rows(folder)
    failed = [r for r in got if r[S_DMG] >= 1.0]
    check(failed, "the bar did not fail: last row %s" % got[-1])
    check(near(failed[0][S_EPS], wc / sy, 1e-2),
          "failed at ep %g, want %g" % (failed[0][S_EPS], wc / sy))
    check(all(r[S_SIG] == 0.0 and r[S_FN] == 0.0 for r in failed[1:]),
          "a failed bar still carries force")
    check(all(b[R_WP] >= a[R_WP] for a, b in zip(rebar_rows(folder), rebar_rows(folder)[1:])),
          "plastic work fell")
    # The strain energy the bar holds when it breaks stays in its work.
    held = [r[R_WE] + r[R_WP] for r in rebar_rows(folder)]
    check(all(b >= a * (1.0 - 1e-4) for a, b in zip(held, held[1:])),
          "the bar's elastic and plastic energy fell when it broke: %s" % held)
    print("free_stretch: sigma %.6g (want %.6g), We %.6g (want %.6g); failed at ep %.5g "
          "(want %.5g)" % (last[S_SIG], want, we_got, we, failed[0][S_EPS], wc / sy))


def expression_curve(exe, work):
    """A yield curve given as an expression of the plastic strain (and of the
    temperature, so that it is evaluated at every lookup on the main thread)
    gives a hardening bar, with and without the rate factor, the stresses of
    the same curve given as a table; on the curve sy0 + H ep at the end (the
    linear return is exact). The same rows at 1 and 4 threads."""
    t_end, sy, hardening = 0.02, 4e8, 1e9
    table = "*CURVE\n%d\n0, 400000000\n1, 1400000000\n" % CURVE_YIELD
    expression = "*FUNCTION\n%d\n4e8+1e9*epsp+0*T\n" % CURVE_YIELD
    for name, rate in (("plain", (0.0, 0.0)), ("rated", (0.05, 1.0))):
        deck = free_bar_deck(t_end, rebar_material(yield_stress=sy, hardening=hardening, rate=rate),
                             t_end / 40, pull=smooth_pull(0.1, t_end), trusses=1)
        check(table in deck, "%s: no yield table in the deck" % name)
        rows = {}
        for form, threads in (("table", 1), ("expression", 1), ("expression", 4)):
            folder = os.path.join(work, "%s_%s_%d" % (name, form, threads))
            text = deck if form == "table" else deck.replace(table, expression)
            run_deck_ok(exe, text, folder, "bar.k", threads=threads)
            rows[(form, threads)] = sensor_rows(folder)
        got = rows[("expression", 1)]
        check(got == rows[("table", 1)], "%s: the expression's rows differ from the table's" % name)
        check(got == rows[("expression", 4)], "%s: rows differ between 1 and 4 threads" % name)
        last = got[-1]
        check(last[S_EPS] > 0.05, "%s: the bar hardly flowed (ep %g)" % (name, last[S_EPS]))
        if rate == (0.0, 0.0):
            want = sy + hardening * last[S_EPS]
            check(near(last[S_SIG], want, 2e-4), "%s: stress %g at ep %g, want %g" %
                  (name, last[S_SIG], last[S_EPS], want))
    print("expression_curve: as the table, ep %.5g sigma %.5g" % (last[S_EPS], last[S_SIG]))


def pulse(exe, work):
    """The far end of a held bar set moving at v0 at time 0: a point at the
    distance s from it reaches half that speed after s / sqrt(E / rho) (2 %)."""
    v0, trusses, length, distance = 1.0, 200, 1.0, 0.8
    c = math.sqrt(E_S / RHO_S)
    t_end = length / c
    deck = free_bar_deck(t_end, rebar_material(yield_stress=1e13), t_end / 1000, speed=v0,
                         trusses=trusses, length=length, sensor_x=length - distance)
    run_deck_ok(exe, deck, work, "bar.k")
    got = sensor_rows(work)
    arrival = next((r[S_TIME] for r in got if abs(r[S_VX]) >= 0.5 * v0), None)
    want = distance / c
    check(arrival is not None and near(arrival, want, 2e-2),
          "the pulse arrives at %s, want %g" % (arrival, want))
    print("pulse: arrives at %.5g (want %.5g)" % (arrival, want))


def mass_scaling_erosion(exe, work):
    """A bar whose step lies below the smallest time step gets the added
    mass that holds it there; one below its part's erosion step is eroded
    with code 1 in the first cycle, under its element and part IDs."""
    trusses, length = 10, 1.0
    dt_bar = length / trusses * math.sqrt(RHO_S / E_S)
    t_end = 50 * dt_bar
    folder = os.path.join(work, "scaled")
    deck = free_bar_deck(t_end, rebar_material(yield_stress=1e13), t_end / 5,
                         speed=1e-3, time_extra=", %.17g" % (4.0 * dt_bar))
    run_deck_ok(exe, deck, folder, "bar.k")
    dt_rows = rows(os.path.join(folder, "dt.out"))
    # The default scale factor 0.9 applies to the held step.
    # The last step ends the run at the termination time.
    check(dt_rows and all(near(r[1], 0.9 * 4.0 * dt_bar, 1e-6) for r in dt_rows[1:-1]),
          "the step is not held at dtmin: %s" % dt_rows[-1][:3])
    folder = os.path.join(work, "eroded")
    deck = free_bar_deck(t_end, rebar_material(yield_stress=1e13), t_end / 5, speed=1e-3,
                         part_extra=", 0, %.17g" % (2.0 * dt_bar))
    run_deck_ok(exe, deck, folder, "bar.k")
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        eroded = [l.split() for l in f if l.strip() and not l.startswith("#")]
    check(len(eroded) == trusses, "%d trusses eroded, want %d" % (len(eroded), trusses))
    check(sorted(int(e[0]) for e in eroded) == list(range(1, trusses + 1)) and
          all(e[1] == "2" and e[3] == "1" for e in eroded), "eroded rows %s" % eroded[:3])
    print("mass_scaling_erosion: step held at dtmin, %d trusses eroded" % len(eroded))


# ---- Records of the final dump ----------------------------------------------------------------
def dump_of(folder, name="kestrom_database1.bin"):
    restart = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "restart")
    if restart not in sys.path:
        sys.path.insert(0, restart)
    import compare_dumps  # noqa: E402
    return compare_dumps, compare_dumps.Dump(os.path.join(folder, name))


def all_nodes_set(number, ids):
    ids = [str(i) for i in ids]
    return ["*SET_NODE", "%d" % number] + [", ".join(ids[i:i + 8]) for i in range(0, len(ids), 8)]


def translate_spin(exe, work):
    """A free elastic block with a bonded bar, translating at v: the bar
    stays unstressed, rebar.out's Wk is m_r v^2 / 2 and the physical kinetic
    energy (M_c + m_r) v^2 / 2 (1e-9): the bar's mass counts once. Spinning
    about its axis: every rebar node stays at its host point (1e-12 of the
    block's size)."""
    nodes, elements, _, _ = block_lines()
    bar_nodes, bars = bar_lines()
    block_ids = [int(l.split(",")[0]) for l in nodes]
    bar_ids = [int(l.split(",")[0]) for l in bar_nodes]
    m_c = RHO_C * LENGTH * WIDTH * WIDTH
    m_r = RHO_S * AREA * (BAR_TO - BAR_FROM)
    for case, card in (("translate", "1, 9, 1.5, 0.0, 0.0, 0.0, 0.0, 0.0"),
                       ("spin", "1, 9, 0.0, 0.0, 0.0, 40.0, 0.0, 0.0\n0.5, %.17g, %.17g" %
                        (WIDTH / 2, WIDTH / 2))):
        t_end = 2e-3
        lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % (t_end / 4),
                 "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
            "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
            "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements + \
            ["*ELEMENT_REBAR"] + bars + all_nodes_set(9, block_ids + bar_ids) + \
            ["*INITIAL_VELOCITY"] + card.split("\n") + \
            ["*OUTPUT_SENSOR", "1, -8, 0.5, %.17g, %.17g, 0, 0, 0" % (WIDTH / 2, WIDTH / 2),
             "*END", ""]
        folder = os.path.join(work, case)
        run_deck_ok(exe, "\n".join(lines), folder, "block.k")
        rnode = dump_array(folder, "r", "ip_rebar_rnode")
        worst = 0.0
        for r in range(len(bar_ids)):
            host = rnode[100 * r + 33:100 * r + 36]
            point = rnode[100 * r + 36:100 * r + 39]
            worst = max(worst, max(abs(a - b) for a, b in zip(host, point)))
        check(worst <= 1e-12 * LENGTH, "%s: a rebar node left its host point by %g" %
              (case, worst))
        if case == "translate":
            _, dump = dump_of(folder)
            rglob = dump_array(folder, "r", "ip_rebar_rglob")
            v = 1.5
            check(near(rglob[1], 0.5 * m_r * v * v, 1e-9), "rebar Wk %r, want %r" %
                  (rglob[1], 0.5 * m_r * v * v))
            check(near(dump.rg(14), 0.5 * (m_c + m_r) * v * v, 1e-9),
                  "kinetic energy %r, want %r" % (dump.rg(14), 0.5 * (m_c + m_r) * v * v))
            rtruss = dump_array(folder, "r", "ip_rebar_rtruss")
            worst_sigma = max(abs(rtruss[100 * t + 10]) for t in range(len(bars)))
            check(worst_sigma <= 1e-9 * E_S, "a translating bar is stressed: %g" % worst_sigma)
    print("translate_spin: bars at their hosts, kinetic energies counted once")


# ---- Pull-out from a held block ---------------------------------------------------------------
PULL_EMBED, PULL_TRUSSES, PULL_OUT = 0.5, 40, 0.0125


def columns_of(folder, name):
    """The header names of a history file's columns, in order."""
    with open(os.path.join(folder, name)) as f:
        return [l[3:].split(" {")[0].strip() for l in f if l.startswith("#. ") or
                l.startswith("#$ ") or l.startswith("#! ")]


def energy_balance(folder):
    """Largest |balance| of energy.out against the largest external work."""
    names = columns_of(folder, "energy.out")
    got = rows(os.path.join(folder, "energy.out"))
    b, w = names.index("Energy balance"), names.index("External - mechanical work")
    return max(abs(r[b]) for r in got), max(abs(r[w]) for r in got)


def pullout_deck(t_end, tauf, pull, ascii_dt, dump_dt=0.0, bond_curve=None, material=None):
    """A held block of length L_e (the pull block's section) holding a bar
    over its length in trusses of L_e / 40; one truss of the bar sticks out
    of the face x = L_e and its free end is drawn along x by `pull`."""
    nodes, elements, _, _ = block_lines(cells=4, length=PULL_EMBED)
    h = PULL_EMBED / PULL_TRUSSES
    x0 = 0.5 * h
    count = PULL_TRUSSES
    bar_nodes = ["%d, %.17g, %.17g, %.17g" % (901 + i, x0 + h * i, WIDTH / 2, WIDTH / 2)
                 for i in range(count)]
    bar_nodes.append("%d, %.17g, %.17g, %.17g" % (901 + count, x0 + h * (count - 1) + PULL_OUT +
                                                   0.5 * h, WIDTH / 2, WIDTH / 2))
    bars = ["%d, 2, %d, %d, 0" % (1 + i, 901 + i, 902 + i) for i in range(count)]
    far = 901 + count
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end,
             "*OUTPUT", "1.0, %.17g, %.17g" % (ascii_dt, dump_dt),
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + \
        (material or rebar_material(tauf=tauf, bond_curve=bond_curve)) + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements + \
        ["*ELEMENT_REBAR"] + bars + [
        "*BC_MOTION", "6, 1, 7, 0",
        "*BC_MOTION", "0, %d, 5, 0" % far, "2, 1, %d, 1.0" % CURVE_MOTION] + \
        curve(CURVE_MOTION, pull) + [
        "*OUTPUT_SENSOR", "1, -8, %.17g, %.17g, %.17g, 0, 0, 0" % (x0 + h * (count // 2),
                                                               WIDTH / 2, WIDTH / 2),
        "*OUTPUT_SENSOR", "2, -8, %.17g, %.17g, %.17g, 0, 0, 0" % (
            x0 + h * (count - 1) + 0.6 * (PULL_OUT + 0.5 * h), WIDTH / 2, WIDTH / 2),
        "*END", ""]
    return "\n".join(lines)


def bond_cap(tauf):
    """tauf times the bond surface of the embedded nodes: half surfaces of
    every truss at its two nodes, the outer truss's only at the last
    embedded node."""
    h = PULL_EMBED / PULL_TRUSSES
    return tauf * 2.0 * 1.57075 * D * (h * (PULL_TRUSSES - 1) + 0.5 * (PULL_OUT + 0.5 * h))


def delayed_pull(u_end, t_start, t_end, samples=64):
    """At rest until t_start, then the smooth pull of smooth_pull."""
    return [(0.0, 0.0)] + [(t_start + t, u) for t, u in smooth_pull(u_end, t_end - t_start,
                                                                      samples)]


def pullout(exe, work):
    """Drawn out of a held block, the bar's force peaks at the bond cap
    tauf pi d L_e (3 %) and holds there while it slides; the slip energy is
    the force times the slip measure's travel beyond the elastic range
    0.01 sqrt(A), the node's slip from its anchor (3 %);
    the energy balance stays within 1 % of the work, also with a pull that
    starts after a delay."""
    tauf, t_end = 1e6, 0.02
    cap = bond_cap(tauf)
    for case, pull in (("at_once", smooth_pull(4e-3, t_end)),
                       ("delayed", delayed_pull(4e-3, 0.25 * t_end, t_end))):
        folder = os.path.join(work, case)
        run_deck_ok(exe, pullout_deck(t_end, tauf, pull, t_end / 100), folder, "pullout.k")
        rows_out = [r for r in sensor_rows(folder) if r[S_ID] == 2]
        # The sliding bar rings axially about the cap (nothing damps it):
        # its force is taken as the mean over ten rows.
        forces = [r[S_FN] for r in rows_out]
        means = [sum(forces[i:i + 10]) / 10.0 for i in range(len(forces) - 9)]
        peak = max(means)
        check(near(peak, cap, 3e-2), "%s: peak force %g, want the bond cap %g" % (case, peak, cap))
        late = [f for r, f in zip(rows_out, forces) if r[S_TIME] > 0.7 * t_end]
        check(near(sum(late) / len(late), cap, 3e-2) and all(near(f, cap, 6e-2) for f in late),
              "%s: the force does not hold while sliding: %s" % (case, late))
        # The slip measure starts at the elastic range 0.01 sqrt(A) when the
        # bond fails (the bonded state takes it up); what it travels beyond
        # that range is the node's slip from its anchor.
        inner = [r for r in sensor_rows(folder) if r[S_ID] == 1][-1]
        ws = rebar_rows(folder)[-1][R_WS]
        want = cap * inner[S_SLIP]
        check(near(ws, want, 3e-2), "%s: slip energy %g, want %g (slip %g)" %
              (case, ws, want, inner[S_SLIP]))
        balance, work_done = energy_balance(folder)
        check(balance <= 1e-2 * work_done, "%s: energy balance %g of work %g" %
              (case, balance, work_done))
        print("pullout %s: peak %.5g (cap %.5g), Ws %.5g (want %.5g), balance %.3g of %.3g" %
              (case, peak, cap, ws, want, balance, work_done))
    # Below the bond strength nothing slides.
    folder = os.path.join(work, "bonded")
    run_deck_ok(exe, pullout_deck(t_end, tauf, smooth_pull(5e-8, t_end), t_end / 20), folder,
                "pullout.k")
    check(all(r[S_SLIP] == 0.0 for r in sensor_rows(folder)), "a bond below tauf slid")
    inode = dump_array(folder, "i", "ip_rebar_inode")
    check(all(inode[100 * r + 5] == 0 for r in range(PULL_TRUSSES + 1)),
          "a node below tauf is sliding")
    check(rebar_rows(folder)[-1][R_WS] == 0.0, "slip energy below tauf")
    print("pullout bonded: no slip below tauf")


def pullout_back(exe, work):
    """Drawn 1 mm out of the held block and pushed back to 0.3 mm: the slip
    springs of the sliding nodes unload through their elastic range and the
    bar slides back. The springs started loaded to the bond strength when
    the bond failed, which no force paid for: that start (1/2 tauf A
    0.01 sqrt(A) a node, some 14 % of the work) takes its place in the
    balance alone, so that the energy balance stays within 1 % of the work
    while no rebar energy (kinetic, elastic, plastic, slip) is ever below 0."""
    tauf, t_end = 1e6, 0.02
    half = [(t, u) for t, u in smooth_pull(1e-3, 0.5 * t_end)[:-1]]
    back = [(0.5 * t_end + t, 1e-3 - u) for t, u in smooth_pull(0.7e-3, 0.5 * t_end)[1:]]
    run_deck_ok(exe, pullout_deck(t_end, tauf, half + back, t_end / 100), work, "pullout.k")
    ws = [r[R_WS] for r in rebar_rows(work)]
    check(ws[-1] > ws[len(ws) // 2] > 0.0, "the bar did not slide back: %s" % ws[-3:])
    low = min(min(r[R_WK:R_WS + 1]) for r in rebar_rows(work))
    check(low >= 0.0, "a rebar energy fell to %g" % low)
    balance, work_done = energy_balance(work)
    check(balance <= 1e-2 * work_done, "energy balance %g of work %g" % (balance, work_done))
    print("pullout_back: Ws %.5g, lowest rebar energy %.3g, balance %.3g of %.3g" %
          (ws[-1], low, balance, work_done))


def pullout_reload(exe, work):
    """At rest for 0.3 of the run, drawn out of the held block (the bond
    fails mid-run), pushed back and drawn out again, with a constant bond
    strength and with one that falls along a bond curve to 0.37 of it
    between slips of 0.7 and 1.9 mm (the slip springs then soften at the
    slip measure they hold): the energy balance holds within 1e-3 of the
    work at every row, no rebar energy is ever below 0, and the run gives
    the same rows and dumps at 1 and 4 threads and continues bitwise from a
    dump halfway."""
    import scratch_runs
    tauf = 1.7e6

    def leg(t0, t1, u0, u1):
        return [(t0 + (t1 - t0) * i / 32, u0 + (u1 - u0) * 0.5 * (1.0 - math.cos(math.pi * i / 32)))
                for i in range(1, 33)]
    bond = [(0.0, tauf), (0.7e-3, tauf), (1.9e-3, 0.37 * tauf), (1.0, 0.37 * tauf)]
    softening = rebar_material(bond_curve=bond, rate=(0.013, 1.3), wc=1.3e9, bend=1, neck=2.3)
    # case, run time, material, out, back to, out again
    for case, t_end, material, out, back, again in (
            ("plain", 0.017, None, 1.3e-3, 0.4e-3, 2.1e-3),
            ("curve", 0.023, softening, 1.6e-3, 0.5e-3, 3.1e-3)):
        pull = [(0.0, 0.0), (0.3 * t_end, 0.0)] + leg(0.3 * t_end, 0.55 * t_end, 0.0, out) + \
            leg(0.55 * t_end, 0.75 * t_end, out, back) + leg(0.75 * t_end, t_end, back, again) + \
            [(3.0 * t_end, again)]
        text = pullout_deck(t_end, tauf, pull, t_end / 170, dump_dt=0.5 * t_end, material=material)

        def run_ok(exe, text, folder, threads=2, args=()):
            return run_deck_ok(exe, text, folder, "pullout.k", args, threads)
        whole, _ = scratch_runs.whole_and_continued(
            run_ok, exe, text, os.path.join(work, case),
            ("rebar.out", "sensor_rebar.out", "energy.out", "part.out"), ("rebar.out", "energy.out"))
        folder = whole[1]
        names = columns_of(folder, "energy.out")
        got = rows(os.path.join(folder, "energy.out"))
        b, w = names.index("Energy balance"), names.index("External - mechanical work")
        work_done = max(abs(r[w]) for r in got)
        worst = max(abs(r[b]) for r in got)
        check(worst <= 1e-3 * work_done, "%s: energy balance %g of work %g" %
              (case, worst, work_done))
        low = min(min(r[R_WK:R_WS + 1]) for r in rebar_rows(folder))
        check(low >= 0.0, "%s: a rebar energy fell to %g" % (case, low))
        check(rebar_rows(folder)[-1][R_WS] > 0.5 * work_done, "%s: the bar did not slide" % case)
        if material is not None:
            inner = [r for r in sensor_rows(folder) if r[S_ID] == 1]
            check(max(r[S_SLIP] for r in inner) > 1.9e-3, "curve: the bond did not soften: %s" %
                  inner[-1])
        print("pullout_reload %s: balance %.3g of work %.4g, lowest rebar energy %.3g" %
              (case, worst, work_done, low))


def pullout_curve(exe, work):
    """A bond strength falling with the slip from tauf to tauf / 2 between
    slips of 1 and 2 mm, in a bar with every material parameter given
    (rate, critical work, bending, neck): once slid past 2 mm the bar holds
    half the cap (3 %), and the energy balance stays within 1 % of the
    work."""
    tauf, t_end = 1e6, 0.03
    bond = [(0.0, tauf), (1e-3, tauf), (2e-3, 0.5 * tauf), (1.0, 0.5 * tauf)]
    material = rebar_material(bond_curve=bond, rate=(0.01, 1.0), wc=1e9, bend=1, neck=2.0)
    run_deck_ok(exe, pullout_deck(t_end, tauf, smooth_pull(5e-3, t_end), t_end / 150,
                                  material=material), work, "pullout.k")
    rows_out = [r for r in sensor_rows(work) if r[S_ID] == 2]
    inner = [r for r in sensor_rows(work) if r[S_ID] == 1]
    late = [o[S_FN] for o, i in zip(rows_out, inner) if i[S_SLIP] > 2.2e-3]
    check(len(late) > 10, "the bar did not slide past 2 mm: %s" % inner[-1])
    mean = sum(late) / len(late)
    check(near(mean, 0.5 * bond_cap(tauf), 3e-2), "force %g beyond 2 mm, want %g" %
          (mean, 0.5 * bond_cap(tauf)))
    balance, work_done = energy_balance(work)
    check(balance <= 1e-2 * work_done, "energy balance %g of work %g" % (balance, work_done))
    print("pullout_curve: %.5g beyond 2 mm (want %.5g), balance %.3g of %.3g" %
          (mean, 0.5 * bond_cap(tauf), balance, work_done))


# ---- Rebar contact ----------------------------------------------------------------------------
G = 9.81


def contact_deck(t_end, height, ascii_dt, embedded=False, below=False, bar_speed=None,
                 block_speed=None):
    """A held block (the pull block) and a free bar lying along x above its
    top face at `height` over the touching position, falling under gravity;
    with `embedded` a second bar inside the block just below its top face,
    with `below` the free bar under the block's bottom face. With
    `bar_speed` or `block_speed` there is no gravity: the bar starts moving
    down at bar_speed, or the block, free, moves up at block_speed."""
    # Four elements across, so that the nodes under the bar have vertical
    # normals; the bar keeps clear of the block's ends.
    a = LENGTH / CELLS
    nodes, elements, _ = hex_block((CELLS, 4, 1), lambda i, j, k: (i * a, j * WIDTH / 4,
                                                                   k * WIDTH), 1, digits=17)
    z = -(0.5 * D + height) if below else WIDTH + 0.5 * D + height
    bar_nodes, bars = bar_lines(z=z, x0=0.2, x1=0.8)
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % ascii_dt,
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements + ["*ELEMENT_REBAR"] + bars
    if embedded:
        inner_nodes, inner_bars = bar_lines(first_node=951, first_element=101,
                                            z=WIDTH - 0.4 * D, x0=0.2, x1=0.8)
        lines += ["*NODE"] + inner_nodes + ["*ELEMENT_REBAR"] + inner_bars
    if bar_speed is None and block_speed is None:
        lines += ["*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 8, 0, 0, %.17g" % G] + \
            curve(8, [(0.0, 1.0), (10.0 * t_end, 1.0)])
    if bar_speed is not None:
        # A part's initial velocity reaches only its solids: the bar's nodes
        # are given theirs as a node set.
        ids = [str(int(line.split(",")[0])) for line in bar_nodes]
        lines += ["*BC_MOTION", "6, 1, 7, 0", "*SET_NODE", "5"] + \
            [", ".join(ids[i:i + 8]) for i in range(0, len(ids), 8)] + \
            ["*INITIAL_VELOCITY", "1, 5, 0.0, 0.0, %.17g" % -bar_speed]
    if block_speed is not None:
        lines += ["*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, %.17g" % block_speed]
    lines += ["*CONTACT_REBAR", "1", "*END", ""]
    return "\n".join(lines)


# Columns of the rebar row of contact.out.
C_TIME, C_FX, C_FY, C_FZ, C_ENERGY, C_DEPTH, C_NODE = 0, 2, 3, 4, 5, 14, 16


def contact_rows(folder):
    return [r for r in rows(os.path.join(folder, "contact.out"))]


def contact_rest(exe, work):
    """A free bar laid on a held block sinks to m g / k = 10 g dt^2 per node
    (k = 0.1 m / dt^2 of its own mass, the block's nodes being heavier; the
    late-run mean, 5 %) and the faces carry its weight; the node and face
    forces of the last cycle sum to 0 (1e-12 of the largest); dropped from
    five radii the bar is caught by the face (its nodes wait out their
    budget)."""
    t_end = 0.01
    folder = os.path.join(work, "resting")
    # Every cycle a row: the undamped bounce is averaged over many periods.
    run_deck_ok(exe, contact_deck(t_end, 0.0, t_end / 2000), folder, "contact.k")
    dt = rows(os.path.join(folder, "dt.out"))[-2][1]
    got = [r for r in contact_rows(folder) if r[C_TIME] > 0.5 * t_end]
    depth = sum(r[C_DEPTH] for r in got) / len(got)
    want = 10.0 * G * dt * dt
    check(near(depth, want, 5e-2), "resting depth %g, want %g" % (depth, want))
    weight = RHO_S * AREA * 0.6 * G
    load = sum(r[C_FZ] for r in got) / len(got)
    check(near(-load, weight, 5e-2), "the faces carry %g, want the weight %g" % (-load, weight))
    cforce = dump_array(folder, "r", "ip_node_cforce")
    largest = max(abs(f) for f in cforce)
    for a in range(3):
        total = sum(cforce[a::3])
        check(largest > 0.0 and abs(total) <= 1e-12 * largest,
              "contact forces sum to %g (largest %g)" % (total, largest))
    folder = os.path.join(work, "dropped")
    height = 2.5 * D
    t_fall = math.sqrt(2.0 * height / G)
    run_deck_ok(exe, contact_deck(2.0 * t_fall, height, t_fall / 50), folder, "contact.k")
    zs = [r[S_Z] for r in sensor_rows(folder)] if os.path.exists(
        os.path.join(folder, "sensor_rebar.out")) else []
    coord = dump_array(folder, "r", "ip_node_coord")
    lowest = min(coord[3 * k + 2] for k in range(90, 106))
    check(lowest > WIDTH, "the dropped bar passed the face: its lowest node at z = %g" % lowest)
    print("contact_rest: depth %.4g (want %.4g), load %.4g (weight %.4g); caught from %g" %
          (depth, want, -load, weight, height))


def contact_exclusions(exe, work):
    """A bar embedded in the block within its radius of the top face is
    never pushed by the faces of its own host part."""
    t_end = 0.005
    run_deck_ok(exe, contact_deck(t_end, 0.0, t_end / 50, embedded=True), work, "contact.k")
    rnode = dump_array(work, "r", "ip_rebar_rnode")
    inode = dump_array(work, "i", "ip_rebar_inode")
    hosted = [r for r in range(len(inode) // 100) if inode[100 * r + 2] != 0]
    check(hosted and all(rnode[100 * r + 30] == 0.0 and rnode[100 * r + 31] == 0.0
                         for r in hosted), "a hosted node was pushed by its host part")
    print("contact_exclusions: %d hosted nodes never pushed" % len(hosted))


def contact_threads(exe, work):
    """A field of bars (more than one thread's share of nodes) lying on a
    held block, sliding across its top and over its rim, gives the same
    contact and rebar rows and the same node contact forces and rebar node
    state at 1, 4 and 8 threads, and at 4 threads with the two-wide vector
    lanes (KESTROM_HOST_LANES=sse2: the face searches run two at a time
    instead of four); the node and face forces of the last cycle sum to 0
    (1e-12 of the largest)."""
    a, cells, bars, trusses = 0.05, 8, 8, 40
    t_end = 2e-3
    nodes, elements, _ = hex_block((cells, cells, 1), lambda i, j, k: (i * a, j * a, k * a), 1,
                                   digits=17)
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT",
             "1.0, %.17g, %.17g" % (t_end / 40, t_end),
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    for b in range(bars):
        bar_nodes, bar_elements = bar_lines(first_node=1001 + 100 * b, first_element=1 + 100 * b,
                                            trusses=trusses, x0=-0.4 * a, x1=(cells - 0.6) * a,
                                            y=(b + 0.5) * cells * a / bars, z=a + 0.5 * D + 1e-9)
        lines += ["*NODE"] + bar_nodes + ["*ELEMENT_REBAR"] + bar_elements
    lines += ["*BC_MOTION", "6, 1, 7, 0", "*LOAD_GRAVITY", "3, 8, 0, 0, %.17g" % G] + \
        curve(8, [(0.0, 1.0), (10.0 * t_end, 1.0)]) + \
        ["*INITIAL_VELOCITY", "6, 2, 2.0, 0.5, -0.2", "*CONTACT_REBAR", "1", "*END", ""]
    from scratch_runs import data_lines
    folders = {}
    for threads in (1, 4, 8):
        folders[threads] = os.path.join(work, "t%d" % threads)
        run_deck_ok(exe, "\n".join(lines), folders[threads], "field.k", threads=threads)
    folders["sse2"] = os.path.join(work, "sse2")
    setting = os.environ.get("KESTROM_HOST_LANES")
    os.environ["KESTROM_HOST_LANES"] = "sse2"
    try:
        run_deck_ok(exe, "\n".join(lines), folders["sse2"], "field.k", threads=4)
    finally:
        if setting is None:
            del os.environ["KESTROM_HOST_LANES"]
        else:
            os.environ["KESTROM_HOST_LANES"] = setting
    pushed = [r for r in contact_rows(folders[1]) if r[C_FZ] != 0.0]
    check(len(pushed) > 10, "the bars were pushed in %d rows only" % len(pushed))
    for threads in (4, 8, "sse2"):
        for name in ("contact.out", "rebar.out"):
            check(data_lines(folders[1], name) == data_lines(folders[threads], name),
                  "%s differs at %s threads" % (name, threads))
        for pool, name in (("r", "ip_node_cforce"), ("r", "ip_rebar_rnode"),
                           ("r", "ip_rebar_cont_rdata"), ("i", "ip_rebar_cont_idata")):
            check(dump_array(folders[1], pool, name) == dump_array(folders[threads], pool, name),
                  "%s differs at %s threads" % (name, threads))
    cforce = dump_array(folders[1], "r", "ip_node_cforce")
    largest = max(abs(f) for f in cforce)
    for c in range(3):
        total = sum(cforce[c::3])
        check(largest > 0.0 and abs(total) <= 1e-12 * largest,
              "contact forces sum to %g (largest %g)" % (total, largest))
    print("contact_threads: %d rows with contact, alike at 1, 4 and 8 threads and in two-wide lanes"
          % len(pushed))


def contact_fast(exe, work):
    """A bar closing in on the block at 2, 20 and 100 m/s, or at rest with
    the free block closing in at 2 and 20 m/s, bounces off the top face: no
    bar node ends inside the block, the bar leaves with nearly its speed of
    approach (held block: the penalty's damping takes a few per cent; free
    block, 40 times heavier than the bar: about twice the block's speed),
    the bar's kinetic energy never grows and the free pair keeps its
    momentum (the node and face forces cancel). The bounce lasts some ten
    cycles and so mostly falls between the rows of contact.out, which give
    the force of their own cycle: the bar's motion is what shows it."""
    height = 0.5 * D
    m_bar = RHO_S * AREA * 0.6
    for bar_speed, block_speed in ((2.0, None), (20.0, None), (100.0, None), (None, 2.0),
                                   (None, 20.0)):
        v = bar_speed if bar_speed is not None else block_speed
        t_end = 3.0 * height / v
        folder = os.path.join(work, "bar%s_block%s" % (bar_speed, block_speed))
        run_deck_ok(exe, contact_deck(t_end, height, t_end / 50, bar_speed=bar_speed,
                                      block_speed=block_speed), folder, "contact.k")
        label = "bar at %s, block at %s m/s" % (bar_speed, block_speed)
        coord = dump_array(folder, "r", "ip_node_coord")
        velo = dump_array(folder, "r", "ip_node_velo")
        mass = dump_array(folder, "r", "ip_node_mass")
        block, bar = range(0, 90), range(90, 106)
        top = max(coord[3 * k + 2] for k in block)
        lowest = min(coord[3 * k + 2] for k in bar)
        check(lowest > top, "%s: a bar node at z = %g, inside the block (top %g)" %
              (label, lowest, top))
        vz = [velo[3 * k + 2] for k in bar]
        kinetic = sum(0.5 * mass[k] * sum(velo[3 * k + a] ** 2 for a in range(3)) for k in bar)
        if block_speed is None:
            check(all(0.95 * v <= w <= v for w in vz), "%s: the bar leaves at %s" % (label, vz))
            check(kinetic <= 0.5 * m_bar * v * v * (1.0 + 1e-9),
                  "%s: the bar's kinetic energy grew to %g" % (label, kinetic))
        else:
            m_block = RHO_C * LENGTH * WIDTH * WIDTH
            p0 = m_block * block_speed
            p = sum(mass[k] * velo[3 * k + 2] for k in list(block) + list(bar))
            check(abs(p - p0) <= 1e-6 * p0, "%s: momentum %g, want %g" % (label, p, p0))
            want = 2.0 * m_block / (m_block + m_bar) * v
            check(all(0.85 * want <= w <= 1.05 * want for w in vz),
                  "%s: the bar leaves at %s, want about %g" % (label, vz, want))
            energy = rows(os.path.join(folder, "energy.out"))
            check(energy[-1][-1] <= energy[0][-1] * (1.0 + 1e-3),
                  "%s: the energy grew from %g to %g" % (label, energy[0][-1], energy[-1][-1]))
        print("contact_fast: %s: leaves at %.4g..%.4g m/s" % (label, min(vz), max(vz)))


# ---- Keyword-deck restart ----------------------------------------------------------------------
def restart_block(exe, work):
    """The keyword-deck restart writes the live bars of a block at rest: its
    end nodes at their places, the trusses and their state; the bars of a
    part eroded in the first cycle and their nodes are left out."""
    nodes, elements, _, _ = block_lines()
    bar_nodes, bars = bar_lines(trusses=3, x0=0.2, x1=0.8)
    lone_nodes = ["981, 0.3, 0.1, 0.05", "982, 0.6, 0.1, 0.05"]
    t_end = 1e-4
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, %.17g" %
             (t_end, t_end),
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*PART", '"eroded bar"', "3, 2, 0, %.17g, 0, 1.0" % D,
        "*NODE"] + nodes + bar_nodes + lone_nodes + ["*ELEMENT_SOLID"] + elements + \
        ["*ELEMENT_REBAR"] + bars + ["*ELEMENT_REBAR", "77, 3, 981, 982, 0",
                                     "*SET_PART", '"all"', "5", "1, 2, 3", "*OUTPUT_STATE", "7, 5",
                                     "*END", ""]
    run_deck_ok(exe, "\n".join(lines), work, "block.k")
    names = sorted(n for n in os.listdir(work) if n.startswith("kestrom_state_rebar"))
    check(names, "no rebar restart file in %s" % sorted(os.listdir(work)))
    with open(os.path.join(work, names[-1])) as f:
        got = f.read()
    want = ["*NODE"]
    for k in range(4):
        want.append("%10d,%16.9E,%16.9E,%16.9E" % (901 + k, 0.2 + 0.2 * k, WIDTH / 2, WIDTH / 2))
    want.append("*ELEMENT_REBAR")
    want += ["%10d,%10d,%10d,%10d" % (1 + k, 2, 901 + k, 902 + k) for k in range(3)]
    want.append("*INITIAL_STATE_REBAR")
    want += ["%10d,%10.3E,%10.3E,%10.3E,%10.3E,%10.3E" % (1 + k, D, 0.2, 0.0, 0.0, 0.0)
             for k in range(3)]
    want.append("*END")
    got_lines = [l.rstrip() for l in got.strip().splitlines()]
    check(len(got_lines) == len(want) and got_lines[0] == "*NODE" and
          got_lines[5] == "*ELEMENT_REBAR" and got_lines[9] == "*INITIAL_STATE_REBAR" and
          got_lines[-1] == "*END", "rebar block:\n%s" % got)
    for g, w in zip(got_lines, want):
        if g.startswith("*"):
            continue
        gv = [float(v) for v in g.split(",")]
        wv = [float(v) for v in w.split(",")]
        check(len(gv) == len(wv) and all(near(a, b, 1e-3, 1e-12) for a, b in zip(gv, wv)),
              "rebar block line %r, want %r" % (g, w))
    check(all(len(l) <= 80 for l in got_lines), "a rebar line is longer than 80 characters")
    check("981" not in got and "   77," not in got, "the eroded bar is written:\n%s" % got)
    # A run from the state deck and the rebar block has the same trusses and
    # truss state.
    with open(os.path.join(work, names[-1].replace("_rebar", ""))) as f:
        state = [l.rstrip("\n") for l in f if l.strip() != "*END"]
    again = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % t_end,
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D] + state + \
        [l for l in got_lines if l != "*END"] + ["*END", ""]
    folder = os.path.join(work, "again")
    os.makedirs(folder)
    for name in os.listdir(work):
        if name.endswith(".bin") and name.startswith("kestrom_state"):
            import shutil
            shutil.copy(os.path.join(work, name), folder)
    run_deck_ok(exe, "\n".join(again), folder, "again.k")
    itruss = dump_array(folder, "i", "ip_rebar_itruss")
    rtruss = dump_array(folder, "r", "ip_rebar_rtruss")
    first = dump_array(work, "r", "ip_rebar_rtruss")
    check(len(itruss) == 300 and [itruss[100 * t + 11] for t in range(3)] == [1, 2, 3],
          "the run from the restart has trusses %s" % itruss[11::100])
    for t in range(3):
        for w in (4, 5, 8, 9, 11):
            check(near(rtruss[100 * t + w - 1], first[100 * t + w - 1], 2e-3, 1e-12),
                  "truss %d word %d: %r, was %r" % (t + 1, w, rtruss[100 * t + w - 1],
                                                    first[100 * t + w - 1]))
    print("restart_block: %d lines, the run from them has the same trusses" % len(got_lines))


def continued(exe, work):
    """A pull-out with contact, dumped mid-slip and continued with "d=", ends
    with a dump bitwise equal to the whole run's and writes rows of it; the
    whole run gives the same rows and dumps at 1 and 4 threads."""
    import scratch_runs
    t_end = 0.01
    text = pullout_deck(t_end, 1e6, smooth_pull(4e-3, t_end), t_end / 40, dump_dt=0.6 * t_end)
    text = text.replace("*END\n", "*CONTACT_REBAR\n1\n*END\n")

    def run_ok(exe, text, folder, threads=2, args=()):
        return run_deck_ok(exe, text, folder, "pullout.k", args, threads)
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, ("rebar.out", "sensor_rebar.out", "contact.out"),
        ("rebar.out", "sensor_rebar.out"))
    mid = [r for r in rebar_rows(whole[1]) if r[R_TIME] < 0.6 * t_end]
    check(mid[-1][R_WS] > 0.0, "nothing slid before the dump: %s" % mid[-1])
    print("continued: dumps and rows equal")


def gpu_switch(exe, work):
    """With the nodal stages on the (host) GPU device, a pull-out with
    contact updates its rebar velocities on the CPU and gives the rows of
    the CPU run."""
    from scratch_runs import data_lines
    t_end = 0.005
    text = pullout_deck(t_end, 1e6, smooth_pull(2e-3, t_end), t_end / 20)
    text = text.replace("*END\n", "*CONTACT_REBAR\n1\n*END\n")
    folders = {}
    for name, deck in (("cpu", text), ("gpu", text.replace("*END\n", "*GPU\n%10d\n*END\n" % 1))):
        folders[name] = os.path.join(work, name)
        run_deck_ok(exe, deck, folders[name], "pullout.k")
    for name in ("rebar.out", "sensor_rebar.out", "contact.out"):
        check(data_lines(folders["cpu"], name) == data_lines(folders["gpu"], name),
              "%s differs with the GPU switch" % name)
    check(os.path.exists(os.path.join(folders["gpu"], "gpu.info")), "the GPU run made no gpu.info")
    print("gpu_switch: rows equal")


def hinge(exe, work):
    """Two bending bars a - c - b held at a and c, b bent aside and back:
    beyond the yield curvature 2 sy / (d E) the hinge keeps a plastic angle
    after unloading (bent to 0.1 rad and back it yields back to
    kappa_y Ls / 2), below it none stays."""
    length, sy = 0.1, 4e8
    kappa_y = 2.0 * sy / (D * E_S)
    t_end = 0.02
    for case, theta in (("elastic", 0.5 * kappa_y * length), ("plastic", 0.1)):
        u = length * math.tan(theta)
        pull = [(0.0, 0.0), (0.4 * t_end, u), (0.6 * t_end, u), (t_end, 0.0), (10.0 * t_end, 0.0)]
        lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % t_end,
                 ] + rebar_material(yield_stress=sy, bend=1) + [
            "*PART", '"bar"', "2, 2, 0, %.17g" % D, "*NODE",
            "1, 0.0, 0.0, 0.0", "2, %.17g, 0.0, 0.0" % length, "3, %.17g, 0.0, 0.0" % (2 * length),
            "*ELEMENT_REBAR", "1, 2, 1, 2, 0", "2, 2, 2, 3, 0",
            "*BC_MOTION", "0, 1, 7, 0", "*BC_MOTION", "0, 2, 7, 0",
            "*BC_MOTION", "0, 3, 6, 0", "2, 2, %d, 1.0" % CURVE_MOTION] + \
            curve(CURVE_MOTION, pull) + ["*END", ""]
        folder = os.path.join(work, case)
        run_deck_ok(exe, "\n".join(lines), folder, "hinge.k")
        rnode = dump_array(folder, "r", "ip_rebar_rnode")
        inode = dump_array(folder, "i", "ip_rebar_inode")
        check(inode[100 + 24] == 1 and inode[100 + 25] == 3, "node 2 is no hinge: %s" %
              inode[124:126])
        kept = rnode[100 + 39]
        if case == "elastic":
            check(kept == 0.0, "a plastic angle %g stays below the yield curvature" % kept)
        else:
            want = kappa_y * 2.0 * length / 2.0
            check(near(abs(kept), want, 2e-2), "plastic angle %g after unloading, want %g" %
                  (kept, want))
    print("hinge: the plastic angle stays beyond the yield curvature only")


def hinge_energy(exe, work):
    """A free bar of two bending trusses set swinging, its middle node at
    v, its ends at -v / 2 (no momentum), keeps its energy: the balance
    stays at the initial kinetic energy while the hinge bends and springs
    back (elastic) and while it yields, the moment's work then staying in
    the bar's plastic work."""
    length, sy = 0.1, 4e8
    t_end = 2e-3
    for case, speed in (("elastic", 2.0), ("plastic", 20.0)):
        # A tenth of the stable step, so that the kinetic energy of the
        # half steps and the bending energy of the full steps meet within
        # 1e-3 of the energy.
        lines = ["*KEYWORD", "*TIME", "%.17g, 0.09" % t_end,
                 "*OUTPUT", "1.0, %.17g, 0.0" % (t_end / 100)] + rebar_material(
                     yield_stress=sy, bend=1) + [
            "*PART", '"bar"', "2, 2, 0, %.17g" % D, "*NODE",
            "1, 0.0, 0.0, 0.0", "2, %.17g, 0.0, 0.0" % length, "3, %.17g, 0.0, 0.0" % (2 * length),
            "*ELEMENT_REBAR", "1, 2, 1, 2, 0", "2, 2, 2, 3, 0",
            "*INITIAL_VELOCITY", "0, 2, 0.0, %.17g, 0.0" % speed,
            "*INITIAL_VELOCITY", "0, 1, 0.0, %.17g, 0.0" % (-0.5 * speed),
            "*INITIAL_VELOCITY", "0, 3, 0.0, %.17g, 0.0" % (-0.5 * speed), "*END", ""]
        folder = os.path.join(work, case)
        run_deck_ok(exe, "\n".join(lines), folder, "swing.k")
        mass = RHO_S * AREA * length
        kinetic = 0.5 * (mass * speed ** 2 + 2 * 0.5 * mass * (0.5 * speed) ** 2)
        energy = rows(os.path.join(folder, "energy.out"))
        worst = max(abs(r[-1] - kinetic) for r in energy)
        check(worst <= 1e-2 * kinetic, "%s: the balance moves by %.3g of %.3g J" %
              (case, worst, kinetic))
        low = min(r[7] for r in energy)
        check(low <= 0.5 * kinetic, "%s: the kinetic energy falls only to %g of %g" %
              (case, low, kinetic))
        plastic = rebar_rows(folder)[-1][R_WP]
        if case == "elastic":
            check(plastic == 0.0, "plastic work %g below the yield curvature" % plastic)
        else:
            check(plastic >= 0.1 * kinetic, "plastic work %g of %g J" % (plastic, kinetic))
    print("hinge_energy: the balance holds while the hinge bends, elastic and plastic")


def contact_without_bars(exe, work):
    """CONTACT_REBAR switched on in a model with a bar material and part
    but no bars: the block runs to its end like any other."""
    nodes, elements, _, _ = block_lines(cells=4)
    lines = ["*KEYWORD", "*TIME", "1e-3, 0.0", "*OUTPUT", "1.0, 1e-4, 0.0",
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + rebar_material() + [
        "*PART", '"concrete"', "1, 1", "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + [
        "*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, -1.0", "*CONTACT_REBAR", "1", "*END", ""]
    run_deck_ok(exe, "\n".join(lines), work, "block.k")
    print("contact_without_bars: the run ends at its end time")


def critical_truss(exe, work):
    """The part row of a bar names, as the element with the smallest step,
    the truss of that step by its element ID, the step being the bar's
    wave transit time L sqrt(rho / E)."""
    t_end = 1e-4
    lengths = [0.1, 0.1, 0.04, 0.1, 0.1]
    xs = [0.0]
    for a in lengths:
        xs.append(xs[-1] + a)
    nodes = ["%d, %.17g, 0.0, 0.0" % (1 + i, x) for i, x in enumerate(xs)]
    bars = ["%d, 2, %d, %d, 0" % (71 + i, 1 + i, 2 + i) for i in range(len(lengths))]
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.0" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % t_end
             ] + rebar_material() + ["*PART", '"bar"', "2, 2, 0, %.17g" % D,
                                     "*NODE"] + nodes + ["*ELEMENT_REBAR"] + bars + ["*END", ""]
    run_deck_ok(exe, "\n".join(lines), work, "bar.k")
    names = columns_of(work, "part.out")
    got = [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == 2]
    check(got, "no part row of the bar")
    last = got[-1]
    element, step = last[-1], last[-2]
    want = 0.04 * math.sqrt(RHO_S / E_S)
    check(int(element) == 73, "the smallest step is named for element %d, want 73 (%s)" %
          (element, names[-2:]))
    check(near(step, want, 1e-3), "smallest step %g, want %g" % (step, want))
    print("critical_truss: element %d at %.5g" % (element, step))


def continued_failed(exe, work):
    """A bar drawn until a truss of it breaks, dumped after the break and
    continued with "d=", ends bitwise equal to the whole run with the same
    rows; the whole run is the same at 1 and 4 threads. (A held block off
    to the side gives the dump its solid arrays.)"""
    import scratch_runs
    t_end = 0.02
    deck = free_bar_deck(t_end, rebar_material(yield_stress=4e8, wc=8e6), t_end / 200,
                         pull=smooth_pull(0.1, t_end), trusses=3)
    deck = deck.replace("*OUTPUT\n1.0, %.17g, 0.0" % (t_end / 200),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (t_end / 200, 0.6 * t_end))
    nodes, elements, _, _ = block_lines(cells=1, first=5001)
    nodes = ["%s, %s" % (n.split(",")[0], ", ".join("%.17g" % (float(v) + 5.0)
                                                    for v in n.split(",")[1:])) for n in nodes]
    deck = deck.replace("*PART", "*MAT_ELASTIC\n1, %.17g, %.17g, 0.0\n*PART\n\"block\"\n1, 1\n"
                        "*PART" % (RHO_C, E_C), 1)
    deck = deck.replace("*ELEMENT_REBAR", "\n".join(nodes) + "\n*ELEMENT_SOLID\n" +
                        "\n".join(elements) + "\n*ELEMENT_REBAR", 1)
    deck = deck.replace("*END", "*SET_NODE\n9\n%s\n*BC_MOTION\n1, 9, 7, 0\n*END" %
                        ", ".join(str(5001 + i) for i in range(8)))

    def run_ok(exe, text, folder, threads=2, args=()):
        return run_deck_ok(exe, text, folder, "bar.k", args, threads)
    whole, _ = scratch_runs.whole_and_continued(
        run_ok, exe, deck, work, ("rebar.out", "sensor_rebar.out"),
        ("rebar.out", "sensor_rebar.out"))
    # The part's mass counts live trusses only: it falls when one breaks.
    got = rebar_rows(whole[1])
    before = [r for r in got if r[R_TIME] < 0.6 * t_end]
    check(before[-1][R_MASS] < got[0][R_MASS], "no truss broke before the dump")
    print("continued_failed: dumps and rows equal")


def shuffled_chain(exe, work):
    """A free bending bar of 3000 trusses (more than one gather block of the
    force update, and enough for its threaded path), its node and element IDs
    shuffled and listed out of order, set moving at seeded random speeds:
    its hinges bend and yield, the strain rate lifts the yield stress and
    some trusses break at their work limit. The energy balance stays at the
    initial kinetic energy (1 %), and the rows and the dump of its bars are
    bitwise alike at 1, 4 and 8 threads."""
    import random
    rnd = random.Random(7)
    n, step = 3000, 0.01
    ids = list(range(1, n + 2))
    rnd.shuffle(ids)
    eids = list(range(1, n + 1))
    rnd.shuffle(eids)
    t_end = 4e-4
    lines = ["*KEYWORD", "*TIME", "%.17g, 0.09" % t_end, "*OUTPUT", "1.0, %.17g, 0.0" % (t_end / 20)]
    lines += rebar_material(yield_stress=4e8, hardening=1e9, bend=1, wc=4e4, rate=(1e-3, 0.05))
    lines += ["*PART", '"bar"', "2, 2, 0, %.17g" % D, "*NODE"]
    order = list(range(n + 1))
    rnd.shuffle(order)
    for i in order:
        lines.append("%d, %.17g, %.17g, 0.0" % (ids[i], i * step, 0.0005 * rnd.random()))
    lines.append("*ELEMENT_REBAR")
    listed = list(range(n))
    rnd.shuffle(listed)
    for i in listed:
        lines.append("%d, 2, %d, %d, 0" % (eids[i], ids[i], ids[i + 1]))
    for i in range(n + 1):
        v = 40.0 * (rnd.random() - 0.5)
        lines += ["*INITIAL_VELOCITY", "0, %d, %.17g, %.17g, %.17g" % (
            ids[i], 10.0 * (rnd.random() - 0.5), v, 0.3 * v)]
    text = "\n".join(lines + ["*END", ""])
    folders = {}
    for threads in (1, 4, 8):
        folders[threads] = os.path.join(work, "t%d" % threads)
        run_deck_ok(exe, text, folders[threads], "chain.k", threads=threads)
    itruss = dump_array(folders[1], "i", "ip_rebar_itruss")
    broken = sum(1 for t in range(n) if itruss[100 * t + 8] != 0)
    check(broken > 0, "no truss breaks: the deck does not test breaks")
    energy = rows(os.path.join(folders[1], "energy.out"))
    worst = max(abs(r[-1] - energy[0][-1]) for r in energy)
    check(worst <= 1e-2 * energy[0][-1], "the balance moves by %.3g of %.3g J" %
          (worst, energy[0][-1]))
    for threads in (4, 8):
        for name in ("rebar.out", "energy.out", "part.out"):
            with open(os.path.join(folders[1], name), "rb") as a, \
                    open(os.path.join(folders[threads], name), "rb") as b:
                check(a.read() == b.read(), "%s differs at %d threads" % (name, threads))
        for pool, name in (("i", "ip_rebar_itruss"), ("r", "ip_rebar_rtruss"),
                           ("r", "ip_rebar_rnode"), ("r", "ip_rebar_rglob")):
            check(dump_array(folders[1], pool, name) == dump_array(folders[threads], pool, name),
                  "%s differs at %s threads" % (name, threads))
    print("shuffled_chain: %d trusses broke, balance within %.3g J, alike at 1, 4, 8 threads" %
          (broken, worst))


def many_bars_deck(variant, t_end=2e-4):
    """A block of 16 x 4 x 4 hexahedra, 2 m along x, with 36 bars of 180
    trusses along x (6516 rebar nodes, enough that one thread hands over in
    chunks), its face x = 0 held, its face x = L drawn along x, the bonds
    weak enough to slip. `variant`: "apart"; "joined", where one bar starts
    on a node of an inner solid, one ends on a node of the drawn face, two
    bars share their first node and the last bar starts on a host node of
    the first bar's nodes; "eroded", where the block's elements
    near the drawn face erode mid-run on their volumetric strain."""
    length, width, cells, across = 2.0, 0.5, 16, 4
    nodes, elements, ids = hex_block((cells, across, across), lambda i, j, k: (
        i * length / cells, j * width / across, k * width / across), 1, first_node=200001,
        digits=17)
    # The block's node IDs above the bars': rebar nodes on solid nodes come last.
    bars, trusses, node = [], 180, 100001
    for b in range(36):
        y = 0.04 + (width - 0.08) * (b % 6 + 0.37) / 6
        z = 0.04 + (width - 0.08) * (b // 6 + 0.61) / 6
        if variant == "lid":
            z = width - 0.006 - 0.002 * (b % 3)
        bars.append([(node + q, 0.03 + (length - 0.06) * q / trusses, y, z)
                     for q in range(trusses + 1)])
        node += trusses + 1
    bar_nodes = ["%d, %.17g, %.17g, %.17g" % n for bar in bars for n in bar]
    chain = [[n[0] for n in bar] for bar in bars]
    if variant == "joined":
        chain[0][0] = ids[(cells // 2, across // 2, across // 2)]
        chain[1][-1] = ids[(cells, across // 2, across // 2)]
        chain[3][0] = chain[2][0]
        # The last bar starts on a corner of the hosts of the first bar's nodes.
        chain[35][0] = ids[(cells // 2, 1, 1)]
    rebar = ["%d, 2, %d, %d, 0" % (1 + b * trusses + q, c[q], c[q + 1])
             for b, c in enumerate(chain) for q in range(trusses)]
    start = [ids[(0, j, k)] for j in range(across + 1) for k in range(across + 1)]
    end = [ids[(cells, j, k)] for j in range(across + 1) for k in range(across + 1)]
    part = "1, 1, 0, 0.0, 0.0, 0.0, 0.0, 1e-3" if variant == "eroded" else "1, 1"
    lines = ["*KEYWORD", "*TIME", "%.17g, 0, 0, 0" % t_end,
             "*OUTPUT", "1.0, %.17g, %.17g" % (t_end / 10, t_end / 2),
             "*MAT_ELASTIC", "1, %.17g, %.17g, 0.0" % (RHO_C, E_C)] + (
                 rebar_material(tauf=1e8, wc=2e5) if variant == "broken" else
                 rebar_material(tauf=2e5)) + [
        "*PART", '"concrete"', part, "*PART", '"bar"', "2, 2, 0, %.17g" % D,
        "*NODE"] + nodes + bar_nodes + ["*ELEMENT_SOLID"] + elements + ["*ELEMENT_REBAR"] + rebar
    for number, ids_ in ((1, start), (2, end)):
        lines += ["*SET_NODE", "%d" % number] + [", ".join(map(str, ids_[i:i + 8]))
                                                 for i in range(0, len(ids_), 8)]
    lines += ["*BC_MOTION", "1, 1, 1, 0", "*BC_MOTION", "1, 2, 0, 0", "2, 1, %d, 1.0" % CURVE_MOTION]
    lines += curve(CURVE_MOTION, smooth_pull(1.5e-2 if variant == "broken" else 4e-3, t_end))
    if variant == "lid":
        a = length / cells
        lid, lid_elements, lid_ids = hex_block((cells, across, 1), lambda i, j, k: (
            i * a, j * width / across, width + k * a), 3, first_node=400001, first_element=5001,
            digits=17)
        top = [lid_ids[(i, j, 1)] for i in range(cells + 1) for j in range(across + 1)]
        lines += ["*PART", '"lid"', "3, 1", "*NODE"] + lid + ["*ELEMENT_SOLID"] + lid_elements
        lines += ["*SET_NODE", "7"] + [", ".join(map(str, top[i:i + 8]))
                                       for i in range(0, len(top), 8)]
        lines += ["*INITIAL_VELOCITY", "6, 3, 0.0, 0.0, -20.0", "*CONTACT_REBAR", "1"]
    lines += ["*END", ""]
    return "\n".join(lines)


def many_bars(exe, work):
    """Many rebar nodes in a drawn block, apart, joined to solid nodes and
    to each other, in a block whose elements erode mid-run, on trusses that
    break and pushed by a lid through contact: the rows
    and final dumps are alike at 1, 4 and 8 threads, and the continuation
    of the 1-thread run from its halfway dump ends bitwise on its final
    dump; the bonds slip, the trusses break, the lid pushes the bars."""
    from scratch_runs import whole_and_continued, data_lines

    def run_ok(exe, text, folder, threads=2, args=()):
        run_deck_ok(exe, text, folder, "bars.k", args=args, threads=threads)

    for variant in ("apart", "joined", "eroded", "broken", "lid"):
        folder = os.path.join(work, variant)
        text = many_bars_deck(variant)
        alike = ("rebar.out", "energy.out", "part.out", "prescribed.out") + (
            ("contact.out",) if variant == "lid" else ())
        whole, _ = whole_and_continued(run_ok, exe, text, folder, alike, ("rebar.out",))
        eight = os.path.join(folder, "whole8")
        run_ok(exe, text, eight, threads=8)
        for name in alike:
            check(data_lines(whole[1], name) == data_lines(eight, name),
                  "%s: %s differs at 1 and 8 threads" % (variant, name))
        for pool, name in (("r", "ip_node_coord"), ("r", "ip_node_velo"),
                           ("r", "ip_rebar_rnode")):
            check(dump_array(whole[1], pool, name, "kestrom_database2.bin") ==
                  dump_array(eight, pool, name, "kestrom_database2.bin"),
                  "%s: %s differs at 1 and 8 threads" % (variant, name))
        last = rebar_rows(whole[1])[-1]
        check(variant == "broken" or last[R_WS] > 0.0, "%s: the bonds did not slip" % variant)
        if variant == "broken":
            check(last[R_WP] > 0.0 and last[R_MASS] < rebar_rows(whole[1])[0][R_MASS],
                  "broken: the trusses did not yield and break: %s" % last)
        if variant == "lid":
            pushed = [r for r in contact_rows(whole[1]) if r[C_FZ] != 0.0]
            check(len(pushed) > 2, "lid: the bars were pushed in %d rows only" % len(pushed))
        eroded = os.path.join(whole[1], "eroded_elements.info")
        check((variant == "eroded") == os.path.exists(eroded),
              "%s: erosion %s" % (variant, os.path.exists(eroded)))
    print("many_bars: alike at 1, 4 and 8 threads, continuations bitwise")


if __name__ == "__main__":
    sys.exit(main({"bonded_pull": bonded_pull, "sliding_pull": sliding_pull,
                   "free_stretch": free_stretch, "expression_curve": expression_curve,
                   "pulse": pulse,
                   "mass_scaling_erosion": mass_scaling_erosion,
                   "translate_spin": translate_spin, "pullout": pullout, "pullout_back": pullout_back,
                   "pullout_reload": pullout_reload,
                   "pullout_curve": pullout_curve, "contact_rest": contact_rest,
                   "contact_exclusions": contact_exclusions,
                   "contact_threads": contact_threads, "contact_fast": contact_fast,
                   "restart_block": restart_block, "continued": continued,
                   "gpu_switch": gpu_switch, "hinge": hinge, "hinge_energy": hinge_energy,
                   "contact_without_bars": contact_without_bars,
                   "critical_truss": critical_truss, "continued_failed": continued_failed,
                   "shuffled_chain": shuffled_chain, "many_bars": many_bars},
                  "rebar_run"))
