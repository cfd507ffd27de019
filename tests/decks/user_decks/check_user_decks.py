#!/usr/bin/env python3
"""Decks written the way a new user writes them, from docs/keywords.md alone,
and the records of the result database that scripts/zek.py decodes, each
read back from a real run and checked against physics:

- spot_weld_joint: two welded strips pulled apart in shear: both welds
  connect, each carries at most its strength Ft and reaches it, both fail,
  and the energy they dissipate is 2 Wt; the weld records (1055) show two
  points at the table's y and z, undamaged before the peak and failed at the
  end;
- heated_block: an insulated block under a uniform heat source: every point
  of the last frame at T0 + Q/(rho c V), Q the heat of load_thermal_body.out,
  and that rise within 1 % of q t/(rho c);
- particle_charge: a charge below a clamped plate, on the axis: the plate's
  impulse points along the axis (in-plane parts below 3 % of it); the
  particle records (1050-1052) give two groups whose live flags add up to
  their live counts, all live particles inside the domain box;
- rebar: the reinforced-concrete beam example (coarse): the bar records
  (1029-1031) list the deck's bars with their part and nodes, none failed,
  the bars of the constant-moment region in tension, and each bar's axial
  force its axial stress times its section;
- cracks: the cracking slab example: its main file has the structure of the
  model as built (a model that splits nodes), and the fragments (1053) of
  the last frame hold each element at most once and weigh the model's mass.

usage: check_user_decks.py <kestrom> <repository> <case>
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def run(exe, work, deck, threads=4):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    p = subprocess.run([exe, "i=" + deck], cwd=work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    if p.returncode != 0:
        fail("%s ended with exit code %d:\n%s" % (deck, p.returncode, p.stdout.decode()[-3000:]))


def table(path):
    return [[float(x) for x in l.split()] for l in open(path)
            if l.strip() and not l.startswith("#")]


def spot_weld_joint(zek, work):
    info = open(os.path.join(work, "kestrom.info")).read()
    if not re.search(r"Valid spot welds +2\b", info):
        fail("the two welds do not connect")
    ft, wt = 2000.0, 0.5
    rows = table(os.path.join(work, "spot_weld.out"))
    peak = max(r[5] for r in rows)
    if peak > ft * 1.001 or peak < 0.9 * ft:
        fail("largest shear force %g against the strength %g" % (peak, ft))
    last = rows[-1]
    if int(last[7]) != 2:
        fail("%d welds failed, not 2" % int(last[7]))
    if abs(last[3] - 2 * wt) > 0.03 * 2 * wt:
        fail("dissipated %g J, not 2 Wt = %g J" % (last[3], 2 * wt))
    db = zek.Database(work)
    frames = db.frames()
    first, end = db.frame(frames[1][0]).spot_welds(), db.frame(frames[-1][0]).spot_welds()
    for welds, damage in ((first, 0.0), (end, 1.0)):
        if len(welds) != 1 or len(welds[0]["points"]) != 2:
            fail("weld records: %r" % welds)
        for p, y in zip(welds[0]["points"], (0.005, 0.015)):
            if abs(p["damage"] - damage) > 1e-6:
                fail("weld point damage %g, not %g" % (p["damage"], damage))
            if abs(p["centre"][1] - y) > 1e-4 or abs(p["centre"][2] - 0.001) > 5e-5:
                fail("weld point at %r, not at y %g on the sheets' faces" % (p["centre"], y))
    print("spot welds: peak %.1f N of %g, dissipated %.4f J of %g" % (peak, ft, last[3], 2 * wt))


def heated_block(zek, work):
    rho, c, q, t_end, t0, volume = 7850.0, 460.0, 1.0e11, 1.0e-3, 293.0, 0.02 ** 3
    heat = table(os.path.join(work, "load_thermal_body.out"))[-1][2]
    db = zek.Database(work)
    frame = db.frame(db.frames()[-1][0])
    temps = [t for row in frame.array("Temperature") for t in row]
    expected = t0 + heat / (rho * c * volume)
    for t in temps:
        if abs(t - expected) > 1e-4 * (expected - t0):
            fail("temperature %g, not T0 + Q/(rho c V) = %g" % (t, expected))
    rise = q * t_end / (rho * c)
    if abs(expected - t0 - rise) > 0.01 * rise:
        fail("temperature rise %g against q t/(rho c) = %g" % (expected - t0, rise))
    print("heated block: %d points at %.4f K (rise %.4f K of %.4f)"
          % (len(temps), temps[0], expected - t0, rise))


def particle_charge(zek, work):
    rows = [r for r in table(os.path.join(work, "particle_contact.out")) if int(r[1]) == 1]
    ix, iy, iz = rows[-1][2:5]
    if iz <= 0 or abs(ix) > 0.03 * iz or abs(iy) > 0.03 * iz:
        fail("plate impulse (%g, %g, %g) not along the axis" % (ix, iy, iz))
    db = zek.Database(work)
    frame = db.frame(db.frames()[-1][0])
    groups = frame.particle_groups()
    if len(groups) != 2:
        fail("particle groups %r, not air and HE" % groups)
    box = ((-0.1, 0.1), (-0.1, 0.1), (-0.1, 0.15))
    for part, _ in groups:
        p = frame.particles(part)
        live = list(p["live"])
        if sum(live) != p["alive"] or len(p["Coordinate"]) != len(live):
            fail("group %d: %d live flags, live count %d" % (part, sum(live), p["alive"]))
        for flag, xyz, v in zip(live, p["Coordinate"], p["Velocity"]):
            if not flag:
                continue
            if any(not (lo - 1e-6 <= x <= hi + 1e-6) for x, (lo, hi) in zip(xyz, box)):
                fail("live particle of group %d at %r, outside the domain" % (part, xyz))
            if any(not math.isfinite(x) for x in v):
                fail("particle velocity %r" % v)
    print("particle charge: impulse (%.3g, %.3g, %.4g) N s; groups %r" % (ix, iy, iz, groups))


def rebar(zek, work):
    deck = open(os.path.join(work, "deck.k")).read()
    bars = []
    for block in re.findall(r"\*ELEMENT_REBAR\n([^*]*)", deck):
        bars += re.findall(r"^(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", block, re.M)
    db = zek.Database(work)
    listed = db.rebar()
    if len(listed) != len(bars) or len(bars) == 0:
        fail("%d bars in the records, %d in the deck" % (len(listed), len(bars)))
    for (eid, pid, n1, n2), got in zip(bars, listed):
        if got != (int(pid), int(n1), int(n2)):
            fail("bar %s: %r in the records" % (eid, got))
    frame = db.frame(db.frames()[-1][0])
    stress, force = list(frame.rebar("Axial stress")), list(frame.rebar("Axial force"))
    diameter = list(frame.rebar("Diameter"))
    if any(f != 0 for f in frame.rebar_failed()):
        fail("a bar failed")
    coords = dict(zip(db.node_ids(), frame.array("Coordinate")))
    span, middle = 2.4, []
    for (eid, pid, n1, n2), s, f, d in zip(bars, stress, force, diameter):
        area = math.pi * d * d / 4.0
        if abs(f - s * area) > 1e-4 * abs(s * area) + 1e-3:
            fail("bar %s: force %g, stress times section %g" % (eid, f, s * area))
        x = 0.5 * (coords[int(n1)][0] + coords[int(n2)][0])
        if span / 3 < x < 2 * span / 3:
            middle.append(s)
    if not middle or min(middle) <= 0:
        fail("bars of the constant-moment region not in tension: %r" % middle)
    print("rebar: %d bars, constant-moment bar stress %.4g to %.4g Pa"
          % (len(bars), min(middle), max(middle)))


def cracks(zek, work):
    db = zek.Database(work)
    structure = db.array("Structure")
    masses = list(db.array("Mass"))
    if len(structure) != len(masses):
        fail("structure of %d elements, %d masses" % (len(structure), len(masses)))
    frame = db.frame(db.frames()[-1][0])
    fragments = [f for f in frame.fragments() if f["type"] == 0]
    if len(fragments) < 2:
        fail("%d fragments: the slab did not break" % len(fragments))
    seen = set()
    for f in fragments:
        for m in f["members"]:
            if m in seen:
                fail("element %d in two fragments" % m)
            seen.add(m)
    ids = set(db.array("Element ID"))
    if not seen <= ids:
        fail("fragment members that are no elements: %r" % sorted(seen - ids)[:5])
    total, model = sum(f["mass"] for f in fragments), sum(masses)
    if abs(total - model) > 1e-4 * model:
        fail("fragments weigh %g, the model %g" % (total, model))
    print("cracks: %d fragments weigh %.6g of %.6g" % (len(fragments), total, model))


def main():
    exe, repo, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    sys.path.insert(0, os.path.join(repo, "scripts"))
    import zek
    work = tempfile.mkdtemp(prefix="kestrom_user_%s_%d_" % (case, os.getpid()))
    try:
        if case in ("spot_weld_joint", "heated_block", "particle_charge"):
            shutil.copy(os.path.join(HERE, case + ".k"), os.path.join(work, "deck.k"))
        else:
            script, args = {"rebar": ("rc_beam.py", ["24", "2", "4"]),
                            "cracks": ("slab_impact.py", [])}[case]
            with open(os.path.join(work, "deck.k"), "w") as f:
                subprocess.run([sys.executable, os.path.join(repo, "examples", script)] + args,
                               stdout=f, check=True)
        run(exe, work, "deck.k")
        globals()[case](zek, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
