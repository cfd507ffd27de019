#!/usr/bin/env python3
"""Runs coarse copies of the SPH Taylor bar (examples/sph_taylor_bar.py) and
checks them against physics:

- plastic_<f>: at the end time the rod's length (the z extent of
  "sph_shaped_charge_jet_data.out" plus half a spacing) within 3 % of the FE
  rod of examples/taylor_bar.py (21.4 mm) and the impact face's radius (the
  farthest particle of the last "sph_NNNN.vtu" within a spacing of the plane,
  plus half a spacing) within 8 % of its 7.1 mm; kinetic plus internal energy
  ("sph_part_energy.out") within 2 % of the start's kinetic energy;
- elastic_<f>: the rod at 10 m/s: the times at which the mean velocity of
  the slabs across the rod (state sensors 11 ...) has fallen by half give
  the front speed sqrt((K + 4 G / 3) / rho0) (3 %);
- threads: every ".out" file (wall clock aside), "sph.info" without its
  timing rows and the particle files alike at one and four threads;
- restart: dumped at half time and continued with "d=", bitwise
  (tests/decks/sph/restart_bitwise.sh);
- fragments: the rod at 600 m/s with Johnson-Cook damage: the rows of
  "fragment_lengths.out" plus the particles in no fragment hold the model's
  mass (to the float sum) and its momentum (1e-6 of the sum of |m v|), every
  fragment holds at least three particles, and the last result frame, read
  through scripts/zek.py, gives every live particle's position, velocity,
  density, pressure, stress and six fragment values, its fragment's own;
- 2d_elastic, 2d_plastic: the plane-strain slab (--2d) at 10 and 227 m/s:
  "Mass.out" constant (1e-6), the total of "Energy_levels.out" within 2 % of
  the start's kinetic energy; 2d_front: at 10 m/s the front (the axis
  probes' velocity fallen by half) between the first two probes at
  sqrt((K + 4G/3)/rho0) (3 %); 2d_restart_refused: its continuation from a dump stops with the
  message naming "SPH";
- fragments_threads: the fragment table byte-identical at one and eight
  threads; fragments_restart: the run with the fragment table continued
  from its half-time dump, bitwise (the table included).

usage: check_sph_taylor_bar.py <kestrom> <sph_taylor_bar.py> <case>
"""
import math
import os
import re
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # imports of the source tree leave no cache in it
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from scratch_runs import check, near  # noqa: E402
from example_runs import without_clock  # noqa: E402
from sph_example_runs import main, restart as continued, rows, run, timing_free  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import zek  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[2])))
import sph_taylor_bar as bar  # noqa: E402

FE_LENGTH, FE_RADIUS = 21.4e-3, 7.1e-3  # the FE rod's final length and face radius
COARSE, FINE = 0.5e-3, 0.4e-3


def vtu_array(path, name=None, width=3):
    """An array of a "sph_NNNN.vtu" file (raw appended data): the point
    coordinates, or the point data array `name` with `width` values a row."""
    with open(path, "rb") as f:
        data = f.read()
    head = data[:data.index(b"<AppendedData")].decode()
    count = int(re.search(r'NumberOfPoints="(\d+)"', head).group(1))
    if name is None:
        found = re.search(r'<Points>\s*<DataArray type="Float(32|64)"[^>]*offset="(\d+)"', head)
    else:
        found = re.search(r'<DataArray type="Float(32|64)" Name="%s"[^>]*offset="(\d+)"' % name,
                          head)
    check(found is not None, "%s has no array %s" % (path, name or "of coordinates"))
    size = 4 if found.group(1) == "32" else 8
    start = data.index(b"_", data.index(b"<AppendedData")) + 1 + int(found.group(2)) + 4
    values = struct.unpack("<%d%s" % (width * count, "f" if size == 4 else "d"),
                           data[start:start + width * count * size])
    return [values[width * k:width * k + width] for k in range(count)]


def vtu_points(path):
    return vtu_array(path)


