#!/usr/bin/env python3
"""Particle decks stepped on the GPU particle module ("GPU" switch 3, the
host device here) against the CPU particle domain on the same decks, with a
constant time step (the largest step of the TIME command below the stable
one).

usage: run_gpu_case.py <kestrom> <case>

limits: what the module cannot step stops the model build naming
  PARTICLE_DOMAIN: more than 30 sub parts, more than 30 SPH sub parts, an
  SPH sub-domain of a material without a device model, a device model's
  curve given by a function the store does not tabulate (one of several
  state variables: the CPU path takes it); 30 sub parts and 30
  fluid SPH sub parts are taken; the CPU path takes 31 sub parts. A JH
  ceramic SPH sub-domain has a device model and no CPU law: taken on the
  device, refused on the CPU path (naming PARTICLE_SPH); an elastic one
  has neither and the set-up refuses it on both.
pair: two air particles in a small closed box collide again and again: the
  start rows of both paths (momenta) equal to the bit, the total energy kept
  on both, the collisions as many within 20 %.
free_flight: one air particle in a closed box: the device path stays half
  its first step behind the CPU path (within 1e-6) through the reflections
  at the box faces.
gas_box: a closed box of air (box faces only): kinetic + internal energy
  constant (1e-4), the pressure of a sensor within 3 % and the collisions
  within 20 % of the CPU path.
outflow: ambient air leaving a box open on every face: on both paths the
  rows' momentum holds what left.
With structure faces (the particles load the nodes of the structure):
reflect: one cold air particle carried at a free heavy plate: on the device
  it is reflected, the plate takes 2 m v_n (1e-5); the CPU path's gas
  contact takes the lone particle for its own crowd, whose flow stagnates:
  the plate takes m v_n, the kinetic energy turned internal.
two_devices: the soil cloud with the particles on device 1 and the contact
  search on device 0 (two emulated devices) gives the bits of the run on
  one device, also once a solid contact acts.
The device decks take contact type 1 (the device structure contact), the
CPU decks type 0 (the gas and soil contacts).
wall_box: a closed air box (packing 0.12 %) with a fixed elastic plate as
  its top wall (contact type 1): kinetic + internal energy constant (1e-4),
  the plate's mean force per area (2/3) E_tr / V (3 %) and within 3 % of the
  CPU path.
fixed_wall: the wall box with its wall held: the wall's reaction per area
  (2/3) E_tr / V (3 %), the rate of the impulse booked for it (1 %).
soil_column: soil grains come to rest on a fixed plate under gravity: its
  reaction less its own weight is their weight m g (1 %), within 3 % of the
  CPU path.
soil_impact: a soil cloud onto a free elastic plate: particle + plate
  momentum that of the cloud (1e-4), the plate's momentum within 3 % of the
  CPU path. The plate's first load comes when the cloud in free flight
  brings its leading grain within its radius of the plate on the device
  (the penalty contact measures the overlap of the grain's sphere) and its
  centre onto the plate on the CPU path (the soil contact measures the
  centre's penetration), each within a few steps: the CPU path meets the
  plate a radius's flight later.
reflect and soil_impact: the impulse "particle_contact.out" books for the
  plate is the plate's momentum (1e-4; for the soil, a step's load on top),
  the soil's within 3 % of the CPU path's.
The device runs are bitwise alike at 1 and 4 threads.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
from history_rows import rows  # noqa: E402
from scratch_runs import check, data_lines, run_deck, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

GPU3 = "*GPU\n         0         0         1         0         0         0         0         0\n"
AMBIENT = 101300.0  # Pa, as the sensors take it
LIMIT_TEXT = " Number of sub parts exceeds the GPU limit."
SPH_LIMIT_TEXT = " Number of SPH sub parts exceeds the GPU limit."
SPH_TEXT = " SPH sub-domain material type without a GPU particle model."
FUNCTION_TEXT = " SPH sub-domain material curve defined by a function."
MATERIAL_TEXT = " Invalid material type"
SUB_TEXT = "Error in command *PARTICLE_SPH"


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
STEEL = ["*MAT_ELASTIC", '"steel"', "2, 7800.0, 2.0e11, 0.3"]
CERAMIC = ["*MAT_JH_CERAMIC", '"ceramic"', "3, 3700.0, 90.0e9, 0.0, 0.0, 0.0, 0.0",
           "0.93, 0.31, 0.0, 0.6, 0.6, 1.0, 0.2e9, 0.0",
           "8.0e9, 0.0, 1.0, 0.005, 1.0, 130.0e9, 100.0e9, 500.0e9", "0, 0.0"]


def metal_hardening(expression):
    """MAT_METAL 4 whose hardening curve 7 is the function `expression`."""
    return ["*FUNCTION", "         7", expression,
            "*MAT_METAL", '"metal"', "4, 7850.0, 2.0e11, 0.3, 0, 0, 0",
            "7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0"]


# A function of the plastic strain alone is tabulated and interpolated; one of
# the plastic strain and the temperature is evaluated at every lookup, which
# the device models cannot do.
TABULATED_HARDENING = metal_hardening("300.0e6+500.0e6*epsp")
POINT_HARDENING = metal_hardening("300.0e6+500.0e6*epsp*(1.0+0.0001*T)")


def sph_of(material, name):
    def block(sub, geometry=0):
        return ["*PARTICLE_SPH", '"%s %d"' % (name, sub), "%d, 0" % sub,
                "%d%29d" % (material, geometry), "0.0", "0.0"]
    return block


steel = sph_of(2, "steel")
ceramic = sph_of(3, "ceramic")
metal = sph_of(4, "metal")


def limits(exe, folder):
    cases = [
        # (name, deck, GPU, exit code, text on screen)
        ("30 sub parts", deck(300, slices(30, air), 1e-5, 1e-6), True, 0, None),
        ("31 sub parts", deck(310, slices(31, air), 1e-5, 1e-6), True, 1,
         LIMIT_TEXT),
        ("31 sub parts on the CPU", deck(310, slices(31, air), 1e-5, 1e-6), False,
         0, None),
        ("one SPH sub-domain", deck(100, [sph(1)], 1e-5, 1e-6, extra=WATER), True, 0, None),
        ("30 SPH sub parts", deck(300, slices(30, sph), 1e-5, 1e-6, extra=WATER),
         True, 0, None),
        ("31 SPH sub parts", deck(310, slices(31, sph), 1e-5, 1e-6, extra=WATER),
         True, 1, SPH_LIMIT_TEXT),
        ("ceramic SPH sub-domain", deck(100, [ceramic(1)], 1e-5, 1e-6, extra=CERAMIC), True, 0,
         None),
        ("ceramic beside fluid",
         deck(200, slices(2, lambda k, g: (sph if k == 1 else ceramic)(k, g)), 1e-5, 1e-6,
              extra=WATER + CERAMIC), True, 0, None),
        ("ceramic SPH sub-domain on the CPU", deck(100, [ceramic(1)], 1e-5, 1e-6, extra=CERAMIC),
         False, 2, SUB_TEXT),
        ("metal hardening function of epsp", deck(100, [metal(1)], 1e-6, 1e-7,
                                                   extra=TABULATED_HARDENING), True, 0, None),
        ("metal hardening function of epsp and T", deck(100, [metal(1)], 1e-6, 1e-7,
                                                         extra=POINT_HARDENING), True, 1,
         FUNCTION_TEXT),
        ("metal hardening function beside fluid",
         deck(200, slices(2, lambda k, g: (sph if k == 1 else metal)(k, g)), 1e-6, 1e-7,
              extra=WATER + POINT_HARDENING), True, 1, FUNCTION_TEXT),
        ("metal hardening function of epsp and T on the CPU",
         deck(100, [metal(1)], 1e-6, 1e-7, extra=POINT_HARDENING), False, 0, None),
        ("elastic SPH sub-domain", deck(100, [steel(1)], 1e-5, 1e-6, extra=STEEL), True, 1,
         MATERIAL_TEXT),
        ("elastic SPH sub-domain on the CPU", deck(100, [steel(1)], 1e-5, 1e-6, extra=STEEL),
         False, 2, SUB_TEXT),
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
        if message in (MATERIAL_TEXT, SUB_TEXT):
            # Refused per sub-domain command, before the module's limits.
            check(SUB_TEXT in screen, "%s: PARTICLE_SPH not named\n%s" % (name, screen[-2000:]))
            check(message in screen, "%s: no %r" % (name, message))
            continue
        check("Error in command *PARTICLE_DOMAIN" in screen, "%s: PARTICLE_DOMAIN not named\n%s"
              % (name, screen[-2000:]))
        check(message in screen, "%s: no %r" % (name, message))
        for other in (LIMIT_TEXT, SPH_LIMIT_TEXT, SPH_TEXT, FUNCTION_TEXT):
            if other != message:
                check(other not in screen, "%s: %r as well" % (name, other))


def run_paths(exe, text_of, folder, names=()):
    """The CPU run at 4 threads and the device run at 1 and 4 threads (both
    device runs' histories and frames alike byte for byte); returns the
    folders of the CPU run and of the device run at 4 threads."""
    cpu = os.path.join(folder, "cpu")
    run_deck_ok(exe, text_of(False), cpu, "deck.k", threads=4)
    gpu = {}
    for threads in (1, 4):
        gpu[threads] = os.path.join(folder, "gpu%d" % threads)
        run_deck_ok(exe, text_of(True), gpu[threads], "deck.k", threads=threads)
    for name in ("particle_domain.out", "particle_sub_domain.out", "particle_sensor.out") + \
            tuple(names):
        a = os.path.join(gpu[1], name)
        if not os.path.exists(a):
            continue
        with open(a, "rb") as f1, open(os.path.join(gpu[4], name), "rb") as f4:
            check(f1.read() == f4.read(), "device run: %s differs at 1 and 4 threads" % name)
    return cpu, gpu[4]


def particles(folder):
    """[(time, [(x, v) of each live particle, in index order])] of every frame."""
    return [(time, [p for g in sorted(groups) for p in groups[g]])
            for time, groups in motion.grains(folder)]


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


def outflow(exe, folder):
    """Ambient air in a box open on every face: nothing but the collisions
    acts on it, and the rows' momentum, which holds the particles that left
    with the velocity they left at, stays the start's on the device as on
    the CPU path (to 1e-6 of the gas's momentum scale sqrt(2 M E), M = 1.2
    kg) while a good part of the air leaves."""
    text = lambda gpu: deck(4000, [air(1)], 2.0e-3, 2e-6, output=(1.0, 1.0e-4), gpu=gpu).replace(
        "1, 1, 1, 1, 1, 1\n", "0, 0, 0, 0, 0, 0\n", 1)
    cpu, gpu = run_paths(exe, text, folder)
    for name, run in (("cpu", cpu), ("gpu", gpu)):
        data = rows(os.path.join(run, "particle_domain.out"))
        check(len(data) > 10, "%s: %d rows" % (name, len(data)))
        energy = data[0][1] + data[0][2]
        check(data[-1][14] > 0.2 * energy,
              "%s: Wflux %g, little of the air has left" % (name, data[-1][14]))
        scale = math.sqrt(2.0 * 1.2 * energy)
        for r in data:
            for c in range(3):
                check(abs(r[16 + c] - data[0][16 + c]) <= 1e-6 * scale,
                      "%s: t = %g: momentum %s %.6e, at start %.6e"
                      % (name, r[0], "xyz"[c], r[16 + c], data[0][16 + c]))


# ---- structure faces ----------------------------------------------------------------

import run_contact_case as gas_contact  # noqa: E402
import run_motion_case as motion  # noqa: E402
import run_soil_contact_case as soil_contact  # noqa: E402

CONTACT_FILES = ("particle_contact.out", "part.out")


def on_device(text, gpu):
    return text.replace("*KEYWORD\n", "*KEYWORD\n" + GPU3, 1) if gpu else text


def printed_half(v):
    return gas_contact.printed_half(v)


def contact_of(folder, part):
    return [r for r in rows(os.path.join(folder, "particle_contact.out")) if int(r[1]) == part]


def contact_type(text, gpu):
    """The device path takes the structure contact with contact type 1 (the
    CPU path's gas and soil contacts with type 0, its SPH face contact with
    type 1)."""
    return text.replace("\n0.0, 0, 0\n", "\n0.0, 1, 0\n") if gpu else text


def reflect_deck(gpu, count=1, v0=200.0):
    """A cold air particle (or `count` of them) carried at v0 along z by a
    carrier part (no contact faces) onto a free heavy plate (ID 2, 1e3 times
    steel's density) at z 0.7; the domain's ends open, so a reflected
    particle leaves and meets the plate once."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "3.0e-3, 0.0, 0.0, 1.0e-6",
           "*OUTPUT", "0.0, 2.0e-5",
           "*MAT_ELASTIC", '"heavy steel"', "1, 7.85e6, 2.1e11, 0.3",
           "*PART", '"plate"', "2, 1", "*PART", '"carrier"', "3, 1"]
    nodes, elements = gas_contact.plate(2, 1, 1, (-0.05, -0.05, 0.7), (1.05, 1.05, 0.72), 2)
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    nodes, elements = gas_contact.hexl(3, 1001, 1001, (0.4, 0.4, 0.3), (0.6, 0.6, 0.5))
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    out += ["*INITIAL_VELOCITY", "6, 3, 0.0, 0.0, %g" % v0,
            "*PARTICLE_DOMAIN", "6, 2, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "0.0, 0.0, 0.0, 1.0, 1.0, 1.2", "1, 1, 0, 1, 1, 0", "0.0, 0, 0",
            "*GEOMETRY_PART", '"jet"', "7, 0", "3.0"]
    out += gas_contact.air_card(7, rho=1.0, e=10.0, gamma=1.4, covolume=0.001, molar=0.029)
    out.append("*END")
    return contact_type(on_device("\n".join(out) + "\n", gpu), gpu)


def reflect(exe, folder):
    """The device reflects the particle off the plate: the free plate takes
    Σ F dt = 2 m v_n (1e-5, v_n from the first domain row), the particle
    leaves with -m v_n, its energy kept. The CPU path's gas contact takes the
    particle's own velocity for its crowd's: the flow stagnates at the plate,
    which books and takes m v_n, the kinetic energy turned internal."""
    cpu, gpu = run_paths(exe, reflect_deck, folder, CONTACT_FILES)
    for name, run, share in (("cpu", cpu, 1.0), ("device", gpu, 2.0)):
        domain = rows(os.path.join(run, "particle_domain.out"))
        body = [r for r in rows(os.path.join(run, "part.out")) if int(r[1]) == 2]
        check(len(body) > 50 and len(domain) == len(body), "%s: %d plate rows, %d domain rows"
              % (name, len(body), len(domain)))
        p0, e0 = domain[0][18], domain[0][1] + domain[0][2]
        check(p0 > 0.0, "%s: the particle does not move to the plate (%g)" % (name, p0))
        hit = next((k for k, r in enumerate(body) if abs(r[17]) > 1e-6 * p0), None)
        check(hit is not None and hit > 10, "%s: the plate takes nothing before row %s"
              % (name, hit))
        taken = body[-1][17]
        check(abs(taken - share * p0) <= 1e-5 * share * p0 + printed_half(taken) +
              printed_half(p0), "%s: plate momentum %.6e, %g m v_n %.6e"
              % (name, taken, share, share * p0))
        after = domain[-1]
        check(abs(after[18] - (1.0 - share) * p0) <= 1e-5 * p0 + printed_half(after[18]),
              "%s: the particle leaves with %.6e" % (name, after[18]))
        check(abs(after[1] + after[2] - e0) <= 1e-5 * e0 + printed_half(after[1]) +
              printed_half(after[2]), "%s: energy %.6e after, %.6e before"
              % (name, after[1] + after[2], e0))
        # "particle_contact.out" books what the plate took, on either path.
        booked = contact_of(run, 2)[-1][4]
        check(abs(booked - taken) <= 1e-4 * abs(taken) + printed_half(booked) +
              printed_half(taken), "%s: plate booked %.6e, took %.6e" % (name, booked, taken))
        if name == "cpu":
            check(abs(booked - p0) <= 1e-5 * p0 + printed_half(booked),
                  "cpu: plate booked %.6e, m v_n %.6e" % (booked, p0))
        print("reflect, %s: plate %.6e, m v_n %.6e" % (name, taken, p0))


WALL_GAS = dict(rho=1.2, e=2.5e5, gamma=1.4, covolume=0.001, molar=0.029)


def wall_box_deck(gpu, count=20000, termination=1.2e-3, dt=1.0e-6, fixed=False):
    """Air in the cavity 0..1 m; the domain box reflects at x, y, z = 0 and
    x, y = 1; the top wall is a free heavy elastic plate z 1..1.1 (ID 1,
    1e3 times steel's density: it moves by less than 1e-6 m) across the
    domain box, which ends above it at 1.2. A `fixed` wall is held in all
    its degrees of freedom (BC_MOTION 1), the rows written every step."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e, 0.0, 0.0, %.6e" % (termination, dt),
           "*OUTPUT", "0.0, %.6e" % (dt if fixed else termination / 60),
           "*MAT_ELASTIC", '"heavy steel"', "1, 7.85e6, 2.1e11, 0.3",
           "*PART", '"wall"', "1, 1"]
    nodes, elements = gas_contact.plate(1, 1, 1, (0.0, 0.0, 1.0), (1.0, 1.0, 1.1), 2)
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    if fixed:
        out += ["*BC_MOTION", "6, 1, 7, 0", "0, 0"]
    out += ["*PARTICLE_DOMAIN", "6, 1, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "0.0, 0.0, 0.0, 1.0, 1.0, 1.2", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
            "*GEOMETRY_BOX", '"cavity"', "5, 0", "0.0, 0.0, 0.0, 1.0, 1.0, 1.0"]
    out += gas_contact.air_card(5, **WALL_GAS)
    out.append("*END")
    return contact_type(on_device("\n".join(out) + "\n", gpu), gpu)


def wall_box(exe, folder):
    """The wall's momentum rate per area (the unit top face) over the last
    three quarters of the run against (2/3) E_tr / V, E_tr the translational
    share of the particle energy, 3 % on both paths and between them; no
    particle gets through the wall."""
    cpu, gpu = run_paths(exe, wall_box_deck, folder, CONTACT_FILES)
    force = {}
    for name, run in (("cpu", cpu), ("device", gpu)):
        domain = rows(os.path.join(run, "particle_domain.out"))
        check(len(domain) > 20, "%s: %d rows" % (name, len(domain)))
        e0 = domain[0][1] + domain[0][2]
        for r in domain:
            check(abs(r[1] + r[2] - e0) <= 1e-4 * e0, "%s, t = %g: energy %.6e, at start %.6e"
                  % (name, r[0], r[1] + r[2], e0))
        wall = [r for r in rows(os.path.join(run, "part.out")) if int(r[1]) == 1]
        late = wall[len(wall) // 4:]
        force[name] = gas_contact.slope([(r[0], r[17]) for r in late])
        # The translational share of the particle energy is 3 / (3 + 2) for
        # gamma = 1.4 (five degrees of freedom).
        expected = 2.0 / 3.0 * 0.6 * e0 / 1.0
        check(abs(force[name] - expected) <= 0.03 * expected,
              "%s: wall force per area %.5e, (2/3) E_tr / V %.5e" % (name, force[name], expected))
        # The device finds a crossing after the step that made it and takes
        # the particle back then: a few lie beyond the face at a frame, by
        # at most a step's travel (about 1e3 m/s * dt).
        beyond = gas_contact.particles_outside(run, 0.0, 1.0, 2e-3)
        check(all(f[1] == 0 for f in beyond), "%s: particles more than a step beyond the wall: %s"
              % (name, [(f[0], f[1], f[3]) for f in beyond if f[1]]))
        counts = [f[1] for f in gas_contact.particles_outside(run, 0.0, 1.0, 1e-6)]
        check(max(counts) <= 10, "%s: up to %d particles beyond the wall" % (name, max(counts)))
    check(abs(force["device"] - force["cpu"]) <= 0.03 * force["cpu"],
          "wall force %.5e on the device, %.5e on the CPU" % (force["device"], force["cpu"]))
    print("wall box: force per area %.5e on the device, %.5e on the CPU"
          % (force["device"], force["cpu"]))


def fixed_wall(exe, folder):
    """The wall box with its wall held: the gas load is the wall's reaction.
    The reaction in "prescribed.out" (a row every step) over the last three
    quarters of the run, per area of the unit top face, against
    (2/3) E_tr / V (3 %) on both paths, and against the rate of the impulse
    "particle_contact.out" books for the wall over the same time (1 %)."""
    text = lambda gpu: wall_box_deck(gpu, fixed=True)
    cpu, gpu = run_paths(exe, text, folder, CONTACT_FILES + ("prescribed.out",))
    load = {}
    for name, run in (("cpu", cpu), ("device", gpu)):
        domain = rows(os.path.join(run, "particle_domain.out"))
        e0 = domain[0][1] + domain[0][2]
        reaction = [r for r in rows(os.path.join(run, "prescribed.out")) if int(r[1]) == 1]
        check(len(reaction) > 1000, "%s: %d reaction rows" % (name, len(reaction)))
        late = reaction[len(reaction) // 4:]
        # The gas pushes the wall up (+z); the reaction holds it down.
        load[name] = -sum(r[8] for r in late) / len(late)
        expected = 2.0 / 3.0 * 0.6 * e0 / 1.0
        check(abs(load[name] - expected) <= 0.03 * expected,
              "%s: wall reaction per area %.5e, (2/3) E_tr / V %.5e" % (name, load[name], expected))
        booked = [r for r in contact_of(run, 1) if r[0] >= late[0][0] - 0.5e-6]
        rate = (booked[-1][4] - booked[0][4]) / (booked[-1][0] - booked[0][0])
        check(abs(load[name] - rate) <= 0.01 * rate,
              "%s: wall reaction %.5e, booked impulse rate %.5e" % (name, load[name], rate))
        wall = [r for r in rows(os.path.join(run, "part.out")) if int(r[1]) == 1]
        check(all(abs(r[17]) <= 1e-9 * expected for r in wall),
              "%s: the held wall moves (momentum %g)" % (name, max(abs(r[17]) for r in wall)))
    print("fixed wall: reaction per area %.5e on the device, %.5e on the CPU"
          % (load["device"], load["cpu"]))


PLATE_MASS = 7850.0 * 0.3 * 0.3 * 0.02  # the soil column's plate


def soil_column(exe, folder):
    """The fixed plate's reaction in "prescribed.out" over the last quarter,
    less the plate's own weight, against the grains' weight m g (1 %) on
    both paths and between them (3 %)."""
    text = lambda gpu: contact_type(on_device(soil_contact.soil_column_deck(), gpu), gpu)
    cpu, gpu = run_paths(exe, text, folder, CONTACT_FILES + ("prescribed.out",))
    force = {}
    for name, run in (("cpu", cpu), ("device", gpu)):
        reaction = [r for r in rows(os.path.join(run, "prescribed.out")) if int(r[1]) == 1]
        subs = rows(os.path.join(run, "particle_sub_domain.out"))
        check(len(reaction) > 40, "%s: %d reaction rows" % (name, len(reaction)))
        mass = sum(r[2] for r in subs if r[0] == subs[-1][0])
        late = [r for r in reaction if r[0] > 0.75 * soil_contact.COLUMN_END]
        force[name] = sum(r[8] for r in late) / len(late) - PLATE_MASS * soil_contact.GRAVITY
        weight = mass * soil_contact.GRAVITY
        check(abs(force[name] - weight) <= 0.01 * weight,
              "%s: plate reaction %g less its weight, grains' weight %g (mass %g)"
              % (name, force[name], weight, mass))
    check(abs(force["device"] - force["cpu"]) <= 0.03 * force["cpu"],
          "soil load %g on the device, %g on the CPU" % (force["device"], force["cpu"]))
    print("soil column: plate load %g on the device, %g on the CPU" % (force["device"], force["cpu"]))


IMPACT_SPEED = 20.0  # m/s, the soil cloud's start speed along z


def soil_impact_deck(gpu, count=400, v0=IMPACT_SPEED):
    """A soil cloud (z 0.3..0.5) carried at v0 along z by the carrier part onto
    the free elastic plate (ID 2) at z 0.7..0.72; side faces reflect, the
    ends open."""
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "3.0e-2",
           "*OUTPUT", "3.0e-2, 2.0e-4",
           "*MAT_ELASTIC", '"steel"', "1, 7850.0, 2.1e9, 0.3",
           "*PART", '"plate"', "2, 1", "*PART", '"carrier"', "3, 1"]
    nodes, elements = gas_contact.plate(2, 1, 1, (-0.05, -0.05, 0.7), (1.05, 1.05, 0.72), 4)
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    nodes, elements = gas_contact.hexl(3, 1001, 1001, (0.0, 0.0, 0.3), (1.0, 1.0, 0.5))
    out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
    out += ["*INITIAL_VELOCITY", "6, 3, 0.0, 0.0, %g" % v0]
    out += soil_contact.domain(count, (0.0, 0.0, 0.0), (1.0, 1.0, 1.2), penalty=1.0e7,
                               faces=(1, 1, 0, 1, 1, 0))
    out[-4] = out[-4].replace("6, 1,", "6, 2,")
    out += ["*GEOMETRY_PART", '"cloud"', "7, 0", "3.0"]
    out += soil_contact.soil(1, 7, damping=0.1, stiffness=1.0e7)
    out.append("*END")
    return contact_type(on_device("\n".join(out) + "\n", gpu), gpu)


STEP_BOUND = 2.0e-5  # s, above the soil impact's time step (about 1.5e-5 s)
PLATE_FACE = 0.7  # m, z of the plate's lower face
GRAIN_RADIUS = re.compile(r"^\s*Particle radius\s+(\S+)", re.M)


def first_load_time(name, run, reach):
    """Checks that the plate's first soil load falls at the time the leading
    grain of the cloud, in free flight at IMPACT_SPEED from its start frame,
    comes within `reach` of the plate's face (a few steps either way, and the
    history rows' spacing); returns that closed-form time."""
    start = max(x[2] for x, v in particles(run)[0][1])
    expected = (PLATE_FACE - reach - start) / IMPACT_SPEED
    contact = contact_of(run, 2)
    k = next((k for k, c in enumerate(contact) if abs(c[20]) > 0.0), None)
    check(k is not None and k > 0, "%s: the plate's first load at row %s" % (name, k))
    before, at = contact[k - 1][0], contact[k][0]
    check(before < expected + 3 * STEP_BOUND and at > expected - 3 * STEP_BOUND,
          "%s: the first load between t = %g and %g, the cloud within %g of the plate at %g"
          % (name, before, at, reach, expected))
    return expected


def soil_impact(exe, folder):
    """Particle plus plate momentum along z at the first and last rows
    against the cloud's (1e-4), the plate's final momentum within 3 % of
    the CPU path's."""
    cpu, gpu = run_paths(exe, soil_impact_deck, folder, CONTACT_FILES)
    final, booked, arrival = {}, {}, {}
    found = GRAIN_RADIUS.findall(open(os.path.join(cpu, "kestrom.info")).read())
    check(len(found) == 1 and float(found[0]) > 0.0, "grain radius %s" % found)
    radius = float(found[0])
    for name, run, reach in (("cpu", cpu, 0.0), ("device", gpu, radius)):
        arrival[name] = first_load_time(name, run, reach)
        domain = rows(os.path.join(run, "particle_domain.out"))
        body = [r for r in rows(os.path.join(run, "part.out")) if int(r[1]) == 2]
        check(len(domain) == len(body) and len(domain) > 50, "%s: %d domain rows, %d plate rows"
              % (name, len(domain), len(body)))
        p0 = domain[0][24]  # z momentum of the soil
        check(p0 > 0.0, "%s: the cloud does not move to the plate (%g)" % (name, p0))
        for gas, plate in ((domain[1], body[1]), (domain[-1], body[-1])):
            total = gas[24] + plate[17]
            allowed = 1e-4 * abs(p0) + printed_half(gas[24]) + printed_half(plate[17])
            check(abs(total - p0) <= allowed, "%s, t = %g: particle %.6e + plate %.6e = %.6e, "
                  "cloud %.6e" % (name, gas[0], gas[24], plate[17], total, p0))
        final[name] = body[-1][17]
        check(final[name] > 0.25 * p0, "%s: the plate took %g of %g" % (name, final[name], p0))
        # The impulse "particle_contact.out" books against the plate's
        # momentum at every row: the row's sum ends one step before the
        # plate's momentum, so a step (below STEP_BOUND) of the larger soil
        # force (z) of this row and the next is allowed on top of 1e-4.
        contact = contact_of(run, 2)
        check(len(contact) == len(body), "%s: %d contact rows, %d plate rows"
              % (name, len(contact), len(body)))
        for k, (c, plate) in enumerate(zip(contact, body)):
            load = max(abs(c[20]), abs(contact[min(k + 1, len(contact) - 1)][20]))
            allowed = 1e-4 * abs(plate[17]) + 1e-9 * p0 + load * STEP_BOUND + \
                printed_half(c[4]) + printed_half(plate[17])
            check(abs(c[4] - plate[17]) <= allowed, "%s, t = %g: booked %.6e, plate %.6e"
                  % (name, c[0], c[4], plate[17]))
        booked[name] = contact[-1][4]
    check(abs(final["device"] - final["cpu"]) <= 0.03 * final["cpu"],
          "plate momentum %.5e on the device, %.5e on the CPU" % (final["device"], final["cpu"]))
    check(abs(booked["device"] - booked["cpu"]) <= 0.03 * booked["cpu"],
          "booked impulse %.5e on the device, %.5e on the CPU"
          % (booked["device"], booked["cpu"]))
    print("soil impact: plate momentum %.5e on the device, %.5e on the CPU; first load at "
          "%.5f s on the device, %.5f s on the CPU" % (final["device"], final["cpu"],
                                                        arrival["device"], arrival["cpu"]))


# The particle module on device 1 of two emulated devices, the contact search
# on device 0 (cards 3 and 4 of GPU_ADVANCED): the particles' structure
# contact reads a polygon module of its own on device 1.
TWO_DEVICES = "*GPU_ADVANCED\n0\n0\n1, 1\n1, 0\n0\n"
ONE_DEVICE = "*GPU\n0, 0, 1, 1, 0, 0, 0, 0\n"


def two_devices_deck(gpu_card):
    """The soil cloud of soil_impact, the particles stepped on the device,
    with a contact of the structure between the carrier block and the
    plate that the search watches; the grains reach the plate at 8 ms, the
    carrier at 10 ms, and the run ends at 13 ms, with the solid contact
    acting for its last 3 ms."""
    text = soil_impact_deck(False).replace("\n0.0, 0, 0\n", "\n0.0, 1, 0\n")
    text = text.replace("*TIME\n3.0e-2\n", "*TIME\n1.3e-2\n")
    contact = ["*CONTACT", '"carrier on plate"', "%10d%10d%10d" % (1, 0, 0),
               "%10d%10d%10d%10d%10.3e%10.3e" % (6, 3, 6, 2, 0.0, 0.1),
               "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
               "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2)]
    text = text.replace("*END\n", "\n".join(contact) + "\n*END\n")
    return text.replace("*KEYWORD\n", "*KEYWORD\n" + gpu_card, 1)


def two_devices(exe, folder):
    """Particles on device 1 and the contact search on device 0 give the
    bits of the run with both on device 0; the gpu.info of the two-device
    run shows the particle module on device 1 and polygons on both."""
    names = ("particle_domain.out", "particle_sub_domain.out", "part.out", "contact.out")
    runs = {}
    for label, card, devices in (("one", ONE_DEVICE, "1"), ("two", TWO_DEVICES, "2")):
        runs[label] = os.path.join(folder, label)
        saved = os.environ.get("KESTROM_HOST_DEVICES")
        os.environ["KESTROM_HOST_DEVICES"] = devices
        try:
            run_deck_ok(exe, two_devices_deck(card), runs[label], "deck.k", threads=2)
        finally:
            if saved is None:
                del os.environ["KESTROM_HOST_DEVICES"]
            else:
                os.environ["KESTROM_HOST_DEVICES"] = saved
    for name in names:
        a = os.path.join(runs["one"], name)
        check(os.path.exists(a), "no %s" % name)
        with open(a, "rb") as f1, open(os.path.join(runs["two"], name), "rb") as f2:
            check(f1.read() == f2.read(), "%s differs on one and on two devices" % name)
    info = open(os.path.join(runs["two"], "gpu.info")).read()
    for row, devices in (("Particles:", "[device 1]"), ("Polygon:", "[device 0, 1]")):
        check(any(l.strip().startswith(row) and l.rstrip().endswith(devices)
                  for l in info.splitlines()),
              "no %s row on %s in gpu.info:\n%s" % (row, devices, info[:1500]))
    plate = [r for r in rows(os.path.join(runs["two"], "part.out")) if int(r[1]) == 2]
    check(plate[-1][17] > 1.0, "the plate took nothing from the grains")
    # The solid contact acts: the carrier presses on the plate at the end.
    solid = [r for r in rows(os.path.join(runs["two"], "contact.out")) if int(r[1]) == 1]
    check(solid and solid[-1][4] > 0.0, "the carrier does not touch the plate: %s"
          % (solid[-1] if solid else "no contact rows"))
    print("two devices: bits of the one-device run; plate momentum %.5e" % plate[-1][17])


CASES = {"limits": limits, "pair": pair, "free_flight": free_flight, "gas_box": gas_box,
         "outflow": outflow,
         "reflect": reflect, "wall_box": wall_box, "fixed_wall": fixed_wall,
         "soil_column": soil_column,
         "soil_impact": soil_impact, "two_devices": two_devices}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particles_gpu"))
