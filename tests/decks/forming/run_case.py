#!/usr/bin/env python3
"""Sheet thickness in forming runs through the real executable, read back
from the result frames through scripts/zek.py. The sheets are 4 x 4 x 1
hexahedra of 10 mm x 10 mm x 2 mm of an almost strengthless solid (E = 1 Pa)
whose nodes keep their initial velocities, so that every frame has a closed
form.

squash: the top nodes move down at 4 m/s: T = t - 4 time at every node of
every frame (1e-6 t), R = (1 - T / t) 100; linear and cubic hexahedra.

stretch: v_x = c x, v_z = -c' z with c t_end = 0.2 and c' t_end = 1 - 1/1.2:
plane strain at constant volume at the end (lambda = 1.2), T = t (1 - c'
time) on the way, R = 16.67 % in the last frame (linear and cubic
hexahedra); 1 and 4 threads of the linear sheet give the same frame files and
".out" files byte for byte.

cubic_rest: the sheet raised to cubic hexahedra moving as a rigid body:
T = t and R = 0 at every node of every frame, but at the node whose
INITIAL_THICKNESS (the later of two records) is 2.5 mm: R = 20 %.

restart: the keyword restart of the squashed sheet with an
INITIAL_THICKNESS carries the initial thicknesses as "*INITIAL_THICKNESS",
each value bit for bit in single precision: the continued deck built from it
reports the same R at that node.

dump_restart: the squashed sheet with an INITIAL_THICKNESS continued from
its halfway dump: the final dump is bitwise the whole run's and the
continued frames measure R against the kept T0; the wall thickness of the
sheet's faces in the final dump is the squashed one (it runs at every
output).

usage: run_case.py <kestrom> <case>
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from scratch_runs import (check, dump_array, hex_block, main, run_deck_ok,  # noqa: E402
                          run_threads, thread_free_contents, whole_and_continued)
import zek  # noqa: E402

N, A, T0 = 4, 0.01, 0.002
T_END = 1.0e-4
FRAME = 2.0e-5


def sheet(velocity, extra="", order=1, state=False, dump=False):
    """The deck of the sheet; velocity = (vx, dvx/dx, dvz/dz) about the origin."""
    nodes, elements, _ = hex_block((N, N, 1), lambda i, j, k: (A * i, A * j, T0 * k), 1)
    lines = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g, 0.0, 0.0, 1e-7" % T_END, "*OUTPUT",
             "%g, %g, %g" % (FRAME, FRAME, T_END / 2 if state or dump else 0.0)]
    if state:
        lines += ["*OUTPUT_STATE", "100"]
    lines += ["*MAT_ELASTIC", '"soft"', "1, 7850.0, 1.0, 0.3", "*PART", '"sheet"', "1, 1",
              "*OUTPUT_FORMING", "1", "*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    if order > 1:
        lines += ["*CHANGE_P-ORDER", "6, 1, %d, 0" % order]
    vx, dvx, dvz = velocity
    lines += ["*INITIAL_VELOCITY", "6, 1, %.9g, 0.0, 0.0" % vx, "0.0, 0.0, 0.0, %.9g, 0.0, %.9g" % (dvx, dvz)]
    return "\n".join(lines) + "\n" + extra + "*END\n"


def frames(folder, least=5):
    """(time, T, R) of every frame, T and R one value per node."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        f = db.frame(number)
        check("Thickness" in f.names() and "Thickness reduction" in f.names(),
              "frame %d holds no sheet thickness: %s" % (number, f.names()))
        out.append((time, [float(v) for v in f.array("Thickness")],
                    [float(v) for v in f.array("Thickness reduction")]))
    check(len(out) >= least, "%d frames" % len(out))
    return out


def expect_frames(folder, thickness, reduction):
    """Every node of every frame against thickness(time) and
    reduction(time, node index)."""
    for time, t, r in frames(folder):
        for n, (tn, rn) in enumerate(zip(t, r)):
            check(abs(tn - thickness(time)) <= 1e-6 * T0,
                  "t = %g node %d: T = %.9g, expected %.9g" % (time, n + 1, tn, thickness(time)))
            exact = reduction(time, n)
            check(abs(rn - exact) <= 1e-5 * max(abs(exact), 1.0),
                  "t = %g node %d: R = %.7g, expected %.7g" % (time, n + 1, rn, exact))


