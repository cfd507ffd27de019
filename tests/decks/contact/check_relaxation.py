#!/usr/bin/env python3
"""Penetration relaxation: writes a deck, runs it in a fresh folder and checks
the RELOCATE_NODE file it leaves and a second run that includes that file.

usage: check_relaxation.py <kestrom> <case>
cases:
  relax   two soft blocks (2 x 2 x 2 linear hexahedra of 10 mm each), the
          upper one started 0.2 mm into the lower one, under a contact with
          the initial penetrations allowed (0.5 mm) and the penalty
          stiffness 100 E / h; CONTACT_PENETRATION_RELAXATION on the upper
          block. The run writes "_node_contact_project_12.k" holding exactly
          the moved nodes of the upper block (one line each: its bottom face
          nodes, pushed out by the overlap along z, and its free interior
          node); the lower block's nodes stay at their initial coordinates;
          a second run of the deck without the relaxation, including that
          file, has no contact point deeper than 5 % of 0.2 mm in its first
          cycles.
  apart   blocks of one element each (no interior node, which would move by
          round-off) 1 mm apart: nothing penetrates, the file holds only
          "*RELOCATE_NODE" and "*END".
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from history_rows import number, rows  # noqa: E402

E, RHO, H, N, OVERLAP = 1.0e7, 1000.0, 0.01, 2, 2.0e-4
K = 100.0 * E / H
FILE = "_node_contact_project_12.k"


def deck(gap, relax, include=None, n=N):
    out = ["*KEYWORD", "*UNIT_SYSTEM", "SI", "*TIME", "%10.3e%10.3e" % (0.02, 0.9),
           "*OUTPUT", "%10.3e%10.3e%10.3e" % (1.0, 1.0e-4, 1.0),
           "*MAT_ELASTIC", "1, %g, %g, 0.3" % (RHO, E),
           "*PART", '"lower"', "1, 1", "*PART", '"upper"', "2, 1", "*NODE"]
    ids = {}
    for block, z0 in ((1, 0.0), (2, n * H + gap)):
        for k in range(n + 1):
            for j in range(n + 1):
                for i in range(n + 1):
                    ids[(block, i, j, k)] = 100 * block + len(ids) + 1
                    out.append("%d, %.9g, %.9g, %.9g" % (ids[(block, i, j, k)], i * H, j * H,
                                                         z0 + k * H))
    out.append("*ELEMENT_SOLID")
    element = 0
    for block in (1, 2):
        for k in range(n):
            for j in range(n):
                for i in range(n):
                    element += 1
                    corners = [ids[(block, i + a, j + b, k + c)] for (a, b, c) in
                               ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                                (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                    out.append(", ".join(str(x) for x in [element, block] + corners))
    out += ["*CONTACT", '"overlap"', "%10d%10d%10d" % (1, 0, 0),
            "%10d%10d%10d%10d%10.3e%10.3e" % (6, 2, 6, 1, 0.0, K),
            "%10d%10.3e%10d%10d%10.3e%10.3e" % (0, 0.0, 0, 0, 0.0, 5.0e-4),
            "%10d%10d%10d%10.3e%10d%10d" % (0, 0, 0, 0.0, 0, 2)]
    if relax:
        out += ["*CONTACT_PENETRATION_RELAXATION", "%10d" % 12, "%10d%10d" % (6, 2)]
    else:
        out += ["*BC_MOTION", "6, 1, 7, 0"]
    if include:
        out += ["*INCLUDE", include]
    out.append("*OUTPUT_NODE")
    out += ["0, %d" % ids[(1, i, j, k)] for k in (0, n) for j in (0, n) for i in (0, n)]
    out.append("*END")
    return "\n".join(out) + "\n", ids


def run(exe, text, work):
    with open(os.path.join(work, "deck.k"), "w") as f:
        f.write(text)
    result = subprocess.run([exe, "i=deck.k"], cwd=work, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=170)
    if result.returncode != 0:
        print(result.stdout.decode(errors="replace"))
        raise SystemExit("FAILED: exit code %d" % result.returncode)


def relocations(work):
    with open(os.path.join(work, FILE)) as f:
        lines = f.read().splitlines()
    if lines[0] != "*RELOCATE_NODE" or lines[-1] != "*END":
        raise SystemExit("FAILED: %s is framed by %r and %r" % (FILE, lines[0], lines[-1]))
    moved = {}
    for line in lines[1:-1]:
        if len(line) != 46:
            raise SystemExit("FAILED: line %r is not 46 characters" % line)
        fields = line.split(",")
        moved[int(fields[0])] = [number(v) for v in fields[1:]]
    return moved


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp(prefix="kestrom_relax_")
    problems = []
    try:
        if case == "apart":
            text, _ = deck(1.0e-3, True, n=1)
            run(exe, text, work)
            with open(os.path.join(work, FILE)) as f:
                if f.read() != "*RELOCATE_NODE\n*END\n":
                    problems.append("the file of a command without penetration holds lines")
        else:
            text, ids = deck(-OVERLAP, True)
            run(exe, text, work)
            moved = relocations(work)
            bottom = {ids[(2, i, j, 0)] for i in range(N + 1) for j in range(N + 1)}
            interior = {ids[(2, 1, 1, 1)]}  # moves freely, so it is listed too
            if set(moved) != bottom | interior:
                problems.append("moved nodes %s, expected the upper bottom face %s and %s"
                                % (sorted(moved), sorted(bottom), sorted(interior)))
            for node in bottom & set(moved):
                d = moved[node]
                if not (0.9 * OVERLAP <= d[2] <= 1.1 * OVERLAP) or \
                        abs(d[0]) + abs(d[1]) > 0.25 * OVERLAP:
                    problems.append("node %d moved by %s, expected (0, 0, %g)" % (node, d, OVERLAP))
            for r in rows(os.path.join(work, "node.out")):
                if any(r[5 + d] != 0.0 for d in range(3)):
                    problems.append("held node %d moved at t = %g" % (int(r[1]), r[0]))
                    break
            second = os.path.join(work, "second")
            os.mkdir(second)
            shutil.copy(os.path.join(work, FILE), second)
            text, _ = deck(-OVERLAP, False, FILE)
            run(exe, text, second)
            early = [r[14] for r in rows(os.path.join(second, "contact.out")) if r[0] <= 1.0e-3]
            if not early or max(early) > 0.05 * OVERLAP:
                problems.append("the second run starts with a penetration of %g, limit %g"
                                % (max(early or [0.0]), 0.05 * OVERLAP))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
