#!/usr/bin/env python3
"""Spot-weld decks, written here from their parameters, run in a fresh folder
and checked against the answers of the weld law.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402


def run(exe, text, folder, name="weld.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="weld.k", args=(), threads=None):
    return run_deck_ok(exe, text, folder, name, args, threads)


# ---- Stacked plates of hexahedra -------------------------------------------------------------
H = 0.01            # element edge and plate thickness
N = 2               # elements per side of each plate
RHO, E_PLATE = 7800.0, 2.0e11
# Weld: radius, search distance, mass, stiffness, strengths, fracture energies.
R, SEARCH, MASS, K = 0.003, 0.004, 1.0e-4, 1.0e7
FN, FT, WN, WT = 3000.0, 2000.0, 1.5, 1.0
WELD_STEP = 0.5 * math.sqrt(MASS / K)
WELD_AT = (0.005, 0.005, 0.0)


def sheet_mesh(size, length, width, thick, z0, first_node, first_element, part):
    """A sheet [0, length] x [0, width] x [z0, z0 + thick] of size x size
    elements, one through the thickness; its nodes on x = 0 and x = length."""
    nx, ny = int(round(length / size)), int(round(width / size))
    nodes, ids, ends = [], {}, ([], [])
    n = first_node
    for k in range(2):
        for j in range(ny + 1):
            for i in range(nx + 1):
                ids[(i, j, k)] = n
                nodes.append("%d, %.9g, %.9g, %.9g" % (n, i * size, j * size, z0 + k * thick))
                if i in (0, nx):
                    ends[i // nx].append(n)
                n += 1
    elements, e = [], first_element
    for j in range(ny):
        for i in range(nx):
            c = [ids[(i, j, 0)], ids[(i + 1, j, 0)], ids[(i + 1, j + 1, 0)], ids[(i, j + 1, 0)],
                 ids[(i, j, 1)], ids[(i + 1, j, 1)], ids[(i + 1, j + 1, 1)], ids[(i, j + 1, 1)]]
            elements.append("%d, %d, %s" % (e, part, ", ".join(map(str, c))))
            e += 1
    return nodes, elements, ends


def plate(first_node, first_element, part, z0, n_side=N):
    """An n_side x n_side x 1 plate on z in [z0, z0 + H]; node IDs from first_node."""
    nodes, elements, _ = sheet_mesh(H, n_side * H, n_side * H, H, z0, first_node, first_element,
                                    part)
    return nodes, elements


def stack(plates=2, gaps=None, n_side=N):
    """Plates 1 .. plates from z = -H upwards, plate p on part p, separated by
    the given gaps (none by default)."""
    gaps = gaps or [0.0] * (plates - 1)
    nodes, elements, z = [], [], -H
    per_plate = 2 * (n_side + 1) ** 2
    for p in range(plates):
        pn, pe = plate(1 + p * per_plate, 1 + p * n_side * n_side, p + 1, z, n_side)
        nodes += pn
        elements += pe
        z += H + (gaps[p] if p < len(gaps) else 0.0)
    return nodes, elements


def weld_card(rows_=(WELD_AT,), sheets=2, tol=0.0, gap=(0.0, 0.0), fn=FN, ft=FT, wn=WN, wt=WT,
              mass=MASS, k=K, h=SEARCH, table_id=5, weld_id=7, entity=(7, -100), title='"coupon weld"',
              r=R):
    table = ["*TABLE", "%d, 4" % table_id] + [
        "%d, %.9g, %.9g, %.9g" % (100 + i, p[0], p[1], p[2]) for i, p in enumerate(rows_)]
    return "\n".join(table + [
        "*CONNECTOR_SPOT_WELD", title, "%d, %d" % (weld_id, sheets),
        "%d, %d, %d, %g, %g, %g" % (entity[0], entity[1], table_id, tol, gap[0], gap[1]),
        "%g, %g, %g, %g, %g, %g, %g, %g" % (r, h, mass, k, fn, ft, wn, wt)])


def deck(weld, velocity, t_end, ascii_dt=1e-12, direction=3, extra="", dump_dt=1.0,
         plates=2, gaps=None, n_side=N, moving=None):
    nodes, elements = stack(plates, gaps, n_side)
    fixed = {1: "5", 2: "6", 3: "4"}[direction]  # the two directions not driven
    moving = moving or plates
    parts = []
    for p in range(1, plates + 1):
        parts += ["*PART", '"plate %d"' % p, "%d, 1" % p]
    motions = []
    for p in range(1, plates + 1):
        if p == moving:
            motions += ["*BC_MOTION", "6, %d, %s" % (p, fixed),
                        "1, %d, 42, %.9g" % (direction, velocity)]
        else:
            motions += ["*BC_MOTION", "6, %d, 7" % p]
    return "\n".join([
        "*KEYWORD",
        "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
        "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
        "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
        "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_PLATE)] + parts + [
        "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements + motions + [
        weld, extra.rstrip("\n"), "*END", ""]).replace("\n\n", "\n")


# Columns of spot_weld.out: time, id, enrg_e, enrg_d, F_n, F_t, dmg, nfail, dt.
W_EE, W_ED, W_FN, W_FT, W_DMG, W_NFAIL, W_DT = 2, 3, 4, 5, 6, 7, 8


def pull(exe, work, direction, strength, energy, column):
    """The upper plate pulled at constant slow speed: the weld force grows as
    k delta, peaks at the strength at delta0 = F/k, falls linearly to 0 at
    2 W / F, and the weld dies having dissipated W."""
    onset, failure = strength / K, 2.0 * energy / strength
    speed = 0.5
    t_end = 1.3 * failure / speed
    run_ok(exe, deck(weld_card(), speed, t_end, direction=direction), work)
    os.chdir(work)
    out = rows("spot_weld.out")
    check(len(out) > 300, "spot_weld.out holds %d rows" % len(out))
    check(all(int(r[1]) == 7 for r in out), "every row names weld 7")
    peak = max(r[column] for r in out)
    check(near(peak, strength, 0.02), "peak force %g, expected %g" % (peak, strength))
    for r in out:
        delta = speed * r[0]
        if r[W_NFAIL] != 0:
            continue
        if delta < 0.98 * onset:
            expected = K * delta
        elif delta > 1.02 * onset:
            expected = strength * (failure - delta) / (failure - onset)
        else:
            continue
        check(near(r[column], expected, 0.02, 0.01 * strength),
              "force %g at %g, expected %g" % (r[column], delta, expected))
    last = out[-1]
    check(last[W_NFAIL] == 1, "nfail %g at the end" % last[W_NFAIL])
    check(last[W_DMG] == 1.0, "damage %g at the end" % last[W_DMG])
    check(last[column] == 0.0, "force %g at the end" % last[column])
    check(near(last[W_ED], energy, 0.01), "dissipated %g, expected %g" % (last[W_ED], energy))
    failed_at = min(speed * r[0] for r in out if r[W_NFAIL] == 1)
    check(near(failed_at, failure, 0.02), "failed at %g, expected %g" % (failed_at, failure))
    check(near(out[0][W_DT], WELD_STEP, 1e-5), "dt column %g, expected %g" %
          (out[0][W_DT], WELD_STEP))
    return peak, last[W_ED]


def header_lines(name):
    with open(name) as f:
        return [line.rstrip("\n") for line in f if line.startswith("#")]


GOLDEN_HEAD = [
    "# UNIT SYSTEM: undefined",
    "#",
    "#" + "-" * 102 + "|--------|",
    "#" + " " * 48 + "title" + " " * 49 + "|   id   |",
    "#" + "-" * 102 + "|--------|",
    "#%" + "coupon weld (7)".ljust(100) + "%10d" % 7,
    "#",
    "#. Time {Time}",
    "#$ List id",
    "#! Elastic energy {Energy}",
    "#! Dissipated energy {Energy}",
    "#! Largest tensile force {Force}",
    "#! Largest shear force {Force}",
    "#! Maximum damage",
    "#! Number of failed connectors",
    "#! Critical time step size {Time}",
]


def lap_shear(exe, work):
    peak, ed = pull(exe, work, 1, FT, WT, W_FT)
    head = header_lines("spot_weld.out")
    check(head[:len(GOLDEN_HEAD)] == GOLDEN_HEAD, "spot_weld.out header:\n%s" % "\n".join(head))
    # Rows: "(e13.6,i10,5e13.5,i10,e13.6)".
    with open("spot_weld.out") as f:
        row = [line.rstrip("\n") for line in f if not line.startswith("#")][-1]
    check(len(row) == 13 + 10 + 5 * 13 + 10 + 13, "row width %d: %r" % (len(row), row))
    check(row[88:98].strip() == "1", "nfail field %r" % row[88:98])
    print("lap_shear: peak %g (Ft %g), enrg_d %g (Wt %g)" % (peak, FT, ed, WT))


def cross_tension(exe, work):
    peak, ed = pull(exe, work, 3, FN, WN, W_FN)
    print("cross_tension: peak %g (Fn %g), enrg_d %g (Wn %g)" % (peak, FN, ed, WN))


def info_values(folder, label):
    """The values of the info-file lines with the label (30-column field)."""
    out = []
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line[:30].rstrip() == "  " + label:
                out.append(line[30:].strip())
    return out


def attention_lines(folder):
    with open(os.path.join(folder, "kestrom.att")) as f:
        return [line.rstrip("\n") for line in f]


def stacks(exe, work):
    """Two sheets give one point, three give two, and the number of sheets 2
    on three gives one; a second table row at the first one's place finds
    its pairs taken and is listed as unconnected."""
    cases = [("two", 2, 2, 1), ("three", 3, 3, 2), ("three_of_two", 3, 2, 1),
             ("sheets_one", 3, 1, 1), ("sheets_zero", 3, 0, 1)]
    mid = (0.005, 0.005, 0.0)
    # In the middle sheet, within reach of both of its faces.
    centre = (0.005, 0.005, 0.5 * H)
    for name, plates, sheets, points in cases:
        folder = os.path.join(work, name)
        card = weld_card(sheets=sheets, rows_=(centre,), h=0.8 * H)
        run_ok(exe, deck(card, 0.0, 1e-6, plates=plates, moving=1), folder)
        got = info_values(folder, "Valid spot welds")
        check(got == [str(points)], "%s: valid spot welds %s, expected %d" % (name, got, points))
        check(info_values(folder, "Unconnected spot welds") == ["0"], "%s: unconnected" % name)
    folder = os.path.join(work, "duplicate")
    screen = run_ok(exe, deck(weld_card(rows_=(mid, mid)), 0.0, 1e-6), folder)
    check(info_values(folder, "Valid spot welds") == ["1"], "duplicate: one point")
    check(info_values(folder, "Unconnected spot welds") == ["1"], "duplicate: one unconnected")
    att = attention_lines(folder)
    head = att.index("Unconnected spot welds:")
    check(att[head + 1].strip() == "" and
          att[head + 2] == "Command ID        ID         X         Y         Z",
          "duplicate: attention head %s" % att[head:head + 3])
    check(att[head + 3] == "%10d%10d%10s%10s%10s" % (7, 101, "0.500E-02", "0.500E-02", "0.000E+00"),
          "duplicate: attention row %r" % att[head + 3])
    check(att[head + 4].strip() == "", "duplicate: a blank line closes the list")
    check(any(line.strip() == "Failed to position point connectors (*CONNECTOR_SPOT_WELD)"
              for line in screen.splitlines()),
          "duplicate: the attention summary names the spot welds")
    # A point far off the mesh and the grid: unconnected, no failure.
    folder = os.path.join(work, "outside")
    run_ok(exe, deck(weld_card(rows_=(mid, (5.0, 5.0, 5.0))), 0.0, 1e-6), folder)
    check(info_values(folder, "Unconnected spot welds") == ["1"], "outside: one unconnected")
    # A weld whose radius reaches beyond its faces (half their diagonal) is
    # named in the attention file; one within its faces is not.
    wide = "Spot weld load spread over the faces within its radius: command 7, weld 100"
    check(not any(line.startswith(wide) for line in attention_lines(os.path.join(work, "two"))),
          "a weld within its faces is named as wide")
    folder = os.path.join(work, "wide")
    run_ok(exe, deck(weld_card(r=0.75 * H * math.sqrt(2.0)), 0.0, 1e-6), folder)
    att = attention_lines(folder)
    named = [i for i, line in enumerate(att) if line.startswith(wide)]
    check(named, "wide: no attention line in %s" % att)
    # Its radius and the face's diagonal follow, whole.
    figures = "  R %.3E, face size %.3E" % (0.75 * H * math.sqrt(2.0), H * math.sqrt(2.0))
    check(named and named[0] + 1 < len(att) and att[named[0] + 1] == figures,
          "wide: the line after the weld's is not %r: %s" % (figures, att[named[0]:named[0] + 2]))
    print("stacks: 1, 2 and 1 points; a duplicate row and a point off the grid unconnected; a "
          "radius beyond the faces named")


GAP = 0.001


def gap_anchors(exe, work):
    """Plates a gap apart, sheared: a pair whose gap lies between the limits
    is anchored in the elements (initial length 0), so the weld pulls
    k u from the start; without the limits the face-anchored point of
    initial length GAP is first hardly stretched (k (sqrt(GAP^2 + u^2) - GAP)).
    An element-anchored point with Ft = 0 carries load and never fails."""
    speed = 0.5
    t_end = 0.5 * (FT / K) / speed
    weld_at = (0.005, 0.005, 0.5 * GAP)
    peaks = {}
    for name, gap, ft in (("elements", (0.5 * GAP, 2.0 * GAP), FT), ("faces", (0.0, 0.0), FT),
                          ("elements_no_shear_strength", (0.5 * GAP, 2.0 * GAP), 0.0),
                          ("at_limit", (GAP, 2.0 * GAP), FT)):
        folder = os.path.join(work, name)
        card = weld_card(rows_=(weld_at,), gap=gap, ft=ft, tol=2.0 * GAP)
        run_ok(exe, deck(card, speed, t_end, direction=1,
                         gaps=[GAP]), folder)
        out = rows(os.path.join(folder, "spot_weld.out"))
        check(all(r[W_NFAIL] == 0 for r in out), "%s: no failure" % name)
        check(all(r[W_DMG] == 0.0 for r in out), "%s: no damage" % name)
        u = speed * out[-1][0]
        force = math.hypot(out[-1][W_FN], out[-1][W_FT])
        peaks[name] = (u, force)
    for name in ("elements", "elements_no_shear_strength"):
        u, force = peaks[name]
        check(near(force, K * u, 0.03), "%s: force %g at %g, expected %g" % (name, force, u, K * u))
    for name in ("faces", "at_limit"):
        u, force = peaks[name]
        expected = K * (math.hypot(GAP, u) - GAP)
        check(near(force, expected, 0.03), "%s: force %g at %g, expected %g" %
              (name, force, u, expected))
    print("gap_anchors: element-anchored %g, face-anchored %g" %
          (peaks["elements"][1], peaks["faces"][1]))


def node_welds(exe, work):
    """Two node welds with the same property form one record with the first
    weld's ID; a node named again by a later command takes its data and
    leaves the earlier weld unconnected. Pulled apart the record behaves as
    two table points."""
    # Nodes of plate 1 at its top face (z = 0): (0.01, 0.01) is node 13 + 9 = 14?
    per_layer = (N + 1) ** 2
    top = lambda i, j: 1 + per_layer + j * (N + 1) + i  # noqa: E731
    prop = "\n".join(["*PROP_SPOT_WELD", '"node property"', "3",
                      "%g, %g, %g, %g, %g, %g, %g, %g" % (R, SEARCH, MASS, K, FN, FT, WN, WT),
                      "0.5, 0, 0, 0, 0, 0, 0, 0"])
    nodes = "\n".join([
        "*CONNECTOR_SPOT_WELD_NODE", "21, %d, 3, 2, 0, 0" % top(1, 1),
        "*CONNECTOR_SPOT_WELD_NODE", "22, %d, 3, 2, 0, 0" % top(0, 0),
        "*CONNECTOR_SPOT_WELD_NODE", "23, %d, 3, 2, 0, 0" % top(2, 2),
        "*CONNECTOR_SPOT_WELD_NODE", "24, %d, 3, 2, 0, 0" % top(2, 2)])
    speed = 0.5
    failure = 2.0 * WN / FN
    t_end = 1.2 * failure / speed
    folder = os.path.join(work, "nodes")
    run_ok(exe, deck(prop + "\n" + nodes, speed, t_end, direction=3), folder)
    out = rows(os.path.join(folder, "spot_weld.out"))
    check(all(int(r[1]) == 21 for r in out), "node welds: one record with ID 21")
    peak = max(r[W_FN] for r in out)
    check(near(peak, FN, 0.02), "node welds: peak %g, expected %g" % (peak, FN))
    check(out[-1][W_NFAIL] == 3, "node welds: %g failed, expected 3" % out[-1][W_NFAIL])
    check(near(out[-1][W_ED], 3 * WN, 0.01), "node welds: dissipated %g" % out[-1][W_ED])
    check(info_values(folder, "Connected") == ["yes", "yes", "no", "yes"],
          "node welds: connected %s" % info_values(folder, "Connected"))
    with open(os.path.join(folder, "spot_weld.out")) as f:
        titles = [line for line in f if line.startswith("#%")]
    check(len(titles) == 1 and titles[0].split()[-1] == "3" and "node property" in titles[0],
          "node welds: title table %s" % titles)
    check(info_values(folder, "SPOT WELD PROPERTY ID") == ["3"], "node welds: property echo")
    print("node_welds: one record, peak %g, %d failed" % (peak, out[-1][W_NFAIL]))


def refusals(exe, work):
    """Weld values that make no weld stop the run with their message."""
    base = dict()
    cases = [("mass", weld_card(mass=0.0), "Invalid spot weld mass"),
             ("negative_mass", weld_card(mass=-1e-4), "Invalid spot weld mass"),
             ("stiffness", weld_card(k=0.0), "Invalid spot weld stiffness"),
             ("negative_stiffness", weld_card(k=-1.0), "Invalid spot weld stiffness"),
             ("ductility_normal", weld_card(wn=0.45 * FN * FN / K), "Ductility parameter too small"),
             ("ductility_shear", weld_card(wt=0.45 * FT * FT / K), "Ductility parameter too small"),
             ("entity", weld_card(entity=(7, -1)), "Invalid entity ID"),
             ("table", weld_card().replace("*CONNECTOR_SPOT_WELD\n\"coupon weld\"\n7, 2\n7, -100, 5",
                                           "*CONNECTOR_SPOT_WELD\n\"coupon weld\"\n7, 2\n7, -100, 6"),
              "Invalid table ID")]
    for name, card, message in cases:
        code, out = run(exe, deck(card, 0.5, 1e-6), os.path.join(work, name))
        scratch_runs.check_refused(name, code, out, message, "CONNECTOR_SPOT_WELD")
    node_cases = [("node", "*CONNECTOR_SPOT_WELD_NODE\n21, 9999, 3, 2, 0, 0", "Invalid node ID"),
                  ("property", "*CONNECTOR_SPOT_WELD_NODE\n21, 14, 4, 2, 0, 0", "Invalid value")]
    prop = "\n".join(["*PROP_SPOT_WELD", '"p"', "3",
                      "%g, %g, %g, %g, %g, %g, %g, %g" % (R, SEARCH, MASS, K, FN, FT, WN, WT),
                      "0, 0, 0, 0, 0, 0, 0, 0"])
    for name, card, message in node_cases:
        code, out = run(exe, deck(prop + "\n" + card, 0.5, 1e-6), os.path.join(work, name))
        scratch_runs.check_refused(name, code, out, message, "CONNECTOR_SPOT_WELD_NODE")
    # A node weld in a deck without any property is refused, not dropped.
    code, out = run(exe, deck(node_cases[1][1], 0.5, 1e-6), os.path.join(work, "no_property"))
    scratch_runs.check_refused("no_property", code, out, "Invalid value", "CONNECTOR_SPOT_WELD_NODE")
    print("refusals: %d spot-weld decks stopped" % (len(cases) + len(node_cases) + 1))


def continued(exe, work):
    """Many welds on a wide coupon, sheared and opened at once: the run
    dumped halfway and continued with "d=" ends with a dump bitwise equal to
    the uninterrupted run's and writes its rows; 1 and 4 threads agree."""
    n_side = 12
    spots = [((i + 0.5) * H, (j + 0.5) * H, 0.0) for j in range(n_side) for i in range(n_side)]
    speed = 0.5
    t_end = 0.8 * (2.0 * WN / FN) / speed
    text = deck(weld_card(rows_=spots), speed, t_end, ascii_dt=t_end / 40.0,
                dump_dt=0.5 * t_end, n_side=n_side, direction=3)
    names = ("spot_weld.out", "energy.out")
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, names, continued_rows=names[:1], kinds="rs")
    print("continued: %d weld rows after the dump, dumps bitwise equal" %
          len(data_lines(cont, "spot_weld.out")))