V = 4.0


SQUASH = (0.0, 0.0, -V / T0)


def squash(exe, work):
    for order in (1, 3):
        folder = os.path.join(work, "order%d" % order)
        run_deck_ok(exe, sheet(SQUASH, order=order), folder, "deck.k")
        expect_frames(folder, lambda time: T0 - V * time,
                      lambda time, n: V * time / T0 * 100.0)


C = 0.2 / T_END
CZ = (1.0 - 1.0 / 1.2) / T_END


STRETCH = (0.0, C, -CZ)


def stretch(exe, work):
    text = sheet(STRETCH)
    one = run_threads(exe, text, 1, "forming_stretch")
    four = run_threads(exe, text, 4, "forming_stretch")
    cubic = os.path.join(work, "cubic")
    run_deck_ok(exe, sheet(STRETCH, order=3), cubic, "deck.k")
    for folder in (one, cubic):
        expect_frames(folder, lambda time: T0 * (1.0 - CZ * time),
                      lambda time, n: CZ * time * 100.0)
    last_time, _, r = frames(one)[-1]
    check(abs(last_time - T_END) <= 1e-9, "last frame at %g" % last_time)
    check(all(abs(v - 100.0 / 6.0) <= 1e-3 for v in r), "R at the end: %s" % r[:4])
    # The frames and the histories (the main result file carries the date).
    names = sorted(n for n in os.listdir(one)
                   if (n.endswith(".zek") and n != "kestrom.zek") or n.endswith(".out"))
    check(len(names) >= 6, "outputs: %s" % names)
    for name in names:
        check(thread_free_contents(os.path.join(one, name)) ==
              thread_free_contents(os.path.join(four, name)),
              "%s differs between 1 and 4 threads" % name)


# Node 1 is a corner of the bottom face.
INITIAL = "*INITIAL_THICKNESS\n1, 0.004\n1, 0.0025\n"


def cubic_rest(exe, work):
    run_deck_ok(exe, sheet((1.0, 0.0, 0.0), INITIAL, order=3), work, "deck.k")
    expect_frames(work, lambda time: T0, lambda time, n: 20.0 if n == 0 else 0.0)


# A value whose 32-bit form needs nine digits to come back unchanged.
FINE = 0.00251234567


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def restart(exe, work):
    full = os.path.join(work, "full")
    run_deck_ok(exe, sheet(SQUASH, "*INITIAL_THICKNESS\n1, 0.004\n1, %.11g\n" % FINE, state=True),
                full, "deck.k")
    state = os.path.join(full, "kestrom_state1.k")
    with open(state) as f:
        text = f.read()
    check("*INITIAL_THICKNESS" in text, "no *INITIAL_THICKNESS in the state deck")
    block = text.split("*INITIAL_THICKNESS\n", 1)[1].split("*", 1)[0].split("\n")
    records = [line.split(",") for line in block if line.strip()]
    check(len(records) == 2 * (N + 1) ** 2, "%d thickness records" % len(records))
    # The kept value comes back bit for bit, not rounded to a few digits.
    check(int(records[0][0]) == 1 and single(float(records[0][1])) == single(FINE),
          "first record %s, expected %.9e" % (records[0], single(FINE)))
    check(all(abs(float(r[1]) - T0) < 1e-9 for r in records[1:]), "records %s" % records[1:3])
    # The continuation: the state deck's mesh and thicknesses, the squash
    # velocity kept, from the dump time on.
    half = T_END / 2
    cont = os.path.join(work, "continued")
    deck = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%g, 0.0, 0.0, 1e-7" % half, "*OUTPUT",
            "%g, %g, 0.0" % (FRAME / 2, FRAME / 2), "*MAT_ELASTIC", '"soft"', "1, 7850.0, 1.0, 0.3",
            "*PART", '"sheet"', "1, 1", "*OUTPUT_FORMING", "1", "*INCLUDE", state,
            "*INITIAL_VELOCITY", "6, 1, 0.0, 0.0, 0.0"]
    run_deck_ok(exe, "\n".join(deck) + "\n*END\n", cont, "deck.k")
    t0_run = frames(full)
    for time, t, r in frames(cont):
        # At rest from the dump on: the thickness the full run had at the dump.
        thick = T0 - V * half
        check(abs(t[0] - thick) <= 1e-6 * T0, "t = %g: T %g, expected %g" % (time, t[0], thick))
        check(abs(r[0] - (1.0 - thick / single(FINE)) * 100.0) <= 1e-4,
              "t = %g: R at node 1 %g" % (time, r[0]))
        check(abs(r[1] - (1.0 - thick / T0) * 100.0) <= 1e-4, "t = %g: R at node 2 %g" % (time, r[1]))
    check(len(t0_run) >= 5, "full run frames")


