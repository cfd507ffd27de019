*KEYWORD
$ A foam whose damage property asks for node splitting (failure type 2).
*TIME
1.0e-3, 0.0, 0.0, 0.0
*MAT_FOAM
1, 100.0, 1.0e6, 0.0, 3, 0, 0
7, 1.0e3, 0.0
*PROP_DAMAGE_STRAIN
"strain damage"
3, 2
0.05
*CURVE
7
0.0, 1.0e4
1.0, 1.0e4
*PART
"cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*END
