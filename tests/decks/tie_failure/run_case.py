#!/usr/bin/env python3
"""Tie failure (*MERGE with *MERGE_FAILURE): decks written here from their
parameters, run in a fresh folder and checked against known answers.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from case_modules import load_case  # noqa: E402
from scratch_runs import Failure, check, main, run_deck_ok  # noqa: E402,F401

ties = load_case("ties")
RHO, E = 7800.0, 2.0e11


def failure_merge(failure_id, slave=2, master=1):
    return "*MERGE\n%d, %d, %d, %d, 0.0, %d, 0, 0, 0.0, 0" % (6, slave, 6, master, failure_id)


def rows(folder):
    """Rows of merge.out: (time, id, fx, fy, fz, force, area, work, sig, tau)."""
    out = []
    with open(os.path.join(folder, "merge.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            v = line.split()
            out.append((float(v[0]), int(v[1])) + tuple(float(x) for x in v[2:]))
    return out


def release_lines(folder):
    """(user node ID, time) of the release lines of the info file."""
    out = []
    with open(os.path.join(folder, "kestrom.info")) as f:
        for line in f:
            if line.startswith("Releasing merged node "):
                check(len(line.rstrip("\n")) == 50 and line[30:39] == " at time ",
                      "release line %r is not (a22,i8,a9,e11.3)" % line)
                out.append((int(line[22:30]), float(line[39:50])))
    return out


def pulled_blocks(v_top, t_end, failure, ascii_interval=1e-12, fine=4, extra=()):
    """Block A (2 x 2 x 2, z in [0, 1], part ID 1) held at its bottom face;
    block B (fine^3, z in [1, 2], part ID 2) tied to A's top and pulled at its
    top face with velocity v_top, which it also starts with."""
    mesh = ties.two_blocks(fine)

    def field(x):
        return v_top if abs(x[2] - 2.0) < 1e-12 else (0.0, 0.0, 0.0)

    held = [n for n, x in mesh.nodes.items() if abs(x[2]) < 1e-12 or abs(x[2] - 2.0) < 1e-12]
    deck = ties.field_deck(mesh, field, t_end, list(failure), held, extra=extra)
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (ascii_interval, t_end))
    return mesh, deck


def release_row(r, t_release):
    """Index of the row of the release cycle (the release line's time has
    three digits)."""
    k = min(range(len(r)), key=lambda i: abs(r[i][0] - t_release))
    check(abs(r[k][0] - t_release) <= 0.005 * t_release, "no row at the release time %g" %
          t_release)
    return k


def slave_face_nodes(mesh):
    return sorted(n for n, x in mesh.nodes.items() if n > 10000 and abs(x[2] - 1.0) < 1e-12)


# ---- Force criterion ------------------------------------------------------------------------
def force_release(exe, work):
    """B pulled off A under a force criterion of 1e6 N: every tie of the
    command is released in the cycle its summed normal force first reaches
    the failure force, each with its info line; from then on the command
    transmits nothing."""
    p1 = 1.0e6
    mesh, deck = pulled_blocks((0.0, 0.0, 0.05), 2e-3,
                               [failure_merge(5), "*MERGE_FAILURE_FORCE\n5, %g, 0.0" % p1])
    run_deck_ok(exe, deck, work, "force.k")
    lines = release_lines(work)
    interface = slave_face_nodes(mesh)
    check(sorted(n for n, _ in lines) == interface, "released nodes %s" % sorted(lines))
    times = set(t for _, t in lines)
    check(len(times) == 1, "release times %s" % sorted(times))
    t_release = times.pop()
    r = rows(work)
    check(all(row[1] == 1 for row in r), "one command writes no total row")
    # The row of a cycle holds the sums measured after the previous cycle's
    # integration: the release cycle's sums are in the next row.
    k = release_row(r, t_release)
    # The ties pull the slave block down (-z): the normal sum is -fz.
    check(-r[k + 1][4] >= p1 and -r[k][4] < p1,
          "normal force %g before and %g in the release cycle, failure force %g" %
          (-r[k][4], -r[k + 1][4], p1))
    check(all(row[5] == 0.0 for row in r[k + 2:]), "force after the release")
    print("force release: %d ties released at t = %g with F = %.4g (before %.4g), failure "
          "force %g" % (len(lines), t_release, -r[k + 1][4], -r[k][4], p1))



def force_count(exe, work):
    """A failure time of 2.5 steps (the step held at dt): the summed normal
    force has to stay at or above the failure force in three consecutive
    cycles (failure state 0.4, 0.8, 1.2) before the ties are released, in
    the third."""
    p1, dt = 1.0e6, 2.0e-5
    t_end = 6e-4
    mesh, deck = pulled_blocks((0.0, 0.0, 0.05), t_end,
                               [failure_merge(5),
                                "*MERGE_FAILURE_FORCE\n5, %g, 0.0, 0.0, 0.0, %.17g" %
                                (p1, 2.5 * dt)])
    held = "*TIME\n%.17g, 0.0, 0.0, 0.0" % t_end
    check(held in deck, "no *TIME card to hold the step")
    deck = deck.replace(held, "*TIME\n%.17g, 0.0, 0.0, %.17g" % (t_end, dt))
    run_deck_ok(exe, deck, work, "force_count.k")
    r = rows(work)
    steps = [b[0] - a[0] for a, b in zip(r[1:], r[2:])]
    check(all(abs(h - dt) <= 1e-9 * dt for h in steps), "the step is not held at %g" % dt)
    lines = release_lines(work)
    check(sorted(n for n, _ in lines) == slave_face_nodes(mesh), "released %s" % sorted(lines))
    times = set(t for _, t in lines)
    check(len(times) == 1, "release times %s" % sorted(times))
    t_release = times.pop()
    # Row k holds the sums measured in the cycle before it, at time r[k-1].
    first = min(k for k in range(1, len(r)) if -r[k][4] >= p1)
    above = [r[k - 1][0] for k in range(first, first + 3)]
    check(all(-r[k][4] >= p1 for k in range(first, first + 3)),
          "the sum fell below the failure force before the release")
    check(abs(t_release - above[2]) <= 1e-3 * above[2],
          "released at %g; cycles at or above the failure force from %g: %s" %
          (t_release, above[0], above))
    check(all(row[5] == 0.0 for row in r[first + 3:]), "force after the release")
    print("force count: sums at or above %g in the cycles at %s, released at %g" %
          (p1, ", ".join("%g" % t for t in above), t_release))

# ---- Cohesive ties ----------------------------------------------------------------------------
SIG, TAU, G1, G2 = 1.0e6, 1.5e6, 100.0, 300.0
V_PULL = 0.002   # slow against the wave speed: the tractions stay uniform


def energy_rows(folder):
    """(time, fracture, balance, external work) of energy.out's rows."""
    out = []
    with open(os.path.join(folder, "energy.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            v = [float(x) for x in line.split()]
            out.append((v[0], v[5], v[-1], v[11]))
    return out


def cohesive_run(exe, folder, shape=0.0, t_end=None):
    """B pulled off A at V_PULL; returns (rows, release time, critical
    separation, strength x area)."""
    d_c = 2.0 * G1 / SIG
    if t_end is None:
        t_end = 1.3 * d_c / V_PULL + 8e-3
    failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g, 0.0, %g" %
               (SIG, TAU, G1, G2, shape)]
    mesh, deck = pulled_blocks((0.0, 0.0, V_PULL), t_end, failure)
    run_deck_ok(exe, deck, folder, "cohesive.k")
    lines = release_lines(folder)
    check(sorted(n for n, _ in lines) == slave_face_nodes(mesh), "released %s" % sorted(lines))
    return rows(folder), max(t for _, t in lines), d_c, SIG * 1.0


def opening_history(r, t_release, direction):
    """(opening, force) of the rows after the release: the pulled face has
    moved v t, the blocks take F / K of it (K from the rise to the
    release), the interface the rest."""
    v = V_PULL
    k = release_row(r, t_release)
    f = [abs(row[2 + direction]) for row in r]
    stiffness = f[k] / (v * r[k][0])
    return k, [(v * row[0] - f[i] / stiffness, f[i]) for i, row in enumerate(r)][k + 1:]


def check_softening(label, r, t_release, d_c, peak, direction, shape):
    k, hist = opening_history(r, t_release, direction)
    f = [abs(row[2 + direction]) for row in r]
    # The release cycle's row holds the tie force at the strength.
    check(abs(f[k + 1] - peak) <= 0.02 * peak and max(f) <= 1.02 * peak,
          "%s: force %g in the release cycle, largest %g, strength x area %g" %
          (label, f[k + 1], max(f), peak))
    softening = [h for h in hist if h[1] > 0.0]
    cycles = len(softening)
    check(cycles >= 200, "%s: %d cycles of softening" % (label, cycles))
    worst = 0.0
    if shape == 0.0:
        for d, force in hist:
            if d >= 0.1 * d_c:  # past the release transient
                worst = max(worst, abs(force - peak * max(0.0, 1.0 - d / d_c)))
        check(worst <= 0.03 * peak, "%s: the force is off the law by %g of %g" %
              (label, worst, peak))
    else:
        # The force drops to 0 at the release and rises again: the blocks
        # ring about the law, so its peak and the peak's opening are checked.
        top = max(range(1, len(hist)), key=lambda i: hist[i][1])
        worst = abs(hist[top][1] - peak)
        check(worst <= 0.02 * peak and abs(hist[top][0] - shape * d_c) <= 0.05 * d_c,
              "%s: peak %g at opening %g, expected %g at %g" %
              (label, hist[top][1], hist[top][0], peak, shape * d_c))
    end = [d for d, force in hist if force == 0.0]
    check(end and abs(end[0] - d_c) <= 0.02 * d_c,
          "%s: zero force first at opening %s, critical %g" % (label, end[:1], d_c))
    last = r[-1]
    return cycles, worst, end[0], last


def cohesive_energy(label, folder, r, g, area=1.0, area_digits=1e-9):
    last = r[-1]
    check(abs(last[7] - g * area) <= 0.02 * g * area and abs(last[6] - area) <= area_digits * area,
          "%s: work %g, area %g; fracture energy x area %g" % (label, last[7], last[6], g * area))
    e = energy_rows(folder)
    check(abs(e[-1][1] - last[7]) <= 1e-4 * last[7],
          "%s: energy.out's fracture term %g, merge.out's work %g" % (label, e[-1][1], last[7]))
    worst = max(abs(row[2]) for row in e)
    check(worst <= 0.01 * g * area, "%s: energy balance off by %g of %g" % (label, worst, g * area))
    return worst


def cohesive_opening(exe, work):
    """Pure opening: released at sig_fail x A, the force falls linearly with
    the opening to 0 at 2 GI / sig_fail, the work ends at GI x A in merge.out
    and energy.out, and the energy balance holds."""
    r, t_r, d_c, peak = cohesive_run(exe, work)
    cycles, worst, end, _ = check_softening("opening", r, t_r, d_c, peak, 2, 0.0)
    balance = cohesive_energy("opening", work, r, G1)
    print("cohesive opening: peak %g, %d cycles of softening, law within %.3g, zero at %.4g "
          "(critical %.4g), work %.5g, balance %.3g" % (peak, cycles, worst, end, d_c, r[-1][7],
                                                         balance))


def cohesive_bilinear(exe, work):
    """Bilinear law (shape 0.5): after the release the force rises again to
    sig_fail x A at half the critical separation and falls to 0 at it."""
    r, t_r, d_c, peak = cohesive_run(exe, work, shape=0.5)
    cycles, worst, end, _ = check_softening("bilinear", r, t_r, d_c, peak, 2, 0.5)
    balance = cohesive_energy("bilinear", work, r, G1)
    print("cohesive bilinear: %d cycles, law within %.3g, zero at %.4g (critical %.4g), work "
          "%.5g, balance %.3g" % (cycles, worst, end, d_c, r[-1][7], balance))




def slanted_sides(exe, work):
    """The side faces of B's first layer lean in, so that their normals make
    an angle with the master normal whose cosine is 0.65 in one run and 0.55
    in the other. A slave node collects area from its slave faces that meet
    its master face with a cosine above 0.6: the interface nodes on the
    edges take a quarter of each leaning side face in the first run and
    nothing from them in the second. Each tie, pulled off to separation
    with equal strengths and fracture energies, dissipates G A_i: the
    delaminated area and the work end at the sum of the areas and G times
    it."""
    d_c = 2.0 * G1 / SIG
    t_end = 1.3 * d_c / V_PULL + 8e-3
    failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g" % (SIG, SIG, G1, G1)]
    h = 0.25  # B's layer height
    for cosine in (0.65, 0.55):
        slope = cosine / math.sqrt(1.0 - cosine * cosine)
        mesh, deck = pulled_blocks((0.0, 0.0, V_PULL), t_end, failure)
        lean = ties.two_blocks(4)
        for n, x in lean.nodes.items():
            if n > 10000:
                scale = 1.0 - 2.0 * slope * min(x[2] - 1.0, h)
                lean.nodes[n] = (0.5 + (x[0] - 0.5) * scale, 0.5 + (x[1] - 0.5) * scale, x[2])
        for n in mesh.nodes:
            old = "%d, %.17g, %.17g, %.17g\n" % ((n,) + mesh.nodes[n])
            check(old in deck, "node %d not in the deck" % n)
            deck = deck.replace(old, "%d, %.17g, %.17g, %.17g\n" % ((n,) + lean.nodes[n]), 1)
        folder = os.path.join(work, "cos%g" % cosine)
        run_deck_ok(exe, deck, folder, "slanted.k")
        # A leaning side face: a trapezoid with parallel sides h and
        # h (1 - 2 slope h), h sqrt(1 + slope^2) apart; 4 sides x 4 faces,
        # each giving a quarter to its two interface nodes.
        face = 0.5 * (h + h * (1.0 - 2.0 * slope * h)) * h * math.sqrt(1.0 + slope * slope)
        area = 1.0 + (16 * 0.5 * face if cosine > 0.6 else 0.0)
        last = rows(folder)[-1]
        # merge.out carries five digits.
        check(abs(last[6] - area) <= 1e-4 * area,
              "cosine %g: delaminated area %.12g, slave areas %.12g" % (cosine, last[6], area))
        check(abs(last[7] - G1 * area) <= 0.02 * G1 * area,
              "cosine %g: work %g, G x area %g" % (cosine, last[7], G1 * area))
        print("sides at cosine %g: delaminated area %.10g (slave areas %.10g), work %.5g" %
              (cosine, last[6], area, last[7]))

# ---- Function and bolt criteria, the tie force --------------------------------------------
def function_release(exe, work):
    """A failure function of time, t / 3e-4: every tie is released in the
    first cycle whose time reaches 3e-4, none before."""
    t1 = 3.0e-4
    mesh, deck = pulled_blocks((0.0, 0.0, 0.0), 6e-4,
                               [failure_merge(5), "*MERGE_FAILURE_FUNCTION\n5, 7.0",
                                "*FUNCTION\n7\nt/%g" % t1])
    run_deck_ok(exe, deck, work, "function.k")
    lines = release_lines(work)
    check(sorted(n for n, _ in lines) == slave_face_nodes(mesh), "released %s" % sorted(lines))
    times = sorted(set(t for _, t in lines))
    r = rows(work)
    cycle_times = [row[0] for row in r]
    first = min(t for t in cycle_times if t >= t1)
    check(len(times) == 1 and abs(times[0] - first) <= 0.002 * first,
          "release at %s, first cycle at or after %g: %g" % (times, t1, first))
    print("function release: %d ties released at t = %g (first cycle time at or after %g)" %
          (len(lines), times[0], t1))


def bolt_flat(exe, work):
    """Bolt criterion on flat master faces: the axis stays zero and the whole
    pull counts as shear. An axial strength far below the pull never fails;
    a shear strength below it releases every tie."""
    pull = (0.0, 0.0, 0.05)
    mesh, deck = pulled_blocks(pull, 1e-3, [failure_merge(5),
                                            "*MERGE_FAILURE_BOLT\n5, 1.0, 1e20"])
    run_deck_ok(exe, deck, os.path.join(work, "axial"), "bolt.k")
    held = release_lines(os.path.join(work, "axial"))
    check(held == [], "ties released by an axial strength: %s" % held[:3])
    peak = max(abs(row[4]) for row in rows(os.path.join(work, "axial")))
    check(peak > 1e5, "the pull reached only %g" % peak)
    mesh, deck = pulled_blocks(pull, 1e-3, [failure_merge(5),
                                            "*MERGE_FAILURE_BOLT\n5, 1e20, 1e5"])
    run_deck_ok(exe, deck, os.path.join(work, "shear"), "bolt.k")
    lines = release_lines(os.path.join(work, "shear"))
    check(sorted(n for n, _ in lines) == slave_face_nodes(mesh), "released %s" % sorted(lines))
    print("bolt on flat faces: axial strength 1 holds a pull of %.3g, shear strength 1e5 "
          "releases all %d ties" % (peak, len(lines)))


def tubes(radii, first_node, first_element, part, mesh, around=16, along=4, length=1.0,
          turn=0.0):
    """A tube of hexahedra, one element through the wall from radii[0] to
    radii[1], `around` elements round the z axis and `along` along it, the
    first nodes at the angle `turn` of one element's angle."""
    ids = {}
    n = first_node
    for k in range(along + 1):
        for j in range(around):
            for i in range(2):
                n += 1
                a = 2.0 * math.pi * (j + turn) / around
                ids[(i, j, k)] = n
                mesh.nodes[n] = (radii[i] * math.cos(a), radii[i] * math.sin(a),
                                 length * k / along)
    e = first_element
    for k in range(along):
        for j in range(around):
            q = (j + 1) % around
            e += 1
            mesh.elements.append((e, part, [ids[(0, j, k)], ids[(1, j, k)], ids[(1, q, k)],
                                            ids[(0, q, k)], ids[(0, j, k + 1)],
                                            ids[(1, j, k + 1)], ids[(1, q, k + 1)],
                                            ids[(0, q, k + 1)]]))
    mesh.parts.append(part)


def bolt_cylinder(exe, work):
    """Bolt criterion on a cylindrical hole: an inner tube (the slave, part
    ID 2) tied on its outer face to the inner face of an outer tube (part ID
    1), and pulled along the axis out of it. The axis comes from the normals of
    the hole's faces, so the pull is axial: an axial strength below it
    releases every tie, a shear strength far below it releases none (on
    flat faces it would: everything counts as shear there)."""
    mesh = ties.Mesh()
    tubes((0.5, 0.75), 0, 0, 1, mesh)
    tubes((0.3, 0.5), 10000, 1000, 2, mesh)
    pull = (0.0, 0.0, 0.05)
    t_end = 1e-3
    outer = [n for n, x in mesh.nodes.items() if n <= 10000 and abs(x[2]) < 1e-12]
    pulled = [n for n, x in mesh.nodes.items() if n > 10000 and abs(x[2] - 1.0) < 1e-12 and
              math.hypot(x[0], x[1]) < 0.4]
    tied = sorted(n for n, x in mesh.nodes.items() if n > 10000 and
                  abs(math.hypot(x[0], x[1]) - 0.5) < 1e-9)
    moving = set(mesh.nodes[n] for n in pulled)
    results = {}
    for name, failure in (("axial", "*MERGE_FAILURE_BOLT\n5, 1e4, 1e20"),
                          ("shear", "*MERGE_FAILURE_BOLT\n5, 1e20, 1e3")):
        deck = ties.field_deck(mesh, lambda x: pull if x in moving else (0.0, 0.0, 0.0), t_end,
                               [failure_merge(5), failure], outer + pulled)
        deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                            "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end))
        folder = os.path.join(work, name)
        run_deck_ok(exe, deck, folder, "bolt.k")
        results[name] = (rows(folder), release_lines(folder))
    r, lines = results["axial"]
    check(sorted(n for n, _ in lines) == tied, "axial: released %s of %d tied nodes" %
          (sorted(n for n, _ in lines)[:5], len(tied)))
    times = set(t for _, t in lines)
    check(len(times) == 1, "axial: release times %s" % sorted(times))
    t_release = times.pop()
    k = release_row(r, t_release)
    check(r[k + 1][5] >= 1e4 and r[k][5] < 1e4 and abs(r[k + 1][4]) >= 0.999 * r[k + 1][5],
          "axial: force %g before and %g (z %g) in the release cycle" %
          (r[k][5], r[k + 1][5], r[k + 1][4]))
    r, lines = results["shear"]
    peak = max(row[5] for row in r)
    check(lines == [] and peak > 1e5, "shear strength 1e3: %d released, pull %g" %
          (len(lines), peak))
    print("bolt on a cylinder: %d ties released by an axial strength 1e4 at %g; a shear "
          "strength of 1e3 holds a pull of %.3g" % (len(tied), t_release, peak))


def cohesive_shear(exe, work):
    """Pure shear (mode II): the inner tube of bolt_cylinder twisted inside
    the held outer tube, its inner face turned at a constant slow rate. The
    ties on the cylindrical interface carry the circumferential shear only:
    the tube ends are free of traction in such a twist, so no tie is opened
    or pressed. The inner tube is turned by half an element against the
    outer one, its outer nodes at the middle of the outer tube's faces,
    where a face runs round the axis. Every tie is released together when the shear traction
    reaches tau_fail; the ties then slide apart, each dissipating GII times
    its area, and the work and the delaminated area end at GII x A and A
    (A = the interface area), with the energy balance held. (The tie forces
    cancel round the ring: merge.out's force columns are zero.)"""
    mesh = ties.Mesh()
    tubes((0.5, 0.75), 0, 0, 1, mesh)
    r_in = 0.5 * math.cos(math.pi / 16)  # the middle of a face of the outer tube
    tubes((0.3, r_in), 10000, 1000, 2, mesh, turn=0.5)
    # By symmetry every tie carries the same traction at any speed; at twice
    # the pull speed the traction still rises by less than 1 % a cycle.
    speed = 2.0 * V_PULL
    rate = speed / 0.3
    d_c = 2.0 * G2 / TAU
    t_end = 1.3 * d_c / speed + 1e-3
    held = [n for n, x in mesh.nodes.items() if n <= 10000 and math.hypot(x[0], x[1]) > 0.7]
    turned = [n for n, x in mesh.nodes.items() if n > 10000 and math.hypot(x[0], x[1]) < 0.4]

    def field(x):
        if math.hypot(x[0], x[1]) < 0.4 and x in driven:
            return (-rate * x[1], rate * x[0], 0.0)
        return (0.0, 0.0, 0.0)

    driven = set(mesh.nodes[n] for n in turned)
    failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g" %
               (SIG, TAU, G1, G2)]
    deck = ties.field_deck(mesh, field, t_end, failure, held + turned)
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end))
    run_deck_ok(exe, deck, work, "shear.k")
    tied = sorted(n for n, x in mesh.nodes.items() if n > 10000 and
                  abs(math.hypot(x[0], x[1]) - r_in) < 1e-9)
    lines = release_lines(work)
    check(sorted(n for n, _ in lines) == tied, "released %d of %d" % (len(lines), len(tied)))
    times = set(t for _, t in lines)
    check(len(times) == 1, "release times %s: the shear is not uniform" % sorted(times))
    r = rows(work)
    k = release_row(r, times.pop())
    check(r[k + 1][9] >= TAU and r[k][9] < TAU and r[k + 1][9] <= 1.02 * TAU,
          "shear stress %g before and %g in the release cycle, tau_fail %g" %
          (r[k][9], r[k + 1][9], TAU))
    sig = max(row[8] for row in r)
    check(sig <= 1e-3 * TAU, "a tensile stress of %g in pure shear" % sig)
    # The slave faces: the 16 sides of the inner tube's 16-gon, 1 long.
    area = 16 * 2.0 * r_in * math.sin(math.pi / 16)
    balance = cohesive_energy("shear", work, r, G2, area, 5e-5)  # five digits of area
    print("cohesive shear: %d ties released at tau %.5g (tau_fail %g), largest tension %.3g, "
          "work %.5g over %.5g (GII x A %.5g), balance %.3g" %
          (len(tied), r[k + 1][9], TAU, sig, r[-1][7], r[-1][6], G2 * area, balance))