def dump_restart(exe, work):
    def run_ok(exe, text, folder, threads=None, args=()):
        return run_deck_ok(exe, text, folder, "deck.k", args, threads)

    whole, cont = whole_and_continued(run_ok, exe, sheet(SQUASH, INITIAL, dump=True), work,
                                  ("part.out", "energy.out"))
    # The continuation measures against the kept initial thicknesses.
    continued = frames(cont, 3)
    for time, t, r in continued:
        check(abs(t[0] - (T0 - V * time)) <= 1e-6 * T0, "t = %g: T = %g" % (time, t[0]))
        check(abs(r[0] - (1.0 - t[0] / 0.0025) * 100.0) <= 1e-4, "t = %g: R = %g" % (time, r[0]))
    check(continued[-1][0] > T_END * 0.99, "the continuation ends at %g" % continued[-1][0])
    # The wall thickness runs at every output too: the sheet's faces carry
    # the squashed thickness at the end, not the built one.
    faces = [v for v in dump_array(whole[1], "s", "ip_face_thickness", "kestrom_database2.bin")
             if v != 0.0]
    end = T0 - V * T_END
    check(len(faces) >= 2 * N * N, "%d faces with a thickness" % len(faces))
    check(all(abs(v - end) <= 1e-6 * T0 for v in faces),
          "face thicknesses %s, expected %g" % (sorted(set(faces))[:6], end))


def regularised(exe, work):
    """Without the forming switch a material with a regularised damage model
    has its wall thickness measured at every result frame too: the faces of
    the squashed sheet carry the thickness of the last frame in each dump,
    not the built one. The soft sheet is a metal that never yields, with a damage that
    never grows."""
    text = sheet(SQUASH, dump=True).replace("*OUTPUT_FORMING\n1\n", "").replace(
        '*MAT_ELASTIC\n"soft"\n1, 7850.0, 1.0, 0.3\n',
        '*MAT_METAL\n"soft"\n1, 7850.0, 1.0, 0.3, 2\n7, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0\n'
        "*CURVE\n7\n0.0, 1e20\n1.0, 1e20\n*PROP_DAMAGE_CL_REGULARIZE\n2, 0, 0, 0.0, 0.0\n1e20, 0.0, 0.0, 0.0\n")
    check("OUTPUT_FORMING" not in text and "REGULARIZE" in text, "deck text")
    run_deck_ok(exe, text, work, "deck.k")
    # The halfway dump holds the measurement of the frame before it.
    before = FRAME * math.floor(T_END / 2 / FRAME)
    for name, expected in (("kestrom_database1.bin", T0 - V * before),
                           ("kestrom_database2.bin", T0 - V * T_END)):
        faces = [v for v in dump_array(work, "s", "ip_face_thickness", name) if v != 0.0]
        check(len(faces) >= 2 * N * N, "%s: %d faces with a thickness" % (name, len(faces)))
        check(all(abs(v - expected) <= 1e-6 * T0 for v in faces),
              "%s: face thicknesses %s, expected %g" % (name, sorted(set(faces))[:6], expected))


CASES = {"squash": squash, "stretch": stretch, "cubic_rest": cubic_rest, "restart": restart,
         "dump_restart": dump_restart, "regularised": regularised}

if __name__ == "__main__":
    sys.exit(main(CASES, "forming"))
