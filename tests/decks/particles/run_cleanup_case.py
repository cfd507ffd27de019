#!/usr/bin/env python3
"""The particle clean-up commands in whole runs, written here from their
parameters; the particles left are read from the counts of
"particle_sub_domain.out" (columns, 0-based: 0 time, 1 sub-domain ID, 2 mass,
6..8 momentum, 13 particle count).

blobs: two water blobs, sub-domain 1 (the larger) and 2, and
CLEANUP_PARTICLE_SPH without thresholds at time 0, once: in every row after
the start sub-domain 2 has no particle left and sub-domain 1 keeps all of
its own; the history files are alike at 1 and 4 threads.

thresholds: two equal blobs, sub-domain 1 moving +x at 20 m/s and
sub-domain 2 moving -x at 20 m/s; PARTICLE_DOMAIN_CLEANUP at 2e-5 with a
minimum velocity of 0 and a minimum kinetic energy above 0 along +x: the
blob moving against the direction goes at the first row after 2e-5, the
other stays; the kinetic energy it took along is booked as boundary flux.

geometry: air over the box around a TNT sphere and a clean-up of the air
(sub-domain 1) inside the half x < 1 every 1e-4 from 1e-4 on: the air count
falls at the first row after 1e-4 and the TNT count never changes.

sph_geometry: a geometry clean-up of the second of two SPH blobs takes its
particles inside and leaves the first blob's, inside as well, alone.

continued: the geometry case with its clean-up repeated, dumped between two
clean-ups and continued from the dump: bitwise the whole run's end.

usage: run_cleanup_case.py <kestrom> <case>
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import check, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

DUMP_ACCUMULATOR = 17  # rglobal_: time since the last restart dump


def water_deck(cleanup, second_box, velocities=(), termination=6.0e-5):
    """Water blobs in an open 1 x 0.4 x 0.4 box: sub-domain 1 in box 2
    (x 0.05..0.45), sub-domain 2 in box 3 (second_box); output every 1e-5."""
    lines = [
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
        "*OUTPUT", "1.0, 1.0e-5, 0.0",
        "*MAT_FLUID", '"water"', "1, 1000.0, 2.2e9, 0.0, -1.0e5, 0, 0", "0.0",
        "*GEOMETRY_BOX", '"first"', "         2         0",
        "0.05, 0.05, 0.05, 0.45, 0.35, 0.35",
        "*GEOMETRY_BOX", '"second"', "         3         0", second_box,
        "*PARTICLE_DOMAIN", "0, 0, 4000",
        "0.0, 0.0, 0.0, 1.0, 0.4, 0.4", "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
        "*PARTICLE_SPH", '"first"', "1, 0", "1                            2", "0.0", "0.0",
        "*PARTICLE_SPH", '"second"', "2, 0", "1                            3", "0.0", "0.0"]
    for geometry, vx in velocities:
        lines += ["*INITIAL_VELOCITY", "9, %d, %.1f, 0.0, 0.0" % (geometry, vx)]
    return "\n".join(lines + cleanup + ["*END"]) + "\n"


def sph_geometry(exe, folder):
    """Two SPH blobs side by side and a clean-up of sub-domain 2 inside a
    box over both blobs' lower halves (z < 0.2) at 1e-5: only the second
    blob loses particles, about half of them, and the first keeps all."""
    cleanup = ["*GEOMETRY_BOX", '"low"', "         4         0",
               "-1.0, -1.0, -1.0, 2.0, 2.0, 0.2",
               "*PARTICLE_DOMAIN_CLEANUP", "2, 1.0e-5, 4, 0, 0.0, 0.0, 0.0", "0.0, 0.0, 0.0"]
    text = water_deck(cleanup, "0.55, 0.05, 0.05, 0.95, 0.35, 0.35", termination=4.0e-5)
    run_deck_ok(exe, text, folder, "sph_geometry.k")
    table = counts(folder)
    first = table[0][1]
    after = [c for t, c in table if t > 1.0e-5 + 1e-9]
    check(len(after) >= 2, "%d rows after the clean-up time" % len(after))
    for c in after:
        check(c[1] == first[1], "sub-domain 1: %d particles, %d at first" % (c[1], first[1]))
        check(0.3 * first[2] < c[2] < 0.7 * first[2],
              "sub-domain 2: %d particles, %d at first" % (c[2], first[2]))


def counts(folder):
    """Per row time: {sub-domain ID: particle count}."""
    table = {}
    for r in rows(os.path.join(folder, "particle_sub_domain.out")):
        table.setdefault(r[0], {})[int(r[1])] = int(r[13])
    return sorted(table.items())


def blobs(exe, folder):
    text = water_deck(["*CLEANUP_PARTICLE_SPH", "0, 0.0, 0, 0, 0.0, 0.0, 0.0", "0.0, 0.0, 0.0"],
                      "0.6, 0.1, 0.1, 0.9, 0.3, 0.3")
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "blobs.k", threads=threads)
        files[threads] = {name: open(os.path.join(sub, name)).read()
                          for name in ("particle_sub_domain.out", "particle_domain.out")}
    for name in files[1]:
        check(files[1][name] == files[4][name], "%s differs at 1 and 4 threads" % name)
    table = counts(os.path.join(folder, "t1"))
    check(len(table) >= 4, "%d rows" % len(table))
    # The row of the start is written before the first clean-up.
    start, first = table[0][1], table[0][1][1]
    check(table[0][0] == 0.0 and 500 < start[2] < first,
          "blobs of %d and %d particles at the start" % (first, start[2]))
    for t, c in table[1:]:
        check(c.get(2, 0) == 0, "t = %g: %d particles of the smaller blob left" % (t, c.get(2, 0)))
        check(c[1] == first, "t = %g: %d particles of the larger blob, %d at first" % (t, c[1], first))


def thresholds(exe, folder):
    text = water_deck(["*PARTICLE_DOMAIN_CLEANUP", "0, 2.0e-5, 0, 0, 0.0, 1.0e-6, 0.0",
                       "1.0, 0.0, 0.0"],
                      "0.55, 0.05, 0.05, 0.95, 0.35, 0.35", velocities=((2, 20.0), (3, -20.0)))
    run_deck_ok(exe, text, folder, "thresholds.k")
    table = counts(folder)
    first = table[0][1]
    check(first[1] > 500 and abs(first[1] - first[2]) < 0.1 * first[1],
          "blobs of %d and %d particles" % (first[1], first[2]))
    after = [c for t, c in table if t > 2.0e-5 + 1e-9]
    before = [c for t, c in table if t <= 2.0e-5 + 1e-9]
    check(len(after) >= 2 and len(before) >= 2, "%d rows before, %d after" % (len(before), len(after)))
    for c in before:
        check(c == first, "counts %s before the clean-up time, %s at first" % (c, first))
    for c in after:
        check(c[1] == first[1] and c.get(2, 0) == 0, "counts %s after the clean-up time" % c)
    # The removed blob's kinetic energy goes to the boundary flux (columns
    # 10 and 14): from the row after the removal on, their sum is the start's.
    energy = [(r[0], r[10], r[14]) for r in rows(os.path.join(folder, "particle_domain.out"))]
    e0 = energy[0][1]
    booked = [(t, k, f) for t, k, f in energy if f > 0.0]
    check(len(booked) >= 3 and booked[0][0] > 2.0e-5, "flux rows %s" % booked)
    for t, k, f in booked[1:]:
        check(abs(k + f - e0) <= 1e-3 * e0 and abs(f - 0.5 * e0) <= 1e-3 * e0,
              "t = %g: kinetic %.5e + flux %.5e, kinetic %.5e at first" % (t, k, f, e0))


def air_deck(output="1.0, 2.5e-5, 0.0"):
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "4.5e-4", "*OUTPUT", output,
        "*PARTICLE_DOMAIN", "0, 0, 4000", "0.0, 0.0, 0.0, 2.0, 1.0, 0.5", "1, 1, 1, 1, 1, 1",
        "0.0, 0, 0",
        "*GEOMETRY_SPHERE", '"charge"', "2, 0", "1.0, 0.5, 0.25, 0.1",
        "*GEOMETRY_BOX", '"left"', "5, 0", "-1.0, -1.0, -1.0, 1.0, 2.0, 2.0",
        "*PARTICLE_AIR", '"air"', "1, 0", "AIR                          0", "0.0", "0.0",
        "*PARTICLE_HE", '"charge"', "2, 0", "TNT                          2", "0.0", "0.0",
        "*PARTICLE_DOMAIN_CLEANUP", '"air on the left"', "1, 1.0e-4, 5, 1, 0.0, 0.0, 0.0",
        "0.0, 0.0, 0.0", "*END"]) + "\n"


def geometry(exe, folder):
    text = air_deck()
    run_deck_ok(exe, text, folder, "geometry.k")
    table = counts(folder)
    air0, he0 = table[0][1][1], table[0][1][2]
    check(air0 > 400 and he0 > 0, "%d air and %d TNT particles" % (air0, he0))
    before = [c for t, c in table if t <= 1.0e-4 + 1e-9]
    after = [c for t, c in table if t > 1.0e-4 + 1e-9]
    check(len(before) >= 3 and len(after) >= 3, "%d rows before, %d after" % (len(before), len(after)))
    for c in before:
        check(c[1] == air0, "air count %d before the clean-up time, %d at first" % (c[1], air0))
    check(after[0][1] < 0.7 * air0, "air count %d after the clean-up, %d at first" % (after[0][1], air0))
    for c in table:
        check(c[1][2] == he0, "TNT count %d, %d at first" % (c[1][2], he0))


def continued(exe, folder):
    """The geometry case dumped at 2.25e-4, between its clean-ups at 2e-4
    and 3e-4, and continued from the dump with "d=": the next clean-up time
    travels in the dump, so the continuation ends with the whole run's
    arrays bit for bit (the removal flags too) and writes its rows."""
    whole = os.path.join(folder, "whole")
    run_deck_ok(exe, air_deck("0.0, 2.5e-5, 2.25e-4"), whole, "geometry.k")
    cont = os.path.join(folder, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole, name), cont)
    run_deck_ok(exe, None, cont, "geometry.k", ["d=kestrom_database1.bin"])
    final = "kestrom_database2.bin"
    scratch_runs.dumps_alike(os.path.join(whole, final), os.path.join(cont, final),
                             globals_too=False)
    # rglobal_ word by word (the energy flux of the removed air among them)
    # but the time accumulated towards the next dump, which the continued
    # run does not reproduce bit for bit and which holds no clean-up state.
    sys.path.insert(0, scratch_runs.RESTART_SCRIPTS)
    import compare_dumps  # noqa: E402
    a, b = (compare_dumps.Dump(os.path.join(f, final)) for f in (whole, cont))
    for word in range(1, len(a.rglobal) + 1):
        check(word == DUMP_ACCUMULATOR or a.rg(word) == b.rg(word),
              "rglobal_ word %d: %r whole, %r continued" % (word, a.rg(word), b.rg(word)))
    for name in ("particle_sub_domain.out", "particle_domain.out"):
        scratch_runs.rows_of_whole_run(whole, cont, name)
    # The clean-ups after the dump still take the air that drifts into the box.
    air = [(t, c[1]) for t, c in counts(whole)]
    at_dump = [n for t, n in air if 2.25e-4 - 1e-9 <= t <= 3.0e-4][0]
    check(air[-1][1] < at_dump, "air counts %s" % air)


CASES = {"blobs": blobs, "thresholds": thresholds, "geometry": geometry, "continued": continued,
         "sph_geometry": sph_geometry}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "cleanup"))