def tie_force(exe, work):
    """No failure: a constant force F on A's far face accelerates both
    blocks; the command's force, averaged over the late run, is the share
    F m_B / (m_A + m_B) that B needs (equal masses: F / 2), within 1 %."""
    mesh = ties.two_blocks(4)
    bottom = sorted(n for n, x in mesh.nodes.items() if n <= 10000 and abs(x[2]) < 1e-12)
    per_node = 1.0e5
    total = per_node * len(bottom)
    # The force rises over ten wave transits, so that the blocks hardly ring.
    t_ramp, t_end = 4e-3, 1.2e-2
    extra = ["*CURVE", "44", "0.0, 0.0", "%g, 1.0" % t_ramp, "1.0, 1.0"]
    for n in bottom:
        extra += ["*LOAD_FORCE", "0, %d, 3, 44, %g, 0, 0.0, 0.0" % (n, per_node)]
    deck = ties.field_deck(mesh, lambda x: (0.0, 0.0, 0.0), t_end, [failure_merge(0)], [],
                           extra=extra)
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end))
    run_deck_ok(exe, deck, work, "tie_force.k")
    r = rows(work)
    late = [row[4] for row in r if row[0] >= t_ramp + 0.25 * (t_end - t_ramp)]
    mean = sum(late) / len(late)
    expected = 0.5 * total
    check(abs(mean - expected) <= 0.01 * expected,
          "mean command force %g over %d rows, expected %g" % (mean, len(late), expected))
    print("tie force: mean %g over %d rows, F m_B / (m_A + m_B) = %g" % (mean, len(late),
                                                                         expected))



