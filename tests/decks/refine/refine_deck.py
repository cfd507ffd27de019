"""Decks of the refinement tests: bars and blocks of linear hexahedra, given
coarse with *REFINE or meshed finely by hand."""

RHO = 7850.0
E = 2.1e11
NU = 0.3
H = 1.0e-3  # edge of a fine element


def head(end_time, ascii_dt, materials=None):
    out = ["*KEYWORD",
           "*TIME", f"{end_time:.6e}, 0.0, 0.0, 0.0",
           "*OUTPUT", f"{end_time:.6e}, {ascii_dt:.6e}, 0.0",
           "*MAT_ELASTIC", '"steel"', f"1, {RHO}, {E}, {NU}"]
    out += materials or []
    return out


def block(nx, ny, nz, h, part_of, element_id=None):
    """NODE and ELEMENT_SOLID lines of an nx x ny x nz block of edge h from the
    origin (node IDs x fastest from 1); part_of(i, j, k) the part ID of a
    cell, element_id(i, j, k) its ID (running from 1 when not given)."""
    nid = lambda i, j, k: 1 + i + (nx + 1) * (j + (ny + 1) * k)
    out = ["*NODE"]
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                out.append(f"{nid(i, j, k)}, {i * h:.9e}, {j * h:.9e}, {k * h:.9e}")
    out.append("*ELEMENT_SOLID")
    e = 0
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                e += 1
                ids = [nid(i, j, k), nid(i + 1, j, k), nid(i + 1, j + 1, k), nid(i, j + 1, k),
                       nid(i, j, k + 1), nid(i + 1, j, k + 1), nid(i + 1, j + 1, k + 1),
                       nid(i, j + 1, k + 1)]
                eid = element_id(i, j, k) if element_id else e
                out.append(", ".join(str(v) for v in [eid, part_of(i, j, k)] + ids))
    return out


def moving_bar(layers, refined, stations, end_time, ascii_dt, speed=10.0):
    """A bar along z of 2 x 2 x 2 layers elements of edge H: its upper half (the
    part of ID 2) starts at `speed` along z, its lower half (ID 1) at rest, so
    that two waves run from the middle. Refined: given as 1 x 1 x layers
    elements of edge 2 H and *REFINE at level 2. stations: coarse cell layers
    whose element is written to element.out; the first child of a refined
    element keeps the element's ID and lies at its first corner, where the
    hand-meshed bar gives its element that ID."""
    parts = ["*PART", '"rest"', "1, 1", "*PART", '"moving"', "2, 1"]
    out = head(end_time, ascii_dt, parts)
    if refined:
        out += block(1, 1, layers, 2 * H, lambda i, j, k: 1 if k < layers // 2 else 2)
        out += ["*REFINE", "100, 0, 2"]
        ids = [k + 1 for k in stations]
    else:
        first = {(0, 0, 2 * k): k + 1 for k in range(layers)}
        counter = [layers]

        def element_id(i, j, k):
            if (i, j, k) in first:
                return first[(i, j, k)]
            counter[0] += 1
            return counter[0]

        out += block(2, 2, 2 * layers, H, lambda i, j, k: 1 if k < layers else 2, element_id)
        ids = [k + 1 for k in stations]
    out += ["*INITIAL_VELOCITY", f"6, 2, 0.0, 0.0, {speed:.6e}", "0.0, 0.0, 0.0"]
    for e in ids:
        out += ["*OUTPUT_ELEMENT", f"4, {e}"]
    out.append("*END")
    return "\n".join(out) + "\n"
