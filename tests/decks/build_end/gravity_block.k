*KEYWORD
$ One elastic linear hexahedron under gravity along +y (a positive value pulls
$ towards -y; the scale -1 reverses it).
*TIME
0.01, 0.0, 0.0, 1.0e-4
*CURVE
        42       1.0       1.0
                 0.0                9.81
                 1.0                9.81
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*PART
"block"
1, 1
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*LOAD_GRAVITY
2, 42, 0, 0, -1.0
*END
