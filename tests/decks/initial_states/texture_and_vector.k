*KEYWORD
$ One elastic hexahedron with node values of a material frame and a vector
$ direction command whose frames are echoed to the side file.
*TIME
    1.0e-6
*PART
"block"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*NODE
1, 0.00, 0.00, 0.00
2, 0.01, 0.00, 0.00
3, 0.01, 0.01, 0.00
4, 0.00, 0.01, 0.00
5, 0.00, 0.00, 0.01
6, 0.01, 0.00, 0.01
7, 0.01, 0.01, 0.01
8, 0.00, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_STATE_TEXTURE
$    node        ax        ay        az        bx        by        bz
         1       1.0       0.0       0.0       0.0       1.0       0.0
         2       1.0       0.0       0.0       0.0       1.0       0.0
        99       1.0       0.0       0.0       0.0       1.0       0.0
*INITIAL_MATERIAL_DIRECTION_VECTOR
"rolled"
$       id    entity        id
        12         6         1
$       x1        x2        x3        y1        y2        y3                echo
       1.0       1.0       0.0       0.0       0.0       2.0       0.0       1.0
*END
