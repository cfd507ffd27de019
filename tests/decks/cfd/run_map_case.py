#!/usr/bin/env python3
"""A gas map written by one run and read by a new run.

usage: run_map_case.py <kestrom> <test_cfd>

Run A is the closed TNT box of run_case.py with the gas on the GPU gas module
(switch 5 of *GPU); its dump at 0.3 ms writes the gas map of its keyword-deck
restart mid-blast. Run B is a new model of the same domain that reads the map
through *INCLUDE_BINARY.

- B's model build (in process, test_cfd's CfdGasMap.MapOnItsOwnGridIsHeldBitForBit
  on A's map) holds every cell of the map bit for bit.
- B through the executable: its first frame follows its first gas step, which
  always runs at t = 0 and there lasts the first cycle's provisional step of
  1e-20 s. The gas does not move in it, but it carries each cell's mass as
  rho V and divides by V again, so each density is within two units of the
  last place of the map's (a third of them move), and it puts the
  map's gas through the equation of state, so the frame's pressure is the
  blast's, not the ambient pressure the set-up leaves in the cells. B's gas
  mass is A's, and B's own map at its end takes a leading underscore beside
  the map it read, which stays as A wrote it.
"""
import math
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_case as rc  # noqa: E402

MAP = "kestrom_state_cfd1.bin"  # the map of A's first dump
CELL = 0.05


def read_map(path):
    """The map's records: format, counts and codes, corners, the explosive
    parameters and the cell arrays."""
    data = open(path, "rb").read()
    records, o = [], 0
    while o < len(data):
        n = struct.unpack_from("<i", data, o)[0]
        if struct.unpack_from("<i", data, o + 4 + n)[0] != n:
            raise AssertionError("record markers of %s differ at byte %d" % (path, o))
        records.append(data[o + 4:o + 4 + n])
        o += 8 + n
    reals = lambda r: struct.unpack("<%df" % (len(r) // 4), r)
    names = ("eta", "dens", "enrg", "ohm", "velo", "prop")
    out = dict(zip(names, (reals(r) for r in records[4:])))
    out.update(format=struct.unpack("<i", records[0])[0], head=struct.unpack("<6i", records[1]),
               box=struct.unpack("<6f", records[2]), count=len(records))
    return out


def ulps(a, b):
    """Units of the last place between two single-precision values."""
    ia, ib = (struct.unpack("<i", struct.pack("<f", v))[0] for v in (a, b))
    return abs(ia - ib)


def main(exe, tests):
    base = rc.scratch("gas_map")
    a, b = os.path.join(base, "a"), os.path.join(base, "b")
    rc.run(exe, a, rc.tnt_deck(dump=0.3e-3))
    m = read_map(os.path.join(a, MAP))
    n = 20 ** 3
    if m["format"] != 102 or m["count"] != 10 or m["head"] != (20, 20, 20, 1, 1, 1):
        raise AssertionError("map header %s %s, %d records" % (m["format"], m["head"], m["count"]))
    if m["box"] != (-0.5, -0.5, -0.5, 0.5, 0.5, 0.5):
        raise AssertionError("map corners %s" % (m["box"],))
    speed = [math.sqrt(sum(m["velo"][4 * c + k] ** 2 for k in range(3))) for c in range(n)]
    if max(speed) < 100.0 or max(m["dens"]) < 2.0 * min(m["dens"]):
        raise AssertionError("the map holds no blast: speed %g, density %g to %g" %
                             (max(speed), min(m["dens"]), max(m["dens"])))

    # B's model build from A's map, in process.
    env = dict(os.environ, KESTROM_GAS_MAP=os.path.join(a, MAP))
    p = subprocess.run([tests,
                        "--gtest_filter=CfdGasMap.MapOnItsOwnGridIsHeldBitForBit"],
                       env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=600)
    if p.returncode != 0 or "[  PASSED  ] 1 test" not in p.stdout:
        raise AssertionError("B's model build differs from the map:\n%s%s" %
                             (p.stdout[-4000:], p.stderr[-2000:]))

    # B through the executable.
    os.makedirs(b)
    shutil.copy(os.path.join(a, MAP), b)
    body = (rc.domain("-0.5, -0.5, -0.5, 0.5, 0.5, 0.5", CELL, air=1) +
            "*INCLUDE_BINARY\n%s\n" % MAP)
    rc.run(exe, b, rc.deck(body, 1.0e-4, 2.5e-5, dump=1.0e-4))
    db = rc.zek.Database(b)
    number, t0 = db.frames()[0]
    first = db.frame(number)
    dens = first.gas("Density")["values"]
    worst = max(ulps(x, y) for x, y in zip(dens, m["dens"]))
    moved = sum(x != y for x, y in zip(dens, m["dens"]))
    # The step advects each cell's mass, its air and products parts
    # (rho V) apart, and divides their sum by V: at most two roundings.
    if t0 != 0.0 or len(dens) != n or worst > 2:
        raise AssertionError("B's first frame (t = %g): densities up to %d units of the last "
                             "place from the map's" % (t0, worst))
    fast = [c for c in range(n) if speed[c] > 1.0]
    frame_speed = first.gas("Velocity")["values"]
    drift = max(abs(frame_speed[c] / speed[c] - 1) for c in fast)
    if drift > 1e-6:
        raise AssertionError("B's first frame: gas speeds %.3g from the map's" % drift)
    pres = first.gas("Pressure")["values"]
    if max(pres) < 10.0 * rc.P0:
        raise AssertionError("B's first frame holds no blast pressure: %g Pa" % max(pres))
    # The closed box keeps A's gas mass; B starts with it.
    mass_a, mass_b = rc.table(a, "cfd.out")[0][11], rc.table(b, "cfd.out")[0][11]
    mass_map = math.fsum(m["dens"]) * CELL ** 3
    # Within 1e-6, and half a unit of the file's five digits.
    digit = 10 ** (math.floor(math.log10(mass_map)) - 4)
    for what, mass in (("A's", mass_a), ("B's", mass_b)):
        if abs(mass - mass_map) > 0.5 * digit + 1e-6 * mass_map:
            raise AssertionError("%s gas mass %.6g, the map's %.6g" % (what, mass, mass_map))
    if open(os.path.join(a, MAP), "rb").read() != open(os.path.join(b, MAP), "rb").read():
        raise AssertionError("B wrote over the map it read")
    if not os.path.exists(os.path.join(b, "_" + MAP)):
        raise AssertionError("B's own map is not %s" % ("_" + MAP))
    shutil.rmtree(base, ignore_errors=True)
    print("gas map: B's build holds the map's %d cells bit for bit; its first frame (after "
          "the t = 0 step) %d densities off in the last place, speeds within %.2g, "
          "peak pressure %.3g Pa; mass %.6g kg in A, the map and B" %
          (n, moved, drift, max(pres), mass_map))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
