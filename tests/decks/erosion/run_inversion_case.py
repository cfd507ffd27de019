#!/usr/bin/env python3
"""Drives one face of a single hexahedron through the opposite face, one
material family per case, and checks that the element erodes once, at its
last sound state, with finite energies.

usage: run_inversion_case.py <kestrom> <case>

The cube of edge L = 10 mm has its face x = 0 held along x (free across);
the face x = L moves at v = -100 m/s (after a 10 us ramp), held across, and
reaches x = 0 after about 0.1 ms. The element's step falls as it is
flattened; a minimum step of 1e-7 s on *TIME holds it by element mass
scaling, so the face crosses the element in some thousand cycles and the
element erodes, inverted (code 5), or before that with its stress past the
range of any model (code 7); one case pulls an exponentially stiffening
element until its stress passes that range. Checks:
- the run ends normally (exit code 0, "Termination");
- "eroded_elements.info" lists element 1 once, with its code;
- no stress of "element.out" passes 1e22 Pa; the element keeps its last
  sound stress in the cycle of a code 7 erosion and carries none after;
- an elastic model's stored energy stands in the elastic column up to the
  erosion, not in the plastic one; a viscous model's plastic column (what it
  dissipates) is never negative;
- every value of "energy.out" is finite; after the erosion no internal or
  external energy changes any more (the element took its internal energy,
  as it stood in its last sound state, with it into the eroded column,
  leaving none in the elastic and plastic columns, and no force is left to
  work on the driven nodes); a pulled element's balance holds through its
  erosion within 1 % of the work;
- no energy comes from the mass that mass scaling adds to the flattened
  element's moving nodes: at no time does the balance pass 5 % of the work
  (the kinetic energy of a growing added mass is booked as it grows, and
  leaves with the eroded element's added mass); through the erosion of an
  inverted element the balance holds within the case's share of the work
  (the last move books the work of the last sound stress);
- a case with the element stages on the device (*GPU) runs the host case
  too, and the two energy histories are the same to the bit;
- no energy is created: after the erosion the internal energy plus every
  kinetic energy (eroded nodes included) is at most the work of the driven
  face, within the 5 % that the coarse steps of the crushed element leave.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import Failure, check, print_failure  # noqa: E402

L, V, RAMP, T_END, DT_MIN = 0.01, 100.0, 1.0e-5, 3.5e-4, 1.0e-7

METAL_CURVE = "*CURVE\n7\n0.0, 300.0e6\n1.0, 800.0e6\n"
MATERIALS = {
    "elastic": "*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n",
    "metal": METAL_CURVE + "*MAT_METAL\n1, 7850.0, 2.0e11, 0.3, 0, 0, 0\n"
             "7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n",
    "fluid": "*MAT_FLUID\n1, 1000.0, 2.2e9, 0.0, -1.0e6, 0, 0\n1.0e6\n",
    "mooney_rivlin": "*MAT_MOONEY_RIVLIN\n1, 1100.0, 1.0e9\n"
                     "0.3e6, 0.1e6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0\n",
    "yeoh": "*MAT_YEOH\n1, 1100.0, 1.0e9, 0.0, 0, 0, 0\n"
            "0.5e6, 0.02e6, 0.001e6, 0.0, 0.0, 0.0, 0.0\n"
            "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n",
    "function_hyper": "*FUNCTION\n21\n3.0e6*(I1-3)+1.0e6*(J2-3)+5.0e8*(J-1)^2\n"
                      "*MAT_FUNCTION_HYPER\n1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0\n21\n",
    "function_exponential": "*FUNCTION\n21\n1.0e6*exp(10*(I1-3))+5.0e8*(J-1)^2\n"
                            "*MAT_FUNCTION_HYPER\n1, 1100.0, 0.0, 0.0, 0.0, 0.0, 0.0\n21\n",
    "tissue": "*MAT_TISSUE_DISPERSED\n1, 1100.0, 0.3e6\n0.0, 0.0, 0.5e9\n"
              "2, 2.0e5, 2.0, 0.0, 1, 0.0, 1, 0.0\n0\n",
    "bb": "*MAT_BB\n1, 1100.0, 1.0e9, 0.0, 0, 0, 0\n1.0e6, 3.0, 0.0, 0.0, 0.0\n"
          "1.0e6, 0.2e6, 0.0, 0.5, 0.0, 0.0, 1.0\n",
    "bergstrom_boyce": "*MAT_BERGSTROM_BOYCE\n1, 1100.0, 1.0e9\n"
                       "1.0e6, 3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
                       "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, 0.0, 0.0, 0\n",
    "composite": "*MAT_COMPOSITE\n1, 1600.0, 50.0e9, 20.0e9, 10.0e9, 0.0, 0.0\n"
                 "0.1, 0.05, 0.2, 5e+09, 3.0e9, 4.0e9, 0, 0.0\n"
                 "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1\n"
                 "0.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0, 2.0\n0.0, 0.0, 0.0, 0.0, 0\n",
    "concrete": "*MAT_CONCRETE_2021\n1, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0\n"
                "14.0e9, 25.0e9, 40.0e6, 200.0e6, 0.02, 0, 3.0e6, 40.0e6\n"
                "0.0, 0.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
                "0.0, 1.0, 1.0e-4, 2.0e-3, 100.0, 1.0e4, 0.01, 0\n0.0\n",
}

# Case: (material, minimum step, expected erosion code[, back face held
# across[, velocity factor of the driven face]]).
CASES = {
    "elastic": ("elastic", DT_MIN, "5"),
    "metal": ("metal", DT_MIN, "5"),
    "fluid": ("fluid", DT_MIN, "5"),
    "mooney_rivlin": ("mooney_rivlin", DT_MIN, "5"),
    "yeoh": ("yeoh", DT_MIN, "5"),
    "function_hyper": ("function_hyper", DT_MIN, "5"),
    # Free across, the tissue's back face flies off and the runaway stop
    # ends the run: its back face is held across too.
    "tissue": ("tissue", DT_MIN, "5", True),
    "concrete": ("concrete", DT_MIN, "5"),
    "bb": ("bb", DT_MIN, "5"),
    "bergstrom_boyce": ("bergstrom_boyce", DT_MIN, "5"),
    # Pulled instead: an energy that grows as exp(10 (I1 - 3)) passes the
    # stress range of any model (1e22 Pa) at a stretch of about 2.7.
    "function_exponential_pulled": ("function_exponential", DT_MIN, "7", True, -1.0),
}

# Cases whose element stages run on the device (*GPU): the elastic element
# with its stresses on the device, the function hyperelastic one (no device
# model) with its stresses on the host. Each books its last move as the host
# path does: its energy history is the host run's to the bit.
DEVICE = {"elastic_device": "elastic", "function_hyper_device": "function_hyper"}

# Share of the work within which the balance holds after the erosion. The
# erosion cycle itself books the last move's work exactly; what is left is
# built in the last sound cycle, where the stiffening soft models do most of
# the run's work at once (a half to nine tenths of it, their stress growing
# several times over in that cycle). Each stress of a step that crushes the
# element by more than a few percent works over the increment measured on its
# own configuration, as the driven face's forces of either end of the step
# work over its move: within 1 % for every model but the Yeoh one, whose
# points shear apart in the last cycles (its two halves then differ from the
# face's by about 3 %).
BALANCE_AFTER = {"elastic": 0.01, "metal": 0.01, "fluid": 0.01,
                 "function_exponential_pulled": 0.01, "mooney_rivlin": 0.01, "tissue": 0.01,
                 "bb": 0.01, "bergstrom_boyce": 0.01, "concrete": 0.01, "function_hyper": 0.01,
                 "yeoh": 0.03}
BALANCE_AFTER_DEFAULT = 0.25

# Elastic models: up to the erosion the elastic column holds the stored
# energy the work put in, the plastic column (the internal energy less it)
# stays within this share of it over the last row before the erosion (the
# Yeoh element's trapezoid over its growing stress leaves 2.6 %).
SPLIT_BEFORE = {"elastic": 0.01, "mooney_rivlin": 0.01, "tissue": 0.01, "yeoh": 0.03,
                "bergstrom_boyce": 0.01}

# Viscous models: up to the erosion the elastic column holds what both
# networks store and the plastic column what the viscous element dissipates,
# so the plastic column never falls below this share of the work done so far
# (the ringing of the first cycles leaves a few thousandths of it).
DISSIPATION_BEFORE = {"bb": 0.01}

NODES = [(0, 0, 0), (L, 0, 0), (L, L, 0), (0, L, 0), (0, 0, L), (L, 0, L), (L, L, L), (0, L, L)]


def deck(material, dt_min, held=False, sense=1.0, device=False):
    lines = ["*KEYWORD", "$ One cube whose face x = L is driven through the face x = 0."]
    if device:
        lines += ["*GPU", "%10d%10d" % (0, 1)]
    lines += ["*TIME", "%g, 0.0, %g, 0.0" % (T_END, dt_min), "*OUTPUT", "1.0, 1.0e-6, 1.0",
             "*CURVE", "42", "0.0, 0.0", "%g, 1.0" % RAMP, "1.0, 1.0",
             "*CURVE", "43", "0.0, 0.0", "1.0, 0.0", material.rstrip("\n"),
             "*PART", '"cube"', "1, 1", "*ELEMENT_SOLID", "1, 1, 1, 2, 3, 4, 5, 6, 7, 8", "*NODE"]
    lines += ["%d, %g, %g, %g" % ((k + 1,) + n) for k, n in enumerate(NODES)]
    for k, (x, _, _) in enumerate(NODES):
        lines += ["*BC_MOTION", "%10d%10d" % (0, k + 1)]
        lines.append("%10d%10d%10d%10s" % (1, 1, 42 if x > 0 else 43, "%g" % (-sense * V) if x > 0 else "1.0"))
        if x > 0 or held:
            lines += ["%10d%10d%10d%10s" % (1, d, 43, "1.0") for d in (2, 3)]
    lines += ["*OUTPUT_ELEMENT", "4, 1", "*END", ""]
    return "\n".join(lines)


def judge(screen, returncode, expected_code, case):
    check(returncode == 0, "exit code %d" % returncode)
    check("Termination at time" in screen, "the run did not end normally")
    with open("eroded_elements.info") as f:
        listed = [l.split() for l in f if not l.startswith("#") and l.strip()]
    check(len(listed) == 1, "eroded elements: %s" % listed)
    element, part, t_eroded, code = listed[0][0], listed[0][1], float(listed[0][2]), listed[0][3]
    check(element == "1" and part == "1" and code == expected_code,
          "eroded row %s, code %s expected" % (listed[0], expected_code))
    energy = rows("energy.out")
    for r in energy:
        check(all(math.isfinite(x) for x in r), "energy row at t = %g: %s" % (r[0], r))
    after = [r for r in energy if r[0] > t_eroded]
    before = [r for r in energy if r[0] < t_eroded]
    if case in SPLIT_BEFORE and before:
        last = before[-1]
        check(abs(last[2]) <= SPLIT_BEFORE[case] * last[1],
              "t = %g: plastic column %g J beside the elastic %g J of an elastic model" %
              (last[0], last[2], last[1]))
    if case in DISSIPATION_BEFORE:
        for row in before:
            check(row[2] >= -DISSIPATION_BEFORE[case] * abs(row[11]),
                  "t = %g: plastic column %g J beside the elastic %g J, work %g J: a viscous "
                  "model dissipates" % (row[0], row[2], row[1], row[11]))
    check(len(after) >= 5, "%d energy rows after the erosion" % len(after))
    # Columns (1-based): 2 elastic, 3 plastic work, 8 and 9 kinetic, 11
    # eroded kinetic, 12 external work.
    for r in after[1:]:
        for c in (1, 2, 11):
            check(r[c] == after[0][c], "t = %g: column %d moves from %g to %g after the "
                  "erosion" % (r[0], c + 1, after[0][c], r[c]))
    # The stresses stay inside the range; the element keeps its last sound
    # stress in the cycle of its erosion and carries none afterwards.
    stresses = rows("element.out")
    check(all(abs(v) <= 1e22 for r in stresses for v in r[3:9]), "a stress past 1e22")
    at = [r for r in stresses if r[0] == t_eroded]
    if code == "7":
        check(at and any(v != 0.0 for r in at for v in r[3:9]), "no sound stress at the erosion")
    check(all(v == 0.0 for r in stresses if r[0] > t_eroded for v in r[3:9]),
          "stress after the erosion")
    r = after[0]
    # The eroded element took its internal energy into the eroded column:
    # neither the elastic nor the plastic column keeps any of it.
    check(abs(r[1]) + abs(r[2]) <= 1e-3 * r[11],
          "t = %g: elastic %g J and plastic %g J left after the erosion" % (r[0], r[1], r[2]))
    # Through the erosion of a pulled element the balance holds: the cycle
    # of its erosion books the work of its last sound stress.
    share = BALANCE_AFTER.get(case, BALANCE_AFTER_DEFAULT)
    check(abs(r[29]) <= share * r[11], "t = %g: balance %g J after the erosion, work %g J" %
          (r[0], r[29], r[11]))
    for row in energy:
        check(row[29] <= 0.05 * max(row[11], 0.0) + 1e-9 * abs(r[11]),
              "t = %g: balance %g J, work %g J: energy created" % (row[0], row[29], row[11]))
    held = r[1] + r[2] + r[7] + r[8] + r[10]
    check(held <= 1.05 * r[11], "t = %g: the model holds %g J, the driven face has done %g J "
          "of work" % (r[0], held, r[11]))
    print("eroded once with code %s at t = %g; internal energy %g J, work of the driven face "
          "%g J" % (code, t_eroded, after[0][1] + after[0][2], after[0][11]))


def main(argv):
    exe, case = os.path.abspath(argv[1]), argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_inversion_%d_" % os.getpid())
    try:
        os.chdir(work)
        base = DEVICE.get(case, case)
        material, dt_min, expected_code = CASES[base][:3]
        runs = [("host", False)] + ([("device", True)] if case in DEVICE else [])
        screen = ""
        try:
            for folder, device in runs:
                os.mkdir(folder)
                os.chdir(folder)
                with open("deck.k", "w") as f:
                    f.write(deck(MATERIALS[material], dt_min, *CASES[base][3:], device=device))
                run = subprocess.run([exe, "i=deck.k"], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=150)
                screen = run.stdout.decode(errors="replace")
                judge(screen, run.returncode, expected_code, base)
                os.chdir(work)
            if case in DEVICE:
                with open("host/energy.out", "rb") as a, open("device/energy.out", "rb") as b:
                    check(a.read() == b.read(), "the device run's energy.out differs from the "
                          "host run's")
        except (Failure, OSError, ValueError, IndexError) as fault:
            print_failure(fault, screen, case, tail=15)
            return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
