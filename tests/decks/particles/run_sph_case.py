#!/usr/bin/env python3
"""SPH sub-domains of the particle domain in whole runs, written here from
their parameters and checked against the answers of physics.

fluid_column: a MAT_FLUID column in a tall box, compressed to p0 and
released against the box face z = 0 (the particles next to the box faces
are held in their normal direction, so the floor and the side faces act as
rigid walls and the column moves as in one dimension). The release wave runs
down from the free top at c = sqrt(K/rho) (rho the column's mass over its
volume); until it reaches the floor the
floor pushes with p0 A, and when it arrives the whole column moves up at
p0/(rho c) with no pressure left, so the momentum stops growing at L/c and
the stored energy p0^2 V/(2K) has turned into kinetic energy. The energy of
the particles (kinetic, elastic, viscous damping and what the box faces took)
stays that of the start, and the history files are alike at 1 and 4 threads.

metal_slug: a MAT_METAL slug given its speed by INITIAL_VELOCITY strikes a
fixed plate (contact type 1) and springs back. What the plate takes is what
the particles lose: the SPH impulse booked on the plate in
"particle_contact.out" plus the particles' momentum stays the momentum of
the start (1e-4 of it) at every row outside the impact. The contact rows are
written by the output stage before the particle contact of their cycle, the
particle rows at the end of the particle step, so during the impact a row
of the particles holds the impulse of one cycle more than the contact row
of the same time: there the two differ by less than the impulse booked up to
the next row. The slug yields, so its plastic work grows above 0, and the
history files are alike at 1 and 4 threads.

soil_slug: the same slug pressed on the plate by the soil contact (contact
type 0, SPH surface particles only, no damping) while the slug's particles
are shifted. The energy of the particles in "energy.out" never grows more
than 3 % above the kinetic energy of the start and is that energy within 3 %
at the end; the history files are alike at 1 and 4 threads.

Columns of "particle_domain.out" (0-based): 0 time, ..., 10 SPH kinetic
energy (with the velocities of held particles before they are held), 11 SPH
elastic energy, 12 SPH damping work, 13 SPH plastic work, 15 Wcont, 25..27
SPH momentum. Columns of "particle_sub_domain.out": 0 time, 1 id, 2 mass,
..., 6..8 momentum, 9 kinetic energy (after holding). Columns of
"particle_contact.out": 0 time, 1 part id, ..., 14..16 SPH impulse.

usage: run_sph_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, hex_block, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

RHO, BULK = 1000.0, 2.2e9


def column_deck(p0=1.0e6, width=0.05, length=0.5, count=6000, termination=4.5e-4):
    """Water filling z < length of a width x width x 2 length box, every face
    reflecting, under the uniform pressure p0 (an initial stress function)."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
        "*MAT_FLUID", '"water"', "1, %.1f, %.4e, 0.0, 0.0, 0, 0" % (RHO, BULK), "0.0",
        "*GEOMETRY_BOX", '"column"', "         2         0",
        "-1.0, -1.0, -1.0, 1.0, 1.0, %.4f" % length,
        "*PARTICLE_DOMAIN", "0, 0, %d" % count,
        "0.0, 0.0, 0.0, %.4f, %.4f, %.4f" % (width, width, 2 * length),
        "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
        "*PARTICLE_SPH", '"water"', "1, 0", "1                            2", "0.0", "0.0",
        "*FUNCTION", "         5", "%.6e" % -p0,
        "*INITIAL_STRESS_FUNCTION",
        "        -9         1         5         5         5         0         0         0",
        "         0",
        "*END"]) + "\n"


def run_both(exe, text, folder, names=("particle_domain.out", "particle_sub_domain.out")):
    """The run at 1 and at 4 threads; the history files byte for byte alike."""
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "sph.k", threads=threads)
        files[threads] = {name: open(os.path.join(sub, name)).read() for name in names}
    for name in files[1]:
        check(files[1][name] == files[4][name], "%s differs at 1 and 4 threads" % name)
    return os.path.join(folder, "t4")


