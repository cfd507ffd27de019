#!/usr/bin/env python3
"""Bolt decks, written here from their parameters, run in a fresh folder and
checked against statics.

usage: run_case.py <kestrom> <case>
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, near, data_lines, run_deck, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402
import bolt_mesh  # noqa: E402


def run(exe, text, folder, name="bolt.k", args=(), threads=None):
    return run_deck(exe, text, folder, name, args, threads)


def run_ok(exe, text, folder, name="bolt.k", args=(), threads=None):
    return run_deck_ok(exe, text, folder, name, args, threads)


RHO, E = 7800.0, 2.0e11
R, HEAD_R, HEAD_H, LENGTH = 0.005, 0.009, 0.005, 0.016
PLATE_T, PLATE_IN, PLATE_OUT = 0.005, 0.0055, 0.015
NUT_OUT = 0.009
SIGMA = 1.0e8
CELL = 0.001


def contact(cid, title, slave, master, k=10.0 * E / CELL, mu=0.0):
    return ["*CONTACT", '"%s"' % title, "%10d%10d%10d" % (cid, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, slave, 6, master, mu, k),
            "%10d%10.3e%10d%10d" % (0, 1.0e-3, 0, 0),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2)]


def joint_mesh(plate_in=PLATE_IN):
    """Bolt (part ID 1, head below z = 0), nut (ID 2) on z in [2 t, 3 t],
    plates 3 and 4 on [0, t] and [t, 2 t] around the shank."""
    w = bolt_mesh.Writer()
    bolt_mesh.bolt(w, 1, R, HEAD_R, HEAD_H, LENGTH)
    bolt_mesh.ring(w, 2, R, NUT_OUT, 2 * PLATE_T, 3 * PLATE_T)
    bolt_mesh.ring(w, 3, plate_in, PLATE_OUT, 0.0, PLATE_T)
    bolt_mesh.ring(w, 4, plate_in, PLATE_OUT, PLATE_T, 2 * PLATE_T)
    return w


def deck(t_end, extra, ascii_dt, ramp, alpha=0.0, dump_dt=1.0, plate_in=PLATE_IN):
    w = joint_mesh(plate_in)
    out = ["*KEYWORD", "*TIME", "%g, 0.0, 0.0, 0.0" % t_end,
           "*OUTPUT", "1.0, %g, %g" % (ascii_dt, dump_dt),
           "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E)]
    for p, name in ((1, "bolt"), (2, "nut"), (3, "plate 1"), (4, "plate 2")):
        out += ["*PART", '"%s"' % name, "%d, 1" % p]
    out += w.text()
    out += ["*CURVE", "42", "0.0, 0.0", "%g, 1.0" % ramp, "1.0, 1.0",
            "*CURVE", "43", "0.0, %g" % alpha, "1.0, %g" % alpha]
    if alpha > 0:
        out += ["*LOAD_DAMPING", "100, 0, 43"]
    out += extra
    out += ["*END", ""]
    return "\n".join(out)


def preload(exe, work):
    """The bolt clamps the plates through contact: the pre-stress s0 ramped,
    held and damped; the shank's section force, the plate-to-plate contact
    force and the watched bolt's N all equal s0 A_bolt."""
    ramp = 2.0e-4
    t_end = 4.0e-4
    extra = (contact(1, "head", 1, 3) + contact(2, "plates", 3, 4) + contact(3, "nut", 2, 4) +
             ["*PRESTRESS_BOLT", '"preload"', "12", "1, 2, 42, %g, 0.0, 0.0, 0" % SIGMA,
              "*COORDINATE_SYSTEM_FIXED", "5, 0.0, 0.0, %g" % (0.5 * LENGTH),
              "1.0, 0.0, 0.0, 0.0, 1.0, 0.0",
              "*OUTPUT_SECTION", '"shank"', "1, 6, 1, 5, 0.0, 0.0, -1",
              "*TABLE", "5, 4", "77, 0.0, 0.0, 0.004",
              "*BOLT_FAILURE", '"watch"', "8", "1, 5, 1e9, 1e9, 0.0"])
    run_ok(exe, deck(t_end, extra, t_end / 100, ramp, alpha=2.0e4), work)
    os.chdir(work)
    area = None
    with open("kestrom.info") as f:
        for line in f:
            if line.startswith("  Bolt area"):
                area = float(line[30:])
    check(area is not None, "no bolt area in the info file")
    target = SIGMA * area
    section = rows("section.out")[-1]
    bolt = rows("bolt_force.out")[-1]
    plates = [r for r in rows("contact.out") if int(r[1]) == 2][-1]
    force = math.sqrt(sum(v * v for v in plates[2:5]))
    print("preload: s0 A %g, section %g, plate contact %g, bolt N %g" %
          (target, section[5], force, bolt[2]))
    check(near(force, target, 0.03), "plate contact force %g, expected %g" % (force, target))
    check(near(abs(section[5]), target, 0.03), "section force %g, expected %g" %
          (section[5], target))
    check(near(bolt[2], target, 0.03), "bolt N %g, expected %g" % (bolt[2], target))


