#!/usr/bin/env python3
"""Self-piercing rivet decks, written here from their parameters, run in a
fresh folder and checked against the answers of the rivet law.

Two elastic blocks meet at x = 0: the slave block on the negative side is
held, the master block is driven at a prescribed velocity. The rivet sits at
the origin with its axis along x; its cylinder takes ten nodes of each block,
symmetric about the axis, so each side's point lies on the axis.

usage: run_case.py <kestrom> <case>
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "restart"))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402
from case_modules import load_case  # noqa: E402

# Columns of "spr.out".
TIME, ID, DAMAGE, FX, FY, FZ, TX, TY, TZ, DN, DS, ENERGY = range(12)

FN, FT, DN_, DT_, XIN, XIT = 1000.0, 600.0, 0.1, 0.05, 0.3, 0.4
A1, A2, A3 = 1.0, 0.8, 0.6


def run_ok(exe, text, folder, name="rivet.k", args=(), threads=2):
    return run_deck_ok(exe, text, folder, name, args, threads)


def run(exe, text, folder, name="rivet.k", args=(), threads=2):
    return run_deck(exe, text, folder, name, args, threads)


def block(part, x0, first_node, first_element, nx=2, ny=4, nz=4, h=0.5):
    nodes, elements, _ = scratch_runs.hex_block(
        (nx, ny, nz), lambda i, j, k: (x0 + i * h, (j - ny / 2) * h, (k - nz / 2) * h), part,
        first_node, first_element)
    return ["*PART", '"p%d"' % part, "%d, 1" % part, "*NODE"] + nodes + \
        ["*ELEMENT_SOLID"] + elements


def rivet_cards(rid=7, R=0.6, h=0.6, mass=0.01, law=None, title="rivet"):
    law = law or (FN, FT, DN_, DT_, XIN, XIT, A1, A2, A3)
    return ["*CONNECTOR_SPR"] + (['"%s"' % title] if title else []) + \
        ["%d, 1, 2, 1" % rid,
         ", ".join("%.9g" % v for v in (R, h, mass) + tuple(law[:5])),
         ", ".join("%.9g" % v for v in law[5:])]


def deck(t_end, dt, velocity_curve, direction, extra=(), dump_dt=None, ascii_dt=None):
    """The master block moves along `direction` (1 x, 2 y) by the curve."""
    held = {1: 5, 2: 6}[direction]
    lines = ["*KEYWORD", "*TIME", "%.9g, 0.0, 0.0, %.9g" % (t_end, dt),
             "*OUTPUT", "1.0, %.9g, %.9g" % (ascii_dt or dt, dump_dt or 10 * t_end),
             "*MAT_ELASTIC", "1, 1000.0, 1.0e7, 0.3"] + \
        block(1, -1.0, 1, 1) + block(2, 0.0, 1001, 1001) + \
        ["*COORDINATE_SYSTEM_FIXED", "1, 0.0, 0.0, 0.0", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
         "*BC_MOTION", "6, 1, 7, 0",
         "*BC_MOTION", "6, 2, %d, 0" % held, "1, %d, 5, 1.0" % direction] + \
        ["*CURVE", "5"] + ["%.9g, %.9g" % p for p in velocity_curve] + \
        rivet_cards() + list(extra) + ["*END", ""]
    return "\n".join(lines)


def rivet_cards_text():
    return "\n".join(rivet_cards()) + "\n"


def rivet_rows(folder):
    old = os.getcwd()
    os.chdir(folder)
    try:
        return rows("spr.out")
    finally:
        os.chdir(old)


def softening(X, xp):
    return 1 - (1 - X / xp) ** 6 if X < xp else 1 - (X - xp) / (1 - xp)


def monotonic(exe, work, direction, peak, scale, xp, label):
    v = 1.0
    t_end = 1.2 * scale / v
    folder = os.path.join(work, label)
    run_ok(exe, deck(t_end, 1e-4, [(0.0, v), (10.0, v)], direction), folder)
    out = rivet_rows(folder)
    check(out and all(int(r[ID]) == 7 for r in out), "%d rows" % len(out))
    col = DN if direction == 1 else DS
    other = DS if direction == 1 else DN
    f_axis = FX if direction == 1 else FY
    check(all(r[other] <= 1e-12 * scale for r in out), "%s: the other displacement moves" % label)
    nearest = min(out, key=lambda r: abs(r[col] / scale - xp))
    check(near(abs(nearest[f_axis]), peak, 0.01), "%s: force %g at xi = %g, expected %g" %
          (label, nearest[f_axis], nearest[col] / scale, peak))
    # The force pulls the slave side towards the master.
    check(nearest[f_axis] > 0.0, "%s: force sign %g" % (label, nearest[f_axis]))
    for r in out:
        X = r[col] / scale
        if X >= 1.0 + 1e-4:
            check(r[f_axis] == 0.0 and r[DAMAGE] == 1.0, "%s: force %g at xi %g" %
                  (label, r[f_axis], X))
        elif X > 0.0:
            expected = peak * softening(X, xp)
            check(abs(r[f_axis] - expected) <= 1e-4 * peak, "%s: force %g at xi %g, law %g" %
                  (label, r[f_axis], X, expected))
    energy = out[-1][ENERGY]
    expected = peak * scale * (6 * xp / 7 + (1 - xp) / 2)
    check(near(energy, expected, 0.01), "%s: energy %g, expected %g" % (label, energy, expected))
    print("%s: peak %.6g at xi %.4g, energy %.6g (%.6g)" %
          (label, nearest[f_axis], nearest[col] / scale, energy, expected))


def pull_out(exe, work):
    monotonic(exe, work, 1, FN, DN_, XIN, "pull-out")


def shear(exe, work):
    monotonic(exe, work, 2, FT, DT_, XIT, "shear")


def unloading(exe, work):
    """Pulled to a damage of 0.5 and pushed back: the force falls on the
    secant Fn g(w) / (dn w) towards zero at zero displacement."""
    v, turn = 1.0, 0.5 * DN_
    run_ok(exe, deck(2 * turn / v, 1e-4, [(0.0, v), (turn / v, v), (turn / v + 1e-9, -v),
                                          (10.0, -v)], 1), work)
    out = rivet_rows(work)
    omega = max(r[DAMAGE] for r in out)
    check(near(omega, 0.5, 0.01), "damage %g" % omega)
    secant = FN * softening(omega, XIN) / (DN_ * omega)
    back = [r for r in out if r[TIME] > turn / v + 2e-4 and r[DN] > 1e-3 * DN_]
    check(len(back) > 100, "%d rows on the way back" % len(back))
    for r in back:
        check(r[DAMAGE] == omega, "damage %g on the way back" % r[DAMAGE])
        check(abs(r[FX] - secant * r[DN]) <= 2e-4 * FN, "force %g at %g, secant %g" %
              (r[FX], r[DN], secant * r[DN]))
    print("unloading: secant %.6g over %d rows" % (secant, len(back)))


# ---- Continued runs -------------------------------------------------------------------------
CONTACT = ["*CONTACT", '"blocks"', "         1         0         0",
           "         6         1         6         2       0.0     1e+12",
           "         0       0.0         0         0",
           "         0         0         0       0.0         0         2"]


def continued(exe, work):
    """A rivet in mixed mode, a hinge pendulum beside it and a contact
    between the riveted blocks: the run dumped at 60 % of its time and
    continued with "d=" ends with a dump bitwise equal to the whole run's and
    with its rows; the whole run gives the same files and dumps at 1 and 4
    threads."""
    joints = load_case("joints")
    t_end = 0.1
    pendulum = joints.pivot(part=3, first_node=5001, first_element=5001) + \
        joints.bar(1.0, 0.02, 10, joints.THETA0, part=4, first_node=6001, first_element=6001) + \
        ["*COORDINATE_SYSTEM_FIXED", "3, 0.0, 0.0, 0.0", "1.0, 0.0, 0.0, 0.0, 1.0, 0.0"] + \
        joints.gravity(9.81) + \
        joints.joint_card(7, 4, sides=(6, 3, 6, 4), systems=(3, 0), damping=0.1,
                          friction=(0.0, 0.0, 0.01))
    text = deck(t_end, 1e-4, [(0.0, 1.0), (10.0, 1.0)], 2, extra=pendulum + CONTACT,
                dump_dt=0.6 * t_end, ascii_dt=2e-3)
    # The master block moves along the diagonal of x and y: mixed mode.
    text = text.replace("*BC_MOTION\n6, 2, 6, 0\n1, 2, 5, 1.0",
                        "*BC_MOTION\n6, 2, 3, 0\n1, 1, 5, 0.5\n1, 2, 5, 0.5")
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, ("spr.out", "rigid_body_joint.out", "energy.out"),
        continued_rows=("spr.out", "rigid_body_joint.out"))
    out = rivet_rows(whole[1])
    check(max(r[DN] for r in out) > 0.0 and max(r[DS] for r in out) > 0.0 and
          out[-1][DAMAGE] > 0.0, "the rivet is not loaded in mixed mode: %r" % out[-1])
    print("continued: %d rivet rows, dumps and files equal" % len(out))


# ---- Result records -------------------------------------------------------------------------
def records(exe, work):
    """Three rivets pulled out to damages 0.1, 0.5 and 0.9 at a frame: the
    result database lists their IDs, their drawn segments and radii, their
    damages and one min/max slot each, read back by the scripts' reader."""
    sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
    import zek
    t_frame, v = 0.005, 1.0
    damages = (0.1, 0.5, 0.9)
    extra = []
    for rid, X in zip((7, 8, 9), damages):
        law = (FN, FT, v * t_frame / X, DT_, XIN, XIT, A1, A2, A3)
        extra += rivet_cards(rid=rid, law=law, title="r%d" % rid)
    text = deck(2 * t_frame, 1e-4, [(0.0, v), (10.0, v)], 1, extra=extra)
    text = text.replace(rivet_cards_text(), "")
    text = text.replace("*OUTPUT\n1.0,", "*OUTPUT\n%.9g," % t_frame)
    run_ok(exe, text, work)
    _, main = zek.read(os.path.join(work, "kestrom.zek"), True)
    ids = [r for r in main if r.kind() == 1033]
    check(len(ids) == 1 and ids[0].ints(8) == [7, 8, 9], "record 1033 %r" %
          [r.ints(8) for r in ids])
    db = zek.Database(work)
    frames = db.frames()
    number = min(frames, key=lambda f: abs(f[1] - t_frame))[0]
    frame = db.frame(number)
    rivets = [r for r in frame.records if r.kind() == 1034]
    check(len(rivets) == 1 and len(rivets[0].floats(8)) == 3 * 14, "record 1034 %r" %
          [len(r.data) for r in rivets])
    values = rivets[0].floats(8)
    for k in range(3):
        seg = values[14 * k:14 * k + 14]
        check(seg[12] == seg[13] == struct.unpack("<f", struct.pack("<f", 0.6))[0],
              "radii %r" % seg[12:])
        # The drawn segments lie on the axis, h long.
        check(abs(seg[3] - seg[0] - 0.6) < 1e-5 and abs(seg[1]) < 1e-6, "segment %r" % seg[:6])
    scalars = [r for r in frame.records if r.kind() == 1035]
    check(len(scalars) == 1 and scalars[0].name(8) == "Damage", "record 1035 %r" %
          [r.name(8) for r in scalars])
    got = scalars[0].floats(48)
    # The frame shows the damage of the cycle's rivet pass, which measured the
    # sides where they stood one step before.
    t = [f[1] for f in frames if f[0] == number][0] - 1e-4
    check(len(got) == 3 and all(abs(g - X * t / t_frame) <= 1e-5 for g, X in zip(got, damages)),
          "damages %r at t = %g" % (got, t))
    # The frame's min/max record (main file): per quantity its name, entity
    # kind and attribute, then per slot its group kind, group ID and extremes.
    minmax = [r for r in main if r.kind() == 1021 and r.frame() == number]
    check(len(minmax) == 1, "%d min/max records of frame %d" % (len(minmax), number))
    d, count, at, slots = minmax[0].data, minmax[0].word(2), 12, []
    while at < len(d):
        name = d[at:at + 40].split(b"\0", 1)[0].decode()
        kind, attribute = struct.unpack_from("<2i", d, at + 40)
        at += 48
        for k in range(count):
            group_kind, group_id = struct.unpack_from("<2i", d, at)
            lo, hi = struct.unpack_from("<2f", d, at + 8)
            at += 16
            if kind == 16:
                slots.append((name, attribute, group_kind, group_id, lo, hi))
    check([e[:4] for e in slots] == [("Damage", 53, 6, rid) for rid in (7, 8, 9)],
          "slots %r" % slots)
    check(all(e[4] == e[5] == g for e, g in zip(slots, got)), "slot extremes %r" % slots)
    print("records: damages %r in three slots" % got)