def fluid_column(exe, folder):
    p0, width, length = 1.0e6, 0.05, 0.5
    out = run_both(exe, column_deck(p0, width, length), folder)
    domain = rows(os.path.join(out, "particle_domain.out"))
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    check(len(domain) == len(sub) and len(domain) > 100, "%d and %d rows" % (len(domain), len(sub)))
    # Energy of the particles: kinetic (after holding), elastic, damping, box faces.
    energy = [s[9] + d[11] + d[12] + d[13] + d[15] for d, s in zip(domain, sub)]
    e0 = energy[0]
    stored = p0 * p0 * sub[0][2] / RHO / (2.0 * BULK)
    check(abs(e0 - stored) < 0.25 * stored, "stored %.4e, expected about %.4e" % (e0, stored))
    for d, e in zip(domain, energy):
        check(abs(e - e0) <= 0.03 * e0, "t = %g: energy %.5e, at start %.5e" % (d[0], e, e0))
    # The momentum stops growing when the release wave reaches the floor.
    momentum = [s[8] for s in sub]
    top = max(range(len(momentum)), key=lambda k: momentum[k])
    # The wave speed sqrt(K/rho) with rho the column's mass over its volume
    # (the particles' masses, not the material density, carry the inertia).
    c = length / sub[top][0]
    expected = math.sqrt(BULK * width * width * length / sub[0][2])
    check(abs(c - expected) <= 0.05 * expected, "wave speed %.1f, expected %.1f" % (c, expected))
    # Until then the floor pushes with p0 A.
    half = [k for k in range(top) if sub[k][0] <= 0.5 * sub[top][0]][-1]
    force = momentum[half] / sub[half][0]
    check(abs(force - p0 * width * width) <= 0.05 * p0 * width * width,
          "floor force %.1f, expected %.1f" % (force, p0 * width * width))
    # The column leaves with most of the stored energy as kinetic energy.
    check(sub[top][9] > 0.85 * e0, "kinetic energy %.4e of %.4e" % (sub[top][9], e0))


SLUG_SPEED = 100.0


def slug_deck(contact_type=1, termination=8.0e-5, count=1000):
    """A steel slug (MAT_METAL, yield 300 MPa, hardening to 800 MPa at a
    plastic strain of 1) of 0.02 x 0.02 x 0.03 at z 0.0005..0.0305 moving
    down at SLUG_SPEED onto the top face z = 0 of a fixed steel plate, the
    part with ID 1, in an open particle domain."""
    def position(i, j, k):
        return (-0.02 + 0.04 * i / 4, -0.02 + 0.04 * j / 4, -0.01 + 0.01 * k)
    nodes, elements, _ = hex_block((4, 4, 1), position, 1)
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
        "*OUTPUT", "1.0, 1.0e-6, 0.0",
        "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3",
        "*PART", '"plate"', "1, 1", "*ELEMENT_SOLID"] + elements + ["*NODE"] + nodes + [
        "*BC_MOTION", "6, 1, 7, 0", "0, 0",
        "*CURVE", "7", "0.0, 300.0e6", "1.0, 800.0e6",
        "*MAT_METAL", '"steel"', "2, 7850.0, 2.0e11, 0.3, 0, 0, 0",
        "7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
        "*GEOMETRY_BOX", '"slug"', "         2         0",
        "-0.01, -0.01, 0.0005, 0.01, 0.01, 0.0305",
        "*PARTICLE_DOMAIN", "6, 1, %d, 0.0, -1.0e14, 0.0, 0.0, 0.0" % count,
        "-0.03, -0.03, -0.001, 0.03, 0.03, 0.04",
        "0, 0, 0, 0, 0, 0", "0.0, %d, 0" % contact_type,
        "*PARTICLE_SPH", '"slug"', "1, 0", "2                            2", "0.0", "0.0",
        "*INITIAL_VELOCITY", "9, 2, 0.0, 0.0, %.1f" % -SLUG_SPEED,
        "*END"]) + "\n"


SLUG_FILES = ("particle_domain.out", "particle_sub_domain.out", "particle_contact.out")


def metal_slug(exe, folder):
    check_slug(run_both(exe, slug_deck(), folder, SLUG_FILES))


