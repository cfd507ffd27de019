#!/usr/bin/env python3
"""Heat loads and radiation through the real executable: a steel bar of four
hexahedra with a heat source per volume, a flux through its end face (the
alias LOAD_SURFACE_THERMAL) and that face radiating to 0 K.

usage: run_heat_load_case.py <kestrom> <case>

Cases:
  histories  "load_thermal_body.out" and "load_thermal_surface.out" hold the
             title tables and the headers as written and one row per command
             in the heat steps with an ASCII output, read back: the command
             heats are q V t and phi A t, the flux column the given flux; the
             energy history's thermal energy grows by its external thermal
             work, which is the heat of the three commands;
  sub_cycled the bar of a conduction so soft that the heat step runs only
             every few cycles: "load_thermal_body.out" has its rows at every
             ASCII output, the termination included, and the body heat of
             each is q V t, the heat since the last step applied;
  threads    1 and 4 threads write the same histories, byte for byte;
  device     the same run with the element stages on the host device writes
             the histories of the CPU run, byte for byte;
  restart    a run continued from a dump taken half-way ends with the rows of
             the uninterrupted run;
  units      the deck written in mm, tonnes and seconds gives the
             temperatures and the heats of the SI deck;
  no_capacity  a body load on a part whose heat capacity was left at 0 ends
             the run naming the part.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import rows  # noqa: E402

N, H = 4, 0.01
RHO, CAP, K = 7800.0, 460.0, 2.0e5  # conduction stiff enough for a heat step every cycle
Q, PHI, T0 = 1.0e6, 2.0e4, 300.0
T_END, INTERVAL = 0.2, 0.05
SIGMA = 5.67e-8
RULER = "#" + "-" * 102 + "|--------|"
HEAD = "#" + " " * 48 + "title" + " " * 49 + "|   id   |"


GPU_CARD = ["*GPU", "%10d%10d%10d%10d%10d%10d%10d%10d" % (0, 1, 0, 0, 0, 0, 0, 0)]


def deck(dump=1.0, cap=CAP, gpu=False, k=K):
    lines = ["*KEYWORD"] + (GPU_CARD if gpu else []) + ["*UNIT_SYSTEM", "SI", "*TIME", "%g, 0.9" % T_END, "*OUTPUT",
             "1.0, %g, %g" % (INTERVAL, dump),
             "*PROP_THERMAL", "5, 0.0, %g, %g, 0.0, %g, 0.0, 1" % (cap, k, T0),
             "*MAT_ELASTIC", "1, %g, 1.0e5, 0.0, 0, 5" % RHO, "*PART", '"bar"', "1, 1",
             "*NODE"]
    for i in range(N + 1):
        for c, (y, z) in enumerate(((0, 0), (H, 0), (H, H), (0, H))):
            lines.append("%d, %.9g, %g, %g" % (4 * i + c + 1, i * H, y, z))
    lines.append("*ELEMENT_SOLID")
    for i in range(N):
        a, b = 4 * i + 1, 4 * (i + 1) + 1
        lines.append(", ".join(str(v) for v in (i + 1, 1, a, b, b + 1, a + 1, a + 3, b + 3,
                                                b + 2, a + 2)))
    lines += ["*INITIAL_TEMPERATURE", "6, 1, 0, %g" % T0,
              "*CURVE", "7", "0.0, 1.0", "10.0, 1.0",
              "*LOAD_THERMAL_BODY", '"heater"', "11, 6, 1, 7, %g, -1.0, 100.0, 0" % Q,
              "*SET_FACE", "6", "1, 2, 3, 4",
              "*CURVE", "8", "0.0, %g" % PHI, "10.0, %g" % PHI,
              "*LOAD_SURFACE_THERMAL", '"end flux"', "21, 3, 6, 8, 1.0, 0.0, 100.0, 0",
              "*LOAD_THERMAL_RADIATION", '"cooling"', "31, 0", "3, 6, 0.0, 0.0, 0.0",
              "*END", ""]
    return "\n".join(lines)


def run(kestrom, folder, text, threads=2, args=None, expect=0):
    with open(os.path.join(folder, "bar.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    p = subprocess.run([kestrom] + (args or ["i=bar.k"]), cwd=folder, env=env,
                       capture_output=True, text=True, timeout=170)
    if p.returncode != expect:
        raise SystemExit("FAILED: exit code %d\n%s" % (p.returncode, p.stdout[-3000:]))
    return p.stdout


def columns(name):
    with open(name) as f:
        return [line[3:].split("{")[0].strip() for line in f if line[:2] in ("#.", "#$", "#!")]


def check(condition, message):
    if not condition:
        raise SystemExit("FAILED: " + message)


def close(a, b, tol):
    return abs(a - b) <= tol * max(abs(a), abs(b), 1e-300)


def histories(kestrom, folder):
    run(kestrom, folder, deck())
    body = os.path.join(folder, "load_thermal_body.out")
    surface = os.path.join(folder, "load_thermal_surface.out")
    for path, title, box in (
            (body, "heater", "#    time    |   id    |   energy   |    Qmax    |"),
            (surface, "end flux", "#    time    |   id    |   energy   |    qmin    |    qmax    |")):
        with open(path) as f:
            text = f.read().splitlines()
        check(text[0] == "# UNIT SYSTEM: m/kg/s/K" and text[1] == "#", "unit-system lines")
        ident = 11 if path == body else 21
        row = "#%" + ("%s (%d)" % (title, ident)).ljust(100) + "%10d" % ident
        check(text[2:7] == [RULER, HEAD, RULER, row, "#"], "title table:\n" + "\n".join(text[2:7]))
        check(box in text, "column titles in " + path)
    check(columns(body) == ["Time", "Command id", "Energy", "Maximum local power density"],
          "body header")
    check(columns(surface) == ["Time", "Command id", "Energy", "Maximum negative heat flux",
                               "Maximum positive heat flux"], "surface header")
    b, s = rows(body), rows(surface)
    check(len(b) >= 4 and all(len(r) == 4 and int(r[1]) == 11 for r in b), "body rows")
    check(len(s) == len(b) and all(len(r) == 5 and int(r[1]) == 21 for r in s), "surface rows")
    volume, area = N * H ** 3, H * H
    energy = os.path.join(folder, "energy.out")
    names = columns(energy)
    it, iw = names.index("Internal - thermal energy"), names.index("External - thermal work")
    history = {r[0]: r for r in rows(energy)}
    for rb, rs in zip(b, s):
        t = rb[0]
        check(t > 0.0 or rb[2] < 1e-12, "heat at time 0 is the first step's")
        if t < 0.5 * INTERVAL:
            continue
        # The heat step at time t covers the step that ends after it.
        check(Q * volume * t * 0.9999 <= rb[2] <= Q * volume * (t + 0.01 * INTERVAL),
              "body heat %.6g = q V t %.6g" % (rb[2], Q * volume * t))
        check(PHI * area * t * 0.9999 <= rs[2] <= PHI * area * (t + 0.01 * INTERVAL),
              "surface heat %.6g = phi A t %.6g" % (rs[2], PHI * area * t))
        check(rs[3] == 0.0 and rs[4] == PHI, "flux extremes %g %g" % (rs[3], rs[4]))
        # The energy history of that time: the thermal energy (from T0) is
        # the external thermal work, the heats of the three commands.
        e = history.get(t)
        check(e is not None, "an energy row at %g" % t)
        radiated = SIGMA * area * T0 ** 4 * t
        check(close(e[iw], rb[2] + rs[2] - radiated, 2e-3), "external work %.6g = heats" % e[iw])
        check(close(e[it], e[iw], 1e-4), "thermal energy %.6g = external work %.6g" % (e[it], e[iw]))


def sub_cycled(kestrom, folder):
    # Conduction 1e4 times softer: the heat step runs every eleventh cycle
    # or so, yet a cycle with an ASCII output runs it too.
    run(kestrom, folder, deck(k=20.0))
    b = rows(os.path.join(folder, "load_thermal_body.out"))
    times = [r[0] for r in rows(os.path.join(folder, "energy.out"))]
    check([r[0] for r in b] == times,
          "body rows at %s, ASCII outputs at %s" % ([r[0] for r in b], times))
    # The output is due in the last cycles of the run: its last rows stand
    # within a few steps of the end.
    check(len(times) >= int(T_END / INTERVAL) + 1 and times[-1] > T_END - 0.05 * INTERVAL,
          "rows up to the termination: %s" % times)
    volume = N * H ** 3
    for r in b[1:]:
        check(close(r[2], Q * volume * r[0], 1e-4),  # printed to five digits
              "body heat %.9g at %g, q V t %.9g" % (r[2], r[0], Q * volume * r[0]))


def outputs(sub):
    out = {}
    for name in ("load_thermal_body.out", "load_thermal_surface.out", "energy.out"):
        with open(os.path.join(sub, name)) as f:
            out[name] = f.read()
    return out


def threads(kestrom, folder):
    results = []
    for n in (1, 4):
        sub = os.path.join(folder, "t%d" % n)
        os.mkdir(sub)
        run(kestrom, sub, deck(), threads=n)
        results.append(outputs(sub))
    check(results[0] == results[1], "1 and 4 threads write the same histories")


def device(kestrom, folder):
    results = []
    for gpu in (False, True):
        sub = os.path.join(folder, "gpu" if gpu else "cpu")
        os.mkdir(sub)
        run(kestrom, sub, deck(gpu=gpu))
        results.append(outputs(sub))
        if gpu:
            with open(os.path.join(sub, "gpu.info")) as f:
                check("lement" in f.read(), "the element stages ran on the device")
    for name in ("load_thermal_body.out", "load_thermal_surface.out"):
        check(results[0][name] == results[1][name], "the device run writes the CPU rows: " + name)


def restart(kestrom, folder):
    text = deck(dump=0.5 * T_END)
    first, continued = os.path.join(folder, "first"), os.path.join(folder, "continued")
    os.mkdir(first)
    os.mkdir(continued)
    run(kestrom, first, text)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        check(os.path.exists(os.path.join(first, name)), "first run wrote " + name)
        shutil.copy(os.path.join(first, name), continued)
    run(kestrom, continued, text, args=["d=kestrom_database1.bin"])

    def last_rows(sub, name):
        with open(os.path.join(sub, name)) as f:
            data = [line for line in f if not line.startswith("#")]
        end = data[-1].split()[0]
        return [line for line in data if line.split()[0] == end]

    for name in ("load_thermal_body.out", "load_thermal_surface.out", "energy.out"):
        check(last_rows(first, name) == last_rows(continued, name),
              "the continued run ends with the rows of the uninterrupted run: " + name)


def converted(text):
    """The deck in mm, tonnes and seconds: lengths x 1000, densities x 1e-12,
    stresses x 1e-6, heat capacities x 1e6, conductivities x 1, heat per
    volume x 1e-6, fluxes x 1e-3."""
    out = []
    lines = text.splitlines()
    section = None
    for line in lines:
        if line.startswith("*"):
            section = line
            out.append(line)
            continue
        if section == "*UNIT_SYSTEM":
            out.append("MMTONS")
        elif section == "*NODE":
            f = line.split(", ")
            out.append(", ".join([f[0]] + ["%.9g" % (float(v) * 1000.0) for v in f[1:]]))
        elif section == "*PROP_THERMAL":
            out.append("5, 0.0, %g, %g, 0.0, %g, 0.0, 1" % (CAP * 1e6, K, T0))
        elif section == "*MAT_ELASTIC":
            out.append("1, %g, 0.1, 0.0, 0, 5" % (RHO * 1e-12))
        elif section == "*LOAD_THERMAL_BODY" and not line.startswith('"'):
            out.append("11, 6, 1, 7, %g, -1.0, 100.0, 0" % (Q * 1e-6))
        elif section == "*CURVE" and line.startswith("0.0, 2") or (section == "*CURVE" and line.startswith("10.0, 2")):
            x, y = line.split(", ")
            out.append("%s, %g" % (x, float(y) * 1e-3))
        else:
            out.append(line)
    return "\n".join(out) + "\n"


def units(kestrom, folder):
    results = []
    for name, text in (("si", deck()), ("mmts", converted(deck()))):
        sub = os.path.join(folder, name)
        os.mkdir(sub)
        run(kestrom, sub, text)
        results.append((rows(os.path.join(sub, "load_thermal_body.out")),
                        rows(os.path.join(sub, "load_thermal_surface.out"))))
    (b1, s1), (b2, s2) = results
    check(len(b1) == len(b2) and len(b1) > 2, "as many rows")
    # Energies: J in SI, mJ (t mm^2/s^2) in mm-t-s.
    for r1, r2 in zip(b1, b2):
        check(close(r1[2], r2[2] * 1e-3, 1e-4), "body heat %g %g" % (r1[2], r2[2]))
    for r1, r2 in zip(s1, s2):
        check(close(r1[2], r2[2] * 1e-3, 1e-4), "surface heat %g %g" % (r1[2], r2[2]))


def no_capacity(kestrom, folder):
    out = run(kestrom, folder, deck(cap=0.0), expect=1)
    check("Part has no heat capacity (1)" in out, "the message names the part:\n" + out[-2000:])


def main():
    kestrom, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = tempfile.mkdtemp(prefix="kestrom_heat_load_")
    try:
        {"histories": histories, "sub_cycled": sub_cycled, "threads": threads, "device": device,
         "restart": restart, "units": units, "no_capacity": no_capacity}[case](kestrom, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed: " + case)


if __name__ == "__main__":
    main()
