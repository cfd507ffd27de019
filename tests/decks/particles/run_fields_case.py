#!/usr/bin/env python3
"""Particle fields of result frames in whole runs, against the answers of
physics:
- frames: a closed box of uniform air at 293 K shows on the CPU path the
  pressure Phi(eta) rho R T / M (3 %) and the temperature 293 K (2 %); the
  particle records of every frame are alike byte for byte at 1 and 4 threads;
- burnt: after a TNT charge has burnt out, its particles show burn fraction 1
  and the air 0.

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


CASES = {"frames": frames, "burnt": burnt}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particle_fields"))
