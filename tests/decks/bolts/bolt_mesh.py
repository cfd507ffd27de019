"""Meshes of bolts, nuts and plates for the bolt decks and benchmarks:
bodies of revolution about an axis along z, meshed with hexahedra on an
O-grid (an inner square of m x m cells and rings mapped to the circle), and
rectangular plates with a square or round hole."""
import math


class Writer:
    def __init__(self, first_node=1, first_element=1):
        self.nodes, self.elements = [], []
        self.next_node, self.next_element = first_node, first_element

    def node(self, x, y, z):
        self.nodes.append("%d, %.12g, %.12g, %.12g" % (self.next_node, x, y, z))
        self.next_node += 1
        return self.next_node - 1

    def hex(self, part, n):
        self.elements.append("%d, %d, %s" % (self.next_element, part, ", ".join(map(str, n))))
        self.next_element += 1

    def text(self):
        return ["*NODE"] + self.nodes + ["*ELEMENT_SOLID"] + self.elements


def _square(p, m, a):
    s = 2.0 * a / m
    if p < m:
        return -a + s * p, -a
    if p < 2 * m:
        return a, -a + s * (p - m)
    if p < 3 * m:
        return a - s * (p - 2 * m), a
    return -a, a - s * (p - 3 * m)


def _square_index(p, m):
    if p < m:
        return p, 0
    if p < 2 * m:
        return m, p - m
    if p < 3 * m:
        return m - (p - 2 * m), m
    return 0, m - (p - 3 * m)


def body(w, part, radii, z, cx=0.0, cy=0.0, m=4, core=True, keep=lambda t, k: True):
    """A body of revolution: ring boundaries at `radii` (with `core`, an
    O-grid core inside radii[0]), z levels `z`; keep(t, k) keeps ring cell t
    (the core: t = -1, its transition ring t = 0) in layer k."""
    perimeter = 4 * m
    a = 0.4 * radii[0]
    rings = len(radii)
    core_id, ring_id = [], []
    for zk in z:
        cid, rid = {}, {}
        if core:
            for j in range(m + 1):
                for i in range(m + 1):
                    x, y = -a + 2.0 * a * i / m, -a + 2.0 * a * j / m
                    cid[(i, j)] = w.node(cx + x, cy + y, zk)
        for t in range(1 if core else 0, rings + 1 if core else rings):
            radius = radii[t - 1] if core else radii[t]
            for p in range(perimeter):
                sx, sy = _square(p, m, a)
                length = math.hypot(sx, sy)
                x = 0.0 if sx == 0.0 else radius * sx / length
                y = 0.0 if sy == 0.0 else radius * sy / length
                rid[(t, p)] = w.node(cx + x, cy + y, zk)
        if core:
            for p in range(perimeter):
                rid[(0, p)] = cid[_square_index(p, m)]
        core_id.append(cid)
        ring_id.append(rid)
    for k in range(len(z) - 1):
        if core and keep(-1, k):
            for j in range(m):
                for i in range(m):
                    c = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                    w.hex(part, [core_id[k][q] for q in c] + [core_id[k + 1][q] for q in c])
        for t in range(rings if core else rings - 1):
            if not keep(t, k):
                continue
            for p in range(perimeter):
                q1 = (p + 1) % perimeter
                c = [(t, p), (t + 1, p), (t + 1, q1), (t, q1)]
                w.hex(part, [ring_id[k][q] for q in c] + [ring_id[k + 1][q] for q in c])


def levels(z0, z1, n):
    return [z0 + (z1 - z0) * k / n for k in range(n + 1)]


def bolt(w, part, r, head_r, head_h, length, cx=0.0, cy=0.0, z0=0.0, shank_layers=8,
         head_layers=2, m=4):
    """A bolt along +z: head z in [z0 - head_h, z0], shank [z0, z0 + length]."""
    z = levels(z0 - head_h, z0, head_layers) + levels(z0, z0 + length, shank_layers)[1:]
    body(w, part, [r, head_r], z, cx, cy, m, True,
         lambda t, k: t < 1 or k < head_layers)


def ring(w, part, r_in, r_out, z0, z1, cx=0.0, cy=0.0, layers=2, rings=2, m=4):
    """A ring (a nut, or a plate around a hole) of hexahedra."""
    radii = [r_in + (r_out - r_in) * t / rings for t in range(rings + 1)]
    body(w, part, radii, levels(z0, z1, layers), cx, cy, m, False)
