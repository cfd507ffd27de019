#!/usr/bin/env python3
"""Runs the vulnerable area example (examples/vulnerable_area.py) and checks
every view against the closed form of the box's geometry.

Each trajectory of a view is a straight line along -d through the lattice
point (u, v) of the view's plane (record 1058: point, directions, plane
size). Cast through the exact plates (axis-aligned boxes), the line reaches
the block or not, and crosses plates of known chords before it: the damage
ratio is D = C / sum(K L G) (VAA, K = C / p), Q = T / sum(K L G) (the
VULNERABLE form), G = 1 + g after the first air gap with a constant gap
curve g, else 1. So
- every reached trajectory is one whose line meets the block, and only those
  (lines within a few steps of a plate rim or of the block's outline are
  left out of the strict checks and counted);
- D (or Q) of every other trajectory lies within two steps of path in each
  plate crossed: front views through plate, gap and wall, side views through
  one wall (D = p cos(a) / T), top views through none (1e6);
- va.out's projected area is the number of reached trajectories times the
  square of the lattice spacing, and its fractions are the shares of them
  whose D reaches 10 % ... 200 % (recomputed from record 1058); the area
  lies within the lattice's bound of the block's projection
  b c |cos t cos p| + a c |cos t sin p| + a b |sin t|;
- the hit point of each reached trajectory (record 1061) lies on the line,
  and the layers of record 1060 name the plates crossed (material and part
  IDs), their path lengths along the flight and their obliquity.
Every run shows the assessment as the analysis type, no time-loop lines,
the timing rows of an assessment and no restart dump.
Cases: vaa, vaa_gap, vulnerable, disc (Q of the probe-disc walk equals the
single-point walk away from the rims), gpu ("va.out" unchanged by a GPU
command), threads_vaa and threads_vulnerable
("va.out", "vaa_edge_face_set.k", "kestrom.info" without its timing rows
and the result database byte-identical at 1 and 8 threads), and the
example's own decks as *_long.

usage: check_vulnerable_area.py <kestrom> <vulnerable_area.py> <case>
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from example_runs import Example, main  # noqa: E402
from scratch_runs import Failure, check  # noqa: E402
import zek  # noqa: E402

EXAMPLE = Example("vulnerable_area", "vulnerable_area.k", 1800)
COARSE = ["--views", "8", "3", "--grid", "16"]
LEVELS = [0.1 * k for k in range(1, 21)]
BLOCK_ELEMENT = 0.1  # the generator's element size of the block


def run(exe, generator, folder, args, threads=4):
    EXAMPLE.write_deck(generator, folder, args)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    import subprocess
    done = subprocess.run([exe, "i=" + EXAMPLE.deck], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=EXAMPLE.timeout)
    screen = done.stdout.decode(errors="replace")
    check(done.returncode == 0, "the run in %s ended with %d:\n%s"
          % (folder, done.returncode, screen[-3000:]))
    check("Time, dt:" not in screen and "Termination at time" not in screen,
          "an assessment run shows the time loop's lines")
    rows = [m.group(1) for m in TIMING.finditer(screen)]
    check(rows == ["initialization", "output", "grid mapping", "vulnerable area assessment",
                   "total time"], "timing rows %s" % rows)
    with open(os.path.join(folder, "kestrom.info")) as f:
        info = f.read()
    check("[ ANALYSIS TYPE ]" in info and "\n  Vulnerable area assessment" in info,
          "the analysis type of kestrom.info")
    check(not any(n.startswith("kestrom_database") for n in os.listdir(folder)),
          "an assessment run left a restart dump")
    return screen


def view_rows(folder):
    rows = []
    with open(os.path.join(folder, "va.out")) as f:
        for line in f:
            if not line.startswith("#"):
                rows.append(line.split())
    return rows


def info_value(folder, label):
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line.startswith(label):
                return line[30:].split()
    raise Failure("no %r in kestrom.info" % label)


def interval(p, d, lo, hi):
    """Parameters (t0, t1) of the line p + t d inside the box, or None."""
    t0, t1 = -1e30, 1e30
    for a in range(3):
        if abs(d[a]) < 1e-12:
            if p[a] < lo[a] or p[a] > hi[a]:
                return None
            continue
        s0, s1 = (lo[a] - p[a]) / d[a], (hi[a] - p[a]) / d[a]
        t0, t1 = max(t0, min(s0, s1)), min(t1, max(s0, s1))
    return (t0, t1) if t1 > t0 else None


def grown(box, delta):
    lo, hi = box[0], box[1]
    return (tuple(x - delta for x in lo), tuple(x + delta for x in hi)) + tuple(box[2:])


class Geometry:
    def __init__(self, gen, o):
        block, plates, front = gen.geometry(o)
        self.block = block
        self.plates = [(lo, hi, gen.MAT_STEEL, gen.PART_BOX) for lo, hi, _ in plates.values()]
        self.plates.append((front[0], front[1], gen.MAT_ALUMINIUM, gen.PART_FRONT))

    def cast(self, p, d, delta, block_delta=None):
        """The line p + t d travelled towards -d, all boxes grown by delta
        (the block by block_delta when given): (reached, [(material, part,
        chord, gap before it)] in the order met)."""
        b = interval(p, d, *grown(self.block, delta if block_delta is None else block_delta)[:2])
        if b is None:
            return False, []
        crossed = []
        for plate in self.plates:
            lo, hi = grown(plate, delta)[:2]
            c = interval(p, d, lo, hi)
            if c is not None and c[0] >= b[1] - 1e-12:
                crossed.append((c[1], c[0], plate[2], plate[3]))
        crossed.sort(reverse=True)
        out, last = [], None
        for enter, leave, mat, part in crossed:
            gap = 0.0 if last is None else max(0.0, last - enter)
            out.append((mat, part, enter - leave, gap))
            last = leave if last is None else min(last, leave)
        return True, out


def resistance(layers, factor, gap_curve):
    s, g = 0.0, 1.0
    for k, (mat, _, chord, gap) in enumerate(layers):
        if k > 0 and gap > 1e-9 and gap_curve != 0.0:
            g = 1.0 + gap_curve
        s += factor[mat] * chord * g
    return s


def check_views(folder, gen, o, vulnerable):
    db = zek.Database(folder)
    views = db.views()
    layers = db.layers()
    rows = view_rows(folder)
    h, v = o.views
    check(len(views) == h * v == len(rows), "%d views, %d rows" % (len(views), len(rows)))
    geo = Geometry(gen, o)
    ds = float(info_value(folder, "  Trajectory step size")[0])
    if vulnerable:
        factor = {gen.MAT_STEEL: gen.K_STEEL, gen.MAT_ALUMINIUM: gen.K_ALUMINIUM}
        top = gen.CRITICAL
    else:
        factor = {gen.MAT_STEEL: gen.CAPACITY / gen.P_STEEL,
                  gen.MAT_ALUMINIUM: gen.CAPACITY / gen.P_ALUMINIUM}
        top = gen.CAPACITY
    lo, hi = geo.block
    centre = [0.5 * (lo[a] + hi[a]) for a in range(3)]
    r = 0.5 * math.dist(lo, hi)
    a_, b_, c_ = (hi[a] - lo[a] for a in range(3))
    strict = skipped = worst = 0
    areas = []
    for k, view in enumerate(views):
        check(view["view"] == k + 1, "view %d numbered %d" % (k, view["view"]))
        psi, theta = (math.radians(x) for x in view["angles"])
        row = rows[k]
        check(abs(float(row[1]) - view["angles"][0]) < 0.006 and
              abs(float(row[2]) - view["angles"][1]) < 0.006, "view %d angles" % (k + 1))
        d = (math.cos(theta) * math.cos(psi), math.cos(theta) * math.sin(psi), math.sin(theta))
        e1, e2 = view["dirs"]
        n, m = view["cells"]
        check(n == m and len(view["damage"]) == n * n and len(view["hits"]) == n * n,
              "view %d grid" % (k + 1))
        check(math.isclose(view["size"][0], 2 * r, rel_tol=1e-5), "view %d plane size" % (k + 1))
        spacing = 2 * r / (n - 1)
        reached = []
        for t in range(n * n):
            row_b, col_a = divmod(t, n)
            u, w = (2.0 * col_a / (n - 1) - 1.0) * r, (2.0 * row_b / (n - 1) - 1.0) * r
            p = [centre[i] + u * e1[i] + w * e2[i] for i in range(3)]
            got = view["damage"][t]
            near_rim = False
            outer, inner = geo.cast(p, d, 3 * ds), geo.cast(p, d, -3 * ds)
            exact = geo.cast(p, d, 0.0)
            if outer[0] != inner[0] or [x[:2] for x in outer[1]] != [x[:2] for x in inner[1]]:
                near_rim = True
            if got > 0:
                reached.append(got)
            if near_rim:
                skipped += 1
                continue
            strict += 1
            check((got > 0) == exact[0], "view %d trajectory %d: D %g, the line %s the block"
                  % (k + 1, t, got, "meets" if exact[0] else "misses"))
            if not exact[0]:
                check(t not in [x[1] for x in layers if x[0] == k], "layers of a miss")
                continue
            s = resistance(exact[1], factor, o.gap_curve)
            expected = 1e6 if s <= 0 else min(1e6, top / s)
            tol = sum(2 * ds * factor[mat] * (1 + o.gap_curve) for mat, _, _, _ in exact[1])
            if s > 0:
                got_s = top / got
                worst = max(worst, abs(got_s - s) / max(tol, 1e-30))
                check(abs(got_s - s) <= tol, "view %d trajectory %d: %s %g, closed form %g"
                      % (k + 1, t, "Q" if vulnerable else "D", got, expected))
            else:
                check(got == 1e6, "view %d trajectory %d: no armour, D %g" % (k + 1, t, got))
            hit = view["hits"][t]
            off = [hit[i] - p[i] for i in range(3)]
            along = sum(off[i] * d[i] for i in range(3))
            lateral = math.sqrt(max(0.0, sum(x * x for x in off) - along * along))
            check(lateral < 1e-5, "view %d trajectory %d: hit point off the line" % (k + 1, t))
            stored = layers.get((k, t))
            if exact[1]:
                check(stored is not None, "view %d trajectory %d: no layers" % (k + 1, t))
                # Touching plates of one material are one layer.
                merged = []
                for mat, part, chord, gap in exact[1]:
                    if merged and merged[-1][0] == mat and gap <= 1e-9:
                        merged[-1][2] += chord
                    else:
                        merged.append([mat, part, chord, gap])
                check(stored["material"] == [x[0] for x in merged] and
                      stored["part"] == [x[1] for x in merged],
                      "view %d trajectory %d: layers %s, plates %s"
                      % (k + 1, t, stored, merged))
                for q, layer in enumerate(merged):
                    check(abs(stored["lof"][q] - layer[2]) <= 2 * ds + 1e-6,
                          "view %d trajectory %d layer %d: path %g, chord %g"
                          % (k + 1, t, q, stored["lof"][q], layer[2]))
            else:
                check(stored is None, "view %d trajectory %d: layers without armour" % (k + 1, t))
        # The row: the lattice's area and the shares recomputed from 1058.
        area = len(reached) * spacing * spacing
        check(math.isclose(float(row[3]), area, rel_tol=6e-3, abs_tol=1e-12),
              "view %d: area %s, %d trajectories of %g" % (k + 1, row[3], len(reached), area))
        for q, level in enumerate(LEVELS):
            share = sum(1 for x in reached if x >= level - 1e-6) / len(reached) if reached else 0
            check(abs(float(row[4 + q]) - share) <= 0.0015,
                  "view %d: share %s at %d %%, from the records %.4f"
                  % (k + 1, row[4 + q], round(100 * level), share))
        projected = (b_ * c_ * abs(math.cos(theta) * math.cos(psi)) +
                     a_ * c_ * abs(math.cos(theta) * math.sin(psi)) + a_ * b_ * abs(math.sin(theta)))
        outline = 2 * (b_ + c_) + 2 * (a_ + c_) + 2 * (a_ + b_)
        check(abs(area - projected) <= outline * spacing, "view %d: area %g, projection %g"
              % (k + 1, area, projected))
        areas.append(abs(area - projected) / projected)
        if abs(math.sin(theta)) > 1 - 1e-9:
            check(all(x == 1e6 for x in reached), "a view from above meets armour")
            check(all(float(x) == 1.0 for x in row[4:]), "a view from above: fractions")
    check(skipped < 0.25 * (strict + skipped), "%d of %d trajectories near a rim"
          % (skipped, strict + skipped))
    print("%d views, %d trajectories checked, %d near a rim; worst error %.2f of the tolerance; "
          "projected area within %.1f %% (largest)" %
          (len(views), strict, skipped, worst, 100 * max(areas)))
    return views


def options(gen, args):
    return gen.arguments(args)


def case_checked(extra, vulnerable, long=False):
    def body(exe, generator, work):
        gen = EXAMPLE.generator_values(generator)
        args = ([] if long else COARSE) + extra
        run(exe, generator, work, args)
        check_views(work, gen, options(gen, args), vulnerable)
    return body


def disc(exe, generator, work):
    """The probe-disc walk equals the single-point walk where the disc lies
    wholly in the plates: two steps of path. The disc walk finds the block
    only in the cells its fill marked, which samples each block element at
    a quarter and three quarters of its side: lines within a quarter of an
    element of the block's outline are left out."""
    gen = EXAMPLE.generator_values(generator)
    base = COARSE + ["--vulnerable"]
    one, other = os.path.join(work, "point"), os.path.join(work, "disc")
    run(exe, generator, one, base)
    run(exe, generator, other, base + ["--disc"])
    o = options(gen, base)
    geo = Geometry(gen, o)
    ds = float(info_value(one, "  Trajectory step size")[0])
    a, b = zek.Database(one).views(), zek.Database(other).views()
    compared = 0
    delta = gen.DISC_RADIUS + 3 * ds
    for k, (va, vb) in enumerate(zip(a, b)):
        psi, theta = (math.radians(x) for x in va["angles"])
        d = (math.cos(theta) * math.cos(psi), math.cos(theta) * math.sin(psi), math.sin(theta))
        n = va["cells"][0]
        lo, hi = geo.block
        centre = [0.5 * (lo[i] + hi[i]) for i in range(3)]
        r = 0.5 * math.dist(lo, hi)
        e1, e2 = va["dirs"]
        for t in range(n * n):
            row_b, col_a = divmod(t, n)
            u, w = (2.0 * col_a / (n - 1) - 1.0) * r, (2.0 * row_b / (n - 1) - 1.0) * r
            p = [centre[i] + u * e1[i] + w * e2[i] for i in range(3)]
            rim = max(delta, 0.25 * BLOCK_ELEMENT)
            outer, inner = geo.cast(p, d, delta, rim), geo.cast(p, d, -delta, -rim)
            if outer[0] != inner[0] or [x[:2] for x in outer[1]] != [x[:2] for x in inner[1]]:
                continue
            qa, qb = va["damage"][t], vb["damage"][t]
            if qa <= 0 or qa >= 1e6:
                check(qa == qb, "view %d trajectory %d: %g and %g" % (k + 1, t, qa, qb))
                continue
            tol = 2 * ds * gen.K_STEEL * max(1, len(outer[1]))
            check(abs(gen.CRITICAL / qa - gen.CRITICAL / qb) <= tol,
                  "view %d trajectory %d: Q %g (point), %g (disc)" % (k + 1, t, qa, qb))
            compared += 1
    check(compared > 100, "only %d trajectories away from the rims" % compared)
    print("%d trajectories alike within two steps" % compared)


