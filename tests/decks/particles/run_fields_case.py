#!/usr/bin/env python3
"""Particle fields of result frames and particle sensors in whole runs,
against the answers of physics:
- frames: a closed box of uniform air at 293 K shows on the CPU path the
  pressure Phi(eta) rho R T / M (3 %) and the temperature 293 K (2 %); the
  particle records of every frame are alike byte for byte at 1 and 4 threads;
- burnt: after a TNT charge has burnt out, its particles show burn fraction 1
  and the air 0;
- sensors: in the same closed box a discrete-particle sensor reads
  p + Phi 101300 = Phi rho R T / M of the gas (2 %), rows alike at 1 and 4
  threads;
- drift: a Lagrangian sensor in air carried at v moves v t (1 %);
- prescribed: PARTICLE_PRESCRIBE_STATE holds a box of the gas at twice the
  ambient pressure: a sensor there reads the shock state of P = 2 (2 %).

usage: run_fields_case.py <kestrom> <case>
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import scratch_runs  # noqa: E402
from scratch_runs import check, data_lines, run_deck_ok  # noqa: E402
import zek  # noqa: E402

R, M_AIR, T_AIR = 8.3145, 0.029, 293.0
LIVE, SCALAR, VECTOR = 1050, 1051, 1052


def deck(count, termination, t_frame, extra=(), charge=None):
    """A closed 1 m cube of air of `count` particles, a frame every t_frame;
    `charge` = radius of a TNT sphere at the centre detonated at time 0."""
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
            "*OUTPUT", "%.6e, %.6e, 1.0" % (t_frame, t_frame),
            "*PARTICLE_DOMAIN", "0, 0, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "0.0, 0.0, 0.0, 1.0, 1.0, 1.0", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
            "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0"]
    if charge is not None:
        text += ["*GEOMETRY_SPHERE", '"charge"', "2, 0", "0.5, 0.5, 0.5, %.4f" % charge,
                 "*PARTICLE_HE", '"charge"', "2, 0", "TNT                          2", "0.0",
                 "0.0", "*PARTICLE_DETONATION", "2, 0", "0.5, 0.5, 0.5, 0.0, 0.0, 0, 0, 0"]
    text += list(extra) + ["*END"]
    return "\n".join(text) + "\n"


def info_values(folder, label):
    """The values after `label` in the info file's echo, in order."""
    out = []
    for line in open(os.path.join(folder, "kestrom.info")):
        if line.strip().startswith(label + " "):
            try:
                out.append(float(line.split()[-1]))
            except ValueError:  # the unit table's line
                pass
    return out


def air_state(folder):
    """Density, packing fraction and dense-gas factor of the air of the 1 m^3
    box, from the sub-domain's echo (its mass and co-volume, the share of the
    volume that its particles' spheres fill)."""
    rho = info_values(folder, "Mass")[-1]
    eta = info_values(folder, "Co-volume")[0]
    return rho, eta, dense_gas_factor(eta)


def dense_gas_factor(eta):
    return 1.0 + 2.4 * eta + 18.0 * eta ** 2 + 15.0 * eta ** 3


def particle_records(folder, number):
    """{(kind, part, name): record bytes} and the scalar values and live flags
    of one frame's particle records."""
    db = zek.Database(folder)
    _, records = zek.read(os.path.join(folder, "kestrom_%04d.zek" % number), False, db.compressed)
    raw, scalars, live = {}, {}, {}
    for r in records:
        kind = r.kind()
        if kind not in (LIVE, SCALAR, VECTOR):
            continue
        part = r.word(2)
        name = r.name(20) if kind == SCALAR else str(r.word(4))
        raw[(kind, part, name)] = bytes(r.data)
        if kind == SCALAR:
            scalars[(part, name)] = r.floats(60)
        if kind == LIVE:
            count = len(r.data) - 20
            live[part] = list(struct.unpack_from("<%dB" % count, r.data, 20))
    return raw, scalars, live


