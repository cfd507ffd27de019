*KEYWORD
$ One elastic linear hexahedron of steel, no unit system, SI values, and nothing else: the run
$ writes the ASCII result files energy.out, dt.out and part.out.
*TIME
$   t_end        sf
    2.0e-5       0.5
*OUTPUT
$  result     ascii      dump
       1.0    4.0e-6       1.0
*PART
"cube"
1, 1
*MAT_ELASTIC
1, 7850.0, 2.1e11, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*END