def shear_deck():
    """The two plates slide apart across the shank, their holes fitting it:
    plate 1 held, plate 2 driven along x. The shank carries the shear through
    contact with the holes until S reaches ft_fail and the bolt erodes."""
    t_end = 1.5e-4
    extra = (contact(1, "hole 1", 1, 3) + contact(2, "hole 2", 1, 4) +
             ["*CURVE", "44", "0.0, 1.0", "1.0, 1.0",
              "*BC_MOTION", "6, 3, 7",
              "*BC_MOTION", "6, 4, 5", "1, 1, 44, 0.05",
              "*TABLE", "5, 4", "77, 0.0, 0.0, 0.004",
              "*BOLT_FAILURE", '"shear"', "8", "1, 5, 1e9, %g, 0.0" % FT_FAIL])
    return deck(t_end, extra, t_end / 300, 1e-4, plate_in=R)


FT_FAIL = 2000.0


BOLT_ELEMENTS = 8 * 32 + 2 * 48  # shank layers of core and ring, head layers


def eroded_codes(folder):
    with open(os.path.join(folder, "eroded_elements.info")) as f:
        return [line.split()[-1] for line in f if not line.startswith("#") and line.strip()]


def sheared(exe, work):
    """A bolt sheared between sliding plates erodes once S reaches ft_fail:
    its rows show S rising to ft_fail, then N = S = 0 and D = 1, and every
    element of the bolt is listed as eroded by bolt failure (code 10)."""
    folder = os.path.join(work, "logs")
    run_ok(exe, shear_deck(), folder)
    out = rows(os.path.join(folder, "bolt_force.out"))
    failed = [r for r in out if r[5] == 1.0]
    check(failed, "the bolt never failed: largest S %g" % max(r[3] for r in out))
    before = [r for r in out if r[5] < 1.0]
    check(before and max(r[3] for r in before) < FT_FAIL, "S before failure")
    check(near(before[-1][3], FT_FAIL, 0.1), "S %g before failure, limit %g" %
          (before[-1][3], FT_FAIL))
    check(failed[0][3] >= 0.999 * FT_FAIL or failed[0][3] == 0.0, "S at failure %g" % failed[0][3])
    check(all(r[2] == 0.0 and r[3] == 0.0 for r in failed[1:]), "a failed bolt shows N = S = 0")
    codes = eroded_codes(folder)
    check(codes == ["10"] * BOLT_ELEMENTS, "eroded: %d elements, codes %s" %
          (len(codes), sorted(set(codes))))
    print("sheared: failed at %g with S %g before" % (failed[0][0], before[-1][3]))


def continued(exe, work):
    """The preloaded joint with a spot weld joining the plates beside the
    bolt: the run dumped halfway and continued with "d=" ends with a dump
    bitwise equal to the uninterrupted run's and writes its rows; 1 and 4
    threads agree."""
    ramp = 1.0e-4
    t_end = 1.6e-4
    weld = ["*TABLE", "6, 4", "5, 0.0, 0.011, %g" % PLATE_T,
            "*CONNECTOR_SPOT_WELD", '"beside"', "9, 2", "6, 3, 6, 0.0, 0.0, 0.0",
            "0.003, 0.002, 1e-4, 1e8, 4000.0, 3000.0, 1.0, 1.0"]
    weld[6] = "7, -100, 6, 0.0, 0.0, 0.0"
    extra = (contact(1, "head", 1, 3) + contact(2, "plates", 3, 4) + contact(3, "nut", 2, 4) +
             ["*PRESTRESS_BOLT", '"preload"', "12", "1, 2, 42, %g, 0.0, 0.0, 0" % SIGMA,
              "*TABLE", "5, 4", "77, 0.0, 0.0, 0.004",
              "*BOLT_FAILURE", '"watch"', "8", "1, 5, 1e9, 1e9, 0.0"] + weld)
    text = deck(t_end, extra, t_end / 40, ramp, alpha=2.0e4, dump_dt=0.5 * t_end)
    names = ("bolt_force.out", "spot_weld.out", "contact.out", "energy.out")
    whole, cont = scratch_runs.whole_and_continued(
        run_ok, exe, text, work, names, continued_rows=names[:2], kinds="rs")
    print("continued: %d bolt rows after the dump, dumps bitwise equal" %
          len(data_lines(cont, "bolt_force.out")))


CASES = {
    "preload": preload,
    "sheared": sheared,
    "continued": continued,
}


if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "bolts"))
