*KEYWORD
$ Nodes, a part without elements, a displacement of the part's nodes and a
$ relocated node run without any element stage.
*TIME
0.001
*PART
"Empty"
1, 0
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*INITIAL_DISPLACEMENT
         0         2       0.5       0.0       0.0
*RELOCATE_NODE
         1       0.0       0.0       0.5
*END