STAMP = re.compile(r"\|\d+/\d+/\d+ [0-9:]+ [AP]M\|")
TIMING = re.compile(r"^ (initialization|output|grid mapping|vulnerable area assessment|total time)"
                    r" +[0-9.]+", re.M)


def info_without_timing(folder):
    with open(os.path.join(folder, "kestrom.info")) as f:
        return [l for l in f if not TIMING.match(l) and not STAMP.search(l)
                and not l.startswith(("  Threads in use", "  CPU:", " Cores taken by other work"))]


def threads(extra):
    def body(exe, generator, work):
        args = COARSE + extra
        one, eight = os.path.join(work, "one"), os.path.join(work, "eight")
        run(exe, generator, one, args, threads=1)
        run(exe, generator, eight, args, threads=8)
        for name in ("va.out", "vaa_edge_face_set.k"):
            check(os.path.exists(os.path.join(one, name)) == os.path.exists(os.path.join(eight, name)),
                  "%s written at one thread count only" % name)
            if not os.path.exists(os.path.join(one, name)):
                continue
            with open(os.path.join(one, name), "rb") as f1, open(os.path.join(eight, name), "rb") as f8:
                check(f1.read() == f8.read(), "%s differs between 1 and 8 threads" % name)
        check(info_without_timing(one) == info_without_timing(eight),
              "kestrom.info differs between 1 and 8 threads")
        da, db = zek.Database(one), zek.Database(eight)
        # The initial records but the run's date.
        check([r.data for r in da.records if r.kind() != zek.META] ==
              [r.data for r in db.records if r.kind() != zek.META],
              "the initial records differ between 1 and 8 threads")
        for number, _ in da.frames():
            ra, rb = da.frame(number).records, db.frame(number).records
            check([r.data for r in ra] == [r.data for r in rb], "frame %d differs" % number)
    return body


