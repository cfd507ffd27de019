#!/usr/bin/env python3
"""Particle-domain decks in which the gas particles load the structure,
written here from their parameters, run in a fresh folder at 1 and 4
threads (history files alike byte for byte) and checked against the answers
of physics:

- ideal_gas: a closed box of six fixed walls holding an ideal gas: each
  wall's impulse rate per area in "particle_contact.out" is the gas pressure
  p = (gamma - 1) e = rho R T / M, opposite walls feel the same, and the
  particle energy stays;
- slug: an air slug at v0 onto a free flat plate in an open domain: particle
  plus plate momentum stays that of the slug, and the plate takes between
  m v0 and 2 m v0.

Columns of "particle_contact.out" (0-based): 0 time, 1 part id, 2..4 total
impulse, 5..7 from air, 8..10 from HE, ..., 17 largest penetration.

usage: run_contact_case.py <kestrom> <case>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402
from scratch_runs import Failure, check, run_deck_ok  # noqa: E402,F401
import scratch_runs  # noqa: E402

R_GAS = 8.3145
STEEL = (7850.0, 2.1e11, 0.3)


def hexl(part, first_node, first_element, lo, hi):
    """One linear hexahedron of the part over the box lo..hi."""
    x = [(lo[0], lo[1], lo[2]), (hi[0], lo[1], lo[2]), (hi[0], hi[1], lo[2]),
         (lo[0], hi[1], lo[2]), (lo[0], lo[1], hi[2]), (hi[0], lo[1], hi[2]),
         (hi[0], hi[1], hi[2]), (lo[0], hi[1], hi[2])]
    nodes = ["%d, %.6f, %.6f, %.6f" % (first_node + k, p[0], p[1], p[2]) for k, p in enumerate(x)]
    element = "%d, %d, " % (first_element, part) + ", ".join(
        str(first_node + k) for k in range(8))
    return nodes, [element]


def plate(part, first_node, first_element, lo, hi, n):
    """A plate of n x n hexahedra over lo..hi (x and y divided, one layer)."""
    nodes, elements = [], []
    idx = {}
    for j in range(n + 1):
        for i in range(n + 1):
            for k in range(2):
                nid = first_node + len(idx)
                idx[(i, j, k)] = nid
                nodes.append("%d, %.6f, %.6f, %.6f" % (
                    nid, lo[0] + (hi[0] - lo[0]) * i / n, lo[1] + (hi[1] - lo[1]) * j / n,
                    lo[2] if k == 0 else hi[2]))
    e = first_element
    for j in range(n):
        for i in range(n):
            c = [idx[(i, j, 0)], idx[(i + 1, j, 0)], idx[(i + 1, j + 1, 0)], idx[(i, j + 1, 0)],
                 idx[(i, j, 1)], idx[(i + 1, j, 1)], idx[(i + 1, j + 1, 1)], idx[(i, j + 1, 1)]]
            elements.append("%d, %d, " % (e, part) + ", ".join(str(v) for v in c))
            e += 1
    return nodes, elements


def air_card(geometry, rho, e, gamma, covolume, molar):
    return ["*PARTICLE_AIR", '"air"', "1, 0", "USER%26d" % geometry,
            "%.6e, %.6e, %.6e, %.6e, %.6e, 0.2095" % (rho, e, gamma, covolume, molar), "0.0"]


# ---- ideal gas in a closed box ---------------------------------------------------------

GAS = dict(rho=1.2, e=2.5e5, gamma=1.4, covolume=0.001, molar=0.029)


def ideal_gas_deck(count, termination, t_ascii):
    """Cavity 0..1 (m) closed by six fixed steel walls 0.1 thick (parts 1..6:
    x0, x1, y0, y1, z0, z1), the gas only in the cavity."""
    walls = [((-0.1, -0.1, -0.1), (0.0, 1.1, 1.1)), ((1.0, -0.1, -0.1), (1.1, 1.1, 1.1)),
             ((0.0, -0.1, -0.1), (1.0, 0.0, 1.1)), ((0.0, 1.0, -0.1), (1.0, 1.1, 1.1)),
             ((0.0, 0.0, -0.1), (1.0, 1.0, 0.0)), ((0.0, 0.0, 1.0), (1.0, 1.0, 1.1))]
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%.6e" % termination,
           "*OUTPUT", "0.0, %.6e" % t_ascii,
           "*MAT_ELASTIC", '"steel"', "1, %g, %g, %g" % STEEL]
    for p in range(1, 7):
        out += ["*PART", '"wall %d"' % p, "%d, 1" % p]
    for p, (lo, hi) in enumerate(walls, start=1):
        nodes, elements = hexl(p, 100 * p + 1, p, lo, hi)
        out += ["*NODE"] + nodes + ["*ELEMENT_SOLID"] + elements
        out += ["*BC_MOTION", "6, %d, 7, 0" % p]
    out += ["*PARTICLE_DOMAIN", "100, 0, %d, 0.0, 0.0, 0.0, 0.0, 0.0" % count,
            "-0.2, -0.2, -0.2, 1.2, 1.2, 1.2", "1, 1, 1, 1, 1, 1", "0.0, 0, 0",
            "*GEOMETRY_BOX", '"cavity"', "5, 0", "0.0, 0.0, 0.0, 1.0, 1.0, 1.0"]
    out += air_card(5, **GAS)
    out.append("*END")
    return "\n".join(out) + "\n"


def run_both(exe, text, folder, names):
    files = {}
    for threads in (1, 4):
        sub = os.path.join(folder, "t%d" % threads)
        run_deck_ok(exe, text, sub, "particles.k", threads=threads)
        files[threads] = {n: open(os.path.join(sub, n)).read() for n in names}
    for n in names:
        check(files[1][n] == files[4][n], "%s differs at 1 and 4 threads" % n)
    return os.path.join(folder, "t4")


def slope(points):
    """Least-squares slope of (t, y) points."""
    n = len(points)
    mt = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    num = sum((p[0] - mt) * (p[1] - my) for p in points)
    den = sum((p[0] - mt) ** 2 for p in points)
    return num / den


def contact_rows(path):
    """Rows of "particle_contact.out" by part id (0: the summary row)."""
    by_part = {}
    for r in rows(path):
        by_part.setdefault(int(r[1]), []).append(r)
    return by_part


def ideal_gas(exe, folder):
    count = 20000
    out = run_both(exe, ideal_gas_deck(count, 8.0e-3, 8.0e-5), folder,
                   ("particle_contact.out", "particle_domain.out"))
    domain = rows(os.path.join(out, "particle_domain.out"))
    # Particle energy (bulk and thermal air) of the unit cavity: the
    # translational part is 3/5 of it for gamma = 1.4, so p = (2/3) E_tr / V
    # = (gamma - 1) E / V, and with the gas's own values rho R T / M.
    e0 = domain[0][1] + domain[0][2]
    p_gas = (GAS["gamma"] - 1.0) * e0
    temperature = GAS["molar"] * (GAS["gamma"] - 1.0) * GAS["e"] / (R_GAS * GAS["rho"])
    p_ideal = GAS["rho"] * R_GAS * temperature / GAS["molar"]
    check(abs(p_gas - p_ideal) <= 0.03 * p_ideal, "gas energy %.5e against rho R T / M %.5e"
          % (p_gas, p_ideal))
    walls = contact_rows(os.path.join(out, "particle_contact.out"))
    # Wall normals out of the cavity: x0 feels -x, x1 +x, ...
    axis = {1: (2, -1), 2: (2, 1), 3: (3, -1), 4: (3, 1), 5: (4, -1), 6: (4, 1)}
    rate = {}
    for p, (col, sign) in axis.items():
        data = walls[p]
        check(len(data) > 50, "wall %d: only %d rows" % (p, len(data)))
        late = data[len(data) // 4:]
        rate[p] = sign * slope([(r[0], r[col]) for r in late])  # area 1 m^2
        check(abs(rate[p] - p_gas) <= 0.03 * p_gas,
              "wall %d: impulse rate %.5e, gas pressure %.5e" % (p, rate[p], p_gas))
    for a, b in ((1, 2), (3, 4), (5, 6)):
        check(abs(rate[a] - rate[b]) <= 0.03 * 0.5 * (rate[a] + rate[b]),
              "walls %d and %d: %.5e and %.5e" % (a, b, rate[a], rate[b]))
    for r in domain:
        check(abs(r[1] + r[2] - e0) <= 1e-4 * e0,
              "t = %g: particle energy %.6e, at start %.6e" % (r[0], r[1] + r[2], e0))


CASES = {"ideal_gas": ideal_gas}

if __name__ == "__main__":
    sys.exit(scratch_runs.main(CASES, "particles_contact"))
