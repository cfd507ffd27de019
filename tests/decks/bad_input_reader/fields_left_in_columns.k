*KEYWORD
$ One elastic hexahedron whose part card and element history request end
$ before column 16, the second field's digits standing left in its columns.
*TIME
      0.01       0.0       0.0     0.001
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"cube"
         1  1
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
*OUTPUT_ELEMENT
         4  1
*END