def node_set(sid, nodes):
    return ["*SET_NODE", "%d" % sid] + [
        ", ".join(map(str, nodes[i:i + 8])) for i in range(0, len(nodes), 8)]


def shear_pull(exe, work):
    """Two 1 mm sheets of a perfectly plastic steel, one weld of radius 3 mm
    between them, the upper sheet pulled along its length by its far edge
    while the lower sheet is held at its near edge. The weld's shear strength
    lies below the sheets' net section but above what one small face can pass
    on before it yields: a weld joined at one face per sheet yields the sheet
    at its face on a fine mesh and never fails. Spread over the faces within
    its radius it carries its strength and fails at the same load for 2, 1
    and 0.5 mm sheet elements."""
    length, width, thick = 0.016, 0.010, 0.001
    ft, wt, k, radius = 1200.0, 0.12, 1.0e7, 0.003
    speed, t_end = 1.0, 3.2e-4
    # The weld peaks near 130 us and fails near 200 us: the dump halfway
    # holds it softening.
    loads = {}
    for size in (0.002, 0.001, 0.0005):
        lower = sheet_mesh(size, length, width, thick, -thick, 1, 1, 1)
        upper = sheet_mesh(size, length, width, thick, 0.0, len(lower[0]) + 1,
                           len(lower[1]) + 1, 2)
        weld = weld_card(rows_=((0.009, 0.005, 0.0),), r=radius, h=0.5 * thick, mass=1.0e-6,
                         k=k, fn=2.0 * ft, ft=ft, wn=4.0 * wt, wt=wt)
        text = "\n".join([
            "*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
            "*OUTPUT", "1.0, %g, %g" % (t_end / 500.0, 0.5 * t_end),
            "*CURVE", "42", "0.0, 1.0", "10.0, 1.0",
            "*MAT_JC", '"plastic steel"', "1, %g, 2.0e11, 0.3" % RHO,
            "2.0e8, 0.0, 1.0, 0.0, 1.0, 293.0, 1800.0, 1.0",
            "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1",
            "*NODE"] + lower[0] + upper[0] + ["*ELEMENT_SOLID"] + lower[1] + upper[1] +
            node_set(1, lower[2][0]) + node_set(2, upper[2][1]) + [
            "*BC_MOTION", "6, 1, 3", "*BC_MOTION", "6, 2, 3",
            "*BC_MOTION", "1, 1, 7",
            "*BC_MOTION", "1, 2, 5", "1, 1, 42, %g" % speed,
            weld, "*END", ""])
        folder = os.path.join(work, "%g" % (size * 1000.0))
        os.makedirs(folder)
        whole, _ = scratch_runs.whole_and_continued(
            run_ok, exe, text, folder, ("spot_weld.out",), continued_rows=("spot_weld.out",),
            kinds="rs")
        out = rows(os.path.join(whole[1], "spot_weld.out"))
        check(out[-1][W_NFAIL] == 1, "%g mm: the weld did not fail (largest F_t %g)" %
              (size * 1e3, max(r[W_FT] for r in out)))
        loads[size] = max(r[W_FT] for r in out)
        check(near(out[-1][W_ED], wt, 0.05), "%g mm: dissipated %g, expected %g" %
              (size * 1e3, out[-1][W_ED], wt))
    low, high = min(loads.values()), max(loads.values())
    check(high <= 1.1 * low, "failure loads %s" % loads)
    for size, load in loads.items():
        check(near(load, ft, 0.05), "%g mm: failure load %g, strength %g" % (size * 1e3, load, ft))
    print("shear_pull: failure loads %s N at 2, 1 and 0.5 mm elements" %
          ", ".join("%.0f" % loads[s] for s in (0.002, 0.001, 0.0005)))


