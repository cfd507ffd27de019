*KEYWORD
$ One steel hexahedron of edge 0.125 m at rest: no load, no velocity. Its
$ node and element histories keep the deck's coordinates and zero motion,
$ stress and strain; each point's volume is an eighth of 0.125^3. Corners at
$ 0 and a power of two keep the Jacobian products free of round-off, so the
$ zeros are exact rather than of the order of 1e-21.
*TIME
$   t_end        sf
    1.0e-4       0.5
*OUTPUT
$  result     ascii      dump
    1.0e-3    4.0e-5    1.0e-3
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
*OUTPUT_NODE
$    type        id
         0         7
*OUTPUT_NODE
         0         1
*OUTPUT_ELEMENT
         4         1
*END
