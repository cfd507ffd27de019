#!/usr/bin/env python3
"""Gas sources through the executable, the gas on the GPU gas module of one
emulated host device.

usage: run_source_case.py <kestrom> <case>

battery    A battery cell triggered at the start vents its gas mass and
           energy per unit volume over the release time into a closed box:
           "cfd.out" gains the vented mass (to its printed digits and the
           share of one structural step) and the vented energy, less what the
           device's gas step loses; 1 and 8 threads write the same files.
reactive   Two reactive particles lit at 0.5 ms burn at a constant rate in a
           closed box: "cfd_reactive_particle.out" holds their mass until
           then and none from r0 / rate later, the gas gains their mass and
           reaction energy, a type-7 sensor rides the particle nearest to its
           point, 1 and 8 threads write the same files byte for byte, and a
           run continued from a dump writes the uninterrupted run's rows.
refused    Reactive particles without a gas domain, and a sensor that rides a
           reactive particle in a gas deck without any, stop the build (exit
           code 2) naming the command.
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_case import domain, gpu_card, run, same_files, scratch, sensor_rows, table  # noqa: E402

# A soft cube far from the gas: the run holds a structure.
CUBE = ("*PART\n\"cube\"\n9, 9\n*MAT_ELASTIC\n9, 1000.0, 1.0e6, 0.3\n*NODE\n" +
        "".join("%d, %g, %g, %g\n" % (101 + i + 2 * j + 4 * k, 5 + 0.1 * i, 0.1 * j, 0.1 * k)
                for k in range(2) for j in range(2) for i in range(2)) +
        "*ELEMENT_SOLID\n101, 9, 101, 102, 104, 103, 105, 106, 108, 107\n")
BOX = domain("0, 0, 0, 0.1, 0.08, 0.06", 0.01, air=1)


def deck(body):
    return ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n2.0e-3, 0.9, 0.0, 0.0\n*OUTPUT\n6.0e-4, 1.0e-4, 0.7e-3\n"
            + BOX + body + CUBE + gpu_card() + "*END\n")


def battery(exe):
    # 10 kg/m3 of gas and 2.5e7 J/m3 over 1 ms from a 20 mm cube triggered
    # at once (its 293 K start is above the 200 K trigger).
    volume, mass, energy = 0.02 ** 3, 10.0, 2.5e7
    body = ("*PROP_THERMAL\n5, 0.0, 450.0, 0.0, 0.9, 293.0, 0.0, 1\n"
            "*MAT_BATTERY\n1, 2000.0, 1.0e9, 0.3, 0, 5, 0\n"
            "0, 200.0, 0.0, 0.0, %g, %g, 1.0e-3\n*PART\n\"cell\"\n1, 1\n*NODE\n" % (energy, mass) +
            "".join("%d, %g, %g, %g\n" % (1 + i + 2 * j + 4 * k, 0.03 + 0.02 * i, 0.03 + 0.02 * j,
                                          0.02 + 0.02 * k)
                    for k in range(2) for j in range(2) for i in range(2)) +
            "*ELEMENT_SOLID\n1, 1, 1, 2, 4, 3, 5, 6, 8, 7\n")
    base, eight = scratch("battery"), scratch("battery8")
    run(exe, base, deck(body), 1)
    run(exe, eight, deck(body), 8)
    same_files(base, eight, "battery at 1 and 8 threads")
    shutil.rmtree(eight, ignore_errors=True)
    t = table(base, "cfd.out")
    gained = t[-1][11] - t[0][11]
    # The release ends within one structural step of its time: one share.
    share = max(r[1] for r in table(base, "dt.out")) / 1.0e-3
    if abs(gained / (mass * volume) - 1) > share + 2e-4:
        raise AssertionError("the gas gained %g kg, the cell vented %g" % (gained, mass * volume))
    heat = (t[-1][2] + t[-1][3]) - (t[0][2] + t[0][3])
    if not 0.9 < heat / (energy * volume) < 1.0 + share + 1e-3:
        raise AssertionError("the gas gained %g J, the cell vented %g" % (heat, energy * volume))
    shutil.rmtree(base, ignore_errors=True)
    print("battery: the gas gained %.6g kg of %.6g and %.4g J of %.4g" %
          (gained, mass * volume, heat, energy * volume))


def reactive(exe):
    rho, r0, rate, er = 1000.0, 0.002, 2.0, 1.0e6
    body = ("*TABLE\n5, 6\n0.05, 0.04, 0.03, 5.0, 0.0, 0.0\n0.02, 0.02, 0.02, 0.0, 3.0, 0.0\n"
            "*CURVE\n7\n0.0, %g\n1.0, %g\n*CURVE\n8\n0.0, -1.0\n1.0e-3, 1.0\n" % (rate, rate) +
            "*CFD_REACTIVE_PARTICLE\n\"grains\"\n3\n5, %g, %g, 1.0, 0, 1.2, %g, 0\n7, 8\n"
            % (rho, r0, er) +
            "*OUTPUT_SENSOR\n\"ride\"\n4, -6, 0.021, 0.019, 0.02, 0, 0, 0, 0\n")
    one, eight = scratch("reactive1"), scratch("reactive8")
    run(exe, one, deck(body), 1)
    run(exe, eight, deck(body), 8)
    same_files(one, eight, "reactive particles at 1 and 8 threads")
    m0 = 2 * 4.0 / 3.0 * math.pi * r0 ** 3 * rho
    rows = table(one, "cfd_reactive_particle.out")
    lit, out = 0.5e-3, 0.5e-3 + r0 / rate
    for r in rows:
        if r[0] < lit - 1e-4 and abs(r[2] / m0 - 1) > 1e-4:
            raise AssertionError("mass lost before ignition: %s" % r)
        if r[0] > out + 1e-4 and r[2] != 0.0:
            raise AssertionError("mass left after burn-out: %s" % r)
    t = table(one, "cfd.out")
    gained = t[-1][11] - t[0][11]
    if abs(gained / m0 - 1) > 2e-4:
        raise AssertionError("the gas gained %g kg, the particles held %g" % (gained, m0))
    heat = (t[-1][2] + t[-1][3]) - (t[0][2] + t[0][3])
    if not 0.9 < heat / (er * m0) < 1.0 + 1e-3:
        raise AssertionError("the gas gained %g J, the particles released %g" % (heat, er * m0))
    # Until the burn stirs the gas the sensor rides the particle at
    # (0.02, 0.02, 0.02) moving along y at 3 m/s.
    s = [r for r in sensor_rows(one, 4) if r[0] <= lit]
    if len(s) < 4:
        raise AssertionError("too few sensor rows: %s" % s)
    for r in s:
        if abs(r[2] - 0.02) > 1e-4 or abs(r[3] - (0.02 + 3.0 * r[0])) > 1e-4:
            raise AssertionError("the sensor left its particle: %s" % r)
    # Continued from its second dump, the run writes the
    # uninterrupted run's rows.
    continued = scratch("reactive_continued")
    for name in ("kestrom_database2.bin", "kestrom_database2.dat"):
        shutil.copy(os.path.join(one, name), continued)
    run(exe, continued, None, args=["d=kestrom_database2.bin"])
    for name in ("cfd_reactive_particle.out", "cfd_sensor.out", "cfd.out"):
        a, b = table(one, name), table(continued, name)
        if len(b) < 5 or a[len(a) - len(b):] != b:
            raise AssertionError("%s: the continued rows differ (%s, %s)" % (name, one, continued))
    for d in (one, eight, continued):
        shutil.rmtree(d, ignore_errors=True)
    print("reactive: %d rows, the gas gained %.6g kg of %.6g" % (len(rows), gained, m0))


def refused(exe):
    particles = ("*TABLE\n5, 3\n0.05, 0.04, 0.03\n*CURVE\n7\n0.0, 1.0\n1.0, 1.0\n"
                 "*CFD_REACTIVE_PARTICLE\n3\n5, 1000, 0.002, 1, 0, 1.2, 1e6, 0\n7, 0\n")
    ride = "*OUTPUT_SENSOR\n\"ride\"\n4, -6, 0.02, 0.02, 0.02, 0, 0, 0, 0\n"
    cases = [
        ("no domain", deck(particles).replace(BOX, ""),
         "The command acts in the gas domain, and the deck has no *CFD_DOMAIN."),
        ("sensor without particles", deck(ride),
         "The sensor rides a reactive particle, and the deck has no gas domain with"),
    ]
    for name, text, note in cases:
        base = scratch("refused")
        out = run(exe, base, text, expect=2)
        if note not in out or "not available" not in out:
            raise AssertionError("%s: the refusal does not name the command:\n%s" % (name, out))
        shutil.rmtree(base, ignore_errors=True)
    print("refused: %d decks stop naming the command" % len(cases))


CASES = {"battery": battery, "reactive": reactive, "refused": refused}

if __name__ == "__main__":
    CASES[sys.argv[2]](os.path.abspath(sys.argv[1]))
