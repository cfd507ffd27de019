#!/usr/bin/env python3
"""Runs generated section decks and checks "section.out" against the answers
of statics.

usage: run_section_case.py <kestrom> <case>

Cases:
- hexl, tetl: a steel bar (2 x 2 elements of 5 cm, 10 along z) held at its
  base and pulled along z at its top by 1000 N (the set's total), ramped over many wave
  transits under mass damping: the internal-force section through the node
  plane at z = 0.25 and the sampling-point section at z = 0.275 both carry
  1000 N along their Z axis (with the moment of the load about their centre),
  their frame is the system's axes, and the sampling area is the
  cross-section.
- bending: the same bar bent by a couple about x at its top: the
  internal-force section carries the couple and no force.
- written: szz = k (y - yc) written into the integration points: both
  sections carry Mx = k b h^3 / 12 at time 0.
- header: "section.out" holds the golden header, then one row of 24 columns
  per section and ASCII time; without log files there is no file.
- joint: a two-part bar pushed at one end: the impulse through the joint
  section equals the momentum of the part beyond it.
- threads: a 20 x 20 bar under a sudden load: both sections give the same
  rows, byte for byte, on one thread and on four.
"""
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


H = 0.05
FORCE = 1000.0


def bar_deck(nx, nz, tets, t_end, ramp, alpha, ascii_dt, couple=False, stress=None):
    """A bar of nx x nx x nz cells of side H along z, fixed at z = 0 and pulled
    at z = nz H; hexahedra or six tetrahedra per cell."""
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end, "*OUTPUT",
           "1.0, %g, 1.0" % ascii_dt, "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"bar"', "1, 1", "*NODE"]

    def node(i, j, k):
        return 1 + i + (nx + 1) * (j + (nx + 1) * k)

    for k in range(nz + 1):
        for j in range(nx + 1):
            for i in range(nx + 1):
                out.append("%d, %.6f, %.6f, %.6f" % (node(i, j, k), i * H, j * H, k * H))
    eid = 0
    if not tets:
        out.append("*ELEMENT_SOLID")
        for k in range(nz):
            for j in range(nx):
                for i in range(nx):
                    eid += 1
                    c = [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                         node(i, j + 1, k), node(i, j, k + 1), node(i + 1, j, k + 1),
                         node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)]
                    out.append("%d, 1, %s" % (eid, ", ".join(map(str, c))))
    else:
        out.append("*ELEMENT_LTET")
        # Six tetrahedra along the main diagonal of each cell (conforming).
        paths = [(0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0)]
        for k in range(nz):
            for j in range(nx):
                for i in range(nx):
                    for p in paths:
                        corner = [0, 0, 0]
                        pts = [tuple(corner)]
                        for axis in p:
                            corner[axis] += 1
                            pts.append(tuple(corner))
                        ids = [node(i + a, j + b, k + c) for a, b, c in pts]
                        # Positive volume: swap two nodes where needed.
                        v = [[pts[m][d] - pts[0][d] for d in range(3)] for m in (1, 2, 3)]
                        det = (v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                               v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                               v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]))
                        if det < 0:
                            ids[1], ids[2] = ids[2], ids[1]
                        eid += 1
                        out.append("%d, 1, %s" % (eid, ", ".join(map(str, ids))))
    bottom = [node(i, j, 0) for j in range(nx + 1) for i in range(nx + 1)]
    top = [node(i, j, nz) for j in range(nx + 1) for i in range(nx + 1)]
    front = [node(i, 0, nz) for i in range(nx + 1)]
    back = [node(i, nx, nz) for i in range(nx + 1)]
    for sid, nodes in ((1, bottom), (2, top), (3, front), (4, back)):
        out += ["*SET_NODE", str(sid)]
        for m in range(0, len(nodes), 8):
            out.append(", ".join(map(str, nodes[m:m + 8])))
    centre = nx * H / 2
    out += ["*CURVE", "42", "0.0, 0.0", "%g, 1.0" % ramp, "1.0, 1.0",
            "*CURVE", "43", "0.0, %g" % alpha, "1.0, %g" % alpha,
            "*BC_MOTION", "1, 1, 7"]
    if stress is not None:
        # An initial szz given as a function of the point coordinates.
        out += ["*FUNCTION", "7", stress,
                "*INITIAL_STRESS_FUNCTION", "6, 1, 0, 0, 7, 0, 0, 0", "0"]
    if couple:
        # -F on the edge y = 0 and +F on the edge y = nx H: a couple about x.
        out += ["*LOAD_FORCE", "1, 3, 3, 42, %g" % -FORCE, "*LOAD_FORCE", "1, 4, 3, 42, %g" % FORCE]
    else:
        out += ["*LOAD_FORCE", "1, 2, 3, 42, %g" % FORCE]
    if alpha > 0:
        out += ["*LOAD_DAMPING", "100, 0, 43"]
    out += ["*COORDINATE_SYSTEM_FIXED", "5, %g, %g, %g" % (centre, centre, 0.25),
            "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
            "*COORDINATE_SYSTEM_FIXED", "6, %g, %g, %g" % (centre, centre, 0.275),
            "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
            "*OUTPUT_SECTION", '"node plane"', "1, 100, 0, 5, 0.0, 0.0, -1",
            "*OUTPUT_SECTION", '"mid element"', "2, 100, 0, 6, 0.0, 0.0, 0",
            "*END", ""]
    return "\n".join(out)