def live_mean(values, flags):
    chosen = [v for v, f in zip(values, flags) if f == 1]
    return sum(chosen) / len(chosen)


def run_both(exe, text, folder):
    for threads in (1, 4):
        run_deck_ok(exe, text, os.path.join(folder, "t%d" % threads), "fields.k", threads=threads)
    return os.path.join(folder, "t1"), os.path.join(folder, "t4")


def frames(exe, folder):
    one, four = run_both(exe, deck(20000, 1.0e-4, 5.0e-5), folder)
    numbers = [n for n, _ in zek.Database(one).frames()]
    check(len(numbers) >= 2, "frames: %s" % numbers)
    for n in numbers:
        check(particle_records(one, n)[0] == particle_records(four, n)[0],
              "frame %d: particle records differ between 1 and 4 threads" % n)
    rho, eta, phi = air_state(one)
    expected = phi * rho * R * T_AIR / M_AIR
    _, scalars, live = particle_records(one, numbers[-1])
    part = next(iter(live))
    p = live_mean(scalars[(part, "Pressure")], live[part])
    t = live_mean(scalars[(part, "Temperature")], live[part])
    check(abs(p / expected - 1.0) < 0.03,
          "pressure %g, Phi(eta) rho R T / M = %g (eta %g)" % (p, expected, eta))
    check(abs(t / T_AIR - 1.0) < 0.02, "temperature %g" % t)


def burnt(exe, folder):
    out = os.path.join(folder, "run")
    run_deck_ok(exe, deck(10000, 1.0e-4, 1.0e-4, charge=0.1), out, "fields.k", threads=4)
    numbers = [n for n, _ in zek.Database(out).frames()]
    _, scalars, live = particle_records(out, numbers[-1])
    fractions = {part: [v for v, f in zip(scalars[(part, "Burn fraction")], live[part]) if f == 1]
                 for part in live}
    check(len(fractions) == 2, "particle parts: %s" % sorted(fractions))
    air, he = sorted(fractions)  # the air entry comes first
    check(fractions[he] and all(v == 1.0 for v in fractions[he]),
          "HE burn fractions: %s" % sorted(set(fractions[he]))[:5])
    check(all(v == 0.0 for v in fractions[air]), "air burn fractions not 0")


def sensors(exe, folder):
    sensor = ["*OUTPUT_SENSOR", '"middle"', "5, -7, 0.5, 0.5, 0.5, 0.45"]
    one, four = run_both(exe, deck(50000, 1.0e-4, 1.0e-4, sensor), folder)
    rows = data_lines(one, "particle_sensor.out")
    check(rows == data_lines(four, "particle_sensor.out"), "sensor rows differ between threads")
    check(len(rows) >= 2, "%d sensor rows" % len(rows))
    rho_box, eta_box, _ = air_state(one)
    for row in rows:
        v = [float(x) for x in row.split()]
        check(int(v[1]) == 5, "sensor id %s" % v[1])
        rho, p, n = v[8], v[12], int(v[13])
        # The spheres fill the co-volume at the box's mean density.
        phi = dense_gas_factor(eta_box * rho / rho_box)
        ideal = phi * rho * R * T_AIR / M_AIR
        check(abs((p + phi * 101300.0) / ideal - 1.0) < 0.02,
              "t = %g: p %g + Phi 101300 against %g (N %d)" % (v[0], p, ideal, n))
        check(n > 10000 and v[9] == 0.0 and v[10] == 0.0, "row %s" % row.strip())


def empty_sph_sensor(exe, folder):
    """An SPH sensor (sphere average) in a domain without SPH particles
    writes its rows all the same: zeros and N = 0 at every output."""
    sensor = ["*OUTPUT_SENSOR", '"no sph here"', "6, -9, 0.5, 0.5, 0.5, 0.2"]
    one, four = run_both(exe, deck(5000, 1.0e-4, 1.0e-4, sensor), folder)
    rows = data_lines(one, "sph_sensor.out")
    check(rows == data_lines(four, "sph_sensor.out"), "SPH sensor rows differ between threads")
    check(len(rows) >= 2, "%d SPH sensor rows" % len(rows))
    for row in rows:
        v = [float(x) for x in row.split()]
        check(len(v) == 20 and int(v[1]) == 6, "row %s" % row.strip())
        check(v[2:5] == [0.5, 0.5, 0.5] and all(x == 0.0 for x in v[5:]), "row %s" % row.strip())


