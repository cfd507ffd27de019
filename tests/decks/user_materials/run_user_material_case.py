#!/usr/bin/env python3
"""User materials run by the real executable on two_kinds.k: a cube of the
compiled elastic law of the test library (type 10) and a cube of the same
law written as a Python user material (type 15), pulled alike.

usage: run_user_material_case.py <kestrom> <library> <case>

Cases:
  same_law       the two cubes' rows of part.out agree to the printed digits
                 (values below 1e-9, the round-off of the second cube's
                 other coordinates, taken as 0), and the result frames
                 name the declared state variable "User: calls"
  threads        1 and 8 threads write the same histories and final arrays
  restart        a run continued with "d=" (the library named again) from
                 its mid-run dump ends bitwise as the uninterrupted one
  no_library     the compiled type without "dll=" stops at its first init call
  failed_points  an 8-point element reporting 2 failed points erodes with
                 code 4 at the first cycle; one failed point leaves it alone
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXE = os.path.abspath(sys.argv[1])
LIBRARY = os.path.abspath(sys.argv[2])
CASE = sys.argv[3]


def fail(text, screen=""):
    print("FAILED:", text)
    if screen:
        print("---- output ----")
        print(screen)
    sys.exit(1)


def deck(failing="0.0"):
    with open(os.path.join(HERE, "two_kinds.k")) as f:
        return f.read().replace("@FAIL@", failing)


def run(folder, args, text=None, threads=2, rc=0):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(HERE, "umat.py"), folder)
    if text is not None:
        with open(os.path.join(folder, "d.k"), "w") as f:
            f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    done = subprocess.run([EXE] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=170)
    screen = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
    if done.returncode != rc:
        fail(f"exit code {done.returncode} in {os.path.basename(folder)}, expected {rc}", screen)
    return done.stderr.decode(errors="replace")


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        fail(f"no file {name} in {os.path.basename(folder)}")
    with open(path, "rb") as f:
        return f.read()


def data_rows(blob):
    return [line for line in blob.decode().splitlines() if not line.startswith("#")]


def compare_dumps(a, b):
    """The final dumps' arrays bitwise equal (the dump's clock words aside)."""
    compare = os.path.join(HERE, "..", "restart", "compare_dumps.py")
    done = subprocess.run([sys.executable, compare, os.path.join(a, "kestrom_database2.bin"),
                           os.path.join(b, "kestrom_database2.bin")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        fail("the final dumps differ", done.stdout.decode(errors="replace"))


def main():
    work = tempfile.mkdtemp()
    j = lambda name: os.path.join(work, name)
    dll = "dll=" + LIBRARY
    try:
        if CASE == "same_law":
            run(j("a"), ["i=d.k", dll], deck())
            blob = read(j("a"), "part.out")
            names = [line[3:] for line in blob.decode().splitlines() if line[:2] in ("#!", "#.", "#$")]
            # The cubes stand apart and have their own element IDs.
            skip = {k for k, n in enumerate(names) if "center of gravity" in n or n.startswith("Id ")}
            skip.add(1)

            def value(text):
                return "0" if abs(float(text)) < 1e-9 else text

            rows = [r.split() for r in data_rows(blob)]
            parts = {p: [[value(v) for k, v in enumerate(r) if k not in skip]
                         for r in rows if r[1] == p] for p in ("1", "2")}
            if len(parts["1"]) < 3:
                fail("part.out has too few rows of part 1")
            if parts["1"] != parts["2"]:
                fail("the Python cube's rows differ from the compiled cube's")
            # The history value both declare for output, in the result frames.
            if b"User: calls" not in read(j("a"), "kestrom_0001.zek"):
                fail("the result frame does not name the declared state variable")
        elif CASE == "threads":
            run(j("one"), ["i=d.k", dll], deck(), threads=1)
            run(j("eight"), ["i=d.k", dll], deck(), threads=8)
            for name in ("part.out", "energy.out"):
                if read(j("one"), name) != read(j("eight"), name):
                    fail(f"{name} differs between 1 and 8 threads")
            compare_dumps(j("one"), j("eight"))
        elif CASE == "restart":
            first, continued = j("first"), j("continued")
            run(first, ["i=d.k", dll], deck())
            os.makedirs(continued)
            for name in ("kestrom_database1.bin", "kestrom_database1.dat"):
                shutil.copy(os.path.join(first, name), continued)
            run(continued, ["d=kestrom_database1.bin", dll])
            rows = data_rows(read(continued, "part.out"))
            if not rows:
                fail("the continued run wrote no rows of part.out")
            if rows != data_rows(read(first, "part.out"))[-len(rows):]:
                fail("the continued rows of part.out differ from the uninterrupted run's")
            compare_dumps(first, continued)
        elif CASE == "no_library":
            err = run(j("a"), ["i=d.k"], deck(), rc=1)
            if err != " Error, user material file not specified!\n":
                fail("the standard error is not the message alone", err)
        elif CASE == "failed_points":
            for failing, eroded in (("2.0", ["1 1 0.000000E+00 4"]), ("1.0", [])):
                folder = j("f" + failing)
                run(folder, ["i=d.k", dll], deck(failing))
                path = os.path.join(folder, "eroded_elements.info")
                rows = [" ".join(r.split()) for r in data_rows(read(folder, "eroded_elements.info"))] \
                    if os.path.exists(path) else []
                if rows != eroded:
                    fail(f"{failing} failed points: eroded rows {rows}, expected {eroded}")
        else:
            fail("unknown case " + CASE)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