def gpu_matches_cpu(exe, work):
    """The cohesive pull with the nodal stages on the device (switch 1 of
    *GPU, the emulated host device): the same releases at the same times,
    and the tie forces and softening rows of the CPU run (1e-4), since a
    tied node takes its masters' acceleration in the device's moves as on
    the host."""
    t_end = 0.012
    failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g, 0.0, 0.0" %
               (SIG, TAU, G1, G2)]
    mesh, deck = pulled_blocks((0.0, 0.0, V_PULL), t_end, failure)
    card = "*GPU\n" + "%10d" % 1 + "%10d" % 0 * 7 + "\n"
    cpu, gpu = os.path.join(work, "cpu"), os.path.join(work, "gpu")
    run_deck_ok(exe, deck, cpu, "cohesive.k")
    run_deck_ok(exe, deck.replace("*END\n", card + "*END\n"), gpu, "cohesive.k")
    with open(os.path.join(gpu, "gpu.info")) as f:
        check("Time integration" in f.read(), "the time integration did not run on the device")
    a, b = rows(cpu), rows(gpu)
    released = release_lines(cpu)
    check(sorted(n for n, _ in released) == slave_face_nodes(mesh), "released %s" % released)
    check(a[-1][7] > 0.0, "no cohesive work by the end: %s" % (a[-1],))
    check(release_lines(gpu) == released, "the device run releases %s" % release_lines(gpu)[:3])
    check(len(a) == len(b) and all(x[:2] == y[:2] for x, y in zip(a, b)),
          "%d rows on the CPU, %d on the device" % (len(a), len(b)))
    # The device hands tied nodes' forces over partly in single precision:
    # forces within 1e-4 of the largest force, stresses of the largest
    # stress, area and work of their largest values.
    worst = 0.0
    peak = max(x[5] for x in a)
    stress = max(max(x[8], x[9]) for x in a)
    for i in range(2, 10):
        scale = peak if i <= 5 else stress if i >= 8 else max(abs(x[i]) for x in a)
        if scale > 0.0:
            worst = max([worst] + [abs(x[i] - y[i]) / scale for x, y in zip(a, b)])
    check(worst <= 1e-4, "merge.out differs on the device by %g of a column's largest value" %
          worst)
    print("device path: %d merge.out rows within %.1e of the CPU run's, the same %d releases" %
          (len(a), worst, len(released)))


