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
import zlib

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


class StateFile:
    """Length-marked records; close() ends them with the end record: 1999 and
    the CRC-32 of the data of every record before it."""

    def __init__(self, path):
        self.f, self.crc = open(path, "wb"), 0

    def record(self, kind, values):
        data = struct.pack("<%d%s" % (len(values), kind), *values)
        self.crc = zlib.crc32(data, self.crc)
        self.f.write(struct.pack("<i", len(data)) + data + struct.pack("<i", len(data)))

    def close(self, end=True):
        if end:
            data = struct.pack("<ii", 1999, struct.unpack("<i", struct.pack("<I", self.crc))[0])
            self.f.write(struct.pack("<i", 8) + data + struct.pack("<i", 8))
        self.f.close()


def state_entries(volume=0.125):
    """Element 5: every point with a traceless stress and POINT_ENERGY."""
    ints, reals = [], []
    for ip in range(1, 9):
        ints += [5, 2, ip, 1]
        reals += [volume, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1e6, -1e6, 0, 0, 0, 0] + [0.0] * 6
        reals += [0.0] * 60 + [POINT_ENERGY]
    return ints, reals


def write_state(folder, type_record=1, kind=1003, volume=0.125, end=True, nodes=12):
    """Element 5 as state_entries gives it; nodes 1..nodes moving at -SPEED in z."""
    f = StateFile(os.path.join(folder, "state.bin"))
    f.record("i", [type_record])
    ints, reals = state_entries(volume)
    f.record("i", [kind, 8])
    f.record("i", ints)
    f.record("d", reals)
    f.close(end)
    f = StateFile(os.path.join(folder, "velo.bin"))
    f.record("i", [1])
    f.record("i", [1002, nodes])
    f.record("i", list(range(1, nodes + 1)))
    f.record("d", [0.0, 0.0, -SPEED] * nodes)
    f.close()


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


def state_deck_case(exe, work, type_record=1, kind=1003, change=None, **state):
    """The state deck and its files in state/, the analysis in run/; change
    edits the bytes of state.bin before the run."""
    state_folder, run_folder = os.path.join(work, "state"), os.path.join(work, "run")
    os.makedirs(state_folder)
    os.makedirs(run_folder)
    write_state(state_folder, type_record, kind, **state)
    if change is not None:
        path = os.path.join(state_folder, "state.bin")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        with open(path, "wb") as f:
            f.write(change(data))
    state = state_folder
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


CONTEXT = " Error in command *INCLUDE_BINARY at line 2 in file ../state/restart.k"


def flip_byte(data):
    """One bit of the first point's stress (a value within the data)."""
    data[12 + 16 + 136 + 4 + 8 * 10] ^= 0x01
    return data


# State files that are cut, damaged or hold values no point can have are
# refused naming the file and the record, before any of their state is used.
REFUSED = {
    # Whole blocks, no end record: a file cut at a block boundary.
    "cut_at_a_block": ({"end": False},
                       [CONTEXT, " ../state/state.bin: it ends after record 4 without its end "
                        "record: the file is cut, or was written before state files carried one"]),
    # The closing length marker of the type record (bytes 8-11) changed, and
    # its opening one set to 0: refused at record 1 before its type is read.
    "type_record_marker_changed": ({"change": lambda d: d[:11] + bytes([d[11] ^ 0x04]) + d[12:]},
                                   [CONTEXT, " ../state/state.bin: record 1: a record's closing "
                                    "length marker is missing or does not match"]),
    "type_record_opened_empty": ({"change": lambda d: bytes(4) + d[4:]},
                                 [CONTEXT, " ../state/state.bin: record 1: a record's closing "
                                  "length marker is missing or does not match"]),
    "changed_byte": ({"change": flip_byte},
                     [CONTEXT, " ../state/state.bin: the check value of its end record (record 5)"
                      " does not match its data: the file is damaged"]),
    "negative_volume": ({"volume": -0.125},
                        [CONTEXT, " ../state/state.bin: block kind 1003, entry 1 (element 5, "
                         "point 1): the point's initial volume -0.125 is not positive"]),
    # Node 13 is not a node of the model.
    "velocity_of_a_missing_node": ({"nodes": 13},
                                   [" Error in command *INCLUDE_BINARY at line 4 in file "
                                    "../state/restart.k", " Invalid node ID (13)",
                                    " ../state/velo.bin: node velocity block, entry 13"]),
}


def refused_files(exe, work):
    for name, (state, lines) in REFUSED.items():
        case = os.path.join(work, name)
        os.makedirs(case)
        _, (rc, screen) = state_deck_case(exe, case, **state)
        try:
            expect_stop(rc, screen, lines)
        except AssertionError as fault:
            raise AssertionError("%s: %s" % (name, fault))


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


# The line of the keyword; its cards follow it (card 1 on the next line).
INITIAL_STATE_LINE = MODEL.count("\n") + 1


def initial_state_refused(exe, work):
    """A record holding its first card only (F = 0) and one with a negative
    point volume stop the run at their field; neither is stored."""
    cases = {
        "first_card_only": ("*INITIAL_STATE\n1005, 2, 3, 1, 0.125, 0\n",
                            [" Error in command *INITIAL_STATE at line %d in file main.k"
                             % (INITIAL_STATE_LINE + 2), " Zero or negative Jacobian",
                             " the deformation gradient has the determinant 0 (it must be "
                             "positive); the record holds its first card only (it needs nine "
                             "cards)"]),
        "negative_volume": ("*INITIAL_STATE\n1005, 2, 3, 1, -0.125, 0\n1, 0, 0\n0, 1, 0\n"
                            "0, 0, 1\n" + "0, 0, 0, 0, 0, 0\n" * 2 + "0, 0, 0, 0, 0, 0, 0, 0\n" * 3,
                            [" Error in command *INITIAL_STATE at line %d,5 in file main.k"
                             % (INITIAL_STATE_LINE + 1), " Invalid value",
                             " the point's initial volume -0.125 is not positive"]),
    }
    for name, (record, lines) in cases.items():
        case = os.path.join(work, name)
        os.makedirs(case)
        with open(os.path.join(case, "main.k"), "w") as f:
            f.write(MODEL + record + "*END\n")
        rc, screen = run(exe, case, "main.k")
        try:
            expect_stop(rc, screen, lines)
        except AssertionError as fault:
            raise AssertionError("%s: %s" % (name, fault))


CASES = {f.__name__: f for f in (from_another_folder, unknown_block, unused_file, initial_state,
                                 refused_files, initial_state_refused)}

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
