# Generator of quadratic_tube.k (run: python3 make_tube.py).
# Writes quadratic_tube.k: a tube of inner radius 1.0 m and outer radius 1.2 m,
# 0.4 m long, of 24 27-node hexahedra (one through the wall), with two
# thickness sensors in its wall away from the middle of their faces.
import math
a, b, length, around = 1.0, 1.2, 0.4, 24
corners = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1),
           (-1, 1, 1), (0, -1, -1), (1, 0, -1), (0, 1, -1), (-1, 0, -1), (0, -1, 1), (1, 0, 1),
           (0, 1, 1), (-1, 0, 1), (-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0), (-1, 0, 0),
           (1, 0, 0), (0, -1, 0), (0, 1, 0), (0, 0, -1), (0, 0, 1), (0, 0, 0)]
steps = 2 * around
def nid(i, j, k):
    return 1 + i + 3 * ((j % steps) + steps * k)
out = ["*KEYWORD",
       "$ A tube of inner radius a = 1.0 m and outer radius b = 1.2 m, 0.4 m long,",
       "$ of 24 quadratic 27-node hexahedra with their mid-side nodes on the",
       "$ circles. Two sensors in the middle of an element, 7.5 degrees round:",
       "$ sensor 1 at r = 1.05 m searches the wall without a direction (nearest face by",
       "$ projection onto the curved faces); sensor 2 at r = 1.15 m prefers the radial",
       "$ direction. Both measure b - a = 0.2 m.",
       "*TIME", "$   t_end        sf", "    2.0e-4       0.5",
       "*OUTPUT", "$  result     ascii      dump", "    1.0e-2    5.0e-5    1.0e-2",
       "*PART", '"tube"', "1, 1",
       "*MAT_ELASTIC", "1, 7850.0, 2.1e11, 0.3", "*NODE"]
for k in range(3):
    for j in range(steps):
        for i in range(3):
            r = a + i * (b - a) / 2
            t = j * 2 * math.pi / steps
            out.append(f"{nid(i, j, k)}, {r * math.cos(t):.15g}, {r * math.sin(t):.15g}, "
                       f"{k * length / 2:.15g}")
out.append("*ELEMENT_QHEX")
for m in range(around):
    nodes = [nid(x + 1, 2 * m + y + 1, z + 1) for (x, y, z) in corners]
    out.append(f"{m + 1:8d}{1:8d}")
    for row in (nodes[:10], nodes[10:20], nodes[20:]):
        out.append("".join(f"{n:8d}" for n in row))
theta = math.radians(0.5 * 15.0)
for sid, r, direction in ((1, 1.05, (0.0, 0.0, 0.0)),
                          (2, 1.15, (math.cos(theta), math.sin(theta), 0.0))):
    out.append("*OUTPUT_SENSOR_THICKNESS")
    out.append(f'"wall at r = {r}"')
    out.append(f"{sid:10d}{1:10d}{r * math.cos(theta):10.7f}{r * math.sin(theta):10.7f}"
               f"{0.2:10.3f}{0:10d}{0.0:10.3f}{0.0:10.3f}")
    out.append("".join(f"{v:10.7f}" for v in direction))
out.append("*END")
open("quadratic_tube.k", "w").write("\n".join(out) + "\n")
