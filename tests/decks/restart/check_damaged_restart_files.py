"""A run continued with "d=" from a dump and its archive, on the real
executable: whole files continue to the rows of the uninterrupted run; a
dump or an archive cut at a record boundary or with one changed byte is
refused by its end record before anything is restored; a dump and an
archive of the earlier format (without end record) are still read. The
ten-element elastic bar runs to 5e-5 s with a dump every 2e-5 s; the
continuation starts from dump 1 in a fresh folder.
Usage: check_damaged_restart_files.py <kestrom> <elastic_bar.k> <case>."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DUMP, ARCHIVE = "kestrom_database1.bin", "kestrom_database1.dat"


def run(exe, folder, *args):
    done = subprocess.run([exe, *args], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace")


def last_row(path):
    rows = [l for l in open(path) if l.strip() and not l.startswith("#")]
    return rows[-1].split()


def archive_records(data):
    at, out = 0, []
    while at < len(data):
        (length,) = struct.unpack_from("<Q", data, at)
        out.append((at, 8 + length))
        at += 8 + length
    return out


def drop_archive_end(data):
    """The archive cut at its last record boundary: without the end record."""
    at, _ = archive_records(data)[-1]
    return data[:at]


def old_archive(data):
    """The archive as the earlier format wrote it: version 2, no end record."""
    data = bytearray(drop_archive_end(data))
    struct.pack_into("<i", data, 8 + 4 + 128, 2)
    return bytes(data)


def flip(offset):
    def change(data):
        data = bytearray(data)
        data[offset(data)] ^= 0x01
        return bytes(data)
    return change


# file changed, how, expected exit code, lines the screen must hold.
CASES = {
    "whole": (None, None, 0, []),
    "archive_cut_at_a_record": (ARCHIVE, drop_archive_end, 2,
                                ["Error: damaged restart archive kestrom_database1.dat at byte",
                                 "the archive ends without its end record (it is cut)"]),
    # A byte inside the first text file's body.
    "archive_changed_byte": (ARCHIVE, flip(lambda d: 144 + 8 + 132 + 3), 2,
                             ["the check value of the end record does not match the archive"]),
    # A byte in the middle of the real pool.
    "dump_changed_byte": (DUMP, flip(lambda d: len(d) * 3 // 4), 1,
                          ["end record: its check value does not match the data of the dump: "
                           "the file is damaged", " Error: Can not read binary database file"]),
    "dump_cut_in_its_end_record": (DUMP, lambda d: d[:-3], 1,
                                   ["end record: the file ends inside it"]),
    "dump_of_the_earlier_format": (DUMP, lambda d: d[:-16], 0,
                                   ["has no end record (written by an earlier version): its "
                                    "data are read unchecked"]),
    "archive_of_the_earlier_format": (ARCHIVE, old_archive, 0, []),
}


def check(exe, source, case, work):
    target, change, code, lines = CASES[case]
    first, fresh = os.path.join(work, "first"), os.path.join(work, "fresh")
    os.makedirs(first)
    os.makedirs(fresh)
    text = open(source).read()
    text = text.replace("    1.0e-3    1.0e-5    1.0e-3\n", "    1.0e-5    1.0e-5    2.0e-5\n")
    text = text.replace("    2.0e-4      0.05", "    5.0e-5      0.05")
    with open(os.path.join(first, "deck.k"), "w") as f:
        f.write(text)
    rc, screen = run(exe, first, "i=deck.k")
    if rc != 0:
        raise AssertionError("first run: exit code %d\n%s" % (rc, screen[-1500:]))
    for name in (DUMP, ARCHIVE):
        data = open(os.path.join(first, name), "rb").read()
        if name == target:
            data = change(data)
        open(os.path.join(fresh, name), "wb").write(data)
    rc, screen = run(exe, fresh, "d=" + DUMP)
    if rc != code:
        raise AssertionError("exit code %d, expected %d\n%s" % (rc, code, screen[-1500:]))
    for line in lines:
        if line not in screen:
            raise AssertionError("missing %r\n%s" % (line, screen[-1500:]))
    if code != 0:
        # A refused archive restores nothing (the archive is unpacked before
        # the dump is read, so a refused dump finds its whole archive restored).
        restored = [n for n in os.listdir(fresh) if n not in (DUMP, ARCHIVE)
                    and (n.endswith(".out") or n.endswith(".zek"))]
        if target == ARCHIVE and restored:
            raise AssertionError("restored before the refusal: %s" % restored)
        return
    # The continuation ends on the last row of the uninterrupted run.
    for name in ("energy.out", "part.out"):
        a, b = last_row(os.path.join(first, name)), last_row(os.path.join(fresh, name))
        if a != b:
            raise AssertionError("%s ends on %s, the uninterrupted run on %s" % (name, b, a))


if __name__ == "__main__":
    exe, source, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix="kestrom_damaged_restart_%d_" % os.getpid())
    try:
        check(exe, source, case, work)
    except (AssertionError, OSError, ValueError) as fault:
        print("FAILED: %s" % fault)
        sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)
