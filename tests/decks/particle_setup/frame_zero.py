#!/usr/bin/env python3
"""Frame 0 of a check run that keeps the particle domain (air over the whole
box around a TNT sphere), against what the set-up is known to place:
- one group per sub-domain: 1050 counts the placed particles (the echo's
  "Number of particles"), reserved slots are not live;
- 1052 of kind 2000 holds positions inside the domain box, the explosive's
  inside its sphere, and the velocities (2001) of the explosive are 0;
- the displacement extremes of every group are 0.
With --sph the deck holds one SPH sub-domain (ID 4): its group carries the
scalars of every particle group, the five history scalars and one
free-surface record.
usage: frame_zero.py <kestrom> <deck> [--sph]"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "scripts"))
import zek  # noqa: E402

BOX = ((0.0, 2.0), (0.0, 1.0), (0.0, 0.5))
SPHERE = ((1.0, 0.5, 0.25), 0.1)


def fail(message):
    print("FAILED: %s" % message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def minmax_entries(record):
    """[(name, entityKind, attribute, groupKind, groupId, min, max)] of a min/max
    record: a name with its kind and attribute, then the entries of its groups
    (a group kind is a small number, so a printable byte starts a new name)."""
    out, at, d = [], 12, record.data
    name, kind, attribute = None, 0, 0
    while at < len(d):
        if 32 <= d[at] < 127:
            name = d[at:at + 40].split(b"\0", 1)[0].decode()
            kind, attribute = struct.unpack_from("<2i", d, at + 40)
            at += 48
            continue
        group_kind, group_id = struct.unpack_from("<2i", d, at)
        lo, hi = struct.unpack_from("<2f", d, at + 8)
        out.append((name, kind, attribute, group_kind, group_id, lo, hi))
        at += 16
    return out


SCALARS = ["Pressure", "Surface pressure", "Temperature", "Burn fraction"]
SPH_SCALARS = ["Effective plastic strain", "Effective stress", "Damage", "Volumetric strain",
               "Smooth pressure"]


def sph_main(exe, deck):
    folder = tempfile.mkdtemp(prefix="kestrom_particle_frame_")
    try:
        shutil.copy(deck, os.path.join(folder, "deck.k"))
        done = subprocess.run([exe, "i=deck.k", "m=14"], cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        check(done.returncode == 0, "exit code %d" % done.returncode)
        _, records = zek.read(os.path.join(folder, "kestrom_0000.zek"), False)
        alive = [r for r in records if r.kind() == 1050]
        check(len(alive) == 1 and alive[0].word(2) == 4 and alive[0].word(3) > 4000,
              "SPH group %s" % [(r.word(2), r.word(3)) for r in alive])
        names = [r.name(20) for r in records if r.kind() == 1051]
        check(names == SCALARS + SPH_SCALARS, "scalars %s" % names)
        n = len(alive[0].data) - 20
        for r in records:
            if r.kind() == 1051:
                check(len(r.data) == 60 + 4 * n, "scalar %s of %d bytes" % (r.name(20), len(r.data)))
        surface = [r for r in records if r.kind() == 1063]
        check(len(surface) == 1 and surface[0].word(2) == 4, "%d surface records" % len(surface))
        print("frame 0 of the SPH particle group")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(exe, deck):
    folder = tempfile.mkdtemp(prefix="kestrom_particle_frame_")
    try:
        shutil.copy(deck, os.path.join(folder, "deck.k"))
        done = subprocess.run([exe, "i=deck.k", "m=14"], cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        check(done.returncode == 0, "exit code %d" % done.returncode)
        info = open(os.path.join(folder, "kestrom.info")).read()
        placed = [int(n) for n in re.findall(r"^  Number of particles +(\d+)$", info, re.M)]
        check(len(placed) == 2, "echo counts %s" % placed)
        _, records = zek.read(os.path.join(folder, "kestrom_0000.zek"), False)
        alive = [r for r in records if r.kind() == 1050]
        check(len(alive) == 2, "%d live records" % len(alive))
        for r, n in zip(alive, placed):
            check(r.word(4) == n, "group %d: %d live, %d placed" % (r.word(2), r.word(4), n))
            flags = r.data[20:]
            check(sum(flags) == n and all(b in (0, 1) for b in flags), "live bytes")
        groups = {r.word(2): r for r in alive}
        check(sorted(groups) == [1, 2], "group IDs %s" % sorted(groups))
        for r in records:
            if r.kind() != 1052:
                continue
            group, kind = r.word(2), r.word(4)
            values = r.floats(20)
            live = groups[group].data[20:]
            for j, flag in enumerate(live):
                if not flag:
                    continue
                x = values[3 * j:3 * j + 3]
                if kind == 2000:
                    for a in range(3):
                        check(BOX[a][0] <= x[a] <= BOX[a][1], "group %d position %s" % (group, x))
                    if group == 2:
                        d2 = sum((x[a] - SPHERE[0][a]) ** 2 for a in range(3))
                        check(d2 <= SPHERE[1] ** 2 * (1 + 1e-5), "charge particle at %s" % x)
                elif kind == 2001 and group == 2:
                    check(x == [0.0, 0.0, 0.0], "explosive velocity %s" % x)
        _, main_records = zek.read(os.path.join(folder, "kestrom.zek"), True)
        minmax = [r for r in main_records if r.kind() == zek.MINMAX]
        check(len(minmax) >= 1, "no min/max record")
        pairs = minmax_entries(minmax[0])
        shifts = [p for p in pairs if p[1] == 32 and 21 <= p[2] <= 24 and p[3] == 7]
        check(len(shifts) == 8, "%d displacement entries" % len(shifts))
        for p in shifts:
            check(p[5] == 0.0 and p[6] == 0.0, "displacement entry %s" % (p,))
        print("frame 0 of the particle domain as placed")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[3] == "--sph":
        sph_main(sys.argv[1], sys.argv[2])
    else:
        main(sys.argv[1], sys.argv[2])