def drift_deck(speed, termination):
    """A slab of air (z 0.5..1.5 of a closed 1 x 1 x 2 box) carried at `speed`
    along z by a free hexahedron over it (the carrier, ID 3, which meets
    nothing), and a
    Lagrangian sensor of radius 0.25 at its middle."""
    x = [(0, 0, 0.5), (1, 0, 0.5), (1, 1, 0.5), (0, 1, 0.5), (0, 0, 1.5), (1, 0, 1.5),
         (1, 1, 1.5), (0, 1, 1.5)]
    text = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
            "*OUTPUT", "1.0, %.6e" % (termination / 4),
            "*MAT_ELASTIC", '"steel"', "1, 7800.0, 2.0e11, 0.3", "*PART", '"carrier"', "3, 1",
            "*NODE"] + ["%d, %g, %g, %g" % ((1001 + k,) + p) for k, p in enumerate(x)]
    text += ["*ELEMENT_SOLID", "1001, 3, " + ", ".join(str(1001 + k) for k in range(8)),
             "*INITIAL_VELOCITY", "6, 3, 0.0, 0.0, %g" % speed,
             "*PARTICLE_DOMAIN", "0, 0, 100000, 0.0, 0.0, 0.0, 0.0, 0.0",
             "0.0, 0.0, 0.0, 1.0, 1.0, 2.0", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
             "*GEOMETRY_PART", '"slab"', "7, 0", "3.0",
             "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          7", "0.0", "0.0",
             "*OUTPUT_SENSOR", '"drifting"', "5, -7, 0.5, 0.5, 1.0, 0.25, 0, 0, 1", "*END"]
    return "\n".join(text) + "\n"


def drift(exe, folder):
    """The Lagrangian sensor moves with the gas: z = 1 + v t (1 %), x and y
    stay; rows alike at 1 and 4 threads."""
    speed = 500.0
    one, four = run_both(exe, drift_deck(speed, 2.0e-4), folder)
    rows = data_lines(one, "particle_sensor.out")
    check(rows == data_lines(four, "particle_sensor.out"), "sensor rows differ between threads")
    check(len(rows) >= 4, "%d sensor rows" % len(rows))
    for row in rows:
        v = [float(x) for x in row.split()]
        moved, expected = v[4] - 1.0, speed * v[0]
        check(abs(moved - expected) <= 0.01 * expected + 1e-5,
              "t = %g: moved %g, v t = %g" % (v[0], moved, expected))
        check(v[2] == 0.5 and v[3] == 0.5, "the sensor left its line: %s" % row.strip())
        check(abs(v[7] / speed - 1.0) < 1e-4, "mean velocity %g" % v[7])


def prescribed_deck(termination):
    """100,000 air particles in the closed 1 m cube; PARTICLE_PRESCRIBE_STATE
    holds the box 0.25..0.75 at p = 2 p0 with the flow along x, applied in
    every cycle; a sensor of radius 0.24 at its middle writes a row every
    cycle."""
    text = deck(100000, termination, 1.0, [
        "*CURVE", '"twice ambient"', "9", "0.0, 202600.0", "1.0, 202600.0",
        "*GEOMETRY_BOX", '"blast"', "3, 0", "0.25, 0.25, 0.25, 0.75, 0.75, 0.75",
        "*PARTICLE_PRESCRIBE_STATE", '"behind the shock"', "1", "3, 9, 2.0, 0.0, 0.0, 0.0, 0.0",
        "*OUTPUT_SENSOR", '"middle"', "5, -7, 0.5, 0.5, 0.5, 0.24"])
    return text.replace("1.000000e+00, 1.000000e+00, 1.0", "1.0, 5.0e-6")


