*KEYWORD
$ A propellant material and part without elements: no grain.
*TIME
2.0e-4, 0.0, 0.0, 0.0
*OUTPUT
1.0, 1.0e-4, 1.0
*CURVE
5
0.0, 5.0
1.0, 5.0
*MAT_POWDER_BURN
1, 1600.0, 1.0e9, 0.3, 0, 0, 0
0.0, 1.4, 4.0e6, 1.0, 5, 1.0e20, 1.0e20, 0.0
0.0, 1.0e7, 1.0e8, 0.5, 293.0
*MAT_ELASTIC
2, 7850.0, 2.0e11, 0.3
*PART
"propellant"
1, 1
*PART
"steel"
2, 2
*ELEMENT_SOLID
1, 2, 1, 2, 3, 4, 5, 6, 7, 8
*NODE
1, 0, 0, 0
2, 0.01, 0, 0
3, 0.01, 0.01, 0
4, 0, 0.01, 0
5, 0, 0, 0.01
6, 0.01, 0, 0.01
7, 0.01, 0.01, 0.01
8, 0, 0.01, 0.01
*POWDER_BURN_IGNITE
1
0.0, 0.0, 0.0, 0.0, 1.0, 600.0, 0.0, 0.0
*END