def run(exe, text, folder, threads=None, options=()):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bar.k"), "w") as f:
        f.write(text)
    env = dict(os.environ)
    if threads is not None:
        env["OMP_NUM_THREADS"] = str(threads)
    done = subprocess.run([exe, "i=bar.k"] + list(options), cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300, env=env)
    screen = done.stdout.decode(errors="replace")
    check(done.returncode == 0 and ("Termination at time" in screen or options),
          "the run ended with %d:\n%s" % (done.returncode, screen[-2000:]))


def last_rows(folder):
    table = rows(os.path.join(folder, "section.out"))
    last = {}
    for r in table:
        last[int(r[1])] = r
    return last


def statics(exe, work, tets):
    run(exe, bar_deck(2, 10, tets, 6.0e-3, 3.0e-3, 4.0e3, 2.0e-4), work, 1)
    last = last_rows(work)
    check(set(last) == {1, 2}, "sections in section.out: %s" % sorted(last))
    area = (2 * H) ** 2
    for sid, r in last.items():
        f, fx, fy, fz, m, mx, my, mz = r[2:10]
        check(near(fz, FORCE, 0.01), "section %d: Fz %g, not %g" % (sid, fz, FORCE))
        check(near(f, FORCE, 0.01), "section %d: |F| %g" % (sid, f))
        check(abs(fx) < 0.01 * FORCE and abs(fy) < 0.01 * FORCE,
              "section %d: Fx %g, Fy %g" % (sid, fx, fy))
        if not tets:
            # No moment about the centre: below 1 % of F times the cell width.
            check(m < 0.01 * FORCE * H, "section %d: |M| %g" % (sid, m))
        # The frame: the system's axes (the sampling section's follow the
        # deformation, which is of the order of the strain, 1e-7).
        axes = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]
        check(all(abs(a - b) < 1e-5 for a, b in zip(r[15:24], axes)),
              "section %d: frame %s" % (sid, r[15:24]))
        check(near(r[12], H, 2e-3) and near(r[13], H, 2e-3),
              "section %d: centre %s" % (sid, r[12:15]))
        check(near(r[10], area, 0.01), "section %d: area %g, not %g" % (sid, r[10], area))
    if tets:
        # The set's force is shared by nodal mass. Of each top cell the corner
        # (1, 1) belongs to six tetrahedra and the other three to two each, so
        # the load acts H / 6 off the axis along (1, 1): the cut carries the
        # moment (F H / 6, -F H / 6, 0) about its centre. The internal forces
        # give it exactly (one sampling point per tetrahedron does not).
        r = last[1]
        check(near(r[7], FORCE * H / 6, 0.01) and near(r[8], -FORCE * H / 6, 0.01) and
              abs(r[9]) < 1e-6 * FORCE * H, "internal-force section: M %s" % r[7:10])
    check(near(last[1][14], 0.25, 1e-3), "internal-force section at z %g" % last[1][14])
    # The sampling centre is the mean of the integration points the grid maps
    # to: within the cut layer of elements.
    check(abs(last[2][14] - 0.275) < H / 2, "sampling section at z %g" % last[2][14])


