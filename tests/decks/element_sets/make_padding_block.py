#!/usr/bin/env python3
"""Writes padding_block.k and the element set files it must produce.

A 5 x 5 x 5 block of linear hexahedra (IDs 1..125, x fastest) is stretched
along x. The centre element (part 1) yields at once; the rest (part 2) stays
elastic. Three commands take every part with a material (part set -100) with
the function epsp and paddings 0, 1 and 2: the centre element alone, its
27-element neighbourhood and the whole block. A fourth lists part 1 only with
padding 2: its neighbours lie in part 2, so the set stays the centre element.
"""
N = 5
H = 0.01


def nid(i, j, k):
    return 1 + i + (N + 1) * (j + (N + 1) * k)


def eid(i, j, k):
    return 1 + i + N * (j + N * k)


def part(i, j, k):
    if (i, j, k) == (2, 2, 2):
        return 1
    return 2


# (command ID, padding, (entity type, entity ID))
COMMANDS = ((7, 0, (7, -100)), (8, 1, (7, -100)), (9, 2, (7, -100)), (10, 2, (6, 1)))


def set_file(cmd_id, ids):
    lines = ["*SET_ELEMENT", f"{cmd_id:8d}"]
    for s in range(0, len(ids), 8):
        lines.append("".join(f"{e:10d}" for e in ids[s:s + 8]))
    lines.append("*END")
    return "\n".join(lines) + "\n"


with open("padding_block.k", "w") as out:
    out.write("""*KEYWORD
$ Written by make_padding_block.py: a 5 x 5 x 5 hexahedral block stretched
$ along x; the centre element (part 1) yields, part 2 stays elastic.
*TIME
    2.0e-5       0.5
*OUTPUT
    1.0e-3    1.0e-5
*MAT_JC
"soft"
1, 7800.0, 2.0e11, 0.3
1.0e3, 0.0, 1.0, 0.0, 1.0, 1800.0, 0.0, 1.0
*MAT_ELASTIC
"hard"
2, 7800.0, 2.0e11, 0.3
*PART
"centre"
1, 1
*PART
"block"
2, 2
*FUNCTION
"plastic"
         5
epsp
*NODE
""")
    for k in range(N + 1):
        for j in range(N + 1):
            for i in range(N + 1):
                out.write(f"{nid(i, j, k)}, {i * H:.3f}, {j * H:.3f}, {k * H:.3f}\n")
    out.write("*ELEMENT_SOLID\n")
    for k in range(N):
        for j in range(N):
            for i in range(N):
                n = [nid(i, j, k), nid(i + 1, j, k), nid(i + 1, j + 1, k), nid(i, j + 1, k),
                     nid(i, j, k + 1), nid(i + 1, j, k + 1), nid(i + 1, j + 1, k + 1),
                     nid(i, j + 1, k + 1)]
                out.write(f"{eid(i, j, k):8d}{part(i, j, k):8d}" + "".join(f"{x:8d}" for x in n) + "\n")
    for p in (1, 2):
        out.write("*INITIAL_VELOCITY\n")
        out.write(f"         6         {p}       0.0       0.0       0.0\n")
        out.write("       0.0       0.0       0.0     100.0       0.0       0.0\n")
    for cmd_id, padding, entity in COMMANDS:
        out.write(f'*DEFINE_ELEMENT_SET\n"padding {padding}"\n{cmd_id:10d}\n')
        out.write(f"{entity[0]:10d}{entity[1]:10d}         5{padding:10d}\n")
    out.write("*END\n")

for cmd_id, padding, entity in COMMANDS:
    listed = (1, 2) if entity[0] == 7 else (entity[1],)
    ids = sorted(eid(i, j, k) for i in range(N) for j in range(N) for k in range(N)
                 if max(abs(i - 2), abs(j - 2), abs(k - 2)) <= padding and part(i, j, k) in listed)
    with open(f"element_set_{cmd_id}.txt", "w") as f:
        f.write(set_file(cmd_id, ids))

# 901 parts with a material: the part list of a command holds at most 900.
with open("many_parts.k", "w") as out:
    out.write("*KEYWORD\n$ Written by make_padding_block.py: 901 parts in one part list.\n")
    out.write("*TIME\n    1.0e-5\n*MAT_ELASTIC\n1, 7800.0, 2.0e11, 0.3\n")
    for p in range(1, 902):
        out.write(f"*PART\n{p}, 1\n")
    out.write("*NODE\n1, 0.0, 0.0, 0.0\n*FUNCTION\n         5\nepsp\n")
    out.write("*DEFINE_ELEMENT_SET\n         3\n         7      -100         5         0\n")
    out.write("*DEFINE_ELEMENT_SET\n         4\n         6         1        55         0\n*END\n")