def check_slug(out):
    """The slug run's rows in `out`: the particles' momentum plus the impulse
    booked on the plate kept, the slug springing back, plastic work done."""
    domain = rows(os.path.join(out, "particle_domain.out"))
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    contact = [r for r in rows(os.path.join(out, "particle_contact.out")) if int(r[1]) == 1]
    check(len(sub) == len(contact) and len(sub) > 60, "%d and %d rows" % (len(sub), len(contact)))
    mass, p0 = sub[0][2], sub[0][8]
    # INITIAL_VELOCITY moved every placed particle of the slug, none else (the
    # rows carry five digits).
    check(abs(p0 + mass * SLUG_SPEED) <= 5e-5 * mass * SLUG_SPEED,
          "momentum at the start %.6e, expected %.6e" % (p0, -mass * SLUG_SPEED))
    check(abs(sub[0][9] - 0.5 * mass * SLUG_SPEED ** 2) <= 5e-5 * 0.5 * mass * SLUG_SPEED ** 2,
          "kinetic energy at the start %.6e" % sub[0][9])
    quiet = 0
    for k, (s, c) in enumerate(zip(sub, contact)):
        check(s[0] == c[0], "rows at %g and %g" % (s[0], c[0]))
        later = contact[min(k + 1, len(contact) - 1)]
        for a in range(3):
            change = s[6 + a] - sub[0][6 + a]
            lag = abs(later[14 + a] - c[14 + a])
            allowed = 1e-4 * abs(p0) + lag
            check(abs(change + c[14 + a]) <= allowed,
                  "t = %g, axis %d: momentum change %.6e, impulse on the plate %.6e"
                  % (s[0], a, change, c[14 + a]))
        quiet += all(later[14 + a] == c[14 + a] for a in range(3))
    check(quiet > 30, "%d rows outside the impact" % quiet)
    taken = contact[-1][16]
    check(taken < -abs(p0), "the plate took %.4e of %.4e: the slug does not spring back"
          % (taken, p0))
    plastic = [d[13] for d in domain]
    check(plastic[-1] > 0.0 and max(plastic) > 0.05 * sub[0][9],
          "plastic work %s of %.4e" % (plastic[-1], sub[0][9]))


def soil_slug(exe, folder):
    out = run_both(exe, slug_deck(contact_type=0), folder,
                   ("particle_domain.out", "particle_sub_domain.out", "energy.out"))
    energy = rows(os.path.join(out, "energy.out"))
    sub = rows(os.path.join(out, "particle_sub_domain.out"))
    contact = rows(os.path.join(out, "particle_contact.out"))
    check(len(energy) > 60, "%d rows" % len(energy))
    # The slug struck the plate: the plate took an impulse.
    check(any(abs(r[16]) > 0.0 for r in contact if int(r[1]) == 1), "no SPH impulse on the plate")
    # The particles' energy (last column) never grows above the kinetic
    # energy of the start (while the slug presses on the plate the contact
    # springs hold a part of it) and is that energy again at the end.
    e0 = sub[0][9]
    for r in energy:
        check(r[-1] <= 1.03 * e0,
              "t = %g: particle energy %.5e, at start %.5e" % (r[0], r[-1], e0))
    check(abs(energy[-1][-1] - e0) <= 0.03 * e0,
          "particle energy at the end %.5e, at start %.5e" % (energy[-1][-1], e0))


