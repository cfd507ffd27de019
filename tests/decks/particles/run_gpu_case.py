#!/usr/bin/env python3
"""Particle decks stepped on the GPU particle module ("GPU" switch 3, the
host device here) against the CPU particle domain on the same decks, with a
constant time step (the largest step of the TIME command below the stable
one).

usage: run_gpu_case.py <kestrom> <case>

limits: what the module cannot step stops the model build naming
  PARTICLE_DOMAIN: more than 30 sub parts, more than 30 SPH sub parts, SPH
  sub-domains at all (30 of them name the missing SPH stages, 31 the limit);
  30 sub parts are taken; the CPU path takes 31.
pair: two air particles in a small closed box collide again and again: the
  start rows of both paths (momenta) equal to the bit, the total energy kept
  on both, the collisions as many within 20 %.
free_flight: one air particle in a closed box: the device path stays half
  its first step behind the CPU path (within 1e-6) through the reflections
  at the box faces.
gas_box: a closed box of air (box faces only): kinetic + internal energy
  constant (1e-4), the pressure of a sensor within 3 % and the collisions
  within 20 % of the CPU path.
The device runs are bitwise alike at 1 and 4 threads.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from history_rows import rows  # noqa: E402
from scratch_runs import check, data_lines, run_deck, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402
import zek  # noqa: E402

GPU3 = "*GPU\n         0         0         1         0         0         0         0         0\n"
AMBIENT = 101300.0  # Pa, as the sensors take it
LIMIT_TEXT = " Number of sub parts exceeds the GPU limit."
SPH_LIMIT_TEXT = " Number of SPH sub parts exceeds the GPU limit."
SPH_TEXT = " SPH particles are not available in the GPU particle step."


def air(sub, geometry=0):
    return ["*PARTICLE_AIR", '"air %d"' % sub, "%d, 0" % sub,
            "AIR%27d" % geometry, "0.0", "0.0"]


def deck(count, subs, termination, dt, box=1.0, extra=(), output=None, gpu=False):
    """A closed cube of side `box` holding `count` particles of the
    sub-domain blocks `subs`; the largest time step `dt`."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI",
            "*TIME", "%.6e, 0.0, 0.0, %.6e" % (termination, dt)]
    if output is not None:
        text += ["*OUTPUT", "%.6e, %.6e, 0.0" % output]
    text += ["*PARTICLE_DOMAIN", "0, 0, %d" % count,
             "0.0, 0.0, 0.0, %.4f, %.4f, %.4f" % (box, box, box),
             "1, 1, 1, 1, 1, 1", "0.0, 0, 0"]
    for block in subs:
        text += block
    text += list(extra)
    text.append("*END")
    body = "\n".join(text) + "\n"
    return body.replace("*KEYWORD\n", "*KEYWORD\n" + GPU3, 1) if gpu else body


def sph(sub, geometry=0):
    return ["*PARTICLE_SPH", '"water %d"' % sub, "%d, 0" % sub,
            "1%29d" % geometry, "0.0", "0.0"]


def slices(n, kind):
    """n sub-domains of a kind, each in its own slice of the unit box along x."""
    blocks = []
    for k in range(1, n + 1):
        blocks.append(["*GEOMETRY_BOX", '"slice %d"' % k, "%d, 0" % k,
                       "%.6f, 0.0, 0.0, %.6f, 1.0, 1.0" % ((k - 1) / n, k / n)] + kind(k, k))
    return blocks


WATER = ["*MAT_FLUID", '"water"', "1, 1000.0, 2.2e9, 0.0, 0.0, 0, 0", "0.0"]


