*KEYWORD
$ One elastic linear hexahedron of steel, mm, kg, ms, and nothing else: the run
$ writes the ASCII result files energy.out, dt.out and part.out.
*UNIT_SYSTEM
5
*TIME
$   t_end        sf
    2.0e-2       0.5
*OUTPUT
$  result     ascii      dump
       1.0    4.0e-3       1.0
*PART
"cube"
1, 1
*MAT_ELASTIC
1, 7.85e-6, 210.0, 0.3
*NODE
1, 0.0, 0.0, 0.0
2, 10.0, 0.0, 0.0
3, 10.0, 10.0, 0.0
4, 0.0, 10.0, 0.0
5, 0.0, 0.0, 10.0
6, 10.0, 0.0, 10.0
7, 10.0, 10.0, 10.0
8, 0.0, 10.0, 10.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*END
