#!/usr/bin/env python3
"""Heat across tied meshes through the real executable: a bar of two halves
that share no node, 2 x 2 linear hexahedra across on the left and 3 x 3 on the
right, the right half's end nodes tied to the left half's end face by MERGE.

usage: run_tied_case.py <kestrom> <case>

Cases:
  insulated  the left half at T1, the right at T2, no boundary condition: the
             sum of the part thermal energies holds (to the digits of
             "part.out"), the halves approach each other monotonically and
             end near the mean (C1 T1 + C2 T2) / (C1 + C2);
  insulated_tets  the same with the left half cut into linear tetrahedra
             (triangular master faces);
  steady     both end layers held (left at T1, right at T2) until the flow is
             steady: the heat through the held left end per unit time is
             within 10 % of that of a bar meshed 2 x 2 throughout with the
             same held layers (20 elements along each half);
  threads    the insulated bar on 1, 4 and 8 threads: the part histories byte
             for byte.
  device     the insulated bar with the element stages on the host device:
             the part history of the CPU run byte for byte.
  restart    the insulated bar dumped halfway and continued from the dump
             ("d="): the continued run ends with the part-history rows of the
             uninterrupted run.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from hexa_boxes import box, box_elements  # noqa: E402
from history_rows import rows  # noqa: E402

W = 0.03  # side of the square cross-section
NX = 20  # elements along each half
HX = 0.005
HALF = NX * HX
RHO, CAP, K, E = 1000.0, 1.0, 1000.0, 1.0e3  # diffusivity 1
T1, T2 = 400.0, 300.0
C_HALF = RHO * CAP * W * W * HALF  # capacity of one half


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)


TETS = ((0, 1, 3, 7), (0, 3, 2, 7), (0, 2, 6, 7), (0, 6, 4, 7), (0, 4, 5, 7), (0, 5, 1, 7))


def split_into_tets(line):
    """Six positive linear tetrahedra of one hexahedron line of box_elements."""
    fields = [int(v) for v in line.split(",")]
    ident, part, corners = fields[0], fields[1], fields[2:]
    # box_elements orders corners (000, 100, 110, 010, 001, 101, 111, 011);
    # TETS numbers them by bits x + 2 y + 4 z.
    by_bits = [corners[i] for i in (0, 1, 3, 2, 4, 5, 7, 6)]
    out = []
    for k, t in enumerate(TETS):
        v = [by_bits[c] for c in t]
        bits = [(c & 1, (c >> 1) & 1, (c >> 2) & 1) for c in t]
        u = [[bits[c + 1][q] - bits[0][q] for q in range(3)] for c in range(3)]
        det = (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
               u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
               u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]))
        if det < 0:
            v[1], v[2] = v[2], v[1]
        out.append(", ".join(str(x) for x in [6 * (ident - 1) + k + 1, part] + v))
    return out


GPU_CARD = ["*GPU", "%10d%10d%10d%10d%10d%10d%10d%10d" % (0, 1, 0, 0, 0, 0, 0, 0)]


def bar_deck(t_end, held, tied=True, interval=None, left_tets=False, dump=1.0, gpu=False):
    """Parts: 1 the left end layer, 2 the rest of the left half, 3 the rest of
    the right half, 4 the right end layer (2 and 3 at the tie). With left_tets
    the left half is cut into linear tetrahedra, so the tie's master faces are
    triangles."""
    right = 3 if tied else 2
    out = ["*KEYWORD"] + (GPU_CARD if gpu else []) + ["*UNIT_SYSTEM", "SI", "*TIME", "%.9g, 0.9" % t_end,
           "*OUTPUT", "%.9g, %.9g, %.9g" % (1.0, interval or t_end / 50.0, dump),
           "*PROP_THERMAL", "5, 0.0, %g, %g, 0.0, 0.0, 0.0, 1" % (CAP, K),
           "*MAT_ELASTIC", "1, %g, %g, 0.0, 0, 5" % (RHO, E)]
    for p, name in ((1, "left end"), (2, "left"), (3, "right"), (4, "right end")):
        out += ["*PART", '"%s"' % name, "%d, 1" % p]
    out.append("*NODE")
    ids = {}
    box(out, ids, 1, (0.0, 0.0, 0.0), (NX, 2, 2), (HX, W / 2, W / 2))
    offset = 10000
    # The right half's node IDs start above 10000.
    right_ids = {}
    right_lines = []
    box(right_lines, right_ids, 2, (HALF, 0.0, 0.0), (NX, right, right),
        (HX, W / right, W / right))
    for line in right_lines:
        n, rest = line.split(",", 1)
        out.append("%d,%s" % (int(n) + offset, rest))
    right_ids = {key: n + offset for key, n in right_ids.items()}
    elements = []
    box_elements(elements, ids, 1, (NX, 2, 2), 0)
    left = []
    for line in elements:
        fields = [int(v) for v in line.split(",")]
        ix = (fields[0] - 1) % NX
        fields[1] = 1 if ix == 0 else 2
        line = ", ".join(str(v) for v in fields)
        left += split_into_tets(line) if left_tets else [line]
    out += ["*ELEMENT_LTET"] + left if left_tets else []
    out.append("*ELEMENT_SOLID")
    out += [] if left_tets else left
    elements = []
    box_elements(elements, right_ids, 2, (NX, right, right), 1000)
    for line in elements:
        fields = [int(v) for v in line.split(",")]
        ix = (fields[0] - 1001) % NX
        fields[1] = 4 if ix == NX - 1 else 3
        out.append(", ".join(str(v) for v in fields))
    if held:
        out += ["*CURVE", "7", "0.0, 1.0", "1.0e3, 1.0",
                "*INITIAL_TEMPERATURE", "100, 0, 0, %g" % (0.5 * (T1 + T2)),
                "*BC_TEMPERATURE", '"left"', "6, 1, 7, %g" % T1,
                "*BC_TEMPERATURE", '"right"', "6, 4, 7, %g" % T2]
    else:
        out += ["*SET_PART", "1", "1, 2", "*SET_PART", "2", "3, 4",
                "*INITIAL_TEMPERATURE", "7, 1, 0, %g" % T1,
                "*INITIAL_TEMPERATURE", "7, 2, 0, %g" % T2]
    if tied:
        out += ["*MERGE", '"right on left"', "6, 3, 6, 2, 0.0, 0, 0, 0, 0.0, 0"]
    out += ["*END"]
    text = "\n".join(out) + "\n"
    if not tied:
        text = merge_coincident(text)
    return text


def merge_coincident(text):
    """The one-mesh bar: the right half's nodes at the middle replaced by the
    left half's nodes at the same place (both meshes 2 x 2 across)."""
    lines = text.splitlines()
    start, end = lines.index("*NODE") + 1, lines.index("*ELEMENT_SOLID")
    at = {}
    same = {}
    kept = []
    for line in lines[start:end]:
        n, x, y, z = line.split(",")
        key = tuple(round(float(v), 9) for v in (x, y, z))
        if key in at:
            same[int(n)] = at[key]
            continue
        at[key] = int(n)
        kept.append(line)
    body = []
    for line in lines[end + 1:]:
        if not line.startswith("*") and line.count(",") == 9:
            fields = [int(v) for v in line.split(",")]
            fields[2:] = [same.get(n, n) for n in fields[2:]]
            line = ", ".join(str(v) for v in fields)
        body.append(line)
    return "\n".join(lines[:start] + kept + [lines[end]] + body) + "\n"