def limits(exe, folder):
    cases = [
        # (name, deck, GPU, exit code, text on screen)
        ("30 sub parts", deck(300, slices(30, air), 1e-5, 1e-6), True, 0, None),
        ("31 sub parts", deck(310, slices(31, air), 1e-5, 1e-6), True, 1,
         LIMIT_TEXT),
        ("31 sub parts on the CPU", deck(310, slices(31, air), 1e-5, 1e-6), False,
         0, None),
        ("one SPH sub-domain", deck(100, [sph(1)], 1e-5, 1e-6, extra=WATER), True, 1, SPH_TEXT),
        ("30 SPH sub parts", deck(300, slices(30, sph), 1e-5, 1e-6, extra=WATER),
         True, 1, SPH_TEXT),
        ("31 SPH sub parts", deck(310, slices(31, sph), 1e-5, 1e-6, extra=WATER),
         True, 1, SPH_LIMIT_TEXT),
    ]
    for name, text, gpu, code, message in cases:
        if gpu:
            text = text.replace("*KEYWORD\n", "*KEYWORD\n" + GPU3, 1)
        sub = os.path.join(folder, name.replace(" ", "_"))
        got, screen = run_deck(exe, text, sub, "limits.k", threads=2)
        check(got == code, "%s: exit code %d, expected %d\n%s" % (name, got, code, screen[-2000:]))
        if message is None:
            check("Termination at time" in screen, "%s: no termination" % name)
            info = os.path.join(sub, "gpu.info")
            stepped = os.path.exists(info) and "  Particles " in open(info).read()
            check(stepped == gpu, "%s: particle module %s" % (name, "missing" if gpu else "made"))
            continue
        check("Error in command *PARTICLE_DOMAIN" in screen, "%s: PARTICLE_DOMAIN not named\n%s"
              % (name, screen[-2000:]))
        check(message in screen, "%s: no %r" % (name, message))
        for other in (LIMIT_TEXT, SPH_LIMIT_TEXT, SPH_TEXT):
            if other != message:
                check(other not in screen, "%s: %r as well" % (name, other))


def run_paths(exe, text_of, folder):
    """The CPU run at 4 threads and the device run at 1 and 4 threads (both
    device runs' histories and frames alike byte for byte); returns the
    folders of the CPU run and of the device run at 4 threads."""
    cpu = os.path.join(folder, "cpu")
    run_deck_ok(exe, text_of(False), cpu, "deck.k", threads=4)
    gpu = {}
    for threads in (1, 4):
        gpu[threads] = os.path.join(folder, "gpu%d" % threads)
        run_deck_ok(exe, text_of(True), gpu[threads], "deck.k", threads=threads)
    for name in ("particle_domain.out", "particle_sub_domain.out", "particle_sensor.out"):
        a = os.path.join(gpu[1], name)
        if not os.path.exists(a):
            continue
        with open(a, "rb") as f1, open(os.path.join(gpu[4], name), "rb") as f4:
            check(f1.read() == f4.read(), "device run: %s differs at 1 and 4 threads" % name)
    return cpu, gpu[4]


def particles(folder):
    """[(time, [(x, v) of each live particle, in index order])] of every frame."""
    db = zek.Database(folder)
    out = []
    for number, time in db.frames():
        frame = db.frame(number)
        live = {r.word(2): r.data[20:] for r in frame.records if r.kind() == 1050}
        values = {}
        for r in frame.records:
            if r.kind() == 1052 and r.word(4) in (2000, 2001):
                values[(r.word(2), r.word(4))] = r.floats(20)
        state = []
        for group in sorted(live):
            xs, vs = values[(group, 2000)], values[(group, 2001)]
            state += [(xs[3 * j:3 * j + 3], vs[3 * j:3 * j + 3])
                      for j, flag in enumerate(live[group]) if flag]
        out.append((time, state))
    return out


def pair(exe, folder):
    """The two particles meet the faces and each other tens of times: the
    start rows (energies, momenta) of both paths equal to the bit, the total
    energy kept (1e-5) on the device as on the CPU, the collisions about as
    many (20 %)."""
    text = lambda gpu: deck(2, [air(1)], 2e-3, 1e-6, box=0.01, output=(1e-4, 1e-4), gpu=gpu)
    cpu, gpu = run_paths(exe, text, folder)
    a, b = rows(os.path.join(cpu, "particle_domain.out")), rows(os.path.join(gpu, "particle_domain.out"))
    check(len(a) == len(b) and len(a) > 10, "%d and %d rows" % (len(a), len(b)))
    check(a[0][16:28] == b[0][16:28], "start momenta differ\n%s\n%s" % (a[0], b[0]))
    e0 = a[0][1] + a[0][2]
    for name, data in (("cpu", a), ("device", b)):
        for r in data:
            # 1e-5 beyond the rounding of the two printed values (five digits).
            check(abs(r[1] + r[2] - e0) <= 1e-5 * e0 + 2e-5 * max(r[1], r[2], e0),
                  "%s, t = %g: energy %.6e, at start %.6e" % (name, r[0], r[1] + r[2], e0))
    check(a[-1][28] > 20, "only %d collisions on the CPU" % a[-1][28])
    check(abs(b[-1][28] - a[-1][28]) <= 0.2 * a[-1][28],
          "%d collisions on the device, %d on the CPU" % (b[-1][28], a[-1][28]))
    print("pair: %d rows, energy kept, %d and %d collisions" % (len(a), b[-1][28], a[-1][28]))


