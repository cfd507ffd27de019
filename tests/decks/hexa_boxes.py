"""Boxes of linear hexahedra for the deck checkers: node and element lines."""


def box(out, ids, block, origin, counts, sizes, digits=9):
    """Nodes of a box of linear hexahedra (counts elements along x, y, z)."""
    nx, ny, nz = counts
    form = "%%d, %%.%dg, %%.%dg, %%.%dg" % (digits, digits, digits)
    for kz in range(nz + 1):
        for jy in range(ny + 1):
            for ix in range(nx + 1):
                ids[(block, ix, jy, kz)] = len(ids) + 1
                out.append(form % (len(ids), origin[0] + ix * sizes[0],
                                   origin[1] + jy * sizes[1], origin[2] + kz * sizes[2]))


def box_elements(out, ids, block, counts, first, part=None):
    """Elements of a box made by box(), numbered from first + 1, in part
    (the block number when none is given); returns the last element ID."""
    nx, ny, nz = counts
    element = first
    for kz in range(nz):
        for jy in range(ny):
            for ix in range(nx):
                element += 1
                corners = [ids[(block, ix + a, jy + b, kz + c)] for (a, b, c) in
                           ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
                            (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1))]
                out.append(", ".join(str(x) for x in
                                     [element, block if part is None else part] + corners))
    return element