def hexl(exe, work):
    statics(exe, work, False)


def tetl(exe, work):
    statics(exe, work, True)


def bending(exe, work):
    """The bar bent by a couple 2 F H about x at its top: the internal-force
    section carries that moment and no force. (The sampling section reads the
    stress of one row of integration points, which in fully integrated
    hexahedra under bending carries the parasitic shear of that row.)"""
    run(exe, bar_deck(2, 10, False, 6.0e-3, 3.0e-3, 4.0e3, 2.0e-4, True), work, 1)
    last = last_rows(work)
    moment = 2 * FORCE * H
    for sid, tolerance in ((1, 0.01),):
        r = last[sid]
        check(near(r[7], moment, tolerance), "section %d: Mx %g, not %g" % (sid, r[7], moment))
        check(abs(r[8]) < 1e-3 * moment and abs(r[9]) < 1e-3 * moment,
              "section %d: My, Mz %s" % (sid, r[8:10]))
        check(r[2] < 0.01 * FORCE, "section %d: |F| %g" % (sid, r[2]))


def written(exe, work):
    """szz = k (y - yc) written into the points of a 6 x 6 cross-section:
    at time 0 both sections carry Mx = k b h^3 / 12 and no force. The
    sampling section takes each grid point's stress from the nearest of the
    two point rows of its element (0.4 % low for six elements across); the
    internal forces of hexl average the pressure over the element."""
    k, n = 1.0e9, 6
    width = n * H
    run(exe, bar_deck(n, 10, False, 1.0e-7, 0.5, 0.0, 1.0, stress="%g*(y-%g)" % (k, width / 2)),
        work, 1)
    first = {}
    for r in rows(os.path.join(work, "section.out")):
        first.setdefault(int(r[1]), r)
    moment = k * width * width ** 3 / 12
    for sid, tolerance in ((1, 0.02), (2, 0.01)):
        r = first[sid]
        check(r[0] == 0.0, "section %d: first row at %g" % (sid, r[0]))
        check(near(r[7], moment, tolerance), "section %d: Mx %g, not %g" % (sid, r[7], moment))
        check(abs(r[2]) < 1e-6 * k * width ** 2, "section %d: |F| %g" % (sid, r[2]))
        check(near(r[10], width ** 2, 0.01), "section %d: area %g" % (sid, r[10]))


def header(exe, work):
    """The file's unit-system records, title table, column records and title
    box equal the golden file; one row per section and ASCII time, of 24
    columns; a check run without log files (m=1) writes no section.out."""
    run(exe, bar_deck(2, 10, False, 1.0e-4, 0.5, 0.0, 5.0e-5), work, 1)
    with open(os.path.join(work, "section.out")) as f:
        lines = f.read().split("\n")
    heading = [l for l in lines if l.startswith("#")]
    golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "section_header.golden")
    with open(golden) as f:
        expected = f.read().split("\n")[:-1]
    check(heading == expected, "the header differs from the golden file:\n%s" % "\n".join(heading))
    table = rows(os.path.join(work, "section.out"))
    times = len(table) // 2
    check(times >= 3 and [int(r[1]) for r in table] == [1, 2] * times,
          "rows: %s" % [r[:2] for r in table])
    check(all(len(r) == 24 for r in table), "rows of %s columns" % sorted({len(r) for r in table}))
    check([r[0] for r in table[::2]] == sorted(r[0] for r in table[::2]), "rows out of time order")
    quiet = os.path.join(work, "quiet")
    run(exe, bar_deck(2, 10, False, 1.0e-4, 0.5, 0.0, 5.0e-5), quiet, 1, ["m=1"])
    check(not os.path.exists(os.path.join(quiet, "section.out")), "section.out without log files")


