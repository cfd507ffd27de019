*KEYWORD
$ One linear hexahedron of an elastic material (part 1) and one quadratic
$ tetrahedron of Johnson-Cook plasticity (part 2), at rest; six result
$ outputs.
*TIME
0.01, 0.0, 0.0, 0.001
*OUTPUT
2.0e-3, 2.0e-3
*MAT_ELASTIC
"elastic"
1, 7850.0, 2.1e11, 0.3
*MAT_JC
"jc steel"
2, 7850.0, 2.1e11, 0.3
3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0
*PART
"cube"
1, 1
*PART
"tetrahedron"
2, 2
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
3, 1.0, 1.0, 0.0
4, 0.0, 1.0, 0.0
5, 0.0, 0.0, 1.0
6, 1.0, 0.0, 1.0
7, 1.0, 1.0, 1.0
8, 0.0, 1.0, 1.0
21, 2.0, 0.0, 0.0
22, 3.0, 0.0, 0.0
23, 2.0, 1.0, 0.0
24, 2.0, 0.0, 1.0
25, 2.5, 0.0, 0.0
26, 2.5, 0.5, 0.0
27, 2.0, 0.5, 0.0
28, 2.5, 0.0, 0.5
29, 2.0, 0.5, 0.5
30, 2.0, 0.0, 0.5
*ELEMENT_SOLID
5, 1, 1, 2, 3, 4, 5, 6, 7, 8
*ELEMENT_QTET
9, 2
21, 22, 23, 24, 25, 26, 27, 28, 29, 30
*END