# ---- Refused input --------------------------------------------------------------------------
def refusals(exe, work):
    """Faulty rivet commands stop the run with their message, naming the
    command; values that would divide the law by zero are refused too."""
    good = "\n".join(rivet_cards()) + "\n"
    law = [FN, FT, DN_, DT_, XIN, XIT, A1, A2, A3]

    def with_law(k, value):
        changed = list(law)
        changed[k] = value
        return "\n".join(rivet_cards(law=changed)) + "\n"
    cases = [
        ("csys", good.replace("7, 1, 2, 1", "7, 1, 2, 9"), "Invalid coordinate system ID"),
        ("slave", good.replace("7, 1, 2, 1", "7, 5, 2, 1"), "Invalid part ID"),
        ("master", good.replace("7, 1, 2, 1", "7, 1, 5, 1"), "Invalid part ID"),
        ("far", good.replace("0.6, 0.6, 0.01", "0.01, 0.01, 0.01").replace(
            "*CONNECTOR_SPR", "*COORDINATE_SYSTEM_FIXED\n2, 5.0, 5.0, 5.0\n"
            "1.0, 0.0, 0.0, 0.0, 1.0, 0.0\n*CONNECTOR_SPR").replace("7, 1, 2, 1", "7, 1, 2, 2"),
         "Can not find enough nodes near origin of coordinate system"),
        ("radius", good.replace("0.6, 0.6, 0.01", "0.0, 0.6, 0.01"), "Value must be larger than 0"),
        ("dn", with_law(2, -0.1), "Value must be larger than 0"),
        ("a3", with_law(8, 0.0), "Value must be larger than 0"),
        ("xin", with_law(4, 1.0), "Invalid value"),
        ("xit", with_law(5, 0.0), "Invalid value"),
        ("fn", with_law(0, -FN), "Invalid value"),
        ("ft", with_law(1, -FT), "Invalid value"),
    ]
    for name, cards, message in cases:
        text = deck(1e-3, 1e-4, [(0.0, 1.0), (10.0, 1.0)], 1).replace(good, cards)
        code, out = run(exe, text, os.path.join(work, name))
        scratch_runs.check_refused(name, code, out, message, "CONNECTOR_SPR")
    print("refusals: %d faulty commands stopped" % len(cases))