def penalty_criteria(exe, work):
    """Penalty-spring ties (the penalty switch of *MERGE): their spring
    forces feed the command's sums and rows like kinematic ties, and the
    force, function and bolt criteria release them, each with its line, in
    the cycle the criterion is met; a released spring transmits nothing
    more. A cohesive one shows its spring's force, peaking at sig_fail x A,
    and ends with GI x A. The energy balance holds through the releases and
    the softening (0.1 % of the external work, 1 % of GI x A), and the
    keyword restart written at the end lists none of the released or
    separated nodes."""

    def restart_rows(folder):
        listed = []
        for name in os.listdir(folder):
            if name.startswith("kestrom_state_merge") and name.endswith(".k"):
                with open(os.path.join(folder, name)) as f:
                    listed += [int(line[:10]) for line in f
                               if len(line.rstrip("\n")) == 50 and not line.startswith("*")]
        check(any(n.startswith("kestrom_state") and n.endswith(".k")
                  for n in os.listdir(folder)), "no keyword restart in %s" % folder)
        return listed

    penalty = "*MERGE\n6, 2, 6, 1, 0.0, 5, 0, 1, 0.0, 0"
    pull = (0.0, 0.0, 0.05)
    t1 = 1.0e-4
    for name, failure, limit in (
            ("force", "*MERGE_FAILURE_FORCE\n5, 1e6", 1.0e6),
            ("bolt", "*MERGE_FAILURE_BOLT\n5, 1e20, 1e5", 1.0e5),
            ("function", "*MERGE_FAILURE_FUNCTION\n5, 7.0\n*FUNCTION\n7\nt/%g" % t1, None)):
        mesh, deck = pulled_blocks(pull, 6e-4, [penalty, failure], extra=["*OUTPUT_STATE", "100"])
        folder = os.path.join(work, name)
        run_deck_ok(exe, deck, folder, "penalty.k")
        lines = release_lines(folder)
        check(sorted(n for n, _ in lines) == slave_face_nodes(mesh),
              "%s: released %s" % (name, sorted(lines)[:5]))
        times = set(t for _, t in lines)
        check(len(times) == 1, "%s: release times %s" % (name, sorted(times)))
        t_release = times.pop()
        r = rows(folder)
        k = release_row(r, t_release)
        if limit is not None:
            check(r[k + 1][5] >= limit and r[k][5] < limit,
                  "%s: summed force %g before and %g in the release cycle, limit %g" %
                  (name, r[k][5], r[k + 1][5], limit))
        else:
            # The release cycle is the first whose time reaches t1: within
            # one step of it, at or before the first row at or after it.
            first = min(row[0] for row in r if row[0] >= t1)
            with open(os.path.join(folder, "dt.out")) as f:
                step = max(float(line.split()[1]) for line in f
                           if line.strip() and not line.startswith("#"))
            check(t1 <= t_release <= first * (1.0 + 1e-6) and t_release - t1 <= step,
                  "function: released at %.9g, t1 %g, first row at or after it %.9g, step %g" %
                  (t_release, t1, first, step))
        check(max(row[5] for row in r[k + 2:]) == 0.0, "%s: force after the release" % name)
        check(restart_rows(folder) == [], "%s: the keyword restart ties released nodes" % name)
        e = energy_rows(folder)
        drift = max(abs(row[2] - e[0][2]) for row in e)
        check(drift <= 1e-3 * e[-1][3], "%s: the energy balance drifts by %g, external work %g" %
              (name, drift, e[-1][3]))
        print("penalty %s: %d ties released at %g, summed force %.4g" %
              (name, len(lines), t_release, r[k + 1][5]))
    folder = os.path.join(work, "cohesive")
    failure = "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g" % (SIG, TAU, G1, G2)
    mesh, deck = pulled_blocks((0.0, 0.0, V_PULL), 1.3 * 2.0 * G1 / SIG / V_PULL + 8e-3,
                               [penalty, failure], extra=["*OUTPUT_STATE", "100"])
    run_deck_ok(exe, deck, folder, "penalty.k")
    r = rows(folder)
    listed = restart_rows(folder)
    check(listed == [], "cohesive: the keyword restart ties %d separated nodes" % len(listed))
    drift = max(abs(row[2]) for row in energy_rows(folder))
    check(drift <= 0.01 * G1, "cohesive: the energy balance is off by %g, GI x A %g" %
          (drift, G1))
    peak = max(row[5] for row in r)
    check(abs(peak - SIG) <= 0.02 * SIG, "cohesive: peak %g, sig_fail x A %g" % (peak, SIG))
    check(abs(r[-1][7] - G1) <= 0.02 * G1 and r[-1][6] == 1.0,
          "cohesive: work %g over %g, GI x A %g" % (r[-1][7], r[-1][6], G1))
    print("penalty cohesive: peak %g, work %g over area %g" % (peak, r[-1][7], r[-1][6]))