def spread_mass(exe, work):
    """A weld of radius 3 mm between two free 1 mm sheets of 1 and 0.5 mm
    elements, spreading its force over the faces within its radius, puts its
    mass where that force acts: half the weld's mass m on each sheet, on more
    nodes than one face has, none beyond R and an element of the weld's
    point, centred on it (1 % of R) -- the nodal masses of the dump less
    those of the same joint with a weld of twice the mass. With the upper sheet set
    sliding, part.out's row of all parts holds the sheets' mass and m and
    keeps the start's momentum within 0.1 %, and the energy balance holds;
    alike at 1 and 4 threads and continued bitwise from a dump halfway."""
    length, width, thick, radius, m = 0.016, 0.010, 0.001, 0.003, 2.0e-4
    at, v, t_end = (0.009, 0.005, 0.0), 2.0, 2.0e-5
    for size in (0.001, 0.0005):
        lower = sheet_mesh(size, length, width, thick, -thick, 1, 1, 1)
        upper = sheet_mesh(size, length, width, thick, 0.0, len(lower[0]) + 1,
                           len(lower[1]) + 1, 2)
        coords = [tuple(map(float, line.split(",")[1:])) for line in lower[0] + upper[0]]
        masses, runs = {}, {}
        for label, weld_mass in (("weld", m), ("double", 2.0 * m)):
            weld = weld_card(rows_=(at,), r=radius, h=0.5 * thick, mass=weld_mass, k=K)
            text = "\n".join([
                "*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
                "*OUTPUT", "1.0, %g, %g" % (t_end / 20.0, 0.5 * t_end),
                "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_PLATE),
                "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1",
                "*NODE"] + lower[0] + upper[0] + ["*ELEMENT_SOLID"] + lower[1] + upper[1] + [
                "*INITIAL_VELOCITY", "6, 2, %g, 0.0, 0.0" % v, weld, "*END", ""])
            folder = os.path.join(work, "%g_%s" % (size * 1000.0, label))
            os.makedirs(folder)
            whole, _ = scratch_runs.whole_and_continued(
                run_ok, exe, text, folder, ("part.out", "energy.out", "spot_weld.out"),
                continued_rows=("part.out",), kinds="rs")
            runs[label] = whole[1]
            masses[label] = scratch_runs.dump_array(whole[1], "r", "ip_node_mass",
                                                    "kestrom_database2.bin")
        extra = [b - a for a, b in zip(masses["weld"], masses["double"])]
        first_upper = len(lower[0])
        for sheet, shares in (("lower", extra[:first_upper]), ("upper", extra[first_upper:])):
            placed = sum(shares)
            check(near(placed, 0.5 * m, 1e-9), "%g mm, %s sheet: weld mass %g, expected %g" %
                  (size * 1e3, sheet, placed, 0.5 * m))
        carrying = [i for i, e in enumerate(extra) if abs(e) > 1e-9 * m]
        check(len(carrying) > 8, "%g mm: the weld mass sits on %d nodes" % (size * 1e3,
                                                                            len(carrying)))
        reach = radius + 1.5 * size
        far = [coords[i] for i in carrying if math.hypot(coords[i][0] - at[0],
                                                         coords[i][1] - at[1]) > reach]
        check(not far, "%g mm: weld mass beyond the radius at %s" % (size * 1e3, far[:3]))
        for c in (0, 1):
            centre = sum(extra[i] * coords[i][c] for i in carrying) / m
            check(abs(centre - at[c]) <= 0.01 * radius, "%g mm: weld mass centred at %g, not %g"
                  % (size * 1e3, centre, at[c]))
        folder = runs["weld"]
        total = [r for r in rows(os.path.join(folder, "part.out")) if int(r[1]) == 0]
        sheets = 2.0 * RHO * length * width * thick
        check(near(total[0][3], sheets + m, 1e-5), "%g mm: mass %.7g, expected %.7g" %
              (size * 1e3, total[0][3], sheets + m))
        p0 = (0.5 * sheets + 0.5 * m) * v
        worst = max(abs(r[15] + r[18] - p0) for r in total)
        check(worst <= 1e-3 * p0, "%g mm: momentum moves by %.3g of %.3g N s" %
              (size * 1e3, worst, p0))
        energy = rows(os.path.join(folder, "energy.out"))
        drift = max(abs(r[-1] - energy[0][-1]) for r in energy)
        check(drift <= 1e-3 * energy[0][-1], "%g mm: balance moves by %.3g of %.3g J" %
              (size * 1e3, drift, energy[0][-1]))
        print("spread_mass: %g mm, weld mass on %d nodes, momentum within %.2g %%, balance "
              "within %.2g %%" % (size * 1e3, len(carrying), 100.0 * worst / p0,
                                  100.0 * drift / energy[0][-1]))


