*KEYWORD
$ One steel hexahedron of edge 0.125 m moving at v0 = (8, -4, 2) m/s with
$ three sensors: 5 at the centre, 6 at a parametric x of 0.9995 (it snaps
$ onto the face x = 0.125), 7 searched over all parts.
*TIME
$   t_end        sf
    1.0e-4       0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    2.0e-5    1.0e-3
*PART
"block"
1, 1
*MAT_ELASTIC
1, 8000.0, 2.0e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.125, 0.0, 0.0
3, 0.125, 0.125, 0.0
4, 0.0, 0.125, 0.0
5, 0.0, 0.0, 0.125
6, 0.125, 0.0, 0.125
7, 0.125, 0.125, 0.125
8, 0.0, 0.125, 0.125
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_VELOCITY
6, 1, 8.0, -4.0, 2.0
*OUTPUT_SENSOR
"centre"
$      id      part        x0        y0        z0    radius
         5         1    0.0625    0.0625    0.0625
*OUTPUT_SENSOR
"on the face"
6, 1, 0.12496875, 0.0625, 0.0625
*OUTPUT_SENSOR
7, 0, 0.03125, 0.09375, 0.03125
*END