def prescribed(exe, folder):
    """The gas in the geometry holds the shock state of P = 2, kappa = 1.4:
    over the rows after the start, p + Phi p0 = 2 p0, the kinetic temperature
    (p + Phi p0) M / (Phi rho R) = 360.62 K and the mean velocity 178.21 m/s
    along x, each within 2 %; rows and domain history alike at 1 and 4
    threads."""
    one, four = run_both(exe, prescribed_deck(1.5e-4), folder)
    for name in ("particle_sensor.out", "particle_domain.out"):
        check(data_lines(one, name) == data_lines(four, name), "%s differs between threads" % name)
    rho_box, eta_box, _ = air_state(one)
    rows = [[float(x) for x in row.split()] for row in data_lines(one, "particle_sensor.out")]
    rows = [r for r in rows if r[0] > 0.0]
    check(len(rows) >= 10, "%d sensor rows" % len(rows))
    pressure = temperature = speed = 0.0
    for r in rows:
        rho = r[8]
        phi = dense_gas_factor(eta_box * rho / rho_box)
        total = r[12] + phi * 101300.0
        pressure += total / len(rows)
        temperature += total * M_AIR / (phi * rho * R) / len(rows)
        speed += r[5] / len(rows)
    check(abs(pressure / 202600.0 - 1.0) < 0.02, "pressure %g" % pressure)
    check(abs(temperature / 360.62 - 1.0) < 0.02, "temperature %g" % temperature)
    check(abs(speed / 178.21 - 1.0) < 0.02, "flow speed %g" % speed)


def prescribed_late(exe, folder):
    """A pressure curve that starts late: 0 until 2e-5 s, then 2 p0. While the
    curve is 0 nothing is prescribed: the gas in the geometry keeps the
    density of the box (2 %) instead of being emptied out. The energy that
    the prescribed state takes out and puts in is booked as flux across the
    boundary, and the copies live on, so the energy balance stays closed to
    1 % of the particle energy; the gas in the geometry reaches 2 p0 at the
    end (5 %); energy rows alike at 1 and 4 threads."""
    text = prescribed_deck(1.5e-4).replace(
        "0.0, 202600.0\n1.0, 202600.0", "0.0, 0.0\n2.0e-5, 0.0\n3.0e-5, 202600.0\n1.0, 202600.0")
    check("2.0e-5, 0.0" in text, "late curve not in the deck")
    one, four = run_both(exe, text, folder)
    check(data_lines(one, "energy.out") == data_lines(four, "energy.out"),
          "energy.out differs between threads")
    rows = [[float(x) for x in row.split()] for row in data_lines(one, "energy.out")]
    check(len(rows) >= 10, "%d energy rows" % len(rows))
    # Columns 17 and 18 (after the time): internal and kinetic energy of the particles.
    # The first row holds the particle energies before any application (the
    # model has no other energy). A row sums the particle energies before its
    # cycle's application and the flux after it, so the balance is judged
    # once the gas has refilled the geometry (from 5e-5 s on).
    scale = rows[0][17] + rows[0][18]
    check(scale > 0.0, "no particle energy")
    drift = max(abs(r[-1] - scale) for r in rows if r[0] >= 5.0e-5)
    check(drift < 0.01 * scale, "energy balance moved by %g of %g" % (drift, scale))
    rho_box, eta_box, _ = air_state(one)
    sensor = [[float(x) for x in row.split()] for row in data_lines(one, "particle_sensor.out")]
    waiting = [r for r in sensor if r[0] < 2.0e-5]
    check(len(waiting) >= 2, "%d sensor rows before the curve rises" % len(waiting))
    for r in waiting:
        check(abs(r[8] / rho_box - 1.0) < 0.02,
              "t = %g: density %g in the geometry before the curve rises, %g in the box"
              % (r[0], r[8], rho_box))
    last = sensor[-1]
    phi = dense_gas_factor(eta_box * last[8] / rho_box)
    check(abs((last[12] + phi * 101300.0) / 202600.0 - 1.0) < 0.05,
          "pressure %g at the end" % (last[12] + phi * 101300.0))


