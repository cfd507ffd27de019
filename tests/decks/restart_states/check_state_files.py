"""State read back from the deck, on the real executable: binary state files
named by *INCLUDE_BINARY (written here in their record layout) inside a state
deck that another deck includes from its own folder, and *INITIAL_STATE
records. Usage: check_state_files.py <kestrom> <case>."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

RHO, SPEED, POINT_ENERGY = 7850.0, 10.0, 3.0

MODEL = """*KEYWORD
*TIME
1.0e-6
*OUTPUT
1.0e-7, 1.0e-7
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
""" + "".join("%d, %d.0, %d.0, %d.0\n" % (1 + i + 3 * j + 6 * k, i, j, k)
              for k in range(2) for j in range(2) for i in range(3)) + """*ELEMENT_SOLID
5, 1, 1, 2, 5, 4, 7, 8, 11, 10
1005, 1, 2, 3, 6, 5, 8, 9, 12, 11
"""


def record(f, kind, values):
    data = struct.pack("<%d%s" % (len(values), kind), *values)
    f.write(struct.pack("<i", len(data)) + data + struct.pack("<i", len(data)))


def write_state(folder, type_record=1, kind=1003):
    """Element 5: every point with a traceless stress and POINT_ENERGY; all
    nodes moving at -SPEED in z."""
    with open(os.path.join(folder, "state.bin"), "wb") as f:
        record(f, "i", [type_record])
        ints, reals = [], []
        for ip in range(1, 9):
            ints += [5, 2, ip, 1]
            reals += [0.125, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1e6, -1e6, 0, 0, 0, 0] + [0.0] * 6
            reals += [0.0] * 60 + [POINT_ENERGY]
        record(f, "i", [kind, 8])
        record(f, "i", ints)
        record(f, "d", reals)
    with open(os.path.join(folder, "velo.bin"), "wb") as f:
        record(f, "i", [1])
        record(f, "i", [1002, 12])
        record(f, "i", list(range(1, 13)))
        record(f, "d", [0.0, 0.0, -SPEED] * 12)


def first_row(path):
    with open(path) as f:
        for line in f:
            if not line.startswith("#") and line.strip():
                return [float(v) for v in line.split()]
    raise ValueError("%s holds no rows" % path)


def run(exe, folder, deck):
    done = subprocess.run([exe, "i=" + deck], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace")


def near(value, expected, what):
    if abs(value - expected) > 1e-5 * abs(expected):
        raise AssertionError("%s: %g, expected %g" % (what, value, expected))


def state_deck_case(exe, work, type_record=1, kind=1003):
    """The state deck and its files in state/, the analysis in run/."""
    state, run_folder = os.path.join(work, "state"), os.path.join(work, "run")
    os.makedirs(state)
    os.makedirs(run_folder)
    write_state(state, type_record, kind)
    with open(os.path.join(state, "restart.k"), "w") as f:
        f.write("*INCLUDE_BINARY\nstate.bin\n*INCLUDE_BINARY\nvelo.bin\n")
    with open(os.path.join(run_folder, "main.k"), "w") as f:
        f.write(MODEL + "*INCLUDE\n../state/restart.k\n*END\n")
    return run_folder, run(exe, run_folder, "main.k")


def from_another_folder(exe, work):
    folder, (rc, screen) = state_deck_case(exe, work)
    if rc != 0 or "Termination at time" not in screen:
        raise AssertionError("exit code %d\n%s" % (rc, screen[-2000:]))
    row = first_row(os.path.join(folder, "energy.out"))
    # Two unit cubes of steel at SPEED; eight points of element 5 with their energy.
    near(row[7], 0.5 * (2 * RHO) * SPEED * SPEED, "kinetic energy at t = 0")
    near(row[1], 8 * POINT_ENERGY, "internal energy at t = 0")


def expect_stop(rc, screen, lines):
    if rc != 1:
        raise AssertionError("exit code %d, expected 1\n%s" % (rc, screen[-2000:]))
    for line in lines:
        if line not in screen:
            raise AssertionError("missing %r\n%s" % (line, screen[-2000:]))


def unknown_block(exe, work):
    _, (rc, screen) = state_deck_case(exe, work, kind=1234)
    expect_stop(rc, screen, [" Error in command *INCLUDE_BINARY at line 2 in file ../state/restart.k",
                             " ../state/state.bin: block kind 1234 is not a state block"])


def unused_file(exe, work):
    _, (rc, screen) = state_deck_case(exe, work, type_record=10)
    expect_stop(rc, screen, [" Error: *INCLUDE_BINARY file '../state/state.bin' is not used"])


def initial_state(exe, work):
    record = ("*INITIAL_STATE\n1005, 2, 3, 1, 0.125, 0\n1, 0, 0\n0, 1, 0\n0, 0, 1\n"
              "0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 0\n"
              "0, 0, 0, 0, 0, 0, 0, 0\n0, 0, 0, 0, 0, 0, 0, 7.5\n")
    with open(os.path.join(work, "main.k"), "w") as f:
        f.write(MODEL + record + "*END\n")
    rc, screen = run(exe, work, "main.k")
    if rc != 0:
        raise AssertionError("exit code %d\n%s" % (rc, screen[-2000:]))
    near(first_row(os.path.join(work, "energy.out"))[1], 7.5, "internal energy at t = 0")


CASES = {f.__name__: f for f in (from_another_folder, unknown_block, unused_file, initial_state)}

if __name__ == "__main__":
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_state_files_%d_" % os.getpid())
    try:
        CASES[case](exe, work)
    except (AssertionError, OSError, ValueError) as fault:
        print("FAILED: %s" % fault)
        sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)