def run(kestrom, folder, text, threads=2, env=None):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bar.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive", **(env or {}))
    p = subprocess.run([kestrom, "i=bar.k"], cwd=folder, env=env, capture_output=True,
                       text=True, timeout=900)
    if p.returncode != 0:
        raise SystemExit("FAILED: exit code %d\n%s" % (p.returncode, p.stdout[-3000:]))


def part_energies(folder):
    """Per output time: the thermal energies of parts 1-4 (part.out column 12)."""
    out = {}
    for r in rows(os.path.join(folder, "part.out")):
        p = int(r[1])
        if 1 <= p <= 4:
            out.setdefault(r[0], [None] * 4)[p - 1] = r[11]
    return sorted((t, e) for t, e in out.items() if None not in e)


T_INSULATED = 0.5 * (2.0 * HALF) ** 2  # several slowest decay times L^2 / (pi^2 alpha)


def insulated(kestrom, folder, left_tets=False):
    run(kestrom, folder, bar_deck(T_INSULATED, held=False, left_tets=left_tets))
    energies = part_energies(folder)
    check(len(energies) > 20, "%d rows of part energies" % len(energies))
    total0 = sum(energies[0][1])
    check(abs(total0 - C_HALF * (T1 + T2)) <= 1e-5 * total0,
          "start energy %.6g, expected %.6g" % (total0, C_HALF * (T1 + T2)))
    for t, e in energies:
        check(abs(sum(e) - total0) <= 2e-5 * total0,
              "sum of C T %.6g at t = %g, at the start %.6g" % (sum(e), t, total0))
    diffs = [((e[0] + e[1]) - (e[2] + e[3])) / C_HALF for _, e in energies]
    check(diffs[0] > 0.99 * (T1 - T2), "halves start apart: %.6g" % diffs[0])
    check(all(b <= a + 1e-3 for a, b in zip(diffs, diffs[1:])) and min(diffs) > -1e-3,
          "the left half stays the warmer, the difference never grows: %s" % diffs[:5])
    check(diffs[-1] < 0.05 * (T1 - T2), "the halves end near the mean: difference %.5g"
          % diffs[-1])


