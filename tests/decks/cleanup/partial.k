*KEYWORD
$ The node set holds the nodes of the planes x = 0 and x = 1: the six
$ elements of the column x = 0 .. 1 have all corners in it and are
$ candidates, those of x = 1 .. 2 only half of them and are not. A clean-up
$ that removes every candidate removes those six, repeatedly tested.
*TIME
    1.0e-3
*INCLUDE
block432.k
*SET_NODE
"x up to 1"
         3
1, 2, 6, 7, 11, 12, 16, 17
21, 22, 26, 27, 31, 32, 36, 37
41, 42, 46, 47, 51, 52, 56, 57
*CURVE
7
0.0, 1.0
1.0, 1.0
*CLEANUP_ELEMENT
"left"
9
1, 3, 7, 7, 1
*END
