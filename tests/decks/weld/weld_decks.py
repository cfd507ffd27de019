"""Decks of two plates meeting at a right angle, with WELD commands along
their joint, and readers of the written "weld.k"."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trim"))

HEAD = """*KEYWORD
*TIME
{end}
*MAT_ELASTIC
"steel"
1, 7850.0, 2.1e11, 0.3
*PART
"base"
1, 1
*PART
"web"
2, 1
"""


def block(first_node, first_element, part, n, lower, size):
    """A structured block of hexahedra: NODE and ELEMENT_SOLID lines and a
    map from the grid index (i, j, k) to the node ID."""
    ids, nodes, elements = {}, [], []
    nid = first_node
    for k in range(n[2] + 1):
        for j in range(n[1] + 1):
            for i in range(n[0] + 1):
                ids[(i, j, k)] = nid
                x = [lower[a] + (i, j, k)[a] * size[a] for a in range(3)]
                nodes.append(f"{nid}, {x[0]!r}, {x[1]!r}, {x[2]!r}")
                nid += 1
    eid = first_element
    for k in range(n[2]):
        for j in range(n[1]):
            for i in range(n[0]):
                c = [ids[(i, j, k)], ids[(i + 1, j, k)], ids[(i + 1, j + 1, k)], ids[(i, j + 1, k)],
                     ids[(i, j, k + 1)], ids[(i + 1, j, k + 1)], ids[(i + 1, j + 1, k + 1)],
                     ids[(i, j + 1, k + 1)]]
                elements.append(", ".join(str(v) for v in [eid, part] + c))
                eid += 1
    return nodes, elements, ids


def cubic_block(first_node, first_element, part, n, lower, size):
    """As block, of cubic hexahedra (64 nodes on a grid of thirds); the map
    holds the element corner nodes under (i, j, k)."""
    from run_trim_case import HEXC
    g = [3 * m + 1 for m in n]
    nid = lambda i, j, k: first_node + i + g[0] * (j + g[1] * k)  # noqa: E731
    nodes = []
    for k in range(g[2]):
        for j in range(g[1]):
            for i in range(g[0]):
                x = [lower[a] + (i, j, k)[a] * size[a] / 3.0 for a in range(3)]
                nodes.append(f"{nid(i, j, k)}, {x[0]!r}, {x[1]!r}, {x[2]!r}")
    elements, eid = ["*ELEMENT_CHEX"], first_element
    for k in range(n[2]):
        for j in range(n[1]):
            for i in range(n[0]):
                ids = [nid(3 * i + (a + 3) // 2, 3 * j + (b + 3) // 2, 3 * k + (c + 3) // 2) for a, b, c in HEXC]
                elements.append(f"{eid}, {part}")
                elements += [", ".join(str(v) for v in ids[r:r + 10]) for r in range(0, 64, 10)]
                eid += 1
    corners = {(i, j, k): nid(3 * i, 3 * j, 3 * k) for i in range(n[0] + 1) for j in range(n[1] + 1)
               for k in range(n[2] + 1)}
    return nodes, elements, corners


def plates(cubic=False):
    """A base plate x 0..4, y 0..4, z 0..1 and a web x 0..1, y 0..4, z 1..4
    standing on it with nodes of its own; elements of size 1. The joint runs
    along y at x = 1, z = 1; the web's nodes there are ids_web[(1, j, 0)]."""
    if cubic:
        bn, be, base = cubic_block(1, 1, 1, (4, 4, 1), (0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
        wn, we, web = cubic_block(1001, 1001, 2, (1, 4, 3), (0.0, 0.0, 1.0), (1.0, 1.0, 1.0))
        return "*NODE\n" + "\n".join(bn + wn) + "\n" + "\n".join(be + we) + "\n", base, web
    bn, be, base = block(1, 1, 1, (4, 4, 1), (0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
    wn, we, web = block(1001, 1001, 2, (1, 4, 3), (0.0, 0.0, 1.0), (1.0, 1.0, 1.0))
    text = "*NODE\n" + "\n".join(bn + wn) + "\n*ELEMENT_SOLID\n" + "\n".join(be + we) + "\n"
    return text, base, web


def column(nx=2, ny=2):
    """A base plate x, y 0..6, z 0..1 and a column x 2..2+nx, y 2..2+ny,
    z 1..3 on it (elements of size 1) with nodes of its own; its foot node
    (i, j) is foot[(i, j)]."""
    bn, be, base = block(1, 1, 1, (6, 6, 1), (0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
    cn, ce, col = block(1001, 1001, 2, (nx, ny, 2), (2.0, 2.0, 1.0), (1.0, 1.0, 1.0))
    text = "*NODE\n" + "\n".join(bn + cn) + "\n*ELEMENT_SOLID\n" + "\n".join(be + ce) + "\n"
    foot = {(i, j): col[(i, j, 0)] for i in range(nx + 1) for j in range(ny + 1)}
    return text, foot


def node_set(set_id, members):
    lines = ["*SET_NODE", str(set_id)]
    for i in range(0, len(members), 8):
        lines.append(", ".join(str(m) for m in members[i:i + 8]))
    return "\n".join(lines) + "\n"


def weld(set_id, section, part, elements, throat, offset=0.0, node1=0, node2=0, bend2=0, bend1=0):
    return (f"*WELD\n{set_id}, {section}, {part}, {elements}, {throat!r}, {offset!r}, {node1}, {node2}\n"
            f"{bend2}, {bend1}\n")


def run(kestrom, folder, deck, name="deck.k", extra=()):
    with open(os.path.join(folder, name), "w") as f:
        f.write(deck)
    return subprocess.run([kestrom, f"i={name}", *extra], cwd=folder, capture_output=True, text=True,
                          timeout=240)


def read_weld(path):
    """The blocks of a weld file: [(nodes {id: (x, y, z)}, elements [[id, part, n1..n8]])]."""
    blocks, mode = [], None
    with open(path) as f:
        lines = f.read().splitlines()
    for line in lines:
        if line == "*NODE":
            blocks.append(({}, []))
            mode = "n"
        elif line == "*ELEMENT_SOLID":
            mode = "e"
        elif line == "*END":
            mode = None
        elif mode == "n":
            blocks[-1][0][int(line[:8])] = tuple(float(line[8 + 16 * a:24 + 16 * a]) for a in range(3))
        elif mode == "e":
            blocks[-1][1].append([int(line[8 * w:8 * w + 8]) for w in range(10)])
    return blocks, lines


def hex_volume(x):
    """Volume of a trilinear hexahedron (degenerate corners allowed) by the
    24 tetrahedra of its faces' centre points around the body centre."""
    faces = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    c = [sum(p[a] for p in x) / 8.0 for a in range(3)]
    v = 0.0
    for face in faces:
        m = [sum(x[i][a] for i in face) / 4.0 for a in range(3)]
        for q in range(4):
            a, b = x[face[q]], x[face[(q + 1) % 4]]
            u = [a[i] - c[i] for i in range(3)]
            w = [b[i] - c[i] for i in range(3)]
            z = [m[i] - c[i] for i in range(3)]
            v += (u[0] * (w[1] * z[2] - w[2] * z[1]) - u[1] * (w[0] * z[2] - w[2] * z[0]) +
                  u[2] * (w[0] * z[1] - w[1] * z[0])) / 6.0
    return v


def volumes(block_):
    nodes, elements = block_
    return [hex_volume([nodes[n] for n in e[2:]]) for e in elements]