def free_pull(exe, work):
    """Two free elastic 1 mm sheets joined by one weld spreading over the
    faces within its radius; the upper sheet set sliding along x and lifting
    off along z, so that the weld is sheared and opened at once and its axis
    turns while it softens and fails. Nothing else takes energy: the
    balance holds the start's kinetic energy within 0.01 % at every output
    (the weld dissipates the work its force did, not the energy of a mix it
    has left), and the weld dissipates between its shear and its normal
    fracture energy."""
    length, width, thick, size = 0.016, 0.010, 0.001, 0.001
    ft, wt, k = 1200.0, 0.02, 1.0e8
    lower = sheet_mesh(size, length, width, thick, -thick, 1, 1, 1)
    upper = sheet_mesh(size, length, width, thick, 0.0, len(lower[0]) + 1, len(lower[1]) + 1, 2)
    weld = weld_card(rows_=((0.009, 0.005, 0.0),), r=0.003, h=0.5 * thick, mass=1.0e-6, k=k,
                     fn=2.0 * ft, ft=ft, wn=4.0 * wt, wt=wt)
    for vx, vz in ((10.0, 3.0), (10.0, 10.0)):
        t_end = 4.0 * (2.0 * wt / ft) / vx
        text = "\n".join([
            "*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
            "*OUTPUT", "1.0, %g, 1.0" % (t_end / 400.0),
            "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E_PLATE),
            "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1",
            "*NODE"] + lower[0] + upper[0] + ["*ELEMENT_SOLID"] + lower[1] + upper[1] + [
            "*INITIAL_VELOCITY", "6, 2, %g, 0.0, %g" % (vx, vz), weld, "*END", ""])
        folder = os.path.join(work, "%g_%g" % (vx, vz))
        run_ok(exe, text, folder)
        energy = rows(os.path.join(folder, "energy.out"))
        out = rows(os.path.join(folder, "spot_weld.out"))
        start = energy[0][-1]
        drift = max(abs(r[-1] - start) for r in energy)
        check(out[-1][W_NFAIL] == 1, "%g, %g m/s: the weld did not fail" % (vx, vz))
        check(any(0.0 < r[W_DMG] < 1.0 for r in out), "%g, %g m/s: no softening row" % (vx, vz))
        check(wt <= out[-1][W_ED] <= 4.0 * wt, "%g, %g m/s: dissipated %g" %
              (vx, vz, out[-1][W_ED]))
        check(drift <= 1e-4 * start, "%g, %g m/s: balance moves by %.3g of %.4g J (%.3g %%)" %
              (vx, vz, drift, start, 100.0 * drift / start))
        print("free_pull: %g, %g m/s, weld dissipated %.4g J, balance within %.2g %% of %.4g J"
              % (vx, vz, out[-1][W_ED], 100.0 * drift / start, start))


CASES = {
    "lap_shear": lap_shear,
    "cross_tension": cross_tension,
    "stacks": stacks,
    "gap_anchors": gap_anchors,
    "node_welds": node_welds,
    "refusals": refusals,
    "continued": continued,
    "shear_pull": shear_pull,
    "spread_mass": spread_mass,
    "free_pull": free_pull,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "spot_weld"))
