"""Compares the final dumps of an uninterrupted run and of its continuation.

usage: compare_dumps.py <first.bin> <continued.bin>

Every named array of the real and 32-bit real pools (node coordinates and
velocities, each class's stress, strain, deformation gradient, rotation,
history and internal energy among them) must be bitwise equal, and so must
rglobal_ except the three output accumulators that loop entry resets on a
restart (result, ASCII, dump); with SPH particles also the SPH switches and
reals.
"""
import re
import sys
from pathlib import Path

from dump_reader import Dump, POOL_FORMATS

CATALOGUE = Path(__file__).resolve().parents[3] / "inc" / "database" / "array_catalogue.inc"
RESET_ON_RESTART = {15, 16, 17}
MUST_HOLD = ["ip_node_coord", "ip_node_velo", "ip_hexl_stress", "ip_hexl_strain", "ip_hexl_umat",
             "ip_hexl_rmat", "ip_hexl_history", "ip_hexl_eint"]
# A model with SPH particles must hold their state instead.
MUST_HOLD_SPH = ["ip_sph_coord", "ip_sph_velo", "ip_sph_density", "ip_sph_pres", "ip_sph_eint"]


def slot_names():
    names = {p: [] for p in "irsc"}
    for line in CATALOGUE.read_text().splitlines():
        m = re.match(r"KDB_ARRAY\((\w), (\w+), (\d+)\)", line)
        if m:
            p, name, count = m.group(1), m.group(2), int(m.group(3))
            names[p] += [name if count == 1 else f"{name}[{k + 1}]" for k in range(count)]
    return names


def content(dump, p, k, count):
    first = dump.pointers[p][k][0]
    end = dump.pointers[p][k + 1][0] if k + 1 < count else dump.array_size[4 + "irsc".index(p)] + 1
    width = POOL_FORMATS[p][1]
    return dump.pools[p][(first - 1) * width:(end - 1) * width]


def main():
    a, b = Dump(sys.argv[1]), Dump(sys.argv[2])
    names = slot_names()
    faults = []
    must_hold = MUST_HOLD_SPH if a.sph_iglobal else MUST_HOLD
    for p in "rs":
        for k, name in enumerate(names[p]):
            ca, cb = content(a, p, k, len(names[p])), content(b, p, k, len(names[p]))
            if ca != cb:
                faults.append(f"{name} differs")
            if name in must_hold and not ca:
                faults.append(f"{name} is empty")
    for word in range(1, len(a.rglobal) + 1):
        if word not in RESET_ON_RESTART and a.rg(word) != b.rg(word):
            faults.append(f"rglobal_ word {word}: {a.rg(word)!r} != {b.rg(word)!r}")
    for name, x, y in (("SPH switches", a.sph_iglobal, b.sph_iglobal),
                       ("SPH reals", a.sph_rglobal, b.sph_rglobal)):
        for word, (u, v) in enumerate(zip(x, y), 1):
            if u != v:
                faults.append(f"{name} word {word}: {u!r} != {v!r}")
        if len(x) != len(y):
            faults.append(f"{name}: {len(x)} and {len(y)} words")
    if a.rg(1) != b.rg(1):
        faults.append("the runs end at different times")
    for f in faults:
        print("FAILED:", f)
    print(f"compared {len(names['r']) + len(names['s'])} real arrays and rglobal_ at t = {a.rg(1)!r}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
