#!/usr/bin/env python3
"""Glue surface and glue line decks, written here from their parameters, run
in a fresh folder and checked against the answers of the cohesive laws.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="glue.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="glue.k", args=(), threads=None):
    return run_deck_ok(exe, text, folder, name, args, threads)


# ---- Two blocks and the glue between them ---------------------------------------------------
H = 0.01            # element edge
N = 2               # elements per side of each block
RHO, E_BLOCK = 7800.0, 2.0e11
# Glue: thickness, density, modulus, Poisson's ratio, strengths, energies.
GLUE_H, GLUE_RHO, GLUE_E, GLUE_NU = 1.0e-4, 1000.0, 1.0e9, 0.3
SIG_F, TAU_F, G_I, G_II = 1.0e7, 0.8e7, 100.0, 150.0
AREA = (N * H) ** 2
M = GLUE_E * (1.0 - GLUE_NU) / ((1.0 + GLUE_NU) * (1.0 - 2.0 * GLUE_NU))
K_N = M / GLUE_H
K_S = GLUE_E / (2.0 * (1.0 + GLUE_NU)) / GLUE_H
GLUE_STEP = 0.5 * GLUE_H * math.sqrt(GLUE_RHO / M)


def block(first_node, first_element, part, z0, n_side=N):
    """An n_side x n_side x 1 block of hexahedra on z in [z0, z0 + H]; node IDs from first_node."""
    nodes, ids = [], {}
    n = first_node
    for k in range(2):
        for j in range(n_side + 1):
            for i in range(n_side + 1):
                ids[(i, j, k)] = n
                nodes.append("%d, %.9g, %.9g, %.9g" % (n, i * H, j * H, z0 + k * H))
                n += 1
    elements = []
    e = first_element
    for j in range(n_side):
        for i in range(n_side):
            c = [ids[(i, j, 0)], ids[(i + 1, j, 0)], ids[(i + 1, j + 1, 0)], ids[(i, j + 1, 0)],
                 ids[(i, j, 1)], ids[(i + 1, j, 1)], ids[(i + 1, j + 1, 1)], ids[(i, j + 1, 1)]]
            elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
            e += 1
    return nodes, elements


def two_blocks(n_side=N):
    first = 2 * (n_side + 1) ** 2 + 1
    lower_nodes, lower = block(1, 1, 1, -H, n_side)
    upper_nodes, upper = block(first, n_side * n_side + 1, 2, 0.0, n_side)
    return lower_nodes + upper_nodes, lower + upper


def glue_surface_card(tol=0.0, sig=SIG_F, tau=TAU_F, nu=GLUE_NU, h=GLUE_H, rho=GLUE_RHO):
    return "\n".join([
        "*CONNECTOR_GLUE_SURFACE", '"upper to lower"', "7",
        "6, 2, 6, 1, %g" % tol,
        "%g, %g, %g, %g, %g, %g, %g, %g" % (h, rho, GLUE_E, nu, sig, tau, G_I, G_II)])


WIDTH = 0.002
PATH_START, PATH_END = (0.002, 0.01, 0.0), (0.018, 0.01, 0.0)
LINE_DX = 0.004


def glue_line_card(points=(PATH_START, PATH_END), dx=LINE_DX, width=WIDTH, tol=0.0,
                   nu=GLUE_NU, mode=0.0, line_id=3, path_id=21, rho=GLUE_RHO):
    path = ["*PATH", "%d" % path_id] + ["%.9g, %.9g, %.9g" % p for p in points]
    return "\n".join(path + [
        "*CONNECTOR_GLUE_LINE", '"bead"', "%d" % line_id,
        "6, 2, 6, 1, %d, %g, %g, %g" % (path_id, tol, dx, width),
        "%g, %g, %g, %g, %g, %g, %g, %g" % (GLUE_H, rho, GLUE_E, nu, SIG_F, TAU_F, G_I, G_II),
        "%g" % mode])


def deck(glue, velocity, t_end, ascii_dt=1e-12, direction=3, extra="", dump_dt=1.0,
         n_side=N):
    nodes, elements = two_blocks(n_side)
    fixed = {1: "5", 2: "6", 3: "4"}[direction]  # the two directions not driven
    return "\n".join([
        "*KEYWORD",
        "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
        "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_BLOCK),
        "*PART", '"lower"', "1, 1",
        "*PART", '"upper"', "2, 1",
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + [
        "*BC_MOTION", "6, 1, 7",
        "*BC_MOTION", "6, 2, %s" % fixed, "1, %d, 42, %.9g" % (direction, velocity),
        glue, extra.rstrip("\n"), "*END", ""]).replace("\n\n", "\n")


# Columns of glue_surface.out: time, id, |F|, Fx, Fy, Fz, area, Wel, Wdiss, dmg.
F_ABS, F_Z, S_AREA, S_WEL, S_WDISS, S_DMG = 2, 5, 6, 7, 8, 9
# Columns of energy.out with the fracture column shown.
FRACTURE, MECHANICAL, BALANCE = 5, 11, -1
# The connector column of dt.out.
CONNECTOR_STEP = 6


def surface_opening(exe, work):
    """The upper block pulled off at constant speed: the traction reaches
    sig_f at d0 = sig_f/k_n, then falls as sig_f A (1 - D^2), and the points die
    at df = 0.25 d0 + 1.5 G_I/sig_f having dissipated G_I A."""
    d0 = SIG_F / K_N
    df = 0.25 * d0 + 1.5 * G_I / SIG_F
    speed = 0.5
    t_end = 1.3 * df / speed
    run_ok(exe, deck(glue_surface_card(), speed, t_end), work)
    os.chdir(work)
    out = rows("glue_surface.out")
    check(len(out) > 300, "glue_surface.out holds %d rows" % len(out))
    check(near(out[0][S_AREA], AREA, 1e-9), "glued area %g, expected %g" % (out[0][S_AREA], AREA))
    peak = max(r[F_ABS] for r in out)
    check(near(peak, SIG_F * AREA, 0.01), "peak force %g, expected %g" % (peak, SIG_F * AREA))
    softening = 0
    for r in out:
        # The opening of the row's cycle: the motion of the cycle before.
        delta = speed * r[0]
        if r[S_AREA] == 0.0:
            continue
        if delta < d0 * 0.98:
            check(near(r[F_ABS], K_N * delta * AREA, 0.02, 1e-6 * SIG_F * AREA),
                  "elastic force %g at opening %g, expected %g" % (r[F_ABS], delta,
                                                                   K_N * delta * AREA))
            check(r[S_DMG] == 0.0, "damage %g before the strength" % r[S_DMG])
        elif delta > d0 * 1.05 and r[S_DMG] < 1.0:
            softening += 1
            expected = SIG_F * AREA * (1.0 - r[S_DMG] ** 2)
            check(near(r[F_ABS], expected, 0.02, 0.002 * SIG_F * AREA),
                  "softening force %g at damage %g, expected %g" % (r[F_ABS], r[S_DMG],
                                                                     expected))
    check(softening >= 200, "%d rows in softening" % softening)
    died = next(r for r in out if r[S_AREA] == 0.0)
    check(near(speed * died[0], df, 0.01), "death at opening %g, expected %g" %
          (speed * died[0], df))
    wdiss = out[-1][S_WDISS]
    check(near(wdiss, G_I * AREA, 0.02), "Wdiss %g, expected %g" % (wdiss, G_I * AREA))
    check(out[-1][S_DMG] == 0.0 and out[-1][F_ABS] == 0.0, "a dead glue row: %s" % out[-1])
    steps = rows("dt.out")
    for r in steps[1:]:
        check(near(r[CONNECTOR_STEP], GLUE_STEP, 1e-5),
              "connector step %g, expected %g" % (r[CONNECTOR_STEP], GLUE_STEP))
    print("surface opening: peak %g (%g), death at %g (%g), Wdiss %g (%g), %d softening rows" %
          (peak, SIG_F * AREA, speed * died[0], df, wdiss, G_I * AREA, softening))


def surface_compression(exe, work):
    """Pushed together the glue never damages and carries k_n A |dn|."""
    speed = -0.5
    t_end = 400 * GLUE_STEP
    run_ok(exe, deck(glue_surface_card(), speed, t_end), work)
    os.chdir(work)
    out = rows("glue_surface.out")
    for r in out[1:]:
        check(r[S_DMG] == 0.0, "damage %g in compression" % r[S_DMG])
        expected = K_N * abs(speed) * r[0] * AREA
        check(near(r[F_ABS], expected, 0.02, 1e-6 * SIG_F * AREA),
              "compressive force %g, expected %g" % (r[F_ABS], expected))
    check(out[-1][F_ABS] > 3.0 * SIG_F * AREA, "the compression passes the strength")
    print("surface compression: force %g at the end, %g times sig_f A" %
          (out[-1][F_ABS], out[-1][F_ABS] / (SIG_F * AREA)))


# Columns of glue_line.out: time, id, enrg_e, enrg_d, F_x, F_y, F_z, dmg, A_fail.
L_EE, L_ED, L_FX, L_FZ, L_DMG, L_FAIL = 2, 3, 4, 6, 7, 8
BEAD_AREA = (PATH_END[0] - PATH_START[0]) * WIDTH


def line_case(exe, work, direction, strength, energy):
    """The bead opened (direction 3) or sheared (direction 1) at constant
    speed: the force peaks at strength x area when the opening reaches
    strength/k, falls linearly and vanishes at 2 G/strength, where the line has
    dissipated G x area."""
    k = K_N if direction == 3 else K_S
    l0, lf = strength / k, 2.0 * energy / strength
    speed = 0.5
    run_ok(exe, deck(glue_line_card(), speed, 1.2 * lf / speed, direction=direction), work)
    os.chdir(work)
    out = [r for r in rows("glue_line.out") if int(r[1]) == 3]
    column = L_FZ if direction == 3 else L_FX
    peak = max(abs(r[column]) for r in out)
    check(near(peak, strength * BEAD_AREA, 0.01), "peak %g, expected %g" %
          (peak, strength * BEAD_AREA))
    at_peak = next(r for r in out if abs(r[column]) == peak)
    check(near(speed * at_peak[0], l0, 0.05, GLUE_STEP * speed), "peak at %g, expected %g" %
          (speed * at_peak[0], l0))
    for r in out:
        lam = speed * r[0]
        if l0 * 1.05 < lam < 0.98 * lf:
            expected = strength * BEAD_AREA * (lf - lam) / (lf - l0)
            check(near(abs(r[column]), expected, 0.02, 0.002 * strength * BEAD_AREA),
                  "force %g at opening %g, expected %g" % (abs(r[column]), lam, expected))
    died = next(r for r in out if r[L_FAIL] > 0.0)
    check(near(speed * died[0], lf, 0.01), "death at %g, expected %g" % (speed * died[0], lf))
    check(near(out[-1][L_FAIL], BEAD_AREA, 1e-6), "failed area %g" % out[-1][L_FAIL])
    check(near(out[-1][L_ED], energy * BEAD_AREA, 0.02), "dissipated %g, expected %g" %
          (out[-1][L_ED], energy * BEAD_AREA))
    print("line %s: peak %g (%g), death at %g (%g), E_d %g (%g)" %
          ("opening" if direction == 3 else "shear", peak, strength * BEAD_AREA,
           speed * died[0], lf, out[-1][L_ED], energy * BEAD_AREA))


def line_opening(exe, work):
    line_case(exe, work, 3, SIG_F, G_I)


def line_shear(exe, work):
    line_case(exe, work, 1, TAU_F, G_II)


def two_lines_and_a_surface():
    return "\n".join([
        glue_surface_card(),
        glue_line_card(points=((0.002, 0.005, 0.0), (0.018, 0.005, 0.0)), line_id=3, path_id=21),
        # The second bead runs past the blocks: its last point finds no face.
        glue_line_card(points=((0.002, 0.015, 0.0), (0.025, 0.015, 0.0)), line_id=4,
                       path_id=22)])


def header_lines(name):
    with open(name) as f:
        lines = f.read().splitlines()
    return lines[:lines.index("#", 2) + 1]


def both_kinds(exe, work):
    """A glue surface and two glue lines on one interface pulled apart: the
    fracture column of energy.out holds the dissipated energy of both kinds,
    the balance stays within 1 % of the work done, the files carry their
    title tables and total rows, and the unconnected point is listed."""
    d0 = SIG_F / K_N
    speed = 0.5
    t_end = 1.2 * (2.0 * G_I / SIG_F) / speed
    out = run_ok(exe, deck(two_lines_and_a_surface(), speed, t_end, ascii_dt=t_end / 200.0),
                 work)
    os.chdir(work)
    ruler = "#" + "-" * 102 + "|--------|"
    check(header_lines("glue_line.out") == [
        "# UNIT SYSTEM: undefined", "#", ruler,
        "#" + " " * 48 + "title" + " " * 49 + "|   id   |", ruler,
        "#%" + "bead (3)".ljust(100) + "%10d" % 3, "#%" + "bead (4)".ljust(100) + "%10d" % 4,
        "#%" + "TOTAL".ljust(100) + "%10d" % 0, "#"],
        "glue_line.out title table:\n%s" % "\n".join(header_lines("glue_line.out")))
    ruler = "#" + "-" * 62 + "|--------|"
    check(header_lines("glue_surface.out") == [
        "# UNIT SYSTEM: undefined", "#", ruler,
        "#" + " " * 28 + "title" + " " * 29 + "|   id   |", ruler,
        "#%" + "upper to lower (7)".ljust(60) + "%10d" % 7, "#"],
        "glue_surface.out title table:\n%s" % "\n".join(header_lines("glue_surface.out")))
    with open("kestrom.att") as f:
        att = f.read().splitlines()
    at = att.index("Unconnected glue line:")
    check(att[at:at + 5] == ["Unconnected glue line:", "",
                             "   Glue ID         X         Y         Z",
                             "         4 0.250E-01 0.150E-01 0.000E+00", ""],
          "attention list:\n%s" % "\n".join(att[at:at + 5]))
    check(any(line.strip() == "Failed to connect glue line (*CONNECTOR_GLUE_LINE)"
              for line in out.splitlines()),
          "no summary line for the unconnected glue point")
    with open("kestrom.info") as f:
        info = f.read()
    counts = "  Connected points".ljust(30) + "6\n" + "  Unconnected points".ljust(30) + "1\n"
    check(counts in info, "point counts of the second line")
    # Rows "(e13.6,i10,7e13.5)" and "(e13.5,i10,8e13.5)".
    for name, width, first in (("glue_line.out", 114, 13), ("glue_surface.out", 127, 13)):
        for line in data_lines(work, name):
            text = line.rstrip("\n")
            check(len(text) == width and text[first + 9] != " " and
                  text[first - 4] in "Ee" and text[first + 10] == " ",
                  "%s row layout: %r" % (name, text))
    lines = rows("glue_line.out")
    surface = rows("glue_surface.out")
    energy = rows("energy.out")
    for r in lines:
        check(len(r) == 9, "glue_line.out row %s" % r)
    times = sorted(set(r[0] for r in lines))
    for t in times:
        at_t = [r for r in lines if r[0] == t]
        check([int(r[1]) for r in at_t] == [3, 4, 0], "rows at %g: %s" % (t, at_t))
        for c in (L_EE, L_ED, L_FX, L_FZ, L_FAIL):
            check(near(at_t[2][c], at_t[0][c] + at_t[1][c], 1e-4, 1e-12),
                  "total column %d at %g: %s" % (c, t, at_t))
    line_end = [r for r in lines if int(r[1]) == 0][-1]
    expected = line_end[L_ED] + surface[-1][S_WDISS]
    fracture, work_done = energy[-1][FRACTURE], energy[-1][MECHANICAL]
    check(near(fracture, expected, 1e-3), "fracture energy %g, expected %g" % (fracture,
                                                                              expected))
    # The second bead keeps 6 of its 7 points: 0.023 less half a stretch.
    check(near(line_end[L_ED], G_I * (BEAD_AREA + (0.023 - 0.5 * 0.023 / 6) * WIDTH), 0.02),
          "both lines dissipated %g" % line_end[L_ED])
    worst = max(abs(r[BALANCE]) for r in energy)
    check(worst <= 0.01 * work_done, "energy balance off by %g of %g" % (worst, work_done))
    print("both kinds: fracture energy %g (lines %g + surface %g), balance within %g of %g" %
          (fracture, line_end[L_ED], surface[-1][S_WDISS], worst, work_done))


def law_work(kind, openings):
    """The work of the pure-opening law of a glue surface ("s", per unit area)
    or a glue line ("l") sampled at the given openings, by the trapezoidal
    rule: the work the bond does in a run that opens it so."""
    d0 = SIG_F / K_N
    df = 0.25 * d0 + 1.5 * G_I / SIG_F
    lf = 2.0 * G_I / SIG_F
    work, before, last, dead = 0.0, 0.0, 0.0, False
    for delta in openings:
        if kind == "s":
            if delta <= d0:
                force = K_N * delta
            else:
                dead = dead or delta >= df
                force = 0.0 if dead else SIG_F * (1.0 - ((delta - d0) / (df - d0)) ** 2)
        else:
            dead = dead or delta >= lf
            force = 0.0 if dead else min(K_N * delta, SIG_F * (lf - delta) / (lf - d0))
        work += 0.5 * (before + force) * (delta - last)
        before, last = force, delta
    return work


def fast_pull(exe, work):
    """A glue surface and, apart, a glue bead pulled open slowly and so fast
    that the bond softens and breaks within one to three cycles: the fracture
    column of energy.out holds the work of the law at the run's openings
    (within 1 %), G_I times the area when slow, and the balance of kinetic
    energy, elastic energy and dissipation against the external work closes
    within 1 % of that work at every cycle."""
    for kind, card, area, speeds in (("s", glue_surface_card(), AREA, (5.0, 150.0, 300.0)),
                                     ("l", glue_line_card(), BEAD_AREA, (5.0, 200.0, 400.0))):
        d0 = SIG_F / K_N
        end = 1.3 * (0.25 * d0 + 1.5 * G_I / SIG_F if kind == "s" else 2.0 * G_I / SIG_F)
        for speed in speeds:
            folder = os.path.join(work, "%s_%g" % (kind, speed))
            run_ok(exe, deck(card, speed, end / speed + 5 * GLUE_STEP), folder)
            energy = rows(os.path.join(folder, "energy.out"))
            history = rows(os.path.join(folder, "glue_surface.out" if kind == "s" else
                                        "glue_line.out"))
            damage = S_DMG if kind == "s" else L_DMG
            softening = sum(1 for r in history if 0.0 < r[damage] < 1.0)
            expected = area * law_work(kind, [speed * r[0] for r in energy])
            fracture = energy[-1][FRACTURE]
            worst = max(abs(r[BALANCE]) for r in energy)
            check(near(fracture, expected, 0.01), "%s at %g m/s: fracture energy %.6g, the "
                  "law's work %.6g" % (kind, speed, fracture, expected))
            check(worst <= 0.01 * expected, "%s at %g m/s: balance off by %.4g of %.4g" %
                  (kind, speed, worst, expected))
            if speed < 10.0:
                check(softening > 50 and near(fracture, G_I * area, 0.01),
                      "%s slow: %d softening cycles, fracture energy %.6g of %.6g" %
                      (kind, softening, fracture, G_I * area))
            else:
                check(1 <= softening <= 3, "%s at %g m/s: %d softening cycles" %
                      (kind, speed, softening))
            print("fast pull %s at %g m/s: %d softening cycles, fracture energy %.6g (law %.6g,"
                  " G A %.6g), balance within %.3g %%" % (kind, speed, softening, fracture,
                                                          expected, G_I * area,
                                                          100.0 * worst / expected))


def mixed_mode(exe, work):
    """A glue surface and a bead opened and sheared at once (the upper block
    driven at 0.6 rad from the normal), still at rest for a while first: both
    peak at the mixed strength sig_f c^2 + tau_f s^2 times their area and die
    where their laws say; the bead dissipates the mixed fracture energy
    G_I c^2 + G_II s^2 per area, the surface that energy times
    (k_n c^2 + k_s s^2)/k_m, the work its traction does along the opening;
    energy.out holds both and balances."""
    angle, speed, rest = 0.6, 0.5, 2.0e-6
    c2 = math.cos(angle) ** 2
    s2 = 1.0 - c2
    strength = SIG_F * c2 + TAU_F * s2
    energy = G_I * c2 + G_II * s2
    k_m = math.sqrt(K_N * K_N * c2 + K_S * K_S * s2)
    k_along = K_N * c2 + K_S * s2
    d0 = strength / k_m
    df = 0.25 * d0 + 1.5 * energy / (k_m * d0)
    lf = 2.0 * energy / strength / max(k_along / k_m, 0.5)
    t_end = rest + 1.2 * max(df, lf) / speed
    text = deck("\n".join([glue_surface_card(), glue_line_card()]), speed * math.cos(angle),
                t_end)
    # Shear along x as well, both motions starting after the rest.
    text = text.replace("*CURVE\n42\n0.0, 1.0\n10.0, 1.0",
                        "*CURVE\n42\n0.0, 0.0\n%.9g, 0.0\n%.9g, 1.0\n10.0, 1.0" %
                        (rest, 1.01 * rest))
    text = text.replace("*BC_MOTION\n6, 2, 4\n", "*BC_MOTION\n6, 2, 2\n1, 1, 42, %.9g\n" %
                        (speed * math.sin(angle)))
    check("6, 2, 2\n1, 1, 42" in text and "0.0, 0.0\n" in text, "the mixed motion is not set")
    run_ok(exe, text, work)
    os.chdir(work)
    surface = rows("glue_surface.out")
    line = [r for r in rows("glue_line.out") if int(r[1]) == 3]
    opening = lambda t: speed * max(t - 1.005 * rest, 0.0)
    peak = max(r[F_ABS] for r in surface)
    check(near(peak, strength * AREA, 0.01), "surface peak %g, expected %g" %
          (peak, strength * AREA))
    died = next(r for r in surface if r[S_AREA] == 0.0)
    check(near(opening(died[0]), df, 0.01), "surface death at %g, expected %g" %
          (opening(died[0]), df))
    expected = energy * AREA * k_along / k_m
    check(near(surface[-1][S_WDISS], expected, 0.02), "surface Wdiss %g, expected %g" %
          (surface[-1][S_WDISS], expected))
    force = lambda r: math.sqrt(r[L_FX] ** 2 + r[L_FX + 1] ** 2 + r[L_FZ] ** 2)
    peak = max(force(r) for r in line)
    check(near(peak, strength * BEAD_AREA, 0.01), "bead peak %g, expected %g" %
          (peak, strength * BEAD_AREA))
    died = next(r for r in line if r[L_FAIL] > 0.0)
    check(near(opening(died[0]), lf, 0.01), "bead death at %g, expected %g" %
          (opening(died[0]), lf))
    check(near(line[-1][L_ED], energy * BEAD_AREA, 0.02), "bead E_d %g, expected %g" %
          (line[-1][L_ED], energy * BEAD_AREA))
    energies = rows("energy.out")
    fracture, work_done = energies[-1][FRACTURE], energies[-1][MECHANICAL]
    check(near(fracture, surface[-1][S_WDISS] + line[-1][L_ED], 1e-3),
          "fracture energy %g" % fracture)
    worst = max(abs(r[BALANCE]) for r in energies)
    check(worst <= 0.01 * work_done, "energy balance off by %g of %g" % (worst, work_done))
    print("mixed mode: surface Wdiss %g (%g), bead E_d %g (%g), balance within %g of %g" %
          (surface[-1][S_WDISS], expected, line[-1][L_ED], energy * BEAD_AREA, worst, work_done))


def continued(exe, work):
    """Glue surface and glue lines on a mesh of more points than one thread
    takes: the run dumped halfway and continued with "d=" ends with a dump
    bitwise equal to the uninterrupted run's and writes rows of that run; the
    uninterrupted run gives the same files and state at 1 and 4 threads."""
    n_side = 17
    speed = 0.5
    t_end = 0.8 * (2.0 * G_I / SIG_F) / speed
    glue = "\n".join([
        glue_surface_card(),
        glue_line_card(points=((0.002, 0.05, 0.0), (0.16, 0.05, 0.0)), line_id=3, path_id=21),
        glue_line_card(points=((0.01, 0.01, 0.0), (0.16, 0.16, 0.0)), line_id=4, dx=0.0004,
                       path_id=22)])
    text = deck(glue, speed, t_end, ascii_dt=t_end / 40.0, dump_dt=0.5 * t_end, n_side=n_side)
    names = ("glue_surface.out", "glue_line.out", "energy.out")
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, names, continued_rows=names[:2], kinds="rs")
    glued = rows(os.path.join(whole[1], "glue_surface.out"))[0][S_AREA]
    print("continued: %d surface rows after the dump, dumps bitwise equal, glued area %g" %
          (len(data_lines(cont, "glue_surface.out")), glued))


# Columns of part.out: mass, and the momentum and the eroded momentum along x, y, z.
P_MASS, P_MOMENTUM, P_ERODED = 3, 15, 18


def free_lap(exe, work):
    """Two blocks joined by a heavy glue surface and a glue bead, nothing held,
    the upper block set moving along x and z: part.out's row of all parts
    holds the blocks' and the glue's mass, 2 m + G, and keeps the momentum
    of the start, (m + G / 2) v, within 0.1 % at every output (the set-ups
    put half of each point's glue mass on each of its faces); alike at 1 and
    4 threads and continued bitwise from a dump halfway."""
    rho, v = 2.0e5, (1.0, 0.0, 0.5)
    glue = "\n".join([glue_surface_card(rho=rho), glue_line_card(rho=rho)])
    nodes, elements = two_blocks()
    t_end = 2.0e-4
    text = "\n".join([
        "*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (t_end / 50.0, 0.5 * t_end),
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_BLOCK),
        "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1",
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + [
        "*INITIAL_VELOCITY", "6, 2, %g, %g, %g" % v, glue, "*END", ""])
    whole, _ = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, ("part.out", "energy.out", "glue_surface.out"),
        continued_rows=("part.out",), kinds="rs")
    work = whole[1]
    block = RHO * AREA * H
    glue_mass = rho * GLUE_H * (AREA + BEAD_AREA)
    total = [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == 0]
    check(near(total[0][P_MASS], 2.0 * block + glue_mass, 1e-6),
          "mass %.9g, expected %.9g" % (total[0][P_MASS], 2.0 * block + glue_mass))
    p0 = [(block + 0.5 * glue_mass) * c for c in v]
    worst = max(abs(r[P_MOMENTUM + c] + r[P_ERODED + c] - p0[c]) for r in total for c in (0, 2))
    check(worst <= 1e-3 * p0[2], "momentum moves by %.4g of %.4g N s" % (worst, p0[2]))
    print("free_lap: glue %.3g of the blocks' mass, momentum within %.2g %%" %
          (glue_mass / (2.0 * block), 100.0 * worst / p0[2]))


def tet_deck(glue, sign=1):
    """The two blocks of N x N x 1 cubes, each cube split into six
    tetrahedra along its main diagonal, for a check run."""
    nodes, ids, n = [], {}, 1
    for part, z0 in ((1, -H), (2, 0.0)):
        for k in range(2):
            for j in range(N + 1):
                for i in range(N + 1):
                    ids[(part, i, j, k)] = n
                    nodes.append("%d, %.9g, %.9g, %.9g" % (n, i * H, j * H, z0 + k * H))
                    n += 1
    elements, e = [], 1
    steps = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    orders = [(0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0)]
    for part in (1, 2):
        for j in range(N):
            for i in range(N):
                for order in orders:
                    corner = [(i, j, 0)]
                    for a in order:
                        last = corner[-1]
                        corner.append(tuple(last[b] + steps[a][b] for b in range(3)))
                    x = [(c[0] * H, c[1] * H, c[2] * H) for c in corner]
                    u = [[x[m][b] - x[0][b] for b in range(3)] for m in (1, 2, 3)]
                    volume = (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                              u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                              u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]))
                    if volume * sign < 0:
                        corner[1], corner[2] = corner[2], corner[1]
                    elements.append("%d, %d, %s" % (e, part, ", ".join(
                        str(ids[(part,) + c]) for c in corner)))
                    e += 1
    # The bottom triangles of the upper block (its cubes split along the
    # diagonal through (i, j) and (i + 1, j + 1)).
    faces = ["*SET_FACE", "5"]
    for j in range(N):
        for i in range(N):
            a, b = ids[(2, i, j, 0)], ids[(2, i + 1, j + 1, 0)]
            faces.append("%d, %d, %d, 0" % (a, ids[(2, i + 1, j, 0)], b))
            faces.append("%d, %d, %d, 0" % (a, b, ids[(2, i, j + 1, 0)]))
    return "\n".join([
        "*KEYWORD", "*TIME", "1e-6, 0.0, 0.0, 0.0", "*OUTPUT", "1.0, 1e-7, 1.0",
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_BLOCK),
        "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1",
        "*NODE"] + nodes + ["*ELEMENT_LTET"] + elements + faces + [glue, "*END", ""])


def triangle_areas(exe, work):
    """Linear triangles give each corner 0.3333 of their area: the tributary
    areas of a glued face of tetrahedra sum to 0.9999 of it."""
    card = glue_surface_card().replace("6, 2, 6, 1,", "3, 5, 6, 1,")
    run_ok(exe, tet_deck(card), work, args=["m=4"])
    os.chdir(work)
    with open("kestrom.info") as f:
        info = f.read().splitlines()
    start = info.index("[ GLUE SURFACES ]")
    count = next(line for line in info[start:] if line.startswith("  Number of connectors"))
    area = next(line for line in info[start:] if line.startswith("  Area"))
    check(int(count.split()[-1]) == (N + 1) ** 2, count)
    check(near(float(area.split()[-1]), 0.9999 * AREA, 1e-6), "%s, expected %g" %
          (area, 0.9999 * AREA))
    print("triangle areas: %s of %g" % (area.split()[-1], AREA))


def counts_of_lines(info_path):
    """(connected, unconnected) of every glue line of the info file."""
    with open(info_path) as f:
        info = f.read().splitlines()
    connected = [int(l.split()[-1]) for l in info if l.startswith("  Connected points")]
    unconnected = [int(l.split()[-1]) for l in info if l.startswith("  Unconnected points")]
    return list(zip(connected, unconnected))


def line_placement(exe, work):
    """tol 0 stands for 0.05 width: a bead 0.9 tol above the interface holds,
    one 1.1 tol above does not. On triangles, a point far beyond a face's edge
    (whose search stops at once with no outside measure) is not attached."""
    tol = 0.05 * WIDTH
    cards = "\n".join([
        glue_line_card(points=((0.002, 0.005, 0.9 * tol), (0.018, 0.005, 0.9 * tol)), line_id=3,
                       path_id=21),
        glue_line_card(points=((0.002, 0.015, 1.1 * tol), (0.018, 0.015, 1.1 * tol)), line_id=4,
                       path_id=22)])
    run_ok(exe, deck(cards, 0.5, 20 * GLUE_STEP), os.path.join(work, "tolerance"))
    got = counts_of_lines(os.path.join(work, "tolerance", "kestrom.info"))
    check(got == [(5, 0), (0, 5)], "points within and beyond 0.05 width: %s" % got)
    # Points every 0.0026 to 0.008 beyond the blocks' edge (x = 0.02, the
    # triangles' heights 0.01 and 0.0071): the one 0.0028 beyond is attached
    # outside its face, those 0.0054 and 0.008 beyond stop the search at once.
    beyond = glue_line_card(points=((0.002, 0.005, 0.0), (0.028, 0.005, 0.0)), dx=0.0026)
    run_ok(exe, tet_deck(beyond), os.path.join(work, "triangles"), args=["m=4"])
    got = counts_of_lines(os.path.join(work, "triangles", "kestrom.info"))
    check(got == [(9, 2)], "points on and beyond the triangles: %s" % got)
    print("line placement: %s" % got)


def refusals(exe, work):
    """Glue values that make no layer stop the run naming their field."""
    cases = [("poisson", glue_surface_card(nu=0.5), "Invalid Poisson's ratio"),
             ("thickness", glue_surface_card(h=0.0), "Value must be larger than 0"),
             ("line_poisson", glue_line_card(nu=0.5), "Invalid Poisson's ratio"),
             ("line_spacing", glue_line_card(dx=0.0), "Value must be larger than 0"),
             ("line_width", glue_line_card(width=-1.0), "Value must be larger than 0"),
             ("line_density", glue_line_card().replace("0.0001, 1000,", "0.0001, 0,"),
              "Invalid density"),
             ("line_path", glue_line_card().replace("6, 2, 6, 1, 21,", "6, 2, 6, 1, 99,"),
              "Invalid path ID"),
             ("line_entity", glue_line_card().replace("6, 2, 6, 1,", "6, 2, 6, 9,"),
              "Invalid entity ID"),
             ("surface_entity", glue_surface_card().replace("6, 2, 6, 1,", "6, 8, 6, 1,"),
              "Invalid entity ID"),
             # Entity types that mark no face would leave the glue without points.
             ("surface_entity_type", glue_surface_card().replace("6, 2, 6, 1,", "99, 2, 6, 1,"),
              "Invalid entity type"),
             ("line_entity_type", glue_line_card().replace("6, 2, 6, 1,", "6, 2, 0, 1,"),
              "Invalid entity type"),
             # Negative strengths, energies and tolerances would fail or miss
             # every point at once.
             ("surface_strength", glue_surface_card(sig=-SIG_F), "Invalid value"),
             ("surface_shear_strength", glue_surface_card(tau=-TAU_F), "Invalid value"),
             ("surface_tolerance", glue_surface_card(tol=-1e-3), "Invalid value"),
             ("line_energy", glue_line_card().replace(", %g, %g\n" % (G_I, G_II),
                                                      ", %g, %g\n" % (G_I, -G_II)),
              "Invalid value"),
             ("line_tolerance", glue_line_card(tol=-1e-3), "Invalid value")]
    for name, card, message in cases:
        code, out = run(exe, deck(card, 0.5, 1e-6), os.path.join(work, name))
        scratch_runs.check_refused(name, code, out, message, "CONNECTOR_GLUE")
    print("refusals: %d glue decks stopped" % len(cases))


CASES = {
    "surface_opening": surface_opening,
    "surface_compression": surface_compression,
    "refusals": refusals,
    "line_opening": line_opening,
    "line_shear": line_shear,
    "both_kinds": both_kinds,
    "continued": continued,
    "triangle_areas": triangle_areas,
    "line_placement": line_placement,
    "mixed_mode": mixed_mode,
    "free_lap": free_lap,
    "fast_pull": fast_pull,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "glue"))