def plastic(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, form])
    extent = rows(work, "sph_shaped_charge_jet_data.out")
    length = extent[-1][3] + 0.5 * dx
    frames = sorted(n for n in os.listdir(work) if re.match(r"sph_\d{4}\.vtu$", n))
    points = vtu_points(os.path.join(work, frames[-1]))
    radius = max(math.hypot(x, y) for x, y, z in points if z < dx) + 0.5 * dx
    energies = rows(work, "sph_part_energy.out")
    first, last = energies[0], energies[-1]
    start, end = first[2] + first[4], last[2] + last[4]
    print("length %.3f mm (FE %.1f), radius %.3f mm (FE %.1f), energy %.4g J of %.4g J"
          % (1e3 * length, 1e3 * FE_LENGTH, 1e3 * radius, 1e3 * FE_RADIUS, end, start))
    check(near(length, FE_LENGTH, 0.03), "length %.3f mm" % (1e3 * length))
    check(near(radius, FE_RADIUS, 0.08), "radius %.3f mm" % (1e3 * radius))
    check(last[4] < 0.01 * start, "the rod still moves: %.3g J kinetic" % last[4])
    check(near(end, start, 0.02), "energy %.5g J against %.5g J" % (end, start))


def elastic(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, form, "--elastic"])
    states = rows(work, "sph_sensor_state.out")
    times, heights = [], []
    for k in range(1, bar.SLABS + 1):
        slab = [r for r in states if r[1] == 10 + k]
        check(slab and slab[0][2] > 0, "slab %d holds no particles" % k)
        v0 = slab[0][8]
        for a, b in zip(slab, slab[1:]):
            if a[8] < 0.5 * v0 <= b[8]:
                times.append(a[0] + (b[0] - a[0]) * (0.5 * v0 - a[8]) / (b[8] - a[8]))
                heights.append(slab[0][5])
                break
    check(len(times) >= 3, "the front passed %d slabs" % len(times))
    n = len(times)
    mt, mz = sum(times) / n, sum(heights) / n
    speed = (sum((t - mt) * (z - mz) for t, z in zip(times, heights)) /
             sum((t - mt) ** 2 for t in times))
    print("front speed %.1f m/s, sqrt((K + 4G/3)/rho0) %.1f m/s" % (speed, bar.front_speed()))
    check(near(speed, bar.front_speed(), 0.03), "front speed %.1f m/s" % speed)


def threads(exe, generator, work, form, dx):
    one, four = os.path.join(work, "1"), os.path.join(work, "4")
    run(exe, generator, one, [dx, form], threads=1)
    run(exe, generator, four, [dx, form], threads=4)
    names = sorted(n for n in os.listdir(one) if n.endswith(".out") or n.endswith(".vtu"))
    check("sph_part_energy.out" in names and "sph_0003.vtu" in names, "files %s" % names)
    for name in names:
        check(without_clock(os.path.join(one, name)) == without_clock(os.path.join(four, name))
              if name.endswith(".out") else
              open(os.path.join(one, name), "rb").read() == open(os.path.join(four, name), "rb").read(),
              "%s differs between one and four threads" % name)
    check(timing_free(os.path.join(one, "sph.info")) == timing_free(os.path.join(four, "sph.info")),
          "sph.info differs between one and four threads")
    print("%d files alike" % len(names))


def restart(exe, generator, work, form, dx):
    continued(exe, generator, work, [dx, form], bar.T_END)


FRAGMENT_VALUES = ("Fragment Velocity X", "Fragment Velocity Y", "Fragment Velocity Z",
                   "Fragment Velocity Magnitude", "Fragment Mass", "Fragment Id")
PARTICLE_VALUES = ("Pressure", "SPH density", "Stress XX", "Stress YY", "Stress ZZ", "Stress XY",
                   "Stress YZ", "Stress ZX") + FRAGMENT_VALUES


def fragment_rows(work):
    """The rows of "fragment_lengths.out": (part, id, mass, cog 3, velocity 3, ...)."""
    return rows(work, "fragment_lengths.out")


def float_sum_bound(n):
    """The relative error of a float sum of n positive values printed to
    seven digits."""
    return 5e-7 + n * 2.0 ** -24