def fragments(exe, folder):
    """The column with the fragment list on: every result frame holds one
    fragment of SPH particles (kind 1) with every particle as a member and the
    column's mass, the frames alike at 1 and 4 threads."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                    "scripts"))
    import zek
    text = column_deck(count=2000, termination=1.0e-4).replace(
        "*TIME\n1.000000e-04\n", "*TIME\n1.000000e-04\n*OUTPUT\n2.5e-5, 1.0e-5, 1.0, 1\n")
    frames = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "sph.k", threads=threads)
        db = zek.Database(sub)
        frames[threads] = [db.frame(n).fragments() for n, _ in db.frames()]
    check(frames[1] == frames[4], "the fragments differ between 1 and 4 threads")
    mass = rows(os.path.join(folder, "t1", "particle_sub_domain.out"))[0][2]
    check(len(frames[1]) >= 4, "%d frames" % len(frames[1]))
    for frame in frames[1]:
        check(len(frame) == 1, "%d fragments in a frame" % len(frame))
        f = frame[0]
        check(f["type"] == 1 and f["id"] == 1, "fragment %d of kind %d" % (f["id"], f["type"]))
        check(abs(f["mass"] / mass - 1) < 1e-5, "fragment mass %.6g, column %.6g" % (f["mass"], mass))
        check(len(f["members"]) == len(set(f["members"])) >= 1900,
              "%d members" % len(f["members"]))


def two_blocks_deck(dump=0.0):
    """Two steel blocks of 0.02 x 0.02 x 0.02, 0.04 apart in x, in an open
    particle domain: block "a" (centre x = -0.03) translating at V_A, block
    "b" (centre x = 0.03) spinning at W_B about its centre. The fragment list
    on, a frame every 2e-5 s, a dump every `dump` s."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "1.0e-4",
        "*OUTPUT", "2.0e-5, 1.0e-5, %.6e, 1" % dump,
        "*CURVE", "7", "0.0, 300.0e6", "1.0, 800.0e6",
        "*MAT_METAL", '"steel"', "1, 7850.0, 2.0e11, 0.3, 0, 0, 0",
        "7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
        "*GEOMETRY_BOX", '"a"', "         2         0", "-0.04, -0.01, -0.01, -0.02, 0.01, 0.01",
        "*GEOMETRY_BOX", '"b"', "         3         0", "0.02, -0.01, -0.01, 0.04, 0.01, 0.01",
        "*PARTICLE_DOMAIN", "0, 0, 1200, 0.0, -1.0e14, 0.0, 0.0, 0.0",
        "-0.1, -0.1, -0.1, 0.1, 0.1, 0.1", "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
        "*PARTICLE_SPH", '"a"', "1, 0", "1                            2", "0.0", "0.0",
        "*PARTICLE_SPH", '"b"', "2, 0", "1                            3", "0.0", "0.0",
        "*INITIAL_VELOCITY", "9, 2, %.1f, %.1f, %.1f" % V_A,
        "*INITIAL_VELOCITY", "9, 3, 0.0, 0.0, 0.0, %.1f, %.1f, %.1f" % W_B, "0.03, 0.0, 0.0",
        "*END"]) + "\n"


V_A, W_B = (5.0, -2.0, 1.0), (30.0, -70.0, 110.0)


def rigid_motion(coords, velos):
    """Centre, mean velocity and spin I^-1 L of equal point masses."""
    n = len(coords)
    c = [sum(x[a] for x in coords) / n for a in range(3)]
    v = [sum(u[a] for u in velos) / n for a in range(3)]
    inertia = [[0.0] * 3 for _ in range(3)]
    moment = [0.0] * 3
    for x, u in zip(coords, velos):
        r = [x[a] - c[a] for a in range(3)]
        w = [u[a] - v[a] for a in range(3)]
        rr = sum(q * q for q in r)
        for a in range(3):
            for b in range(3):
                inertia[a][b] += (rr if a == b else 0.0) - r[a] * r[b]
        moment[0] += r[1] * w[2] - r[2] * w[1]
        moment[1] += r[2] * w[0] - r[0] * w[2]
        moment[2] += r[0] * w[1] - r[1] * w[0]
    return c, v, solve3(inertia, moment)


def solve3(m, b):
    """m^-1 b by Cramer's rule."""
    def det(a):
        return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    d = det(m)
    out = []
    for k in range(3):
        a = [row[:] for row in m]
        for i in range(3):
            a[i][k] = b[i]
        out.append(det(a) / d)
    return out


