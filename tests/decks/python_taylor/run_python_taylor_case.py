#!/usr/bin/env python3
"""The scripted Taylor rod of examples/python_taylor_bar.py through the real
executable, each variant against the built-in run it imitates (coarse mesh,
level 1, short end times except where the whole impact is needed).

usage: run_python_taylor_case.py <kestrom> <generator> <libj2_linear.so> <case> [<library
       without init_mat_user_1_>]

Cases:
  python      the Python J2 law, wall speed and probe against MAT_JC, the
              plain expression and the point sensor: node.out, energy.out,
              part.out and the wall's function and motion histories bitwise;
              the probe's stress and damage columns those of sensor.out at
              every row of sensor.out
  dll         the compiled law the same way, and over the whole impact the
              final length and mushroom radius in the published bands and
              those of taylor_bar.py's rod (1 %), and an energy balance
              within 1 % of the impact energy
  matlib      the copper of the example plug-in: the built-in run's
              histories bitwise, the plug-in's title line echoed
  elastic     the law reduced to elasticity (Python and compiled) against
              MAT_ELASTIC at 10 m/s: node.out, sensor.out, the wall's
              histories and dt.out (its clock column aside) bitwise, and
              energy.out and part.out but for the elastic/plastic split of
              the work (split_of_the_work says why); the
              front reaches the free end at sqrt((K + 4G/3)/rho) (3 %)
  threads     every variant's ".out" files (dt.out, with its clock, aside)
              and result frames at 1 and 8 threads byte for byte
  restart     every scripted variant (Python, compiled, plug-in copper,
              both elastic laws) stopped at half time and continued with
              "d=" (and "dll=") ends bitwise as the uninterrupted run
  long        the example's own deck (level 1) in Python over the whole
              impact: bitwise the built-in run, the rod's final shape
  frames      the last result frame read by scripts/zek.py names the user
              material's "User: plastic strain" beside the stresses
  failures    a missing module file, a Python exception inside mat_user, no
              "dll=", a "dll=" naming no library, a library without
              init_mat_user_1_ and MAT_LIBRARY without a plug-in stop with
              their messages and exit code 1
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXE, GENERATOR, LIBRARY = (os.path.abspath(a) for a in sys.argv[1:4])
CASE = sys.argv[4]
NO_INIT = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else ""
SCRIPTS = os.path.join(os.path.dirname(GENERATOR), "scripts")
DLL = "dll=" + LIBRARY
HISTORIES = ("node.out", "energy.out", "part.out", "function_000007.out", "prescribed.out")


def fail(text, screen=""):
    print("FAILED:", text)
    if screen:
        print("---- output ----")
        print(screen[-3000:])
    sys.exit(1)


def deck(*words, level="1"):
    return subprocess.run([sys.executable, GENERATOR, level] + list(words), check=True,
                          stdout=subprocess.PIPE).stdout.decode()


def run(folder, text, args=(), threads=2, rc=0, exe=EXE, script=None):
    os.makedirs(folder, exist_ok=True)
    shutil.copytree(SCRIPTS, os.path.join(folder, "scripts"), dirs_exist_ok=True)
    if script is not None:
        with open(os.path.join(folder, "scripts", "j2_linear.py"), "w") as f:
            f.write(script)
    if text is not None:
        with open(os.path.join(folder, "d.k"), "w") as f:
            f.write(text)
    # Under the sanitizers the interpreter's blocks are suppressed by the
    # program (libpython only); the count of them is not printed on stderr.
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive",
               LSAN_OPTIONS=os.environ.get("LSAN_OPTIONS", "") + ":print_suppressions=0")
    done = subprocess.run([exe] + (["i=d.k"] if text is not None else []) + list(args),
                          cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=3000)
    screen = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
    if done.returncode != rc:
        fail(f"exit code {done.returncode} in {os.path.basename(folder)}, expected {rc}", screen)
    return screen, done.stderr.decode(errors="replace")


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        fail(f"no file {name} in {os.path.basename(folder)}")
    with open(path, "rb") as f:
        return f.read()


def rows(blob):
    return [line.split() for line in blob.decode().splitlines() if not line.startswith("#")]


def same(a, b, names=HISTORIES):
    for name in names:
        if read(a, name) != read(b, name):
            fail(f"{name} of {os.path.basename(a)} differs from {os.path.basename(b)}'s")


def probe_matches_sensor(builtin, scripted):
    """Every row of the built-in sensor.out has the probe's row of its time,
    with the same stresses and damage."""
    blob = read(scripted, "probe_1.out")
    names = [line[3:].rstrip() for line in blob.decode().splitlines() if line.startswith("#! ")]
    if names != ["stress xx", "stress yy", "stress zz", "stress xy", "stress yz", "stress zx",
                 "damage"]:
        fail(f"the probe's columns are named {names}")
    probe = {r[0]: r for r in rows(blob)}
    sensor = rows(read(builtin, "sensor.out"))
    heads = [line[3:].split(" {")[0] for line in read(builtin, "sensor.out").decode().splitlines()
             if line[:2] in ("#!", "#.", "#$")]
    at = [heads.index(n) for n in ("Stress XX", "Stress YY", "Stress ZZ", "Stress XY",
                                   "Stress YZ", "Stress ZX", "Damage")]
    if len(sensor) < 5:
        fail(f"sensor.out holds {len(sensor)} rows")
    for r in sensor:
        p = probe.get(r[0])
        if p is None:
            fail(f"the probe has no row at {r[0]}")
        if [float(r[k]) for k in at] != [float(v) for v in p[2:9]]:
            fail(f"the probe's row at {r[0]} differs from sensor.out's: {p[2:9]}")


def split_of_the_work(scripted, builtin):
    """energy.out and part.out of an elastic user law against MAT_ELASTIC's:
    bitwise but for the split of the internal work into elastic energy and
    plastic work, which each material type computes by its own formula (the
    elastic material's without the cubic pressure term of the formula for
    user materials); the split's parts agree to 1e-3 of the impact energy
    and, in energy.out, their sum to the printed five digits (1e-4)."""
    split = ("Internal - elastic energy", "Internal - plastic and viscous work",
             "Elastic energy", "Plastic and viscous work")
    impact = 0.5 * 8930.0 * math.pi * 3.2e-3 ** 2 / 4 * 32.4e-3 * 10.0 ** 2
    for name in ("energy.out", "part.out"):
        heads = [line[3:].split(" {")[0] for line in read(builtin, name).decode().splitlines()
                 if line[:2] in ("#!", "#.", "#$")]
        a, b = rows(read(scripted, name)), rows(read(builtin, name))
        if len(a) != len(b) or read(scripted, name).splitlines()[:len(heads)] != \
                read(builtin, name).splitlines()[:len(heads)]:
            fail(f"{name} of {os.path.basename(scripted)} has other rows than MAT_ELASTIC's")
        parts = [k for k, h in enumerate(heads) if h in split]
        for r, s in zip(a, b):
            if [v for k, v in enumerate(r) if k not in parts] != \
                    [v for k, v in enumerate(s) if k not in parts]:
                fail(f"{name} of {os.path.basename(scripted)} differs from MAT_ELASTIC's "
                     f"outside the elastic/plastic split at {r[0]}")
            x, y = [float(r[k]) for k in parts], [float(s[k]) for k in parts]
            whole = name == "energy.out"  # part.out keeps a negative plastic work at 0
            if max(abs(u - v) for u, v in zip(x, y)) > 1e-3 * impact or whole and \
                    abs(sum(x) - sum(y)) > 1e-4 * max(abs(sum(y)), 1e-6 * impact):
                fail(f"{name}: the split {x} of {os.path.basename(scripted)} is not "
                     f"MAT_ELASTIC's {y} at {r[0]}")


def final_shape(folder):
    """Final length and mushroom radius (mm) from node.out's two nodes."""
    r = rows(read(folder, "node.out"))
    edge, end = r[0][1], r[1][1]
    radius = [float(x[2]) for x in r if x[1] == edge][-1] * 1000
    length = [float(x[4]) for x in r if x[1] == end][-1] * 1000
    return length, radius


