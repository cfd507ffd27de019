#!/usr/bin/env python3
"""SPH jets in whole runs: a water slug of the particle domain moving along x
at 100 m/s, tracked by PARTICLE_SPH_JET or PARTICLE_SPH_JET_LSC.

axial: the echo (xi 0 in use as 0.1, update interval 0 as 1, eccentricity
correction 1 as "on"), the header of "particle_sph_jet.out" as the golden
file, rows from the start time on with the tip speed of the slug, one
profile file per result frame (the frame of the end time too) whose stations move at the slug's speed and
carry a surface radius near the slug's half width (the surface data of the
CPU particle path), and the stale profile files of an earlier run gone.

planar: the echo (xi 0 as 1.0, the grid), the header of
"particle_sph_jet_lsc.out" as the golden file and its rows; a slug moving in
the plane of the sheet needs no correction.

continued: the run dumped halfway and continued with "d=" appends to
"particle_sph_jet.out": its file is that of the uninterrupted run byte
for byte, and so are its later profile files, which it creates, with the unit
names of the run.

converted: the commands written in other units inside ~CONVERT_FROM_ give
the echo and rows of the commands written in SI.

bad_ids: message 271 for a sub-domain ID that names no SPH sub-domain, and
for the planar jet also for ID 0.

usage: run_jet_case.py <kestrom> <case>
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import check, check_refused, data_lines, run_deck, run_deck_ok  # noqa: E402
import scratch_runs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SPEED = 100.0


def deck(jet, termination=2.0e-5, count=2000, dump=1.0):
    """The slug 0.001 < x < 0.031, |y|, |z| < 0.005 in an open domain."""
    return "\n".join([
        "*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
        "*OUTPUT", "5.0e-6, 2.0e-6, %g" % dump,
        "*MAT_FLUID", '"water"', "1, 1000.0, 2.2e9, 0.0, 0.0, 0, 0", "0.0",
        "*GEOMETRY_BOX", '"slug"', "         2         0",
        "0.001, -0.005, -0.005, 0.031, 0.005, 0.005",
        "*PARTICLE_DOMAIN", "0, 0, %d" % count,
        "-0.01, -0.02, -0.02, 0.1, 0.02, 0.02",
        "0, 0, 0, 0, 0, 0", "0.0, 0, 0",
        "*PARTICLE_SPH", '"slug"', "2, 0", "1                            2", "0.0", "0.0",
        "*INITIAL_VELOCITY", "9, 2, %.1f, 0.0, 0.0" % SPEED] + jet + ["*END"]) + "\n"


def axial_command(subdomain=2):
    return ["*PARTICLE_SPH_JET", '"jet"', "%d, 0" % subdomain,
            "0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.01, 0.0", "50.0, 0.0, 1.0, 0.0"]


def planar_command(subdomain=2):
    return ["*PARTICLE_SPH_JET_LSC", '"sheet"', "%d, 0" % subdomain,
            "0.0, -0.006, 0.0, 0.006, 0.0", "0.04, -0.006, 0.0", "0.0, 0.006, 0.0"]


def info(folder):
    with open(os.path.join(folder, "kestrom.info")) as f:
        return f.read()


def header_lines(folder, name):
    with open(os.path.join(folder, name)) as f:
        return [line for line in f if line.startswith("#")]


def golden(folder, name, golden_name):
    with open(os.path.join(HERE, golden_name)) as f:
        expected = f.read()
    got = "".join(header_lines(folder, name))
    check(got == expected, "header of %s:\n%s\nexpected:\n%s" % (name, got, expected))


ROW = re.compile(r"^( +-?0\.\d{3}E[+-]\d{2}){5} +\d+$")


def axial(exe, work):
    folder = os.path.join(work, "axial")
    os.makedirs(folder)
    for stale in ("particle_sph_jet_900.out", "particle_sph_jet_900_b.out"):
        open(os.path.join(folder, stale), "w").write("old\n")
    run_deck_ok(exe, deck(axial_command()), folder, "jet.k")
    text = info(folder)
    for pattern in (r"^ *\[ PARTICLE SPH JET \]$", r"^  Update interval +1$", r"^  xi +0?\.1",
                    r"^  Eccentricity correction +on$", r"^  Sub-domain ID +2$"):
        check(re.search(pattern, text, re.M), "no %r in the echo" % pattern)
    golden(folder, "particle_sph_jet.out", "particle_sph_jet_header.txt")
    rows = data_lines(folder, "particle_sph_jet.out")
    check(len(rows) >= 5, "%d rows" % len(rows))
    for line in rows:
        check(ROW.match(line.rstrip("\n")), "row %r" % line)
    values = [[float(v) for v in line.split()] for line in rows]
    check(values[0][0] == 0.0, "first row at %g" % values[0][0])
    for v in values:
        check(abs(v[3] - SPEED) <= 0.05 * SPEED, "tip speed %g" % v[3])
        check(v[5] >= 1, "%d fragments" % v[5])
    # The jet length grows with the tip: 100 m/s over the run.
    check(abs(values[-1][2] - SPEED * values[-1][0]) <= 0.2 * SPEED * values[-1][0] + 1e-3,
          "tip displacement %g at %g" % (values[-1][2], values[-1][0]))
    for stale in ("particle_sph_jet_900.out", "particle_sph_jet_900_b.out"):
        check(not os.path.exists(os.path.join(folder, stale)), "%s left" % stale)
    profiles = sorted(n for n in os.listdir(folder) if re.match(r"particle_sph_jet_\d+\.out$", n))
    check(len(profiles) >= 3, "profile files %s" % profiles)
    # One profile per result frame, the frame of the end time included.
    frames = [n for n in os.listdir(folder) if re.match(r"kestrom_\d{4}\.zek$", n)]
    check(len(profiles) == len(frames), "%d profile files, %d frames" % (len(profiles), len(frames)))
    with open(os.path.join(folder, "particle_sph_jet_%d.out" % len(frames))) as f:
        last = f.read().splitlines()[2]
    check(last == "# time =     0.200E-04", "last profile at %r" % last)
    for name in profiles:
        with open(os.path.join(folder, name)) as f:
            lines = f.read().splitlines()
        check(lines[0].startswith("# UNIT SYSTEM:") and lines[2].startswith("# time = "),
              "%s starts %s" % (name, lines[:3]))
        check(lines[3] == "#.Axial position" and lines[12] == "#!Accumulated jet length",
              "%s labels %s" % (name, lines[3:13]))
        stations = [[float(v) for v in line.split()] for line in lines[13:]]
        check(51 <= len(stations) <= 2001 and all(len(s) == 10 for s in stations),
              "%s: %d stations" % (name, len(stations)))
        middle = stations[len(stations) // 2]
        check(abs(middle[1] - SPEED) <= 0.05 * SPEED, "%s: station speed %g" % (name, middle[1]))
        check(0.003 <= middle[2] <= 0.008, "%s: surface radius %g" % (name, middle[2]))
    print("axial: %d rows, %d profile files" % (len(rows), len(profiles)))


def planar(exe, work):
    folder = os.path.join(work, "planar")
    run_deck_ok(exe, deck(planar_command()), folder, "sheet.k")
    text = info(folder)
    for pattern in (r"^ *\[ PARTICLE SPH JET LSC \]$", r"^  xi +1\.0", r"^  nx +\d+$",
                    r"^  ny +\d+$"):
        check(re.search(pattern, text, re.M), "no %r in the echo" % pattern)
    golden(folder, "particle_sph_jet_lsc.out", "particle_sph_jet_lsc_header.txt")
    rows = data_lines(folder, "particle_sph_jet_lsc.out")
    check(len(rows) >= 5, "%d rows" % len(rows))
    for line in rows:
        check(re.match(r"^( +-?0\.\d{3}E[+-]\d{2}){2}$", line.rstrip("\n")), "row %r" % line)
    print("planar: %d rows" % len(rows))


def bad_ids(exe, work):
    for name, command in (("axial7", axial_command(7)), ("planar7", planar_command(7)),
                          ("planar0", planar_command(0))):
        code, out = run_deck(exe, deck(command), os.path.join(work, name), "jet.k")
        check_refused(name, code, out, "Invalid sub-domain ID")
    print("bad ids: refused")


def continued(exe, work):
    text = deck(axial_command(), dump=1.0e-5)
    whole = os.path.join(work, "whole")
    run_deck_ok(exe, text, whole, "jet.k")
    cont = os.path.join(work, "continued")
    os.makedirs(cont)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(whole, name), cont)
    run_deck_ok(exe, None, cont, "jet.k", args=["d=kestrom_database1.bin"])
    names = ["particle_sph_jet.out"] + ["particle_sph_jet_%d.out" % n for n in (3, 4, 5)]
    for name in names:
        with open(os.path.join(whole, name)) as a, open(os.path.join(cont, name)) as b:
            lines_a, lines_b = a.read().splitlines(), b.read().splitlines()
        check(lines_a == lines_b, "%s of the continuation differs" % name)
    check(len(data_lines(cont, "particle_sph_jet.out")) >= 5, "rows of the continuation")
    print("continued: %s alike" % ", ".join(names))


def echo_block(folder, heading):
    """The echo lines of one jet command, from its heading to the blank line after it."""
    lines = info(folder).splitlines()
    start = next(k for k, line in enumerate(lines) if line.strip() == heading)
    end = next(k for k in range(start + 2, len(lines)) if not lines[k].strip())
    return lines[start:end]


def converted(exe, work):
    """Jet commands written in mm, ton and s inside ~CONVERT_FROM_MMTONS: every
    length, speed and mass field reaches the model in its own units, so the
    echo and the rows equal those of the commands written in SI. The axial
    command also gives s_ref (the slug's front at 0.031 m): the first row's
    tip displacement is near 0, not 0.031 m less 31."""
    axial_si = ["*PARTICLE_SPH_JET", '"jet"', "2, 0",
                "0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.01, 0.0", "50.0, 1.0e-5, 1.0, 0.031"]
    axial_mm = ["~CONVERT_FROM_MMTONS", "*PARTICLE_SPH_JET", '"jet"', "2, 0",
                "0.0, 0.0, 0.0, 200.0, 0.0, 0.0, 10.0, 0.0", "5.0e4, 1.0e-8, 1.0, 31.0",
                "~END_CONVERT"]
    planar_mm = ["~CONVERT_FROM_MMTONS", "*PARTICLE_SPH_JET_LSC", '"sheet"', "2, 0",
                 "0.0, -6.0, 0.0, 6.0, 0.0", "40.0, -6.0, 0.0", "0.0, 6.0, 0.0", "~END_CONVERT"]
    for kind, si, mm, heading, out in (
            ("axial", axial_si, axial_mm, "[ PARTICLE SPH JET ]", "particle_sph_jet.out"),
            ("planar", planar_command(), planar_mm, "[ PARTICLE SPH JET LSC ]",
             "particle_sph_jet_lsc.out")):
        runs = {}
        for units, command in (("si", si), ("mm", mm)):
            folder = os.path.join(work, kind + "_" + units)
            run_deck_ok(exe, deck(command, termination=6.0e-6), folder, "jet.k")
            runs[units] = (echo_block(folder, heading), data_lines(folder, out))
        check(runs["mm"][0] == runs["si"][0],
              "%s echo in mm:\n%s\nin SI:\n%s" % (kind, "\n".join(runs["mm"][0]),
                                                  "\n".join(runs["si"][0])))
        check(runs["mm"][1] == runs["si"][1],
              "%s rows in mm:\n%s\nin SI:\n%s" % (kind, "".join(runs["mm"][1]),
                                                  "".join(runs["si"][1])))
        if kind == "axial":
            first = [float(v) for v in runs["mm"][1][0].split()]
            # The tip is the front of the particle lattice, within a few
            # spacings of the slug's edge.
            check(abs(first[2]) < 5e-3, "tip displacement %g at the start" % first[2])
    print("converted: echo and rows as in SI")


CASES = {"axial": axial, "planar": planar, "bad_ids": bad_ids, "continued": continued,
         "converted": converted}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "jet"))
