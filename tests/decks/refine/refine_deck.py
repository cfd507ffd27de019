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


def block(nx, ny, nz, h, part_of, element_id=None, hz=None):
    """NODE and ELEMENT_SOLID lines of an nx x ny x nz block of edge h from the
    origin (node IDs x fastest from 1), its cells hz high along z when given;
    part_of(i, j, k) the part ID of a cell, element_id(i, j, k) its ID
    (running from 1 when not given)."""
    hz = h if hz is None else hz
    nid = lambda i, j, k: 1 + i + (nx + 1) * (j + (ny + 1) * k)
    out = ["*NODE"]
    for k in range(nz + 1):
        for j in range(ny + 1):
            for i in range(nx + 1):
                out.append(f"{nid(i, j, k)}, {i * h:.9e}, {j * h:.9e}, {k * hz:.9e}")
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


def stretched_block(rate, end_time, ascii_dt, n=2):
    """A 2n x n x n block of elements of edge 2 H pulled along x at a uniform
    strain rate: its x = 0 face held along x, its x = 2n (2 H) face moved at
    rate x its length, every node starting on the uniform velocity field
    rate x, Poisson's ratio 0 (the exact answer is a uniform stress rate x E
    x time). The half x < n (the part of ID 1) is refined at level 2, the
    other half (ID 2) not: the hanging nodes of the interface are tied to the
    coarse faces. element.out holds every element."""
    materials = ["*MAT_ELASTIC", '"plain"', f"2, {RHO}, {E}, 0.0",
                 "*PART", '"fine"', "1, 2", "*PART", '"coarse"', "2, 2",
                 "*CURVE", "42", "0.0, 1.0", "1.0, 1.0"]
    out = head(end_time, ascii_dt, materials)
    nx, h = 2 * n, 2 * H
    nid = lambda i, j, k: 1 + i + (nx + 1) * (j + (n + 1) * k)
    mesh = block(nx, n, n, h, lambda i, j, k: 1 if i < n else 2)
    # The x = 0 face is held along x (constraint code 1).
    held = {nid(0, j, k) for j in range(n + 1) for k in range(n + 1)}
    for a, line in enumerate(mesh):
        if line == "*ELEMENT_SOLID":
            break
        if a > 0 and int(line.split(",")[0]) in held:
            mesh[a] = line + ", 1"
    out += mesh
    end = [nid(nx, j, k) for k in range(n + 1) for j in range(n + 1)]
    out += ["*SET_NODE", '"end"', "1"]
    out += [", ".join(str(v) for v in end[a:a + 8]) for a in range(0, len(end), 8)]
    length = nx * h
    out += ["*BC_MOTION", "1, 1", f"1, 1, 42, {rate * length:.12e}"]
    for part in (1, 2):
        out += ["*INITIAL_VELOCITY", f"6, {part}, 0.0, 0.0, 0.0",
                f"0.0, 0.0, 0.0, {rate:.12e}, 0.0, 0.0"]
    out += ["*REFINE", "6, 1, 2"]
    elements = nx * n * n
    fine = (elements // 2) * 8
    for e in range(1, elements + 1 + fine - elements // 2):
        out += ["*OUTPUT_ELEMENT", f"4, {e}"]
    out.append("*END")
    return "\n".join(out) + "\n"


def plate_to_collapse(nx, ny, layers, hz, commands):
    """An nx x ny plate of unit cells, `layers` elements of height hz through
    its thickness (the part of ID 1), with the given COLLAPSE_PART_THICKNESS records
    (entity type, ID); a run of a few cycles."""
    out = head(1.0e-7, 1.0e-7, ["*PART", '"plate"', "1, 1"])
    out += block(nx, ny, layers, 1.0, lambda i, j, k: 1, hz=hz)
    for n, (kind, ident) in enumerate(commands, start=1):
        out += ["*COLLAPSE_PART_THICKNESS", f'"collapse {n}"', f"{n}", f"{kind}, {ident}"]
    out.append("*END")
    return "\n".join(out) + "\n"
