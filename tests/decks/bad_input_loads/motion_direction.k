*KEYWORD
$ BC_MOTION whose second motion card has an invalid direction (9): the message names
$ that card's line and the field.
*TIME
1.0e-4
*CURVE
        42
0.0, 1.0
1.0, 1.0
*MAT_ELASTIC
1, 7800.0, 2.1e11, 0.3
*PART
"b"
1, 1
*BC_MOTION
"pull"
         1         1         0         0
         1         3        42
         1         9        42
*SET_NODE
1
5,6,7,8
*NODE
1, 0.0, 0.0, 0.0
2, 0.1, 0.0, 0.0
3, 0.1, 0.1, 0.0
4, 0.0, 0.1, 0.0
5, 0.0, 0.0, 0.1
6, 0.1, 0.0, 0.1
7, 0.1, 0.1, 0.1
8, 0.0, 0.1, 0.1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*END
