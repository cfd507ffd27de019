"""Decks of the crack tests: a 2 x 2 x n bar of linear hexahedra pulled at both ends."""
import math

RHO = 7850.0
E = 2.1e11
SIGMA_C = 1.0e8  # tensile strength: the strain criterion fails at sigma_c / E
H = 1.0e-3  # element edge
C = math.sqrt(E / RHO)


def node_id(i, j, k):
    return 1 + i + 3 * (j + 3 * k)


# The damage properties of the splittable material, both failing at sigma_c
# in the bar's uniaxial stress: the tensile strain sigma_c / E, or the brittle
# measure S = (s_1 - (1 - b_s) p) / sigma_s, with b_s = 0 the largest principal
# stress over the strength (t_s = 0: S is the present ratio), with failure
# type 3.
DAMAGE = {
    "strain": ["*PROP_DAMAGE_STRAIN", '"tensile strain"', "3, 3", f"0.0, {SIGMA_C / E:.12e}"],
    "brittle": ["*PROP_DAMAGE_BRITTLE", '"brittle"', "3, 3",
                f"{SIGMA_C:.12e}, 0.0, 0.0, 0.0, 0.0"],
}


def bar(layers, splittable, speed, ramp, end_time, result=0.0, ascii_dt=1.0e-8, dump=0.0,
        middle_parts=False, damage="strain"):
    """The bar along z: element layers `splittable` (1-based) of the splittable
    part (ID 1), the others of the elastic part (ID 2) without damage; its ends
    pulled apart at +-speed after a linear ramp of `ramp`. With middle_parts
    the upper half of the splittable layers forms the part of ID 3, of the
    same material. damage: the key of the splittable material's property in
    DAMAGE."""
    out = ["*KEYWORD",
           "*TIME", f"{end_time:.6e}, 0.0, 0.0, 0.0",
           "*OUTPUT", f"{result:.6e}, {ascii_dt:.6e}, {dump:.6e}",
           "*CURVE", "42", "0.0, 0.0", f"{ramp:.6e}, 1.0", "1.0, 1.0",
           "*MAT_ELASTIC", '"splittable"', f"1, {RHO}, {E}, 0.0, 3"] + DAMAGE[damage] + [
           "*MAT_ELASTIC", '"elastic"', f"2, {RHO}, {E}, 0.0",
           "*PART", '"splittable"', "1, 1",
           "*PART", '"elastic"', "2, 2"]
    if middle_parts:
        out += ["*PART", '"splittable upper"', "3, 1"]
    out += bar_mesh(layers, speed, lambda k: (
        (3 if middle_parts and 2 * (k + 1) > layers + 1 else 1) if k + 1 in splittable else 2))
    out.append("*END")
    return "\n".join(out) + "\n"


def bar_mesh(layers, speed, part_of):
    """NODE, ELEMENT_SOLID, the two end node sets and their BC_MOTION of the
    2 x 2 x layers bar along z: element layer k (from 0) in part part_of(k),
    the ends pulled apart at +-speed on curve 42."""
    out = ["*NODE"]
    for k in range(layers + 1):
        for j in range(3):
            for i in range(3):
                out.append(f"{node_id(i, j, k)}, {i * H:.6e}, {j * H:.6e}, {k * H:.6e}")
    out.append("*ELEMENT_SOLID")
    e = 1
    for k in range(layers):
        for j in range(2):
            for i in range(2):
                n = [node_id(i, j, k), node_id(i + 1, j, k), node_id(i + 1, j + 1, k),
                     node_id(i, j + 1, k), node_id(i, j, k + 1), node_id(i + 1, j, k + 1),
                     node_id(i + 1, j + 1, k + 1), node_id(i, j + 1, k + 1)]
                out.append(", ".join(str(v) for v in [e, part_of(k)] + n))
                e += 1
    for set_id, k in ((1, 0), (2, layers)):
        ids = [node_id(i, j, k) for j in range(3) for i in range(3)]
        out += ["*SET_NODE", f'"end {set_id}"', f"{set_id}"]
        out += [", ".join(str(v) for v in ids[a:a + 8]) for a in range(0, len(ids), 8)]
    for set_id, sign in ((1, -1.0), (2, 1.0)):
        out += ["*BC_MOTION", f"1, {set_id}", f"1, 3, 42, {sign * speed:.12e}"]
    return out


