*KEYWORD
$ One elastic hexahedron of 10 mm edge with node values of a material frame
$ and a wrapped material direction along z (through the point (1, 1, 0)):
$ its four side faces have the wall thickness 0.01, the deviation 0 and equal
$ areas, so the first in local order, the face x = 0, gives e3 = (-1, 0, 0);
$ e1 = (0, 0, 1) and e2 = e3 x e1 = (0, 1, 0).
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
*INITIAL_MATERIAL_DIRECTION_WRAP
"wrapped"
$       id    entity        id
        12         6         1
$      px0       py0       pz0        ax        ay        az     angle      echo
       1.0       1.0       0.0       0.0       0.0       1.0       0.0       1.0
*END
