#!/usr/bin/env python3
"""Springback of a bent strip through the real executable, against the
elastic-plastic bending of a beam.

A steel strip of length L, thickness t and width b (linear hexahedra, every
node held in z: plane strain) is bent to the radius rho by its two end
sections, each turned as a rigid section about the centre of curvature along
a smooth ramp up to the termination time. There the prescription ends and
the "SPRINGBACK" phase lets the strip spring back; a mass damping that starts
at the termination time makes the release quasi-static (an abrupt release
rings the strip and yields it again in reverse). The phase ends by itself and
the run exits with code 0.

Closed form (elastic, perfectly plastic section in plane strain): with
E' = E/(1 - nu^2) and the plane-strain yield stress s' = 2 s_y/sqrt(3), the
section first yields at the curvature k_y = 2 s'/(E' t); bent further to k
its moment is M = s' b t^2/4 (1 - (k_y/k)^2/3) (an elastic core of
half-thickness t k_y/(2k), fully plastic outside it). Released, it unloads
elastically by M/(E' I), I = b t^3/12:

    1/rho_f = 1/rho - M/(E' I)

The curvatures are fitted (least-squares circle) to the mid-plane nodes of
the middle half of the strip, from "node.out" at the termination time and at
the end of the run. Checks: the sprung-back curvature against the closed
form with the imposed 1/rho, and against the closed form at the curvature the
middle actually had when it was released, both within the bound of the mesh.
An elastic strip springs back to flat (below 1 % of the bent curvature).

usage: bent_strip.py <kestrom> <case>, case coarse | medium | fine | elastic
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scratch_runs import check, circle_curvature, main, run_deck_ok  # noqa: E402

L, T, B = 0.05, 0.005, 0.005
E, NU, DENSITY, YIELD = 2.0e11, 0.3, 7850.0, 8.66e8
RHO = 0.1
T_END = 5.0e-4
ROW_INTERVAL = T_END / 50
# Mass damping after the release (1/s): well above critical for the lowest
# bending mode of the free strip (about 2 x 6.8e4 1/s) and for the axial
# ringing of the release (about 1.3e6 rad/s ... 6e5 rad/s).
DAMPING = 1.0e6
SPRINGBACK = "1e-4, 1e-5"
# Elements along and through the thickness. Fully integrated linear
# hexahedra carry a spurious shear in bending that grows with the element
# length over the thickness: the meshes refine along the strip.
MESHES = {"coarse": (40, 4), "medium": (80, 4), "fine": (160, 4)}
BOUND = 0.05


def closed_form(bent):
    e_plane = E / (1.0 - NU * NU)
    s_plane = 2.0 * YIELD / math.sqrt(3.0)
    k_y = 2.0 * s_plane / (e_plane * T)
    moment = s_plane * B * T * T / 4.0 * (1.0 - (k_y / bent) ** 2 / 3.0)
    return bent - moment / (e_plane * B * T ** 3 / 12.0)


def ramp(s):
    return 0.5 * (1.0 - math.cos(math.pi * s))


def end_motion(x, y, k):
    """Displacement of the point (x, y) of an end section turned about the
    centre of curvature (0, 1/k), the mid-plane not stretched."""
    if k == 0.0:
        return 0.0, 0.0
    phi = k * x
    return (1.0 / k - y) * math.sin(phi) - x, (1.0 / k) * (1.0 - math.cos(phi)) + y * math.cos(phi) - y


def deck(along, through, elastic=False):
    def nid(i, j, k):
        return 1 + i + (along + 1) * (j + (through + 1) * k)

    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e, 0.5" % T_END, "*OUTPUT",
           "%.6e, %.6e, 0.0" % (T_END / 2, ROW_INTERVAL)]
    if elastic:
        out += ["*MAT_ELASTIC", '"steel"', "1, %g, %g, %g" % (DENSITY, E, NU)]
    else:
        # Johnson-Cook without hardening, rate or heat softening.
        out += ["*MAT_JC", '"steel"', "1, %g, %g, %g" % (DENSITY, E, NU),
                "%g, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 1.0" % YIELD]
    out += ["*PART", '"strip"', "1, 1", "*NODE"]
    for k in range(2):
        for j in range(through + 1):
            for i in range(along + 1):
                out.append("%d, %.9e, %.9e, %.9e, 3" % (nid(i, j, k), -L / 2 + L * i / along,
                                                         -T / 2 + T * j / through, B * k))
    out.append("*ELEMENT_SOLID")
    e = 1
    for j in range(through):
        for i in range(along):
            c = [nid(i, j, 0), nid(i + 1, j, 0), nid(i + 1, j + 1, 0), nid(i, j + 1, 0),
                 nid(i, j, 1), nid(i + 1, j, 1), nid(i + 1, j + 1, 1), nid(i, j + 1, 1)]
            out.append("%d, 1, %s" % (e, ", ".join(map(str, c))))
            e += 1
    points, curve = 40, 1
    for i in (0, along):
        x = -L / 2 + L * i / along
        for j in range(through + 1):
            y = -T / 2 + T * j / through
            path = [end_motion(x, y, ramp(s / points) / RHO) for s in range(points + 1)]
            for a in range(2):
                out += ["*CURVE", str(curve + a)]
                out += ["%.9e, %.9e" % (T_END * s / points, path[s][a]) for s in range(points + 1)]
                out.append("1.0, %.9e" % path[-1][a])
            for k in range(2):
                out += ["*BC_MOTION", "0, %d, 0, 0, 0, 0, 0.0, %.6e" % (nid(i, j, k), T_END),
                        "2, 1, %d, 1.0" % curve, "2, 2, %d, 1.0" % (curve + 1)]
            curve += 2
    out += ["*CURVE", str(curve), "0.0, 0.0", "%.9e, 0.0" % T_END,
            "%.9e, %g" % (T_END * 1.0001, DAMPING), "1.0, %g" % DAMPING,
            "*LOAD_DAMPING", "100, 0, %d, 0.0, 0.0, 0.0, 0" % curve]
    for i in range(along + 1):
        out += ["*OUTPUT_NODE", "0, %d" % nid(i, through // 2, 0)]
    out += ["*SPRINGBACK", SPRINGBACK]
    return "\n".join(out + ["*END", ""])


def curvatures(folder):
    """Curvature of the middle half at the termination time and at the end."""
    rows = {}
    with open(os.path.join(folder, "node.out")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            p = line.split()
            rows.setdefault(float(p[0]), []).append((float(p[2]), float(p[3])))
    times = sorted(rows)
    released = min(times, key=lambda t: abs(t - T_END))
    check(abs(released - T_END) < 1e-3 * T_END, "no row at the termination time: %g" % released)

    def middle(t):
        p = sorted(rows[t])
        cut = len(p) // 4
        return circle_curvature(p[cut:len(p) - cut])

    return middle(released), middle(times[-1]), times[-1]


def termination(screen):
    lines = [l for l in screen.splitlines() if l.startswith(" Termination at time")]
    check(len(lines) == 1, "no termination line:\n" + screen[-2000:])
    return float(lines[0].split()[-1])


def bent_strip(case):
    def run(exe, work):
        along, through = MESHES[case]
        screen = run_deck_ok(exe, deck(along, through), work, "deck.k", threads=2)
        t = termination(screen)
        bent, final, last = curvatures(work)
        # The phase ends in a cycle between two rows; the cycle after it
        # closes the run and writes the rows of the final time.
        check(t > T_END and abs(t - last) <= 1e-5 * t,
              "the run ended at %g, the rows at %g" % (t, last))
        check(abs(bent * RHO - 1.0) < 0.05, "bent to 1/rho = %.4f, not %.4f" % (bent, 1.0 / RHO))
        for label, k in (("imposed", 1.0 / RHO), ("released", bent)):
            exact = closed_form(k)
            error = (final - exact) / exact
            print("%s %dx%d: 1/rho_f = %.4f 1/m, closed form at the %s 1/rho = %.4f: %.4f "
                  "(%+.2f %%)" % (case, along, through, final, label, k, exact, 100.0 * error))
            check(abs(error) <= BOUND, "%s: 1/rho_f %.4f against %.4f (%s curvature)"
                  % (case, final, exact, label))
        print("the phase ended by itself at %.4e s" % t)
    return run


def elastic(exe, work):
    screen = run_deck_ok(exe, deck(*MESHES["coarse"], elastic=True), work, "deck.k", threads=2)
    termination(screen)
    bent, final, _ = curvatures(work)
    check(abs(bent * RHO - 1.0) < 0.05, "bent to %.4f" % bent)
    check(abs(final) < 0.01 * bent, "the elastic strip keeps the curvature %.4f of %.4f" % (final, bent))
    print("elastic: bent %.4f 1/m, sprung back to %.5f 1/m" % (bent, final))


if __name__ == "__main__":
    cases = {name: bent_strip(name) for name in MESHES}
    cases["elastic"] = elastic
    sys.exit(main(cases, "forming_bent_strip"))