def free_flight(exe, folder):
    """One air particle in free flight, reflected by the box faces again and
    again. The device takes its first step's position with the
    mean of that step and the one before (none: half a step), the CPU path
    a whole step; from then on both move alike, so along each axis the two
    stay |v| dt / 2 apart (the component of the first step, mirrored at
    every face), within 1e-6 at every frame; along x, without force, that
    is the particle's own speed from the frames."""
    dt = 1e-6
    text = lambda gpu: deck(1, [air(1)], 4e-3, dt, box=1.0, output=(1e-4, 1e-4), gpu=gpu)
    cpu, gpu = run_paths(exe, text, folder)
    fa, fb = particles(cpu), particles(gpu)
    check(len(fa) == len(fb) and len(fa) > 30, "%d and %d frames" % (len(fa), len(fb)))
    offset = [abs(p - q) for p, q in zip(fa[1][1][0][0], fb[1][1][0][0])]
    faces = 0
    for (ta, sa), (tb, sb) in zip(fa[1:], fb[1:]):
        check(ta == tb and len(sa) == 1 and len(sb) == 1, "t = %g: the particle left" % ta)
        gap = [abs(p - q) for p, q in zip(sa[0][0], sb[0][0])]
        check(all(abs(g - o) <= 1e-6 for g, o in zip(gap, offset)),
              "t = %g: paths %s apart, %s after the first frame" % (ta, gap, offset))
    xs = [s[0][0][0] for _, s in fa]
    for k in range(1, len(xs) - 1):
        faces += (xs[k + 1] - xs[k]) * (xs[k] - xs[k - 1]) < 0.0
    steps = [abs(xs[k + 1] - xs[k]) / (fa[k + 1][0] - fa[k][0]) for k in range(1, len(xs) - 1)
             if (xs[k + 1] - xs[k]) * (xs[k] - xs[k - 1]) > 0.0 and
             (xs[k] - xs[k - 1]) * (xs[k - 1] - xs[max(k - 2, 0)]) > 0.0]
    check(faces >= 2 and steps, "%d reflections along x" % faces)
    speed = max(steps)
    check(abs(offset[0] - 0.5 * speed * dt) <= 1e-6,
          "x apart by %g, half a step at %g m/s is %g" % (offset[0], speed, 0.5 * speed * dt))
    print("free flight: %d frames, %d reflections along x, paths %s apart throughout"
          % (len(fa), faces, offset))


def gas_box(exe, folder):
    sensor = ["*OUTPUT_SENSOR", '"middle"', "5, -7, 0.5, 0.5, 0.5, 0.45"]
    text = lambda gpu: deck(20000, [air(1)], 2e-4, 2e-7, extra=sensor, gpu=gpu)
    cpu, gpu = run_paths(exe, text, folder)
    data = rows(os.path.join(gpu, "particle_domain.out"))
    check(len(data) > 20, "%d rows" % len(data))
    total = lambda r: r[1] + r[2]
    e0 = total(data[0])
    for r in data:
        check(abs(total(r) - e0) <= 1e-4 * e0, "t = %g: energy %.6e, at start %.6e"
              % (r[0], total(r), e0))
        check(r[14] == 0.0 and r[15] == 0.0, "t = %g: Wflux %g, Wcont %g" % (r[0], r[14], r[15]))
    on_cpu = rows(os.path.join(cpu, "particle_domain.out"))
    check(abs(data[-1][28] - on_cpu[-1][28]) <= 0.2 * on_cpu[-1][28] and data[-1][28] > 5000,
          "%d collisions on the device, %d on the CPU" % (data[-1][28], on_cpu[-1][28]))
    # The sensor shows the pressure above the ambient one.
    pressure = {}
    for name, run in (("cpu", cpu), ("gpu", gpu)):
        values = [AMBIENT + float(row.split()[12])
                  for row in data_lines(run, "particle_sensor.out")]
        check(len(values) >= 2, "%s: %d sensor rows" % (name, len(values)))
        pressure[name] = sum(values[1:]) / len(values[1:])
    check(abs(pressure["gpu"] - pressure["cpu"]) <= 0.03 * pressure["cpu"],
          "sensor pressure %g on the device, %g on the CPU" % (pressure["gpu"], pressure["cpu"]))
    print("gas box: energy kept over %d rows; pressure %g on the device, %g on the CPU"
          % (len(data), pressure["gpu"], pressure["cpu"]))


CASES = {"limits": limits, "pair": pair, "free_flight": free_flight, "gas_box": gas_box}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particles_gpu"))