def prescribed_units(exe, folder):
    """The prescribed state applied every 2e-5 s until 8e-5 s, once in SI and
    once with the command written in mm, kg, ms (0.02 and 0.08) inside a
    conversion block: its times are converted, so both runs give the same
    sensor rows and domain history; unconverted, the command would apply
    once and never end."""
    si = prescribed_deck(1.5e-4).replace(
        "3, 9, 2.0, 0.0, 0.0, 0.0, 0.0", "3, 9, 2.0, 0.0, 0.0, 2.0e-5, 8.0e-5")
    command = '*PARTICLE_PRESCRIBE_STATE\n"behind the shock"\n1\n3, 9, 2.0, 0.0, 0.0, '
    check(command + "2.0e-5, 8.0e-5\n" in si, "the SI command is not in the deck")
    mm = si.replace(command + "2.0e-5, 8.0e-5\n",
                    "~CONVERT_FROM_MMKGMS\n" + command + "0.02, 0.08\n~END_CONVERT\n")
    out = {}
    for name, text in (("si", si), ("mm", mm)):
        sub = os.path.join(folder, name)
        run_deck_ok(exe, text, sub, "fields.k", threads=2)
        out[name] = {n: data_lines(sub, n) for n in ("particle_sensor.out", "particle_domain.out")}
    for n in out["si"]:
        check(len(out["si"][n]) > 10, "%s: %d rows" % (n, len(out["si"][n])))
        check(out["mm"][n] == out["si"][n], "%s of the converted command differs from SI" % n)
    # The state is imposed: the sensor in the geometry sees the flow along x.
    rows = [[float(x) for x in row.split()] for row in out["si"]["particle_sensor.out"]]
    during = [r[5] for r in rows if 1.0e-5 <= r[0] <= 8.0e-5]
    check(min(during) > 0.5 * 178.21, "flow speed %g while the state is applied" % min(during))


def prescribed_errors(exe, folder):
    """The set-up stops naming PARTICLE_PRESCRIBE_STATE for an unknown curve,
    an unknown geometry, a geometry without a volume and one outside the
    domain."""
    base = prescribed_deck(1.0e-5)
    cases = [
        ("unknown curve", base.replace("3, 9, 2.0,", "3, 8, 2.0,"), "Invalid curve/function ID"),
        ("unknown geometry", base.replace("3, 9, 2.0,", "4, 9, 2.0,"), "Invalid geometry ID"),
        ("plane", base.replace("*GEOMETRY_BOX", "*GEOMETRY_PLANE").replace(
            "0.25, 0.25, 0.25, 0.75, 0.75, 0.75", "0.5, 0.5, 0.5, 1.0, 0.0, 0.0"),
         "Invalid geometry type"),
        ("outside", base.replace("0.25, 0.25, 0.25, 0.75, 0.75, 0.75",
                                 "2.25, 0.25, 0.25, 2.75, 0.75, 0.75"),
         "Invalid geometry definition"),
    ]
    for name, text, message in cases:
        sub = os.path.join(folder, name.replace(" ", "_"))
        code, screen = scratch_runs.run_deck(exe, text, sub, "fields.k", threads=2)
        check(code == 1, "%s: exit code %d" % (name, code))
        err = open(os.path.join(sub, "kestrom.err")).read()
        check("PARTICLE_PRESCRIBE_STATE" in err and message in err, "%s: %s" % (name, err))


CASES = {"frames": frames, "burnt": burnt, "sensors": sensors, "drift": drift,
         "empty_sph_sensor": empty_sph_sensor,
         "prescribed": prescribed, "prescribed_late": prescribed_late,
         "prescribed_units": prescribed_units,
         "prescribed_errors": prescribed_errors}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particle_fields"))