def fragments(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, form, "--fragments"])
    table = fragment_rows(work)
    check(len(table) >= 2, "the rod broke into %d fragments" % len(table))
    db = zek.Database(work)
    frames = db.frames()
    check(near(frames[-1][1], bar.T_END, 1e-6), "the last frame at %g s" % frames[-1][1])
    sph = db.frame(frames[-1][0]).sph()
    count = len(db.sph_parts())
    for name in ("Coordinate", "Velocity") + PARTICLE_VALUES:
        check(name in sph and len(sph[name]) == count,
              "the last frame has no %s for its %d particles" % (name, count))
    # The frame's min/max record names each fragment value (a history variable
    # of the particles) with extremes of its own.
    minmax = [r for r in db.records if r.kind() == zek.MINMAX][-1]
    for name in FRAGMENT_VALUES:
        check(name.encode() + b"\0" in minmax.data,
              "the last min/max record names no %s" % name)
    eroded = set(sph["eroded"])
    check(eroded, "no particle failed")
    for k in set(range(count)) - eroded:
        values = list(sph["Coordinate"][k]) + list(sph["Velocity"][k]) + [
            sph[name][k] for name in PARTICLE_VALUES]
        check(all(math.isfinite(x) for x in values) and sph["SPH density"][k] > 0,
              "live particle %d: %s" % (k, values))
    # The masses from the particle files (the frames hold none for
    # formulation 1000): the first frame holds every particle.
    first = sorted(n for n in os.listdir(work) if re.match(r"sph_\d{4}\.vtu$", n))
    mass = [m[0] for m in vtu_array(os.path.join(work, first[0]), "Mass", 1)]
    check(len(mass) == count, "%d masses for %d particles" % (len(mass), count))
    model = sum(mass)
    smallest = min(mass)
    members = {}
    for k in range(count):
        f = int(sph["Fragment Id"][k])
        if f:
            check(k not in eroded, "failed particle %d in fragment %d" % (k, f))
            members.setdefault(f, []).append(k)
    check(sorted(members) == [int(r[1]) for r in table],
          "fragments of the frame %s, of the table %s" % (sorted(members), [r[1] for r in table]))
    loose = [k for k in range(count) if not int(sph["Fragment Id"][k])]
    # Every live particle's fragment values are its fragment's row.
    for r in table:
        ids = members[int(r[1])]
        check(len(ids) >= 3 and r[2] >= 3 * smallest * (1 - 1e-6),
              "fragment %d: %d particles, %.6g kg" % (r[1], len(ids), r[2]))
        own = sum(mass[k] for k in ids)
        check(abs(r[2] - own) <= float_sum_bound(len(ids)) * own,
              "fragment %d: %.7g kg, its particles %.7g" % (r[1], r[2], own))
        for k in ids:
            check(near(sph["Fragment Mass"][k], r[2], 1e-6) and
                  all(abs(sph[FRAGMENT_VALUES[c]][k] - r[6 + c]) <= 1e-6 * (abs(r[6 + c]) + 1)
                      for c in range(3)),
                  "particle %d differs from the row of fragment %d" % (k, r[1]))
    held = sum(r[2] for r in table) + sum(mass[k] for k in loose)
    check(abs(held - model) <= float_sum_bound(count) * model,
          "fragments and loose particles hold %.9g kg of %.9g kg" % (held, model))
    v = sph["Velocity"]
    scale = sum(mass[k] * math.sqrt(sum(c * c for c in v[k])) for k in range(count))
    for c in range(3):
        whole = sum(mass[k] * v[k][c] for k in range(count))
        parts = sum(r[2] * r[6 + c] for r in table) + sum(mass[k] * v[k][c] for k in loose)
        check(abs(parts - whole) <= 1e-6 * scale,
              "momentum %d: fragments and loose particles %.9g, the model %.9g" % (c, parts, whole))
    print("%d fragments (largest %d particles), %d of %d particles failed, %d loose live; "
          "mass %.7g of %.7g kg" % (len(table), max(len(m) for m in members.values()),
                                    len(eroded), count, len(loose) - len(eroded), held, model))


def fragments_threads(exe, generator, work, form, dx):
    one, eight = os.path.join(work, "1"), os.path.join(work, "8")
    run(exe, generator, one, [dx, form, "--fragments"], threads=1)
    run(exe, generator, eight, [dx, form, "--fragments"], threads=8)
    table = [open(os.path.join(w, "fragment_lengths.out"), "rb").read() for w in (one, eight)]
    check(table[0] == table[1], "fragment_lengths.out differs between one and eight threads")
    print("%d fragment rows alike" % len(fragment_rows(one)))


