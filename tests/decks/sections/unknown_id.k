*KEYWORD
$ A nodal force whose curve reads the force of section 99, which does not
$ exist (the only section is 1).
*TIME
      0.01
*MAT_ELASTIC
1, 7800.0, 2.0e11, 0.3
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
*COORDINATE_SYSTEM_FIXED
5, 0.5, 0.5, 0.5
1.0, 0.0, 0.0, 0.0, 1.0, 0.0
*OUTPUT_SECTION
1, 100, 0, 5, 0.0, 0.0, 0
*FUNCTION
        42
fzsec(99)
*LOAD_FORCE
0, 7, 3, 42, 1.0
*END