# The six tetrahedra of a cube around its diagonal from corner (0, 0, 0) to
# (1, 1, 1), one per order of the axes: neighbouring cubes share their faces.
_KUHN = ((0, 1, 2), (0, 2, 1), (1, 0, 2), (1, 2, 0), (2, 0, 1), (2, 1, 0))


def _tetrahedra(i, j, k, nid):
    for order in _KUHN:
        corner = [i, j, k]
        points = [tuple(corner)]
        for axis in order:
            corner[axis] += 1
            points.append(tuple(corner))
        a, b, c, d = points
        u, v, w = ([q[x] - a[x] for x in range(3)] for q in (b, c, d))
        volume = (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                  u[2] * (v[0] * w[1] - v[1] * w[0]))
        if volume < 0:
            b, c = c, b
        yield [nid(*q) for q in (a, b, c, d)]


def block(n, spin, rate, end_time, ascii_dt=1.0e-12, nu=0.0, tetrahedra=False, damage=True,
          step_curve=None):
    """A free n x n x n block of the splittable material (Poisson's ratio nu),
    spinning about z and stretching in all directions about its centre; of
    hexahedra, or of six tetrahedra per cube. Without damage the material
    never fails. step_curve: (time, step) points of a largest time step."""
    m = n + 1
    nid = lambda i, j, k: 1 + i + m * (j + m * k)
    centre = 0.5 * n * H
    curve = step_curve is not None
    out = ["*KEYWORD",
           "*TIME", f"{end_time:.6e}, 0.0, 0.0, 0.0" + (", 0.0, 0.0, 7" if curve else ""),
           "*OUTPUT", f"{end_time:.6e}, {ascii_dt:.6e}, 0.0"]
    if curve:
        out += ["*CURVE", "7"] + [f"{t:.9e}, {dt:.9e}" for t, dt in step_curve]
    if damage:
        out += ["*MAT_ELASTIC", '"splittable"', f"1, {RHO}, {E}, {nu}, 3",
                "*PROP_DAMAGE_STRAIN", '"tensile strain"', "3, 3", f"0.0, {SIGMA_C / E:.12e}"]
    else:
        out += ["*MAT_ELASTIC", '"elastic"', f"1, {RHO}, {E}, {nu}"]
    out += ["*PART", '"block"', "1, 1",
            "*INITIAL_VELOCITY", f"6, 1, 0.0, 0.0, 0.0, 0.0, 0.0, {spin:.6e}",
            f"{centre:.6e}, {centre:.6e}, {centre:.6e}, {rate:.6e}, {rate:.6e}, {rate:.6e}",
            "*NODE"]
    for k in range(m):
        for j in range(m):
            for i in range(m):
                out.append(f"{nid(i, j, k)}, {i * H:.6e}, {j * H:.6e}, {k * H:.6e}")
    out.append("*ELEMENT_LTET" if tetrahedra else "*ELEMENT_SOLID")
    e = 1
    for k in range(n):
        for j in range(n):
            for i in range(n):
                if tetrahedra:
                    for ids in _tetrahedra(i, j, k, nid):
                        out.append(", ".join(str(v) for v in [e, 1] + ids))
                        e += 1
                    continue
                ids = [nid(i, j, k), nid(i + 1, j, k), nid(i + 1, j + 1, k), nid(i, j + 1, k),
                       nid(i, j, k + 1), nid(i + 1, j, k + 1), nid(i + 1, j + 1, k + 1),
                       nid(i, j + 1, k + 1)]
                out.append(", ".join(str(v) for v in [e, 1] + ids))
                e += 1
    out.append("*END")
    return "\n".join(out) + "\n"