def columns(blob, names):
    heads = [line[3:].split(" {")[0] for line in blob.decode().splitlines()
             if line[:2] in ("#!", "#.", "#$")]
    where = [heads.index(n) for n in names]
    return [[float(r[k]) for k in where] for r in rows(blob)]


def compare_dumps(a, b, name="kestrom_database2.bin"):
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    done = subprocess.run([sys.executable, compare, os.path.join(a, name), os.path.join(b, name)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("the final dumps differ", done.stdout.decode(errors="replace"))


def main():
    work = tempfile.mkdtemp()
    j = lambda name: os.path.join(work, name)
    try:
        if CASE == "python":
            run(j("builtin"), deck("--builtin", "--end=10"))
            run(j("python"), deck("--end=10"))
            same(j("python"), j("builtin"))
            probe_matches_sensor(j("builtin"), j("python"))
        elif CASE == "dll":
            run(j("builtin"), deck("--builtin", "--end=10"))
            run(j("dll"), deck("--dll", "--end=10"), [DLL])
            same(j("dll"), j("builtin"))
            probe_matches_sensor(j("builtin"), j("dll"))
            if os.environ.get("KESTROM_SANITIZED"):
                print("the whole impact is left to the release build (ten times faster)")
                print("passed")
                return
            # The whole impact: the published 21.4-21.7 mm and 7.0-7.2 mm, the
            # bands of the coarse rod as the built-in Taylor test widens them.
            run(j("whole"), deck("--dll"), [DLL])
            length, radius = final_shape(j("whole"))
            print(f"final length {length:.3f} mm, mushroom radius {radius:.3f} mm")
            if not (21.3 <= length <= 21.8 and 6.9 <= radius <= 7.3):
                fail(f"final length {length} mm or radius {radius} mm outside the bands")
            # taylor_bar.py's rod of the same mesh and law on its boundary-code
            # wall: the same shape within 1 %.
            example = subprocess.run([sys.executable, os.path.join(os.path.dirname(GENERATOR),
                                                                   "taylor_bar.py"), "3", "2", "36"],
                                     check=True, stdout=subprocess.PIPE).stdout.decode()
            run(j("example"), example)
            l0, r0 = final_shape(j("example"))
            print(f"taylor_bar.py's rod: final length {l0:.3f} mm, mushroom radius {r0:.3f} mm")
            if abs(length - l0) > 0.01 * l0 or abs(radius - r0) > 0.01 * r0:
                fail("the rod's shape is not that of taylor_bar.py's rod (1 %)")
            # The balance starts at the impact energy less what the wall takes
            # at once: the kinetic energy of the impact-face nodes, half a
            # layer of the 36 (their velocity is set to the wall's), which the
            # constraint removes without work; it stays within 1 % of that.
            impact = 0.5 * 8930.0 * math.pi * 3.2e-3 ** 2 / 4 * 32.4e-3 * 227.0 ** 2
            start = impact * (1.0 - 1.0 / 72.0)
            balance = [r[0] for r in columns(read(j("whole"), "energy.out"), ["Energy balance"])]
            worst = max(abs(b - start) for b in balance)
            print(f"energy balance within {worst:.3f} J of {start:.3f} J (impact {impact:.3f} J)")
            if worst > 0.01 * impact:
                fail("the energy balance leaves 1 % of the impact energy")
        elif CASE == "long":
            # The example's own deck (level 1) over the whole impact: the
            # Python run bitwise the built-in one, the rod's shape in the
            # published bands widened as for the coarse rod.
            run(j("builtin"), deck("--builtin"))
            run(j("python"), deck())
            same(j("python"), j("builtin"))
            probe_matches_sensor(j("builtin"), j("python"))
            length, radius = final_shape(j("python"))
            print(f"final length {length:.3f} mm, mushroom radius {radius:.3f} mm")
            if not (21.3 <= length <= 21.8 and 6.9 <= radius <= 7.3):
                fail(f"final length {length} mm or radius {radius} mm outside the bands")
        elif CASE == "matlib":
            run(j("builtin"), deck("--builtin", "--end=10"))
            run(j("matlib"), deck("--matlib", "--end=10"))
            same(j("matlib"), j("builtin"), ("node.out", "energy.out", "part.out"))
            info = read(j("matlib"), "kestrom.info").decode(errors="replace")
            if "Copper (Taylor rod)" not in info:
                fail("kestrom.info does not echo the plug-in's title line")
        elif CASE == "elastic":
            run(j("builtin"), deck("--elastic", "--builtin"))
            names = ("node.out", "sensor.out", "function_000007.out", "prescribed.out")
            clockless = lambda f: [r[:-1] for r in rows(read(f, "dt.out"))]
            for name, args in (("python", ()), ("dll", (DLL,))):
                run(j(name), deck("--elastic", *(["--dll"] if args else [])), args)
                same(j(name), j("builtin"), names)
                if clockless(j(name)) != clockless(j("builtin")):
                    fail(f"dt.out of {name} differs from MAT_ELASTIC's")
                split_of_the_work(j(name), j("builtin"))
            # The free end (the second history node) starts to move when the
            # front arrives: L0 / c with c = sqrt((K + 4G/3) / rho).
            e, nu, rho = 1.17e11, 0.35, 8930.0
            c = math.sqrt((e / (3 * (1 - 2 * nu)) + 4 * e / (2 * (1 + nu)) / 3) / rho)
            r = rows(read(j("python"), "node.out"))
            end = r[1][1]
            moved = [float(x[0]) for x in r if x[1] == end and float(x[10]) > -9.9]
            if not moved:
                fail("the free end never slows")
            arrival = moved[0]
            print(f"front at the free end after {arrival * 1e6:.2f} us, {32.4e-3 / c * 1e6:.2f} us "
                  "expected")
            if abs(arrival - 32.4e-3 / c) > 0.03 * 32.4e-3 / c:
                fail("the front's speed is not the longitudinal wave speed")
        elif CASE == "threads":
            for name, words, args in (("builtin", ["--builtin"], ()), ("python", [], ()),
                                      ("dll", ["--dll"], (DLL,)), ("matlib", ["--matlib"], ())):
                text = deck(*words, "--end=10")
                run(j(name + "1"), text, args, threads=1)
                run(j(name + "8"), text, args, threads=8)
                # The frames; the main file holds the run's date and clock.
                outs = sorted(f for f in os.listdir(j(name + "1"))
                              if f.endswith(".out") and f != "dt.out" or
                              f.startswith("kestrom_0") and f.endswith(".zek"))
                same(j(name + "1"), j(name + "8"), outs)
                compare_dumps(j(name + "1"), j(name + "8"))
        elif CASE == "restart":
            for name, words, args in (("python", ["--end=10"], ()),
                                      ("dll", ["--dll", "--end=10"], (DLL,)),
                                      ("matlib", ["--matlib", "--end=10"], ()),
                                      ("elastic", ["--elastic"], ()),
                                      ("elastic_dll", ["--elastic", "--dll"], (DLL,))):
                first, continued = j(name), j(name + "_continued")
                run(first, deck(*words), args)
                os.makedirs(continued)
                for f in ("kestrom_database1.bin", "kestrom_database1.dat"):
                    shutil.copy(os.path.join(first, f), continued)
                run(continued, None, ["d=kestrom_database1.bin"] + list(args))
                for f in ("node.out", "probe_1.out"):
                    tail = rows(read(continued, f))
                    if not tail or tail != rows(read(first, f))[-len(tail):]:
                        fail(f"the continued rows of {f} differ from the uninterrupted run's")
                compare_dumps(first, continued)
        elif CASE == "frames":
            run(j("python"), deck("--end=10"))
            sys.path.insert(0, os.path.join(os.path.dirname(GENERATOR), "..", "scripts"))
            import zek
            db = zek.Database(j("python"))
            number, time = db.frames()[-1]
            frame = db.frame(number)
            names = frame.names()
            for name in ("Stress", "User: plastic strain", "User: yield stress"):
                if name not in names:
                    fail(f"the frame at {time} names no \"{name}\": {names}")
            # The rod has yielded near the impact face by then, and the yield
            # stress follows the hardening line A + B eps_p.
            eps = [float(v) for row in frame.array("User: plastic strain") for v in
                   (row if isinstance(row, (list, tuple)) or hasattr(row, "__len__") else [row])]
            ys = [float(v) for row in frame.array("User: yield stress") for v in
                  (row if isinstance(row, (list, tuple)) or hasattr(row, "__len__") else [row])]
            b = 1.17e11 * 1.0e8 / (1.17e11 - 1.0e8)
            if not max(eps) > 0.05:
                fail(f"the largest plastic strain of the last frame is {max(eps)}")
            worst = max(abs(y - (4.0e8 + b * e)) for e, y in zip(eps, ys))
            if len(eps) != len(ys) or worst > 1e-6 * 4.0e8:
                fail(f"the yield stress leaves the hardening line by {worst} Pa")
        elif CASE == "failures":
            text = deck("--end=10")
            _, err = run(j("missing"), text.replace("scripts/j2_linear.py", "scripts/nosuch.py"),
                         rc=1)
            if " Error, couldn't find python module: " not in err or "nosuch.py" not in err:
                fail("no message naming the missing module", err)
            with open(os.path.join(SCRIPTS, "j2_linear.py")) as f:
                law = f.read().replace("    g, k, a, b = p[SHEAR], p[BULK], p[6], p[7]\n",
                                       "    g, k, a, b = p[SHEAR], p[BULK], p[6], p[7]\n"
                                       "    raise ValueError('no such law')\n")
            at = law.splitlines().index("    raise ValueError('no such law')") + 1
            _, err = run(j("raises"), text, rc=1, script=law)
            dashes = "-" * 58
            if f"{dashes}\n PYTHON ERROR\n{dashes}\nTraceback" not in err or \
                    "ValueError: no such law" not in err or \
                    f'j2_linear.py", line {at}, in mat_user' not in err:
                fail("no Python error block naming the script line", err)
            dll_text = deck("--dll", "--end=10")
            _, err = run(j("no_dll"), dll_text, rc=1)
            if err != " Error, user material file not specified!\n":
                fail("the standard error is not the message alone", err)
            missing = j("nosuch.so")
            screen, err = run(j("no_such_library"), dll_text, ["dll=" + missing], rc=1)
            if f" Error loading {missing}\n" not in screen or not err.startswith(" Error: "):
                fail("no message naming the library that cannot be loaded", screen)
            _, err = run(j("no_routine"), dll_text, ["dll=" + NO_INIT], rc=1)
            if err != " Error, couldn't find subroutine: init_mat_user_1\n":
                fail("the standard error is not the message alone", err)
            # A copy of the executable without the plug-in beside it.
            bare = j("bare")
            os.makedirs(bare)
            for f in ("kestrom", "libvesk.so"):
                shutil.copy2(os.path.join(os.path.dirname(EXE), f), bare)
            screen, _ = run(j("no_plugin"), deck("--matlib", "--end=10"), rc=1,
                            exe=os.path.join(bare, "kestrom"))
            if "MATLIB DLL not found" not in screen:
                fail("no message 184 for MAT_LIBRARY without a plug-in", screen)
        else:
            fail("unknown case " + CASE)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