def gpu(exe, generator, work):
    """A GPU command asking for modules changes no byte of "va.out"."""
    one, other = os.path.join(work, "cpu"), os.path.join(work, "gpu")
    run(exe, generator, one, COARSE)
    run(exe, generator, other, COARSE + ["--gpu"])
    with open(os.path.join(one, "va.out"), "rb") as a, open(os.path.join(other, "va.out"), "rb") as b:
        check(a.read() == b.read(), "va.out differs with the GPU command")


FREE_PLATES = ("front plate", "floor")


def edges(exe, generator, work):
    """With edge distances the VAA form lists the rim faces of its plates in
    "vaa_edge_face_set.k": of the front plate and the floor, whose rims
    touch no other plate, exactly the rim faces (normal in the plate's
    plane; 4 (p + q) faces of a plate of p x q x 2 elements). The walls,
    whose rims touch each other and the floor, are only counted."""
    gen = EXAMPLE.generator_values(generator)
    args = ["--views", "4", "1", "--grid", "12", "--edges"]
    run(exe, generator, work, args)
    o = options(gen, args)
    block, plates, front = gen.geometry(o)
    mesh = gen.Mesh()
    mesh.box(gen.PART_BLOCK, block[0], block[1],
             [gen.divisions(block[1][a] - block[0][a], 0.1) for a in range(3)])
    owners = []
    for name, (lo, hi, axis) in list(plates.items()) + [("front plate", front)]:
        first = len(mesh.nodes) + 1
        mesh.plate(gen.PART_BOX, lo, hi, axis)
        counts = [gen.divisions(hi[a] - lo[a], gen.CELL) for a in range(3)]
        p, q = [counts[a] for a in range(3) if a != axis]
        owners.append((name, first, len(mesh.nodes), axis, 4 * (p + q)))
    listed = {}
    with open(os.path.join(work, "vaa_edge_face_set.k")) as f:
        lines = [l for l in f if "," in l]
    for line in lines:
        nodes = [int(v) for v in line.split(",") if int(v) > 0]
        xyz = [mesh.nodes[n - 1] for n in nodes]
        owner = [x for x in owners if x[1] <= nodes[0] <= x[2]]
        check(len(owner) == 1, "face %s of no plate" % nodes)
        name, _, _, axis, _ = owner[0]
        spread = max(p[axis] for p in xyz) - min(p[axis] for p in xyz)
        listed[name] = listed.get(name, 0) + 1
        if name in FREE_PLATES:
            check(spread > 1e-9, "%s: face %s lies on a wide surface" % (name, nodes))
    for name in FREE_PLATES:
        expected = [x[4] for x in owners if x[0] == name][0]
        check(listed.get(name, 0) == expected, "%s: %d rim faces listed, %d in the mesh"
              % (name, listed.get(name, 0), expected))
    print("rim faces listed: %s" % listed)


CASES = {
    "edges": edges,
    "gpu": gpu,
    "vaa": case_checked([], False),
    "vaa_gap": case_checked(["--gap-curve", "0.5"], False),
    "vulnerable": case_checked(["--vulnerable"], True),
    "disc": disc,
    "threads_vaa": threads([]),
    "threads_vulnerable": threads(["--vulnerable"]),
    "vaa_long": case_checked([], False, long=True),
    "vulnerable_long": case_checked(["--vulnerable"], True, long=True),
}

if __name__ == "__main__":
    sys.exit(main(CASES, lambda case: "vulnerable_area_%s_" % case))