def two_blocks(exe, folder):
    """Every frame of the two blocks holds two fragments, "a" first (its
    lowest particle index comes first), each with its block's mass, the
    centre, velocity and spin of its particles as the frame's particle
    records give them (equal masses), "a" moving at V_A without spin and "b"
    spinning at W_B at the start; the momenta of the fragments are those of
    the sub-domains. The frames alike at 1 and 8 threads and in a run
    continued from the dump halfway with "d="."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                    "scripts"))
    import shutil
    import zek

    def frames_of(work):
        db = zek.Database(work)
        return [(t, db.frame(n).fragments(), db.frame(n)) for n, t in db.frames()]

    text = two_blocks_deck(dump=5.0e-5)
    whole = {}
    for threads in (1, 8):
        whole[threads] = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, whole[threads], "sph.k", threads=threads)
    frames = {k: frames_of(w) for k, w in whole.items()}
    check([f for _, f, _ in frames[1]] == [f for _, f, _ in frames[8]],
          "the fragments differ between 1 and 8 threads")
    check(len(frames[1]) == 6, "%d frames" % len(frames[1]))
    sub = rows(os.path.join(whole[1], "particle_sub_domain.out"))
    mass = {int(r[1]): r[2] for r in sub[:2]}
    for t, found, frame in frames[1]:
        check(len(found) == 2, "t = %g: %d fragments" % (t, len(found)))
        momentum = [sum(r[6 + a] for r in sub if abs(r[0] - t) <= 1e-3 * 2e-5) for a in range(3)]
        for f, part in zip(found, (1, 2)):
            p = frame.particles(part)
            live = [k for k, alive in enumerate(p["live"]) if alive == 1]
            check(len(f["members"]) == len(live) == p["alive"],
                  "t = %g, part %d: %d members, %d particles"
                  % (t, part, len(f["members"]), len(live)))
            check(abs(f["mass"] / mass[part] - 1) < 1e-4,
                  "t = %g: fragment mass %.6g, block %.6g" % (t, f["mass"], mass[part]))
            c, v, w = rigid_motion([p["Coordinate"][k] for k in live],
                                   [p["Velocity"][k] for k in live])
            for a in range(3):
                check(abs(f["cog"][a] - c[a]) <= 1e-6, "t = %g: centre %s, particles %s"
                      % (t, f["cog"], c))
                check(abs(f["velocity"][a] - v[a]) <= 1e-5 * 5.0, "t = %g: velocity %s, "
                      "particles %s" % (t, f["velocity"], v))
                check(abs(f["spin"][a] - w[a]) <= 1e-4 * 130.0, "t = %g: spin %s, particles %s"
                      % (t, f["spin"], w))
        for a in range(3):
            total = sum(f["mass"] * f["velocity"][a] for f in found)
            if momentum[a] != 0.0 or t == 0.0:
                check(abs(total - momentum[a]) <= 1e-4 * mass[1] * 5.0,
                      "t = %g, axis %d: fragments' momentum %.6e, sub-domains %.6e"
                      % (t, a, total, momentum[a]))
    start = frames[1][0][1]
    for a in range(3):
        check(abs(start[0]["velocity"][a] - V_A[a]) <= 1e-5 * 5.0 and
              abs(start[0]["spin"][a]) <= 1e-4 and abs(start[1]["velocity"][a]) <= 1e-4 and
              abs(start[1]["spin"][a] - W_B[a]) <= 1e-4 * 130.0,
              "the start: %s" % start)
    # The run continued from the dump at 5e-5 writes the frames after it as
    # the whole run did, and the same final dump.
    cont = os.path.join(folder, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole[1], name), cont)
    run_deck_ok(exe, None, cont, "sph.k", args=["d=kestrom_database1.bin"], threads=1)
    # Every array of the final dumps alike (rglobal_ holds the time towards
    # the next dump, which a continued run does not reproduce bit for bit).
    scratch_runs.dumps_alike(os.path.join(whole[1], "kestrom_database2.bin"),
                             os.path.join(cont, "kestrom_database2.bin"), globals_too=False)
    for name in ("particle_sub_domain.out", "particle_domain.out"):
        scratch_runs.rows_of_whole_run(whole[1], cont, name)
    later = {t: f for t, f, _ in frames[1]}
    continued = [(t, f) for t, f, _ in frames_of(cont)]
    check(len(continued) >= 2, "%d frames after the dump" % len(continued))
    for t, f in continued:
        check(t in later and later[t] == f, "t = %g: the continued run's fragments differ" % t)


CASES = {"fluid_column": fluid_column, "metal_slug": metal_slug, "soil_slug": soil_slug,
         "fragments": fragments, "two_blocks": two_blocks}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "sph"))
