#!/usr/bin/env python3
"""A dump holds the include-file tree and the include transformations at their
filled length, not at the room the deck reader starts them with (300,000 and
10,000 positions): the ten-element elastic bar read through one include file
(run to 2e-5 s, a dump every 1e-5 s) dumps a tree of exactly two integers per file, and the dump is
1,516,265 bytes, plus 16 for its end record, plus 4, 8, 4 and 1 byte per used
element of the pools i, r, s and c. Continued with "d=" and an input file that itself includes a file with
a later termination time (4e-5 s), the run merges both files, ends at that
time, and its own dump again holds the tree at its filled length.

usage: run_dump_room_case.py <kestrom> <elastic_bar.k>
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from dump_reader import Dump  # noqa: E402

FIXED_BYTES = 1_516_265 + 16  # the records of fixed size and the end record
SLOT_FILE_TREE = 3010
SLOT_TRANSFORM_IDAT = 3011
SLOT_TRANSFORM_RDAT = 2003
BYTES = {"i": 4, "r": 8, "s": 4, "c": 1}

MAIN = "*KEYWORD\n*INCLUDE\nbar.k\n*END\n"
TIME = "*KEYWORD\n*TIME\n    {end}      0.05       0.0       0.0\n*END\n"
MORE = "*KEYWORD\n*INCLUDE\ntime2.k\n*END\n"


def room(dump, pool, slot):
    """Capacity and filled length of a named array from the dump's pointer table."""
    first, last = dump.pointers[pool][slot - 1]
    return dump.pointers[pool][slot][0] - first, last - first + 1


def check(dump, files, where):
    used = dict(zip("irsc", dump.array_size[4:8]))
    expected = FIXED_BYTES + sum(BYTES[p] * used[p] for p in "irsc")
    assert dump.size == expected, f"{where}: {dump.size} bytes, expected {expected}"
    tree = room(dump, "i", SLOT_FILE_TREE)
    assert tree == (2 * files, 2 * files), f"{where}: file tree room {tree}, {files} files"
    for pool, slot in (("i", SLOT_TRANSFORM_IDAT), ("r", SLOT_TRANSFORM_RDAT)):
        capacity, filled = room(dump, pool, slot)
        assert capacity == filled, f"{where}: transformations {pool} room {capacity}, filled {filled}"


def run(exe, folder, *args):
    done = subprocess.run([exe, *args], cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, f"{args} ended with {done.returncode}\n{done.stdout[-2000:]}"


def main():
    exe = str(Path(sys.argv[1]).resolve())
    bar = Path(sys.argv[2]).read_text()
    assert "    2.0e-4      0.05" in bar
    with tempfile.TemporaryDirectory() as tmp:
        first, cont = Path(tmp, "first"), Path(tmp, "continued")
        first.mkdir()
        cont.mkdir()
        (first / "main.k").write_text(MAIN)
        bar = bar.replace("    2.0e-4      0.05", "    2.0e-5      0.05")
        (first / "bar.k").write_text(bar.replace("    1.0e-3    1.0e-5    1.0e-3", "    1.0e-3    1.0e-5    1.0e-5"))
        run(exe, first, "i=main.k")
        dumped = Dump(first / "kestrom_database2.bin")
        assert dumped.rg(1) == 2e-5, dumped.rg(1)
        check(dumped, 2, "first run")
        for name in ("kestrom_database2.bin", "kestrom_database2.dat"):
            shutil.copy(first / name, cont / name)
        (cont / "more.k").write_text(MORE)
        (cont / "time2.k").write_text(TIME.format(end="4.0e-5"))
        run(exe, cont, "d=kestrom_database2.bin", "i=more.k")
        continued = Dump(cont / "kestrom_database4.bin")
        assert continued.rg(1) == 4e-5, continued.rg(1)
        tree = room(continued, "i", SLOT_FILE_TREE)
        assert tree[0] == tree[1] > 0, f"continued run: file tree room {tree}"
        check(continued, tree[0] // 2, "continued run")
    print("dumps hold the file tree and transformations at their filled length")


if __name__ == "__main__":
    main()
