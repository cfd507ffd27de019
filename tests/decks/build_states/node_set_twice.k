*KEYWORD
$ Two node sets with one ID: the build stops at its set check.
*TIME
0.01, 0.0, 0.0, 1.0e-3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*SET_NODE
"first"
5
1
*SET_NODE
"second"
5
2
*END
