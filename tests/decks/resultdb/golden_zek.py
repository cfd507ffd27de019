#!/usr/bin/env python3
"""The result database of the two-part deck (hexl elastic, tetq Johnson-Cook)
through the real executable: the record sequence of the main file and of
frame file 0, with kinds, heads, counts and offsets, against the golden
table (the header's time stamp aside); with --compress the decoded bodies
equal those of the plain run byte for byte.
usage: golden_zek.py <kestrom> <deck> <golden table> [--write]"""
import os
import shutil
import subprocess
import sys
import tempfile

# The result-database reader of scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import zek  # noqa: E402


def run(exe, deck, extra):
    work = tempfile.mkdtemp(prefix="kestrom_golden_zek_%d_" % os.getpid())
    try:
        shutil.copy(deck, work)
        done = subprocess.run([exe, "i=" + os.path.basename(deck)] + extra, cwd=work,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        if done.returncode != 0:
            print("FAILED: exit code %d" % done.returncode)
            sys.exit(1)
        files = {}
        head, files["kestrom.zek"] = zek.read(os.path.join(work, "kestrom.zek"), True)
        compressed = (head["flags"] & 1) != 0
        for name in sorted(os.listdir(work)):
            if name.startswith("kestrom_") and name.endswith(".zek"):
                files[name] = zek.read(os.path.join(work, name), False, compressed)[1]
        return head, files
    finally:
        shutil.rmtree(work, ignore_errors=True)


def table(head, files):
    rows = ["header %s %d %d %d" % (head["magic"], head["version"], head["size"],
                                    head["flags"] & ~1)]
    for name in ["kestrom.zek", "kestrom_0000.zek"]:
        offset = 20 if name == "kestrom.zek" else 0
        for r in files[name]:
            third = r.word(2) if len(r.data) >= 12 else ""
            plain_length = len(r.data) + 4
            if r.kind() == 1022:
                # The run header's date varies in length: later offsets of
                # the main file count from its end (M).
                rows.append("%s %d 1022 %d %s *" % (name, offset, r.frame(), third))
                offset = 0
                continue
            where = ("M+%d" % offset) if name == "kestrom.zek" else "%d" % offset
            rows.append("%s %s %d %d %s %d" % (name, where, r.kind(), r.frame(), third,
                                               plain_length))
            offset += plain_length
    return rows


def main():
    exe, deck, golden = (os.path.abspath(a) for a in sys.argv[1:4])
    head, plain = run(exe, deck, [])
    rows = table(head, plain)
    if "--write" in sys.argv:
        open(golden, "w").write("\n".join(rows) + "\n")
        return
    want = open(golden).read().split("\n")[:-1]
    for k, (a, b) in enumerate(zip(rows, want)):
        if a != b:
            print("FAILED: row %d is '%s', golden '%s'" % (k, a, b))
            sys.exit(1)
    if len(rows) != len(want):
        print("FAILED: %d rows, golden %d" % (len(rows), len(want)))
        sys.exit(1)
    chead, packed = run(exe, deck, ["--compress"])
    if (chead["flags"] & 1) != 1 or sorted(packed) != sorted(plain):
        print("FAILED: compressed run: flags %d, files %s" % (chead["flags"], sorted(packed)))
        sys.exit(1)
    for name in plain:
        a, b = plain[name], packed[name]
        # The run header carries the date of each run: its labels only.
        body = [r.data for r in a if r.kind() != 1022], [r.data for r in b if r.kind() != 1022]
        if name == "kestrom.zek" and [r.name for r in a if r.kind() == 1022] and \
                b"Solver Version" not in b[0].data:
            print("FAILED: run header %r" % b[0].data[:60])
            sys.exit(1)
        if body[0] != body[1]:
            print("FAILED: decoded records of %s differ" % name)
            sys.exit(1)
        if not any(len(r.data) > 12 for r in b):
            print("FAILED: nothing compressed in %s" % name)
            sys.exit(1)
    print("ok: %d rows" % len(rows))


if __name__ == "__main__":
    main()
