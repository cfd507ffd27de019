#!/usr/bin/env python3
"""Script modules run by the real executable on the elastic bar of
bar_force.k, whose end node is pulled by a *FUNCTION force over time.

usage: run_scripting_case.py <kestrom> <case>

Cases:
  file_module      the force as m.f(t) of a file module: histories bitwise
                   those of the plain expression
  inline_module    the same with the function written inline (sandboxed)
  threads          the file module on 1 and on 8 threads: the same files
  restart_file     a run continued with "d=" from its mid-run dump ends
  restart_inline   bitwise as the uninterrupted one (file and inline module)
  sensor           an extended sensor calls probe.init and probe.update and
                   writes its history file
  missing_module   a *SCRIPT_PYTHON file that does not exist
  python_error     a function that raises
  argument_count   a function whose defaulted second parameter counts
Exit 77 when the case needs the sandbox and RestrictedPython is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXE = os.path.abspath(sys.argv[1])
CASE = sys.argv[2]
PLAIN = "1000*t/(1.0e-4+t)+5.0e7*t*t"
BODY = "    return 1000*t/(1.0e-4+t)+5.0e7*t*t\n"
SKIP = 77


def fail(text, screen=""):
    print("FAILED:", text)
    if screen:
        print("---- output ----")
        print(screen)
    sys.exit(1)


def deck(force, scripts=""):
    with open(os.path.join(HERE, "bar_force.k")) as f:
        text = f.read()
    return text.replace("@SCRIPTS@", scripts).replace("@FORCE@", force)


def run(folder, files, args, threads=2, rc=0):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    done = subprocess.run([EXE] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=170)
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


def same(a, b, names=("node.out", "load_force.out", "energy.out")):
    for name in names:
        if read(a, name) != read(b, name):
            fail(f"{name} of {os.path.basename(a)} differs from {os.path.basename(b)}")


def sandbox_ready():
    return os.path.isdir(os.path.join(os.path.dirname(EXE), "pylibs", "RestrictedPython"))


FILE_MODULE = {"m.py": "import math\n\ndef f(t):\n" + BODY}
FILE_DECK = deck("m.f(t)", "*SCRIPT_PYTHON\nm.py\n")
INLINE_DECK = deck("mi.f(t)", "*SCRIPT_PYTHON_CODE\nmi\ndef f(t):\n" + BODY)


def data_rows(blob):
    return [line for line in blob.decode().splitlines() if not line.startswith("#")]


def restart(work, files, text):
    first, continued = os.path.join(work, "first"), os.path.join(work, "continued")
    run(first, dict(files, **{"bar.k": text}), ["i=bar.k"])
    os.makedirs(continued)
    for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
        shutil.copy(os.path.join(first, name), continued)
    run(continued, files, ["d=kestrom_database1.bin"])
    for name in ("node.out", "load_force.out"):
        rows = data_rows(read(continued, name))
        if not rows:
            fail(f"the continued run wrote no rows of {name}")
        if rows != data_rows(read(first, name))[-len(rows):]:
            fail(f"the continued rows of {name} differ from the uninterrupted run's")
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    done = subprocess.run([sys.executable, compare, os.path.join(first, "kestrom_database2.bin"),
                           os.path.join(continued, "kestrom_database2.bin")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("the final dumps differ", done.stdout.decode(errors="replace"))


def main():
    work = tempfile.mkdtemp()
    try:
        j = lambda name: os.path.join(work, name)
        if CASE in ("inline_module", "restart_inline") and not sandbox_ready():
            print("SKIPPED: RestrictedPython is not installed in pylibs beside the executable "
                  "(scripts/install-deps installs it from PyPI)")
            return SKIP
        if CASE == "file_module":
            run(j("plain"), {"bar.k": deck(PLAIN)}, ["i=bar.k"])
            run(j("file"), dict(FILE_MODULE, **{"bar.k": FILE_DECK}), ["i=bar.k"])
            same(j("file"), j("plain"))
        elif CASE == "inline_module":
            run(j("plain"), {"bar.k": deck(PLAIN)}, ["i=bar.k"])
            run(j("inline"), {"bar.k": INLINE_DECK}, ["i=bar.k"])
            same(j("inline"), j("plain"))
        elif CASE == "threads":
            # Both runs in one folder: the module's key holds the deck's folder.
            run(j("run"), dict(FILE_MODULE, **{"bar.k": FILE_DECK}), ["i=bar.k"], threads=1)
            os.rename(j("run"), j("one"))
            screen, _ = run(j("run"), dict(FILE_MODULE, **{"bar.k": FILE_DECK}), ["i=bar.k"],
                            threads=8)
            # The interpreter is the main thread's: the loops run there, in order.
            if "Threads: 1 (Python functions in expressions run on the main thread)" not in screen:
                fail("the run does not say that its loops run on the main thread", screen)
            same(j("one"), j("run"),
                 ("node.out", "load_force.out", "energy.out", "kestrom_0001.zek"))
        elif CASE == "restart_file":
            restart(work, FILE_MODULE, FILE_DECK)
        elif CASE == "restart_inline":
            restart(work, {}, INLINE_DECK)
        elif CASE == "sensor":
            # update takes the two states, 24 values of the point and no function.
            params = ", ".join(f"a{k}" for k in range(26))
            probe = ("def init():\n    return [0.0, 0.0]\n\n"
                     f"def update({params}):\n    return [a0 + a3, a2]\n")
            sensors = ('*OUTPUT_SENSOR\n5, 1, 0.05, 0.005, 0.005\n'
                       '*OUTPUT_SENSOR_EXTENDED\n"probe"\n         7\n'
                       '         5         5       0.0\nsum of dt\ntime\n')
            text = deck(PLAIN, "*SCRIPT_PYTHON\nprobe.py\n").replace("*END\n", sensors + "*END\n")
            run(j("sensor"), {"bar.k": text, "probe.py": probe}, ["i=bar.k"])
            rows = data_rows(read(j("sensor"), "probe_7.out"))
            if len(rows) < 10:
                fail(f"probe_7.out holds {len(rows)} rows")
            # time, sensor ID, the sum of the steps up to the next time, the time.
            last = [float(v) for v in rows[-1].split()]
            if len(last) != 4 or last[1] != 5 or not 0.0 < last[2] - last[0] < 1e-7 or \
                    abs(last[3] - last[0]) > 1e-9:
                fail(f"the last row of probe_7.out does not sum the steps: {rows[-1]}")
        elif CASE == "missing_module":
            _, err = run(j("missing"), {"bar.k": deck("m.f(t)", "*SCRIPT_PYTHON\nnosuch.py\n")},
                         ["i=bar.k"], rc=1)
            if " Error, couldn't find python module: nosuch.py" not in err:
                fail("no message naming the missing module", err)
        elif CASE == "python_error":
            files = {"m.py": "def f(t):\n    return 1.0 / (t - t)\n",
                     "bar.k": FILE_DECK}
            _, err = run(j("error"), files, ["i=bar.k"], rc=1)
            dashes = "-" * 58
            if f"{dashes}\n PYTHON ERROR\n{dashes}\nTraceback" not in err or \
                    "ZeroDivisionError" not in err:
                fail("no Python error block", err)
        elif CASE == "argument_count":
            files = {"m.py": "def f(t, scale=2.0):\n    return t * scale\n", "bar.k": FILE_DECK}
            _, err = run(j("count"), files, ["i=bar.k"], rc=1)
            if (" Number of arguments in function call does not match the function "
                    "definition 'f'") not in err:
                fail("no message on the argument count", err)
        else:
            fail(f"unknown case {CASE}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