T_STEADY = 1.5 * (2.0 * HALF) ** 2


def influx_rate(folder):
    """Heat per unit time into the held left layer over the last fifth of the
    run (prescribed_thermal.out, command 1, cumulative influx)."""
    data = [r for r in rows(os.path.join(folder, "prescribed_thermal.out")) if int(r[1]) == 1]
    check(len(data) > 10, "prescribed-temperature rows")
    a, b = data[-len(data) // 5], data[-1]
    check(b[0] > a[0], "rows span time")
    return ((b[2] - b[3]) - (a[2] - a[3])) / (b[0] - a[0])


def steady(kestrom, folder):
    tied, one = os.path.join(folder, "tied"), os.path.join(folder, "one")
    run(kestrom, tied, bar_deck(T_STEADY, held=True))
    run(kestrom, one, bar_deck(T_STEADY, held=True, tied=False))
    q_tied, q_one = influx_rate(tied), influx_rate(one)
    # The held layers' centres are 2 HALF - HX apart: the flow of the one-mesh
    # bar is close to k A (T1 - T2) / (2 HALF - HX).
    q_closed = K * W * W * (T1 - T2) / (2.0 * HALF - HX)
    check(abs(q_one - q_closed) <= 0.05 * q_closed,
          "one-mesh bar flow %.6g, closed form %.6g" % (q_one, q_closed))
    check(abs(q_tied - q_one) <= 0.10 * q_one,
          "tied bar flow %.6g, one-mesh bar %.6g" % (q_tied, q_one))


def insulated_tets(kestrom, folder):
    insulated(kestrom, folder, left_tets=True)


def threads(kestrom, folder):
    out = []
    for n in (1, 4, 8):
        sub = os.path.join(folder, "t%d" % n)
        run(kestrom, sub, bar_deck(0.2 * T_INSULATED, held=False), threads=n)
        out.append(open(os.path.join(sub, "part.out"), "rb").read())
    check(out[0] == out[1] == out[2], "1, 4 and 8 threads write the same part history")


def device(kestrom, folder):
    out = []
    for gpu in (False, True):
        sub = os.path.join(folder, "gpu" if gpu else "cpu")
        run(kestrom, sub, bar_deck(0.2 * T_INSULATED, held=False, gpu=gpu),
            env={"KESTROM_HOST_DEVICES": "1"} if gpu else None)
        out.append(open(os.path.join(sub, "part.out"), "rb").read())
        if gpu:
            with open(os.path.join(sub, "gpu.info")) as f:
                check("lement" in f.read(), "the element stages ran on the device")
    check(out[0] == out[1], "the device run writes the part history of the CPU run")


def restart(kestrom, folder):
    t_end = 0.1 * T_INSULATED
    first, continued = os.path.join(folder, "first"), os.path.join(folder, "continued")
    run(kestrom, first, bar_deck(t_end, held=False, dump=0.5 * t_end))
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        check(os.path.exists(os.path.join(first, name)), "first run wrote " + name)
        shutil.copy(os.path.join(first, name), continued)
    env = dict(os.environ, OMP_NUM_THREADS="2", OMP_WAIT_POLICY="passive")
    p = subprocess.run([kestrom, "d=kestrom_database1.bin"], cwd=continued, env=env,
                       capture_output=True, text=True, timeout=900)
    check(p.returncode == 0, "continued run ended with %d: %s" % (p.returncode, p.stdout[-2000:]))

    def last_rows(sub):
        with open(os.path.join(sub, "part.out")) as f:
            data = [line for line in f if not line.startswith("#")]
        end = data[-1].split()[0]
        return [line for line in data if line.split()[0] == end]

    check(last_rows(first) == last_rows(continued),
          "the continued run ends with the part rows of the uninterrupted run")


def main():
    kestrom, case = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kestrom_tied_heat_")
    try:
        {"insulated": insulated, "insulated_tets": insulated_tets, "steady": steady,
         "threads": threads, "device": device, "restart": restart}[case](kestrom, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed: " + case)


if __name__ == "__main__":
    main()
