#!/usr/bin/env python3
"""Heat conduction through the real executable: a bar of hexahedra one
element across whose first element is held at T1 by BC_TEMPERATURE.

usage: run_thermal_case.py <kestrom> <case>

Cases:
  held_end   the bar heats as T0 + (T1 - T0) erfc(x / (2 sqrt(alpha t))), x
             from the held element's centre, read from one sensor per element
             centre (within 1 % of T1 - T0 at every output from
             2 sqrt(alpha t) = 8 h on); "prescribed_thermal.out"
             holds the title table and the header as written and one row per
             command at every ASCII output, the influx never falling and equal
             to the heat the other elements took up, the outflux 0; the energy
             history's "External - thermal work" equals the booked heat;
  threads    the stiffer bar of `restart` on 1 and 4 threads writes the same
             sensor and prescribed-temperature histories, byte for byte;
  device     the same run with the element stages on the host device writes
             the histories of the CPU run, byte for byte;
  restart    a stiffer bar (a heat step every few cycles) continued from a
             dump taken half-way ends with the rows of the uninterrupted run;
  no_bc      the bar without BC_TEMPERATURE writes no "prescribed_thermal.out";
  tetl_scales  a block of linear tetrahedra at time-step scale factors 0.4
             to 1.0 stays within its start temperatures and settles at their
             mean;
  device_trip_tetl  a bar of TRIP steel (its conduction properties from the
             point histories that the device holds) and a block of linear
             tetrahedra, each run with the element stages on the host device,
             write the sensor histories of their CPU runs, byte for byte;
  units      the thermal property, material, initial and prescribed temperature
             cards written in other unit systems (MMKGMS; the start
             temperatures in IPS, degrees Fahrenheit) give the temperatures
             and the booked heat of the SI deck.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import number, rows  # noqa: E402

N, H = 40, 0.01
RHO, CAP, K = 1000.0, 1.0, 1000.0  # alpha = 1
T1, T0 = 400.0, 300.0
ALPHA = K / (RHO * CAP)
T_END = 16.0 ** 2 * H * H / (4.0 * ALPHA)  # 2 sqrt(alpha t) = 16 h
INTERVAL = T_END / 8.0
TITLE_TABLE = [
    "#------------------------------------------|--------|",
    "#                  title                   |   id   |",
    "#------------------------------------------|--------|",
    "#%held end                                         1",
    "#%                                                 2",
]


def deck(held=True, gpu=False, young=1.0e3, dump=1.0):
    lines = ["*KEYWORD"] + (["*GPU", "%10d%10d%10d%10d%10d%10d%10d%10d" % (0, 1, 0, 0, 0, 0, 0, 0)]
                            if gpu else [])
    lines += ["*TIME", "%.9g, 0.9" % (T_END * 1.000001), "*OUTPUT",
             "%.9g, %.9g, %.9g" % (1.0, INTERVAL, dump),
             "*PROP_THERMAL", "5, 0.0, %g, %g, 0.0, 0.0, 0.0, 1" % (CAP, K),
             "*MAT_ELASTIC", "1, %g, %g, 0.0, 0, 5",
             "*PART", '"held"', "1, 1", "*PART", '"bar"', "2, 1", "*NODE"]
    at = lines.index("1, %g, %g, 0.0, 0, 5")
    lines[at] = lines[at] % (RHO, young)
    for i in range(N + 1):
        for c, (y, z) in enumerate(((0, 0), (H, 0), (H, H), (0, H))):
            lines.append("%d, %.9g, %g, %g" % (4 * i + c + 1, i * H, y, z))
    lines.append("*ELEMENT_SOLID")
    for i in range(N):
        a, b = 4 * i + 1, 4 * (i + 1) + 1
        lines.append(", ".join(str(v) for v in
                               (i + 1, 1 if i == 0 else 2, a, b, b + 1, a + 1, a + 3, b + 3,
                                b + 2, a + 2)))
    lines += ["*INITIAL_TEMPERATURE", "6, 1, 0, %g" % T1,
              "*INITIAL_TEMPERATURE", "6, 2, 0, %g" % T0]
    for i in range(N):
        lines += ["*OUTPUT_SENSOR", "%d, %d, %.9g, %g, %g" % (i + 1, 1 if i == 0 else 2,
                                                          (i + 0.5) * H, H / 2, H / 2)]
    if held:
        # The second command starts after the end of the run: rows of zeros.
        lines += ["*CURVE", "7", "0.0, 1.0", "1.0, 1.0",
                  "*BC_TEMPERATURE", '"held end"', "6, 1, 7, %g" % T1,
                  "*BC_TEMPERATURE", "100, 0, 7, %g, 1.0" % T0]
    lines += ["*END", ""]
    return "\n".join(lines)


def run(kestrom, folder, text, threads=2, env=None):
    with open(os.path.join(folder, "bar.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive", **(env or {}))
    p = subprocess.run([kestrom, "i=bar.k"], cwd=folder, env=env, capture_output=True,
                       text=True, timeout=170)
    if p.returncode != 0:
        raise SystemExit("FAILED: exit code %d\n%s" % (p.returncode, p.stdout[-3000:]))


def columns(name):
    """Column names of a history file from its "#." "#$" "#!" header lines."""
    with open(name) as f:
        return [line[3:].split("{")[0].strip() for line in f if line[:2] in ("#.", "#$", "#!")]


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)


def held_end(kestrom, folder):
    run(kestrom, folder, deck())
    sensor = os.path.join(folder, "sensor.out")
    names = columns(sensor)
    it = names.index("Temperature")
    data = rows(sensor)
    last_t = max(r[0] for r in data)
    temps = {int(r[1]): r[it] for r in data if r[0] == last_t}
    check(len(temps) == N, "one sensor row per element at the last output")
    w = 2.0 * math.sqrt(ALPHA * last_t)
    check(w >= 16.0 * H * 0.999, "run reaches 2 sqrt(alpha t) = 16 h")
    checked = 0
    for t in sorted({r[0] for r in data}):
        w = 2.0 * math.sqrt(ALPHA * t)
        if w < 8.0 * H * 0.999:
            continue
        at = {int(r[1]): r[it] for r in data if r[0] == t}
        worst = max(abs(at[e] - (T0 + (T1 - T0) * math.erfc((e - 1) * H / w))) / (T1 - T0)
                    for e in at)
        check(worst < 0.01, "erfc profile within 1 %% at %.2f h: %.4f" % (w / H, worst))
        checked += 1
    check(checked >= 3, "outputs from 2 sqrt(alpha t) = 8 h on")
    # The prescribed-temperature history.
    path = os.path.join(folder, "prescribed_thermal.out")
    with open(path) as f:
        text = f.read().splitlines()
    check(text[0].startswith("# UNIT SYSTEM: ") and text[1] == "#", "unit-system lines")
    check(text[2:7] == TITLE_TABLE, "title table:\n" + "\n".join(text[2:7]))
    for title in ("Time", "Prescribed thermal id", "Heat influx", "Heat outflux"):
        check(title in columns(path), "header names " + title)
    check("#    time    |   id    |    Qin     |    Qout    |" in text, "column titles")
    data = rows(path)
    check(len(data) >= 2 * 8 and all(len(r) == 4 for r in data), "rows of four values")
    check([int(r[1]) for r in data] == [1, 2] * (len(data) // 2), "one row per command")
    first = [r for r in data if int(r[1]) == 1]
    check(all(b[2] >= a[2] for a, b in zip(first, first[1:])), "influx never falls")
    check(all(r[3] == 0.0 for r in first), "no outflux")
    check(all(r[2] == 0.0 and r[3] == 0.0 for r in data if int(r[1]) == 2),
          "the command after the end books nothing")
    mass = RHO * H ** 3
    taken = sum(mass * CAP * (temps[e] - T0) for e in temps if e > 1)
    check(abs(first[-1][2] - taken) < 2e-4 * taken,
          "influx %.6g = heat taken up %.6g" % (first[-1][2], taken))
    # A heat step runs in every cycle here, so every ASCII output has its
    # rows, at the time of the energy history's row, whose external thermal
    # work is the heat booked so far.
    energy = os.path.join(folder, "energy.out")
    ie = columns(energy).index("External - thermal work")
    work = [(r[0], r[ie]) for r in rows(energy)]
    check([t for t, _ in work] == [r[0] for r in first], "rows at the ASCII outputs")
    for (t, w), r in zip(work, first):
        check(abs(w - r[2]) <= 1e-5 * r[2], "external thermal work %.6g = booked %.6g" % (w, r[2]))


def threads(kestrom, folder):
    # The stiffer bar: on 4 threads the cycles without a heat step take the
    # one-sweep form of the element stages, those with one the stages apart.
    out = {}
    for n in (1, 4):
        sub = os.path.join(folder, "t%d" % n)
        os.mkdir(sub)
        run(kestrom, sub, deck(young=1.0e9), threads=n)
        out[n] = [open(os.path.join(sub, name), "rb").read()
                  for name in ("sensor.out", "prescribed_thermal.out")]
    check(out[1] == out[4], "1 and 4 threads write the same histories")


def device(kestrom, folder):
    out = {}
    for gpu in (False, True):
        sub = os.path.join(folder, "gpu" if gpu else "cpu")
        os.mkdir(sub)
        run(kestrom, sub, deck(gpu=gpu), env={"KESTROM_HOST_DEVICES": "1"} if gpu else None)
        out[gpu] = [open(os.path.join(sub, name), "rb").read()
                    for name in ("sensor.out", "prescribed_thermal.out")]
        if gpu:
            with open(os.path.join(sub, "gpu.info")) as f:
                check("lement" in f.read(), "the element stages ran on the device")
    check(out[False] == out[True], "the device run writes the temperatures of the CPU run")


def restart(kestrom, folder):
    # A stiffer bar: the time step is about 0.4 of the thermal step, so the
    # heat step runs every third cycle or so and the dump falls between two.
    text = deck(young=1.0e9, dump=0.5 * T_END)
    first, continued = os.path.join(folder, "first"), os.path.join(folder, "continued")
    os.mkdir(first)
    os.mkdir(continued)
    run(kestrom, first, text)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        check(os.path.exists(os.path.join(first, name)), "first run wrote " + name)
        shutil.copy(os.path.join(first, name), continued)
    env = dict(os.environ, OMP_NUM_THREADS="2", OMP_WAIT_POLICY="passive")
    p = subprocess.run([kestrom, "d=kestrom_database1.bin"], cwd=continued, env=env,
                       capture_output=True, text=True, timeout=170)
    check(p.returncode == 0, "continued run ended with %d: %s" % (p.returncode, p.stdout[-2000:]))

    def last_rows(sub, name):
        with open(os.path.join(sub, name)) as f:
            data = [line for line in f if not line.startswith("#")]
        end = data[-1].split()[0]
        return [line for line in data if line.split()[0] == end]

    for name in ("sensor.out", "prescribed_thermal.out"):
        check(last_rows(first, name) == last_rows(continued, name),
              "the continued run ends with the rows of the uninterrupted run: " + name)


def no_bc(kestrom, folder):
    run(kestrom, folder, deck(held=False))
    check(not os.path.exists(os.path.join(folder, "prescribed_thermal.out")),
          "no prescribed_thermal.out without BC_TEMPERATURE")


GPU_CARD = ["*GPU", "%10d%10d%10d%10d%10d%10d%10d%10d" % (0, 1, 0, 0, 0, 0, 0, 0)]


def trip_deck(gpu):
    """Ten hexahedra of TRIP steel, the first five at 1100, the others at 300,
    a sensor at every element centre."""
    n, h = 10, 0.01
    lines = ["*KEYWORD"] + (GPU_CARD if gpu else []) + [
        "*TIME", "0.015, 0.9", "*OUTPUT", "1.0, 1.5e-3",
        "*PROP_THERMAL", "5, 0.0, 460.0, 40.0, 0.0, 0.0, 0.0, 1",
        "*PROP_THERMAL", "6, 0.0, 500.0, 20.0, 0.0, 0.0, 0.0, 1",
        "*MAT_TRIP", "48, 7850.0, 2.1e11, 0.3, 0.0, 0.0, 0.0",
        "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
        "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
        "650.0, 0.02, 24.25, 25.25, 0.0, 27.25, 5.0, 6.0", "0.0, 0.0",
        "*PART", '"hot"', "1, 48", "*PART", '"cold"', "2, 48", "*NODE"]
    for i in range(n + 1):
        for c, (y, z) in enumerate(((0, 0), (h, 0), (h, h), (0, h))):
            lines.append("%d, %.9g, %g, %g" % (4 * i + c + 1, i * h, y, z))
    lines.append("*ELEMENT_SOLID")
    for i in range(n):
        a, b = 4 * i + 1, 4 * (i + 1) + 1
        lines.append(", ".join(str(v) for v in (i + 1, 1 if i < n // 2 else 2, a, b, b + 1,
                                                a + 1, a + 3, b + 3, b + 2, a + 2)))
    lines += ["*INITIAL_TEMPERATURE", "6, 1, 0, 1100.0", "*INITIAL_TEMPERATURE", "6, 2, 0, 300.0"]
    for i in range(n):
        lines += ["*OUTPUT_SENSOR", "%d, %d, %.9g, %g, %g" % (i + 1, 1 if i < n // 2 else 2,
                                                          (i + 0.5) * h, h / 2, h / 2)]
    return "\n".join(lines + ["*END", ""])


def tetl_deck(gpu, scale=0.9):
    """A block of 4 x 4 x 4 cubes of six linear tetrahedra each with a
    temperature gradient in every direction, five sensors inside, insulated:
    the temperatures settle at the block's mean start temperature TETL_MEAN
    and never leave the start range TETL_RANGE."""
    n, h = 4, 0.01
    m = n + 1
    lines = ["*KEYWORD"] + (GPU_CARD if gpu else []) + [
        "*TIME", "0.02, %g" % scale, "*OUTPUT", "1.0, 0.002",
        "*PROP_THERMAL", "5, 0.0, 1.0, 1000.0, 0.0, 0.0, 0.0, 1",
        "*MAT_ELASTIC", "1, 1000.0, 1.0e6, 0.3, 0, 5", "*PART", '"block"', "1, 1", "*NODE"]

    def node(i, j, k):
        return 1 + i + m * (j + m * k)
    for k in range(m):
        for j in range(m):
            for i in range(m):
                lines.append("%d, %g, %g, %g" % (node(i, j, k), h * i, h * j, h * k))
    lines.append("*ELEMENT_LTET")
    tets = ((0, 1, 3, 7), (0, 3, 2, 7), (0, 2, 6, 7), (0, 6, 4, 7), (0, 4, 5, 7), (0, 5, 1, 7))
    ident = 0
    for k in range(n):
        for j in range(n):
            for i in range(n):
                for t in tets:
                    corner = [(c & 1, (c >> 1) & 1, (c >> 2) & 1) for c in t]
                    v = [node(i + a, j + b, k + d) for a, b, d in corner]
                    u = [[corner[c + 1][q] - corner[0][q] for q in range(3)] for c in range(3)]
                    det = (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
                           u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
                           u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]))
                    if det < 0:
                        v[1], v[2] = v[2], v[1]
                    ident += 1
                    lines.append("%d, 1, %d, %d, %d, %d" % (ident, *v))
    lines += ["*FUNCTION", "9", "300.0 + 1000.0 * (x + 0.5 * y + 0.25 * z)",
              "*INITIAL_TEMPERATURE", "6, 1, 9, 0.0"]
    for s in range(1, 6):
        lines += ["*OUTPUT_SENSOR", "%d, 1, %g, %g, %g" % (s, h * s * 0.7, 0.021, 0.013)]
    return "\n".join(lines + ["*END", ""])


# 300 + 1000 (x + y / 2 + z / 4) over the 0.04 m cube: its mean and range.
TETL_MEAN = 300.0 + 1000.0 * 0.02 * 1.75
TETL_RANGE = (300.0, 300.0 + 1000.0 * 0.04 * 1.75)


def tetl_scales(kestrom, folder):
    """The tetrahedral block at time-step scale factors from 0.4 to 1.0 (the
    heat step runs every cycle at the thermal step): every sensor stays in the
    start range, and after 0.02 s (over 100 times the block's slowest decay
    time L^2 / (pi^2 alpha)) all read the mean start temperature."""
    for scale in (0.4, 0.6, 0.9, 1.0):
        sub = os.path.join(folder, "scale_%g" % scale)
        os.mkdir(sub)
        run(kestrom, sub, tetl_deck(False, scale))
        sensor = os.path.join(sub, "sensor.out")
        it = columns(sensor).index("Temperature")
        data = rows(sensor)
        last = max(r[0] for r in data)
        check(last > 0.0199, "scale %g: the run reaches its end time" % scale)
        low, high = TETL_RANGE
        check(all(low - 1e-6 <= r[it] <= high + 1e-6 for r in data),
              "scale %g: the temperatures stay in the start range" % scale)
        final = [r[it] for r in data if r[0] == last]
        check(len(final) == 5 and all(abs(t - TETL_MEAN) < 0.05 for t in final),
              "scale %g: the block settles at its mean start temperature" % scale)


def device_trip_tetl(kestrom, folder):
    for name, make in (("trip", trip_deck), ("tetl", tetl_deck)):
        out = {}
        for gpu in (False, True):
            sub = os.path.join(folder, name + ("_gpu" if gpu else "_cpu"))
            os.mkdir(sub)
            run(kestrom, sub, make(gpu), env={"KESTROM_HOST_DEVICES": "1"} if gpu else None)
            sensor = os.path.join(sub, "sensor.out")
            out[gpu] = open(sensor, "rb").read()
            it = columns(sensor).index("Temperature")
            data = rows(sensor)
            first, last = min(r[0] for r in data), max(r[0] for r in data)
            at = [[r[it] for r in data if r[0] == t] for t in (first, last)]
            check(len(at[0]) == len(at[1]) and max(abs(a - b) for a, b in zip(*at)) > 0.5,
                  name + ": heat has moved")
            if gpu:
                with open(os.path.join(sub, "gpu.info")) as f:
                    check("lement" in f.read(), name + ": the element stages ran on the device")
        check(out[False] == out[True], name + ": the device run writes the CPU run's sensor rows")


def converted(text):
    """The deck with its thermal and material cards written in MMKGMS (mm, kg,
    ms: heat capacity unchanged, conductivity 1e-6, density and modulus
    1e-9, times 1e3) and its start temperatures in degrees Fahrenheit (IPS),
    each inside a conversion block."""
    lines = text.split("\n")
    out = []
    k = 0
    while k < len(lines):
        line = lines[k]
        if line == "*PROP_THERMAL":
            f = lines[k + 1].split(", ")
            f[3] = "%.17g" % (float(f[3]) * 1e-6)
            out += ["~CONVERT_FROM_MMKGMS", line, ", ".join(f), "~END_CONVERT"]
            k += 2
        elif line == "*MAT_ELASTIC":
            f = lines[k + 1].split(", ")
            f[1] = "%.17g" % (float(f[1]) * 1e-9)
            f[2] = "%.17g" % (float(f[2]) * 1e-9)
            out += ["~CONVERT_FROM_MMKGMS", line, ", ".join(f), "~END_CONVERT"]
            k += 2
        elif line == "*INITIAL_TEMPERATURE":
            f = lines[k + 1].split(", ")
            f[3] = "%.17g" % (float(f[3]) * 1.8 - 459.67)
            out += ["~CONVERT_FROM_IPS", line, ", ".join(f), "~END_CONVERT"]
            k += 2
        elif line == "*BC_TEMPERATURE":
            title = lines[k + 1].startswith('"')
            card = lines[k + 2] if title else lines[k + 1]
            f = card.split(", ")
            for i in range(4, len(f)):
                f[i] = "%.17g" % (float(f[i]) * 1e3)
            out += ["~CONVERT_FROM_MMKGMS", line] + ([lines[k + 1]] if title else []) + \
                [", ".join(f), "~END_CONVERT"]
            k += 3 if title else 2
        else:
            out.append(line)
            k += 1
    return "\n".join(out)


def units(kestrom, folder):
    text = deck(young=1.0e9)
    # The second command's window, 1 s on, stays after the end of the run.
    check("100, 0, 7, 300, 1.0" in text, "the second command starts late")
    values = {}
    for name, deck_text in (("si", text), ("converted", converted(text))):
        sub = os.path.join(folder, name)
        os.mkdir(sub)
        run(kestrom, sub, deck_text)
        sensor = os.path.join(sub, "sensor.out")
        it = columns(sensor).index("Temperature")
        values[name] = ([r[it] for r in rows(sensor)],
                        [r[2] for r in rows(os.path.join(sub, "prescribed_thermal.out"))])
    si, other = values["si"], values["converted"]
    check(len(si[0]) == len(other[0]) > 0, "as many sensor rows")
    check(max(abs(a - b) for a, b in zip(si[0], other[0])) <= 0.011,
          "the temperatures of the SI deck (to the last digit written)")
    check(min(t for t in si[0]) < 301.0 and max(si[0]) > 399.0, "the bar has heated")
    check(len(si[1]) == len(other[1]) and si[1][-2] > 0.0, "as many prescribed-temperature rows")
    check(all(abs(a - b) <= 1e-4 * max(abs(a), 1e-30) for a, b in zip(si[1], other[1])),
          "the booked heat of the SI deck")


def main():
    kestrom, case = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kestrom_thermal_")
    try:
        {"held_end": held_end, "threads": threads, "device": device, "restart": restart,
         "no_bc": no_bc, "units": units,
         "device_trip_tetl": device_trip_tetl, "tetl_scales": tetl_scales}[case](kestrom, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed: " + case)


if __name__ == "__main__":
    main()