# ---- Reports ------------------------------------------------------------------------------
INFO_BLOCK = """[ MERGE DEFINITIONS ]

  COMMAND ID                  1
  TITLE                       Tie fine on coarse
  Slave type                  Part
  Slave ID                    2
  Master type                 Part
  Master ID                   1
  Tolerance                   0.0
  Self merge turned off       yes
  Number of merged nodes      25
  Failure ID                  5
  Failure type                force
  Tensile failure force       2000.0
  Shear failure force         1500.0

  COMMAND ID                  2
  TITLE                      -no title-
  Slave type                  Part
  Slave ID                    2
  Master type                 Part
  Master ID                   1
  Tolerance                   0.0
  Self merge turned off       no
  Number of merged nodes      25
  Failure ID                  6
  Failure type                cohesive
  sig_fail                    1.0000E+06
  tau_fail                    2.0000E+06
  GI                          100.0
  GII                         200.0
  Reference length            0.5

  COMMAND ID                  3
  TITLE                      -no title-
  Slave type                  Part
  Slave ID                    2
  Master type                 Part
  Master ID                   1
  Tolerance                   0.0
  Self merge turned off       no
  Number of merged nodes      25
"""


def info_block(exe, work):
    """Three commands without IDs (the number stands as ID): a titled one
    with self-merge off and a force definition of 2000 / 1500, an untitled
    cohesive one (springs), and one governed by the definition with ID 0,
    which shows no failure lines. The rows of merge.out: one per command and
    a total row with id 0 per output time, in "(e13.6,i10,8e13.5)"."""
    mesh = ties.two_blocks(4)
    merges = ['*MERGE\n"Tie fine on coarse"\n6, 2, 6, 1, 0.0, 5, 0, 0, 0.0, 1',
              "*MERGE\n6, 2, 6, 1, 0.0, 6, 0, 1, 0.0, 0",
              "*MERGE\n6, 2, 6, 1, 0.0, 0, 0, 1, 0.0, 0",
              "*MERGE_FAILURE_FORCE\n5, 2000.0, 1500.0",
              "*MERGE_FAILURE_COHESIVE\n6, 1.0e6, 2.0e6, 100.0, 200.0, 0.5",
              "*MERGE_FAILURE_FORCE\n0, 1.0e9, 1.0e9"]
    t_end = 2e-4
    deck = ties.field_deck(mesh, lambda x: (0.0, 0.0, 0.0), t_end, merges, [])
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end))
    run_deck_ok(exe, deck, work, "info.k")
    with open(os.path.join(work, "kestrom.info")) as f:
        text = f.read()
    at = text.index("[ MERGE DEFINITIONS ]")
    block = text[at:at + len(INFO_BLOCK)]
    check(block == INFO_BLOCK, "info block:\n%s" % block)
    check(text.count("[ MERGE DEFINITIONS ]") == 1, "the heading is written twice")
    with open(os.path.join(work, "merge.out")) as f:
        data = [line.rstrip("\n") for line in f if not line.startswith("#") and line.strip()]
    for line in data:
        check(len(line) == 127 and line[1] == "0" and line[2] == "." and line[9] == "E",
              "row %r is not (e13.6,i10,8e13.5)" % line)
    ids = [int(line[13:23]) for line in data]
    check(ids == [1, 2, 3, 0] * (len(ids) // 4) and len(ids) >= 8, "row ids %s" % ids[:12])
    r = rows(work)
    for k in range(0, len(r), 4):
        total = r[k + 3]
        for c in range(2, 5):
            check(abs(total[c] - sum(r[k + i][c] for i in range(3))) <= 1e-12 * max(
                1.0, abs(total[c])), "total row %s" % (total,))
    print("info block of 3 commands as expected; %d rows with totals" % len(r))


# ---- Restart and threads --------------------------------------------------------------------
def continued(exe, work):
    """A cohesive deck (169 ties, enough for the parallel sweeps) dumped in
    softening and continued with "d=" ends with a dump bitwise equal to the
    uninterrupted run's and the same merge.out rows; the uninterrupted run
    gives the same dump at 1 and 4 threads. The keyword restart written
    after the release lists none of the released nodes."""
    import shutil
    import subprocess
    sys.path.insert(0, os.path.join(HERE, "..", "restart"))
    import compare_dumps
    t_end = 0.012
    failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %g, %g, %g, %g, 0.0, 0.0" %
               (SIG, TAU, G1, G2)]
    mesh, deck = pulled_blocks((0.0, 0.0, V_PULL), t_end, failure, fine=12,
                               extra=["*OUTPUT_STATE", "100"])
    deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end),
                        "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end / 2.0))
    whole = {}
    for threads in (1, 4):
        whole[threads] = os.path.join(work, "whole%d" % threads)
        run_deck_ok(exe, deck, whole[threads], "cohesive.k", threads=threads)
    released = set(n for n, _ in release_lines(whole[1]))
    check(len(released) == 169, "%d ties released" % len(released))
    r1 = rows(whole[1])
    check(r1[-1][7] > 0.0 and r1[-1][6] < 1.0, "the dump time is not in softening: %s" %
          (r1[-1],))
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(compare))

    def same(a, b, what):
        done = subprocess.run([sys.executable, compare, a, b], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        check(done.returncode == 0, "%s:\n%s" % (what, done.stdout[-2000:]))

    # As in the tied-mesh runs: every array but the hexahedra's scratch
    # derivatives, whose last use is thread-dependent.
    a = compare_dumps.Dump(os.path.join(whole[1], "kestrom_database2.bin"))
    b = compare_dumps.Dump(os.path.join(whole[4], "kestrom_database2.bin"))
    slots = compare_dumps.slot_names()
    for p in "irs":
        for k, name in enumerate(slots[p]):
            if name == "ip_hexl_dxi_dx":
                continue
            check(compare_dumps.content(a, p, k, len(slots[p])) ==
                  compare_dumps.content(b, p, k, len(slots[p])),
                  "%s differs at 1 and 4 threads" % name)
    check(rows(whole[4]) == r1, "merge.out differs at 1 and 4 threads")
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in os.listdir(whole[1]):
        if name.startswith("kestrom_database1"):
            shutil.copy(os.path.join(whole[1], name), cont)
    run_deck_ok(exe, None, cont, "", args=["d=kestrom_database1.bin"], threads=1)
    same(os.path.join(whole[1], "kestrom_database2.bin"),
         os.path.join(cont, "kestrom_database2.bin"), "the dump of the continued run")
    rc = rows(cont)
    t_dump = t_end / 2.0
    after = [row for row in r1 if row[0] > t_dump * (1 + 1e-9)]
    check(rc[-len(after):] == after, "the continued rows differ")
    check(any(f.startswith("kestrom_state") and f.endswith(".k") for f in os.listdir(whole[1])),
          "no keyword restart written")
    # Every tie is released by then: the merge file gets no row and is deleted.
    state_merge = sorted(f for f in os.listdir(whole[1]) if f.startswith("kestrom_state_merge"))
    listed = set()
    for name in state_merge:
        with open(os.path.join(whole[1], name)) as f:
            for line in f:
                if len(line.rstrip("\n")) == 50 and not line.startswith("*"):
                    listed.add(int(line[:10]))
    check(not (listed & released), "the keyword restart lists released nodes %s" %
          sorted(listed & released)[:5])
    print("continued: dumps bitwise equal after d= and at 1 and 4 threads, %d rows after the "
          "dump equal; keyword restart without the %d released nodes" % (len(after),
                                                                         len(released)))


def unknown_function(exe, work):
    """A failure function ID that names no function stops the build with
    "Invalid function ID" in the context of the definition."""
    from scratch_runs import run_deck
    mesh, deck = pulled_blocks((0.0, 0.0, 0.0), 1e-4,
                               [failure_merge(5), "*MERGE_FAILURE_FUNCTION\n5, 99.0"])
    code, out = run_deck(exe, deck, work, "function.k")
    check(code == 1, "exit code %d" % code)
    check(" Error in command *MERGE_FAILURE_FUNCTION at line" in out and
          " Invalid function ID" in out, "output:\n%s" % out[-1500:])
    print("unknown function: stopped with Invalid function ID")


def unit_systems(exe, work):
    """The cohesive pull written in SI and in mm-tonne-s: force rows equal
    and the work rows equal after the conversion (N mm = 1e-3 J), within
    1e-6 of their largest values."""
    t_end = 0.03
    decks = {}
    for name, length, stress in (("si", 1.0, 1.0), ("mm", 1000.0, 1e-6)):
        mesh = ties.two_blocks(4)
        mesh.nodes = {n: tuple(length * c for c in x) for n, x in mesh.nodes.items()}
        top = 2.0 * length

        def field(x, top=top, length=length):
            return (0.0, 0.0, V_PULL * length) if abs(x[2] - top) < 1e-9 * length else (0.0, 0.0,
                                                                                         0.0)

        held = [n for n, x in mesh.nodes.items()
                if abs(x[2]) < 1e-9 * length or abs(x[2] - top) < 1e-9 * length]
        # Energy per area: N/m in SI, N/mm in mm-tonne-s.
        failure = [failure_merge(5), "*MERGE_FAILURE_COHESIVE\n5, %.17g, %.17g, %.17g, %.17g" %
                   (SIG * stress, TAU * stress, G1 / length, G2 / length)]
        deck = ties.field_deck(mesh, field, t_end, failure, held,
                               extra=["*UNIT_SYSTEM", "1" if name == "si" else "2"])
        deck = deck.replace("*OUTPUT\n1.0, %.17g, %.17g" % (t_end, t_end),
                            "*OUTPUT\n1.0, %.17g, %.17g" % (1e-12, t_end))
        deck = deck.replace("*MAT_ELASTIC\n1, %g, %g, 0.0" % (RHO, E),
                            "*MAT_ELASTIC\n1, %.17g, %.17g, 0.0" %
                            (RHO * 1e-12 if name == "mm" else RHO,  # t/mm^3
                             E * stress))
        decks[name] = deck
        run_deck_ok(exe, deck, os.path.join(work, name), "units.k")
    a, b = rows(os.path.join(work, "si")), rows(os.path.join(work, "mm"))
    check(len(a) == len(b), "%d and %d rows" % (len(a), len(b)))
    fmax = max(abs(row[4]) for row in a)
    wmax = max(row[7] for row in a)
    check(wmax > 0.1 * G1, "the run ends before the softening: work %g" % wmax)
    worst_f = max(abs(x[c] - y[c]) for x, y in zip(a, b) for c in range(2, 6)) / fmax
    worst_w = max(abs(x[7] - 1e-3 * y[7]) for x, y in zip(a, b)) / wmax
    check(worst_f <= 1e-6 and worst_w <= 1e-6,
          "SI and mm-tonne-s differ: forces by %g, work by %g (relative)" % (worst_f, worst_w))
    print("unit systems: %d rows, forces equal within %.3g, work within %.3g" %
          (len(a), worst_f, worst_w))


CASES = {
    "cohesive_shear": cohesive_shear,
    "bolt_cylinder": bolt_cylinder,
    "slanted_sides": slanted_sides,
    "penalty_criteria": penalty_criteria,
    "force_count": force_count,
    "gpu_matches_cpu": gpu_matches_cpu,
    "unit_systems": unit_systems,
    "unknown_function": unknown_function,
    "continued": continued,
    "info_block": info_block,
    "function_release": function_release,
    "bolt_flat": bolt_flat,
    "tie_force": tie_force,
    "force_release": force_release,
    "cohesive_opening": cohesive_opening,
    "cohesive_bilinear": cohesive_bilinear,
}

if __name__ == "__main__":
    sys.exit(main(CASES, "tie_failure"))
