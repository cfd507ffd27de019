$ Two Johnson-Cook hexahedra of unit edge stacked along z: element 1 in
$ part 1 (z = 0 .. 1), element 2 in part 2 (z = 1 .. 2), at rest.
*TIME
    1.0e-6       0.5       0.0       0.0
*OUTPUT
    1.0e-3    1.0e-6    1.0e-3
*MAT_JC
"jc steel"
1, 7850.0, 2.1e11, 0.3
2.0e8, 4.0e8, 0.5, 0.0, 1.0, 293.0, 1800.0, 1.0
*PART
"lower"
1, 1
*PART
"upper"
2, 1
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
9, 0.0, 0.0, 2.0
10, 1.0, 0.0, 2.0
11, 1.0, 1.0, 2.0
12, 0.0, 1.0, 2.0
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
2, 2, 5, 6, 7, 8, 9, 10, 11, 12
*OUTPUT_ELEMENT
4, 1
*OUTPUT_ELEMENT
4, 2