def fragments_restart(exe, generator, work, form, dx):
    continued(exe, generator, work, [dx, form, "--fragments"], bar.T_END)


def balance_2d(work):
    """Mass.out constant (1e-6), the total of Energy_levels.out within 2 % of
    the start's kinetic energy (columns: time, internal, ALE, Nerivald,
    kinetic, pseudo, total)."""
    mass = [r[1] for r in rows(work, "Mass.out")]
    check(len(mass) >= 10, "Mass.out has %d rows" % len(mass))
    drift = max(abs(m - mass[0]) for m in mass) / mass[0]
    energy = rows(work, "Energy_levels.out")
    k0 = energy[0][4]
    worst = max(abs(r[6] - k0) for r in energy) / k0
    print("mass drift %.3g, energy within %.3g of %.5g J" % (drift, worst, k0))
    check(drift <= 1e-6, "the mass moves by %.3g of itself" % drift)
    check(worst <= 0.02, "the total energy leaves the start's kinetic energy by %.3g" % worst)


def slab_2d(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, "--2d"])
    balance_2d(work)


def elastic_2d(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, "--2d", "--elastic"])
    balance_2d(work)


def front_2d(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, "--2d", "--elastic"])
    states = rows(work, "sph_sensor_state.out")
    crossed = []
    for k in (1, 2):
        probe = [r for r in states if r[1] == 10 + k]
        check(probe and probe[0][2] > 0, "probe %d holds no particles" % k)
        v0 = probe[0][7]  # velocity y
        for a, b in zip(probe, probe[1:]):
            if a[7] < 0.5 * v0 <= b[7]:
                crossed.append((a[0] + (b[0] - a[0]) * (0.5 * v0 - a[7]) / (b[7] - a[7]),
                                probe[0][4]))
                break
    check(len(crossed) == 2, "the front passed %d probes" % len(crossed))
    speed = (crossed[1][1] - crossed[0][1]) / (crossed[1][0] - crossed[0][0])
    print("front speed %.1f m/s, sqrt((K + 4G/3)/rho0) %.1f m/s" % (speed, bar.front_speed()))
    check(near(speed, bar.front_speed(), 0.03), "front speed %.1f m/s" % speed)


def restart_refused_2d(exe, generator, work, form, dx):
    run(exe, generator, work, [dx, "--2d", "--elastic"])
    check(os.path.exists(os.path.join(work, "kestrom_database1.bin")), "no dump at half time")
    done = subprocess.run([exe, "d=kestrom_database1.bin"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    screen = done.stdout.decode(errors="replace")
    check(done.returncode != 0 and "Termination at time" not in screen,
          "the continued 2-D run ended with %d" % done.returncode)
    message = [line for line in screen.splitlines() if "2-D SPH" in line or "*SPH" in line]
    check(message, "the refusal names no SPH:\n%s" % screen[-2000:])
    print("\n".join(message))


CASES = {
    "plastic_1000": (plastic, 1000, COARSE),
    "plastic_1000_long": (plastic, 1000, FINE),
    "plastic_1006": (plastic, 1006, COARSE),
    "elastic_1000": (elastic, 1000, COARSE),
    "elastic_1006": (elastic, 1006, COARSE),
    "threads": (threads, 1000, 0.8e-3),
    "restart": (restart, 1000, 0.8e-3),
    "fragments_1000": (fragments, 1000, COARSE),
    "fragments_1006": (fragments, 1006, 0.8e-3),
    "fragments_threads": (fragments_threads, 1000, 0.8e-3),
    "fragments_restart": (fragments_restart, 1000, 0.8e-3),
    "2d_elastic": (elastic_2d, 24, 0.2e-3),
    "2d_front": (front_2d, 24, 0.2e-3),
    "2d_plastic": (slab_2d, 24, 0.4e-3),
    "2d_restart_refused": (restart_refused_2d, 24, 0.4e-3),
}


if __name__ == "__main__":
    sys.exit(main(CASES, "sph_taylor_bar"))
