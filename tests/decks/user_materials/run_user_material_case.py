#!/usr/bin/env python3
"""User materials run by the real executable on two_kinds.k: a cube of the
compiled elastic law of the test library (type 10) and a cube of the same
law written as a Python user material (type 15), pulled alike.

usage: run_user_material_case.py <kestrom> <library> <case> [<library without routines 3>]

Cases:
  same_law       the two cubes' rows of part.out agree to the printed digits
                 (values below 1e-9, the round-off of the second cube's
                 other coordinates, taken as 0), and the result frames
                 name the declared state variable "User: calls"; the cards'
                 E and nu are those of the law, so the plastic work stays
                 at the time integration's round-off
  threads        1 and 8 threads write the same histories and final arrays
  restart        a run continued with "d=" (the library named again) from
                 its mid-run dump ends bitwise as the uninterrupted one
  no_library     the compiled type without "dll=" stops at its first init call
  failed_points  an 8-point element reporting 2 failed points erodes with
                 code 4 at the first cycle; one failed point leaves it alone
                 but erodes a 1-point tetrahedron of the same material
  stiffness      a routine that leaves the stiffness values 0 keeps the
                 start-up entries: the run is the same as one writing them
  damage         the history value declared as damage is the element's
                 damage in "element.out"
  python_curve   a Python user material declaring a curve slot has the
                 card's value there checked as a curve ID (0 stops naming
                 its command, line and field; the ID of a curve runs)
  no_routine     user material 3 of a library without its routines stops at
                 its first init call, naming the routine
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
LIBRARY_NO_3 = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else ""


def fail(text, screen=""):
    print("FAILED:", text)
    if screen:
        print("---- output ----")
        print(screen)
    sys.exit(1)


# A tetrahedron of the compiled material beside the cubes.
TETRAHEDRON = """*PART
"tetrahedron"
3, 10
*NODE
21, 0.0, 0.05, 0.0
22, 0.01, 0.05, 0.0
23, 0.0, 0.06, 0.0
24, 0.0, 0.05, 0.01
*ELEMENT_LTET
3, 3, 21, 22, 23, 24
"""


def deck(failing="0.0", stiffness="0.0", damage="0.0", extra=""):
    with open(os.path.join(HERE, "two_kinds.k")) as f:
        text = f.read()
    for key, value in (("@FAIL@", failing), ("@STIFF@", stiffness), ("@DAMAGE@", damage),
                       ("@EXTRA@", extra)):
        text = text.replace(key, value)
    return text


def columns(blob, names):
    """The values of the named columns of a history file, row by row."""
    heads = [line[3:].split(" {")[0] for line in blob.decode().splitlines()
             if line[:2] in ("#!", "#.", "#$")]
    where = [heads.index(n) for n in names]
    return [[float(r.split()[k]) for k in where] for r in data_rows(blob)]


def run(folder, args, text=None, threads=2, rc=0, script=None):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(HERE, "umat.py"), folder)
    if script is not None:
        with open(os.path.join(folder, "umat.py"), "w") as f:
            f.write(script)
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
            # An elastic law does no plastic work: what the file shows is the
            # difference of the work integral and the elastic energy of the
            # cards' E and nu, a fraction of a per mille of the energy.
            rows = columns(read(j("a"), "energy.out"),
                           ["Internal - plastic and viscous work", "Internal - elastic energy"])
            total = max(r[1] for r in rows)
            worst = max(abs(r[0]) for r in rows)
            if not total > 0.1 or worst > 5e-3 * total:
                fail(f"plastic work {worst:.3e} of an elastic law (elastic energy up to {total:.3e})")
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
            for failing, eroded in (("2.0", ["1 1 0.000000E+00 4", "3 3 0.000000E+00 4"]),
                                    ("1.0", ["3 3 0.000000E+00 4"])):
                folder = j("f" + failing)
                run(folder, ["i=d.k", dll], deck(failing, extra=TETRAHEDRON))
                path = os.path.join(folder, "eroded_elements.info")
                rows = sorted(" ".join(r.split()) for r in data_rows(read(folder, "eroded_elements.info"))) \
                    if os.path.exists(path) else []
                if rows != eroded:
                    fail(f"{failing} failed points: eroded rows {rows}, expected {eroded}")
        elif CASE == "stiffness":
            run(j("written"), ["i=d.k", dll], deck())
            run(j("left"), ["i=d.k", dll], deck(stiffness="1.0"))
            for name in ("energy.out", "part.out"):
                if read(j("written"), name) != read(j("left"), name):
                    fail(f"{name} differs when the routine leaves the stiffness 0")
            # The time steps, the clock column aside.
            steps = [[r.split()[:-1] for r in data_rows(read(j(f), "dt.out"))]
                     for f in ("written", "left")]
            if steps[0] != steps[1] or not steps[0]:
                fail("the time steps differ when the routine leaves the stiffness 0")
        elif CASE == "damage":
            run(j("a"), ["i=d.k", dll], deck(damage="0.4", extra="*OUTPUT_ELEMENT\n4, 1\n"))
            rows = columns(read(j("a"), "element.out"), ["Damage"])
            if len(rows) < 8 * 3 or any(r[0] != 0.4 for r in rows):
                fail(f"element damage {sorted(set(r[0] for r in rows))}, expected 0.4 at every point")
        elif CASE == "python_curve":
            with open(os.path.join(HERE, "umat.py")) as f:
                script = f.read().replace('kestrom.activate_state_output(0, "calls")',
                                          'kestrom.activate_state_output(0, "calls")\n'
                                          '    kestrom.set_curve_location(1, 9)')
            # Parameter 10 is the fourth value of the Python material's second card.
            lines = deck().splitlines(keepends=True)
            at = lines.index("*MAT_USER_PYTHON_1\n") + 3
            err = run(j("zero"), ["i=d.k", dll], "".join(lines), rc=1, script=script)
            screen = err + read(j("zero"), "kestrom.info").decode(errors="replace") \
                if os.path.exists(os.path.join(j("zero"), "kestrom.info")) else err
            if f"*MAT_USER_PYTHON_1 at line {at + 1},4" not in screen or \
                    "Invalid curve/function ID" not in screen:
                fail("a declared curve slot holding 0 did not stop naming the field", screen)
            fields = lines[at].split(",")
            fields[3] = " 5.0"
            lines[at] = ",".join(fields)
            lines.insert(lines.index("*PART\n"), "*CURVE\n5\n0.0, 1.0\n1.0, 1.0\n")
            run(j("curve"), ["i=d.k", dll], "".join(lines), script=script)
        elif CASE == "no_routine":
            text = deck().replace("*MAT_USER_1", "*MAT_USER_3")
            err = run(j("a"), ["i=d.k", "dll=" + LIBRARY_NO_3], text, rc=1)
            if err != " Error, couldn't find subroutine: init_mat_user_3\n":
                fail("the standard error is not the message alone", err)
            if os.path.exists(os.path.join(j("a"), "energy.out")) and \
                    data_rows(read(j("a"), "energy.out")):
                fail("cycles ran before the stop")
        else:
            fail("unknown case " + CASE)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