def joint_deck():
    """Two parts of a 2 x 2 bar (20 layers below the joint at z = 0.25, 10
    above), pushed along z at its base by a constant force; the layer just
    below the joint is thin, so that the mass the joint nodes take from the
    lower part is small against the upper part."""
    nx, H2 = 2, H / 2
    heights = [0.0]
    for k in range(20):
        heights.append(heights[-1] + (0.25 - 0.1 * H2) / 19 if k < 19 else 0.25)
    for k in range(10):
        heights.append(heights[-1] + H2)
    out = ["*KEYWORD", "*TIME", "2.0e-4", "*OUTPUT", "1.0, 1.0e-6, 1.0",
           "*MAT_ELASTIC", "1, 7800.0, 2.0e11, 0.3",
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]

    def node(i, j, k):
        return 1 + i + (nx + 1) * (j + (nx + 1) * k)

    for k, z in enumerate(heights):
        for j in range(nx + 1):
            for i in range(nx + 1):
                out.append("%d, %.6f, %.6f, %.8f" % (node(i, j, k), i * H, j * H, z))
    out.append("*ELEMENT_SOLID")
    eid = 0
    for k in range(len(heights) - 1):
        for j in range(nx):
            for i in range(nx):
                eid += 1
                c = [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                     node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                     node(i, j + 1, k + 1)]
                out.append("%d, %d, %s" % (eid, 1 if k < 20 else 2, ", ".join(map(str, c))))
    base = [node(i, j, 0) for j in range(nx + 1) for i in range(nx + 1)]
    out += ["*SET_NODE", "1"] + [", ".join(map(str, base[m:m + 8])) for m in range(0, len(base), 8)]
    out += ["*CURVE", "42", "0.0, 1.0", "1.0, 1.0",
            "*LOAD_FORCE", "1, 1, 3, 42, %g" % (50 * FORCE),
            "*COORDINATE_SYSTEM_FIXED", "5, %g, %g, 0.25" % (H, H), "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
            "*OUTPUT_SECTION", "1, 100, 0, 5, 0.0, 0.0, -1", "*END", ""]
    return "\n".join(out)


def joint(exe, work):
    """The impulse through the joint section is the momentum of the part
    beyond it: -integral of Fz dt = pz of the upper part (2 %)."""
    run(exe, joint_deck(), work, 1)
    table = [r for r in rows(os.path.join(work, "section.out")) if int(r[1]) == 1]
    impulse = sum(0.5 * (a[5] + b[5]) * (b[0] - a[0]) for a, b in zip(table, table[1:]))
    parts = [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == 2]
    momentum = parts[-1][17]
    check(abs(parts[-1][0] - table[-1][0]) < 1e-9, "last rows at %g and %g" % (parts[-1][0], table[-1][0]))
    check(momentum > 0.0, "the upper part did not move: %g" % momentum)
    check(near(-impulse, momentum, 0.02), "impulse %g, momentum of the upper part %g" % (-impulse, momentum))


def threads(exe, work):
    text = bar_deck(20, 8, False, 2.0e-5, 1.0e-5, 0.0, 2.0e-6)
    texts = []
    for n in (1, 4):
        folder = os.path.join(work, "t%d" % n)
        run(exe, text, folder, n)
        with open(os.path.join(folder, "section.out")) as f:
            texts.append(f.read())
    check(texts[0] == texts[1], "section.out differs between one and four threads")
    last = last_rows(os.path.join(work, "t1"))
    check(abs(last[1][5]) > 0.0 and abs(last[2][5]) > 0.0, "no force reached the sections")


CASES = {"hexl": hexl, "tetl": tetl, "bending": bending, "written": written,
         "header": header, "joint": joint, "threads": threads}


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_sections_%d_" % os.getpid())
    try:
        CASES[case](exe, work)
    except (Failure, OSError, ValueError, IndexError, KeyError) as fault:
        print("FAILED: %s" % fault)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
