"""Powder grains burning inside the gas grid, run by the real executable.

closed_bomb  A cube of propellant (E = 0, a 2 x 2 x 2 block of hexahedra of
             edge 0.02) in a closed box of air, ignited by POWDER_BURN_IGNITE
             and burning at a constant rate r: every face recedes at r, so the
             cube's edge shrinks at 2 r (the web w = half the edge burns out
             at about w / r); the gas gains the mass the grain loses and never
             more, and after burn-out the whole grain mass to 1e-5 (the last
             elements' remainder enters the cells holding them); the gas then
             holds the air's energy plus e0 times the grain mass and its mean
             pressure is (gamma - 1)(E_air + m e0) / V (covolume 0, the powder
             gas at gamma 1.4 like the air); the energy balance stays within
             1 % while the powder burns (the energy waiting in the gas
             buffers and on the faces counted); the title table of
             "slowburn.out" stands as written,
             the total row carries thirteen zeros, and 1 and 8 threads give
             the same files byte for byte.
many_grains  27 single-element grains in the box, ignited by one sphere: 27
             grain rows per output, the gas never gains more than the grains
             lost, 1 and 8 threads byte for byte.
no_grain     A powder material without elements in a gas deck: message 301
             and exit code 1.
hot_gas      The same cube without an ignition command in air at twice the
             ambient pressure: at 1500 K the gas next to it ignites it (the
             ignition temperature 1000 K; the cold powder gas it releases
             then cools its faces), at 300 K it does not.
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_case as rc  # noqa: E402

RHO, E0, RATE, EDGE = 1600.0, 1.0e5, 10.0, 0.02
BOX = 0.1 ** 3


def bomb_deck(end, ignite=True, air_t=None, ti=1e20, grains=1):
    mesh = rc.Mesh()
    if grains == 1:
        mesh.block(1, (0.04, 0.04, 0.04), (2, 2, 2), (EDGE / 2, EDGE / 2, EDGE / 2))
    else:  # a 3 x 3 x 3 lattice of cubes of edge 0.01, 0.02 apart
        for k in range(3):
            for j in range(3):
                for i in range(3):
                    mesh.block(1, (0.025 + 0.02 * i, 0.025 + 0.02 * j, 0.025 + 0.02 * k),
                               (1, 1, 1), (0.01, 0.01, 0.01))
    mat = ("*MAT_POWDER_BURN\n1, %g, 0.0, 0.3, 0, 0, 0\n"
           "717.0, 1.4, %g, 0.0, 5, %g, 0.0, 0.0\n0.0, 1.0e7, 1.0e8, 0.5, 293.0\n" % (RHO, E0, ti))
    gas = ""
    if air_t is not None:  # air at twice the ambient pressure filling the box
        rho = 2.0e5 / (0.4 * 717.0 * air_t)
        gas = rc.geometry_box(2, "-1, -1, -1, 1, 1, 1") + rc.user_gas(2, 2, rho, 2.0e5)
    body = (rc.coupled_domain(6, 1, "0, 0, 0, 0.1, 0.1, 0.1", 0.01, 1) + gas +
            "*CURVE\n5\n0.0, %g\n1.0, %g\n" % (RATE, RATE) + mat +
            ("*POWDER_BURN_IGNITE\n1\n0.04, 0.04, 0.04, 0.0, %g, 600.0, 0.0, 0.0\n"
             % (1.0e-3 if grains == 1 else 0.1)
             if ignite else "") +
            "*PART\n\"grain\"\n1, 1\n" + mesh.text())
    return ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n%g, 0.9, 0.0, 0.0\n*OUTPUT\n1.0, 1e-5, 1e-5, 1.0\n"
            % end + body + rc.gpu_card() + "*END\n")


TITLE = ["#--------------------------------------------------------------|--------|",
         "#                            title                             |   id   |",
         "#--------------------------------------------------------------|--------|",
         "#%" + "1".ljust(60) + "%10d" % 1,
         "#%" + "TOTAL".ljust(60) + "%10d" % 0,
         "#"]


def printed(value):
    """Half a unit in the last of the five digits "cfd.out" prints."""
    return 0.5 * 10.0 ** (math.floor(math.log10(abs(value))) - 4) if value else 0.0


def grain_rows(work, grain):
    return [r for r in rc.table(work, "slowburn.out") if int(r[1]) == grain]


def closed_bomb(exe):
    base = rc.scratch("powder_bomb")
    one, eight = os.path.join(base, "t1"), os.path.join(base, "t8")
    text = bomb_deck(1.3e-3)
    rc.run(exe, one, text, 1)
    rc.run(exe, eight, text, 8)
    rc.same_files(one, eight, "1 and 8 threads")
    lines = open(os.path.join(one, "slowburn.out")).read().splitlines()
    start = lines.index(TITLE[0])
    if lines[start:start + 6] != TITLE:
        raise AssertionError("slowburn.out title table:\n%s" % "\n".join(lines[start:start + 6]))
    info = open(os.path.join(one, "kestrom.info")).read()
    echo = "[ POWDER BURN CFD ]\n\n  Part ID                     1\n  Number of grains            1\n\n"
    if echo not in info:
        raise AssertionError("no powder-burn echo in kestrom.info")
    rows, totals = grain_rows(one, 1), grain_rows(one, 0)
    if len(rows) != len(totals) or any(len(r) != 20 for r in rows + totals):
        raise AssertionError("slowburn.out rows are not 20 values, one total per grain row")
    if any(any(v != 0.0 for v in r[7:]) for r in totals):
        raise AssertionError("a total row without its thirteen zeros")
    m0 = RHO * EDGE ** 3
    if abs(rows[0][2] / m0 - 1) > 1e-6:
        raise AssertionError("initial grain mass %g, rho V %g" % (rows[0][2], m0))
    # The edge from the mass shrinks at 2 r while the grain stands.
    burning = [r for r in rows if 0.1 * m0 < r[2] < 0.9 * m0]
    (t1, m1), (t2, m2) = (burning[0][0], burning[0][2]), (burning[-1][0], burning[-1][2])
    speed = ((m1 / RHO) ** (1 / 3) - (m2 / RHO) ** (1 / 3)) / (t2 - t1)
    if abs(speed / (2 * RATE) - 1) > 0.02:
        raise AssertionError("edge shrinks at %g m/s, 2 r = %g" % (speed, 2 * RATE))
    out = next(r[0] for r in rows if r[2] == 0.0)
    if abs(out / (0.5 * EDGE / RATE) - 1) > 0.25:
        raise AssertionError("burnt out at %g s, w / r = %g s" % (out, 0.5 * EDGE / RATE))
    gas = rc.table(one, "cfd.out")
    air = gas[0][11]
    created = max((g[11] - air) - (m0 - r[2]) - printed(g[11]) - printed(air)
                  for g, r in zip(gas, rows))
    if created > 1e-6 * m0:
        raise AssertionError("the gas gains %g kg more than the grain lost" % created)
    # The gas mass from the cell densities of the first and last frames.
    frames = rc.frame_gas(one)
    first, last = frames[min(frames)], frames[max(frames)]
    cell = 0.01 ** 3
    released = cell * (sum(last["Density"]) - sum(first["Density"]))
    if abs(released / m0 - 1) > 1e-5:
        raise AssertionError("gas gains %.7g kg of the %.7g kg grain" % (released, m0))
    want = gas[0][2] + E0 * m0
    got = gas[-1][2] + gas[-1][3]
    if abs(got / want - 1) > 0.01:
        raise AssertionError("gas energy %g J after burn-out, E_air + m e0 = %g J" % (got, want))
    p_mean = sum(last["Pressure"]) / len(last["Pressure"])
    if abs(p_mean / (0.4 * want / BOX) - 1) > 0.02:
        raise AssertionError("mean pressure %g Pa after burn-out, (gamma - 1)(E_air + m e0)/V = %g"
                             % (p_mean, 0.4 * want / BOX))
    balance = [r[-1] for r in rc.table(one, "energy.out")]
    drift = max(abs(b / balance[0] - 1) for b in balance)
    if drift > 0.01:
        raise AssertionError("energy balance drifts by %.3g (%g .. %g J)"
                             % (drift, min(balance), max(balance)))
    shutil.rmtree(base, ignore_errors=True)
    print("closed bomb: edge shrinks at %.4g m/s (2 r = %g), burnt out at %.3g ms (w / r = %g ms); "
          "gas mass rise / grain mass - 1 = %.2g; mean p = %.4g Pa against (gamma - 1)(E_air + m e0)"
          "/V = %.4g Pa; energy balance within %.2g; 1 and 8 threads equal"
          % (speed, 2 * RATE, 1e3 * out, 1e3 * 0.5 * EDGE / RATE, released / m0 - 1, p_mean,
             0.4 * want / BOX, drift))


def hot_gas(exe):
    work = rc.scratch("powder_hot")
    rc.run(exe, work, bomb_deck(1.5e-4, ignite=False, air_t=1500.0, ti=1000.0), 2)
    rows = grain_rows(work, 1)
    lit = [r for r in rows if r[6] == RATE]
    if not lit or lit[0][5] < 1000.0 or rows[-1][2] >= rows[0][2]:
        raise AssertionError("hot gas does not ignite the grain: %s" % rows[:3])
    cold = rc.scratch("powder_cold")
    rc.run(exe, cold, bomb_deck(1.5e-4, ignite=False, air_t=300.0, ti=1000.0), 2)
    if any(r[6] != 0.0 for r in grain_rows(cold, 1)):
        raise AssertionError("air at 300 K ignites the grain")
    shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(cold, ignore_errors=True)
    print("air at 1500 K ignites the grain at %.3g us (face temperature %.5g K), at 300 K it does "
          "not" % (1e6 * lit[0][0], lit[0][5]))


def many_grains(exe):
    base = rc.scratch("powder_many")
    one, eight = os.path.join(base, "t1"), os.path.join(base, "t8")
    text = bomb_deck(2e-4, grains=27)
    rc.run(exe, one, text, 1)
    rc.run(exe, eight, text, 8)
    rc.same_files(one, eight, "1 and 8 threads")
    table = rc.table(one, "slowburn.out")
    times = sorted(set(r[0] for r in table))
    if any(sum(1 for r in table if r[0] == t and r[1] != 0) != 27 for t in times):
        raise AssertionError("not 27 grain rows per output time")
    m0 = 27 * RHO * 0.01 ** 3
    totals = [r for r in table if r[1] == 0]
    gas = rc.table(one, "cfd.out")
    if totals[-1][2] >= 0.9 * m0:
        raise AssertionError("the grains hardly burn: %g of %g kg left" % (totals[-1][2], m0))
    created = max((g[11] - gas[0][11]) - (m0 - r[2]) - printed(g[11]) - printed(gas[0][11])
                  for g, r in zip(gas, totals))
    if created > 1e-6 * m0:
        raise AssertionError("the gas gains %g kg more than the grains lost" % created)
    shutil.rmtree(base, ignore_errors=True)
    print("27 grains: %.3g of the mass burnt in %.3g ms, 1 and 8 threads equal"
          % (1 - totals[-1][2] / m0, 1e3 * times[-1]))


def no_grain(exe):
    work = rc.scratch("powder_none")
    text = bomb_deck(1e-4).replace('*PART\n"grain"\n1, 1\n', '*PART\n"grain"\n1, 2\n'
                                   '*MAT_ELASTIC\n2, 7800.0, 2.0e11, 0.3\n')
    out = rc.run(exe, work, text, 1, expect=1)
    if "No elements to ignite" not in out:
        raise AssertionError("no message 301:\n%s" % out[-2000:])
    shutil.rmtree(work, ignore_errors=True)
    print("a powder material without elements stops with message 301")


CASES = {"closed_bomb": closed_bomb, "hot_gas": hot_gas, "many_grains": many_grains,
         "no_grain": no_grain}

if __name__ == "__main__":
    CASES[sys.argv[2]](sys.argv[1])
