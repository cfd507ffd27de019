#!/usr/bin/env python3
"""Runs an underwater-explosion deck in a fresh folder and checks the face
pressures of "undex.out" against the closed-form shock law.

usage: run_undex_case.py <kestrom> <case> <deck>

arrival: two plates whose bottom faces look at the charge from R = 0.3 m
(command 1) and R = 0.6 m (command 2). The shock leaves the charge surface,
r0 = (3 m / (4 pi rho_e))^(1/3), at the water's sound speed c_w = 1500 m/s:
before (R - r0) / c_w no face carries pressure; from then on the largest
face pressure, that of the bottom face (twice the free field, its normal on
the charge), is 2 p_c (r0 / R)^(1 + A) V''(s) / V''(0) with the scaled time
s = (t - (R - r0) / c_w) (r0 / R)^B and V''(s) / V''(0) =
0.8251 exp(-1.338 s / tau) + 0.1749 exp(-0.1805 s / tau), tau = r0 / v_c.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from deck_case import check, run_case  # noqa: E402

MASS, RHO_E, P_C, V_C, A, B = 1.0, 1600.0, 1.667e9, 1020.3, 0.18, 0.185
C_W = 1500.0
TIME, ID, PMAX = 0, 1, 9
STAND_OFFS = {1: 0.3, 2: 0.6}


def arrival():
    r0 = (3.0 * MASS / (4.0 * math.pi * RHO_E)) ** (1.0 / 3.0)
    tau = r0 / V_C
    history = rows("undex.out")
    for command, r in STAND_OFFS.items():
        t_a = (r - r0) / C_W
        peak = 2.0 * P_C * (r0 / r) ** (1.0 + A)
        before = after = 0
        first = None
        for row in history:
            if int(row[ID]) != command:
                continue
            t, p = row[TIME], row[PMAX]
            if t < t_a:
                check(p == 0.0, "command %d, t = %g before the arrival %g: Pmax %g" %
                      (command, t, t_a, p))
                before += 1
                continue
            s = (t - t_a) * (r0 / r) ** B
            expected = peak * (0.8251 * math.exp(-1.338 * s / tau) +
                               0.1749 * math.exp(-0.1805 * s / tau))
            check(abs(p - expected) <= 2e-4 * peak,
                  "command %d, t = %g: Pmax %g, shock law %g" % (command, t, p, expected))
            if first is None:
                first = (t, p)
            after += 1
        check(before >= 10 and after >= 10, "command %d: %d rows before and %d after the "
              "arrival" % (command, before, after))
        # The first loaded row comes within one output interval of the arrival.
        check(first[0] - t_a <= 3.0e-6, "command %d: first load at %g, arrival %g" %
              (command, first[0], t_a))
        print("R = %g m: no pressure before %.5g s, then the shock law (peak %.5g Pa, "
              "first row %.5g Pa at %.5g s)" % (r, t_a, peak, first[1], first[0]))


if __name__ == "__main__":
    sys.exit(run_case(sys.argv, {"arrival": arrival}, prefix="kestrom_undex_"))