# ---- Element sides --------------------------------------------------------------------------
def element_sides(exe, work):
    """Coarse blocks whose nodes lie outside the cylinder: each side is the
    element the axis crosses. The axis runs along z in the face shared by
    the two slave elements, which both pass: the one with the smaller ID is
    taken (listed in its node order), weighted by its shape functions at the
    crossing point on that face; the master element is crossed through its
    middle."""
    sys.path.insert(0, os.path.join(HERE, "..", "restart"))
    import compare_dumps
    lines = ["*KEYWORD", "*TIME", "1.0e-3, 0.0, 0.0, 1.0e-4", "*OUTPUT", "1.0, 1.0e-4, 1.0e-3",
             "*MAT_ELASTIC", "1, 1000.0, 1.0e7, 0.3", "*PART", '"slave"', "1, 1", "*PART",
             '"master"', "2, 1", "*NODE"]
    points, ids = [], {}
    for x in (-1, 0, 1):
        for y in (-1, 1):
            for z in (-1, 0):
                ids[("s", x, y, z)] = len(points) + 1
                points.append((x, y, z))
    for x in (-1, 1):
        for y in (-1, 1):
            for z in (0, 1):
                ids[("m", x, y, z)] = len(points) + 1
                points.append((x, y, z))
    lines += ["%d, %g, %g, %g" % ((k + 1,) + p) for k, p in enumerate(points)]

    def hexa(side, x0, x1, z0, z1):
        order = [(x0, -1, z0), (x1, -1, z0), (x1, 1, z0), (x0, 1, z0), (x0, -1, z1), (x1, -1, z1),
                 (x1, 1, z1), (x0, 1, z1)]
        return [ids[(side,) + c] for c in order]
    first = hexa("s", -1, 0, -1, 0)
    master = hexa("m", -1, 1, 0, 1)
    lines += ["*ELEMENT_SOLID",
              "20, 1, " + ", ".join(map(str, hexa("s", 0, 1, -1, 0))),
              "10, 1, " + ", ".join(map(str, first)),
              "30, 2, " + ", ".join(map(str, master)),
              "*COORDINATE_SYSTEM_FIXED", "1, 0.0, 0.0, 0.0", "0.0, 0.0, 1.0, 1.0, 0.0, 0.0"] + \
        rivet_cards(R=0.5) + ["*END", ""]
    run_ok(exe, "\n".join(lines), work)
    dumps = sorted(f for f in os.listdir(work) if f.startswith("kestrom_database") and
                   f.endswith(".bin"))
    dump = compare_dumps.Dump(os.path.join(work, dumps[-1]))
    names = compare_dumps.slot_names()

    def array(pool, name, fmt):
        raw = compare_dumps.content(dump, pool, names[pool].index(name), len(names[pool]))
        return struct.unpack("<%d%s" % (len(raw) // struct.calcsize(fmt), fmt), raw)
    snode = list(array("i", "ip_spr_snode", "i")[:8])
    mnode = list(array("i", "ip_spr_mnode", "i")[:8])
    check(snode == first and mnode == master, "side nodes %r, %r" % (snode, mnode))
    check(list(array("i", "ip_spr_ptr_snode", "i")[:2]) == [1, 9] and
          list(array("i", "ip_spr_ptr_mnode", "i")[:2]) == [1, 9], "pointers")
    sfun = array("r", "ip_spr_sfun", "d")[:8]
    on_face = [0.25 if points[n - 1][0] == 0 else 0.0 for n in first]
    # The crossing point comes from the parametric location (to its tolerance).
    check(all(abs(w - e) < 1e-3 for w, e in zip(sfun, on_face)), "slave weights %r" % (sfun,))
    mfun = array("r", "ip_spr_mfun", "d")[:8]
    check(all(abs(w - 0.125) < 1e-12 for w in mfun), "master weights %r" % (mfun,))
    idata = array("i", "ip_spr_idata", "i")[:8]
    check(idata[0] == 7 and idata[1] == 1 and idata[4] == 3 and idata[7] == 3,
          "element words %r" % (idata,))
    rd = array("r", "ip_spr_rdata", "d")[:60]
    check(all(abs(a - b) < 1e-3 for a, b in zip(rd[0:6], (0, 0, -0.5, 0, 0, 0.5))),
          "side points %r" % (rd[0:6],))
    check(abs(rd[14] - 1.0) < 1e-9, "d0 %r" % rd[14])
    print("element sides: slave nodes %r, points %r" % (snode, rd[0:6]))


# ---- Files ----------------------------------------------------------------------------------
def file_layout(exe, work):
    """The echo of a rivet and the rows of "spr.out"; with a restart
    selection of the master block, the sensor file holds the sensor in the
    master block and the one in the slave block commented out."""
    extra = ["*OUTPUT_SENSOR", '"low"', "8, 1, -0.75, 0.25, 0.25, 0.0, 0, 0",
             "*OUTPUT_SENSOR", "9, 2, 0.75, 0.25, 0.25, 0.0, 0, 0",
             "*OUTPUT_STATE", "6, 2"]
    text = deck(2e-3, 1e-4, [(0.0, 1.0), (10.0, 1.0)], 1, extra=extra, dump_dt=2e-3,
                ascii_dt=1e-3)
    run_ok(exe, text, work)
    with open(os.path.join(work, "kestrom.info")) as f:
        info = f.read().splitlines()
    at = info.index("[ SPR CONNECTORS ]")
    labels = ["CONNECTOR ID", "TITLE", "Slave part ID", "Master part ID", "Coordinate system ID",
              "R", "h", "mass", "Fn", "Ft", "dn", "dt", "xin", "xit", "a1", "a2", "a3"]
    values = ["7", "rivet", "1", "2", "1", "0.6", "0.6", "0.005", "1000.0", "600.0", "0.1", "0.05",
              "0.3", "0.4", "1.0", "0.8", "0.6"]
    golden = ["[ SPR CONNECTORS ]", ""] + [("  " + k).ljust(30) + v for k, v in
                                          zip(labels, values)] + [""]
    check(info[at:at + len(golden)] == golden, "echo %r\nexpected %r" %
          (info[at:at + len(golden)], golden))
    with open(os.path.join(work, "spr.out")) as f:
        lines = f.read().splitlines()
    data = [l for l in lines if not l.startswith("#")]
    check(len(data) >= 2 and all(len(l) == 13 + 10 + 10 * 13 for l in data), "rows %r" % data)
    # Fn g(0.01) = 183.7 along the axis at a damage of 0.01.
    check(data[0].startswith(" 0.100000E-02         7  0.10000E-01  0.18406E+03"), "row %r" % data[0])
    with open(os.path.join(work, "kestrom_state_sensor1.k")) as f:
        sensors = f.read().splitlines()
    fields = lambda line: [v.strip() for v in line.split(",")]
    check(sensors[0] == "#*OUTPUT_SENSOR" and sensors[1] == '#"low"' and
          sensors[2].startswith("#") and fields(sensors[2][1:])[:2] == ["8", "1"] and
          sensors[3] == "*OUTPUT_SENSOR" and fields(sensors[4])[:2] == ["9", "2"] and
          sensors[5:] == ["*END"], "sensor file %r" % sensors)
    print("file layout: %d rows, sensor file %d lines" % (len(data), len(sensors)))


CASES = {
    "file_layout": file_layout,
    "element_sides": element_sides,
    "refusals": refusals,
    "records": records,
    "continued": continued,
    "pull_out": pull_out,
    "shear": shear,
    "unloading": unloading,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "rivets"))
