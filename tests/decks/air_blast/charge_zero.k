*KEYWORD
$ A charge of no mass: refused at its field (line 28, field 3).
*UNIT_SYSTEM
SI
*TIME
    2.0e-5       0.0       0.0     1e-6
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"cube"
1, 1
*NODE
1, 1.0, -0.0025, -0.0025
2, 1.005, -0.0025, -0.0025
3, 1.005, 0.0025, -0.0025
4, 1.0, 0.0025, -0.0025
5, 1.0, -0.0025, 0.0025
6, 1.005, -0.0025, 0.0025
7, 1.005, 0.0025, 0.0025
8, 1.0, 0.0025, 0.0025
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
$ Cards: id; type, id, mass, xc, yc, zc, table, levels;
$ offset, ground, end, negative, graze.
*LOAD_AIR_BLAST
"charge"
         7
         6         1       0.0       0.0       0.0       0.0         0         0
         1         0       0.0         1       0.0
*END
