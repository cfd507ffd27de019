*KEYWORD
$ A node system whose second node does not exist.
*TIME
    1.0e-3
*NODE
1, 0.0, 0.0, 0.0
2, 1.0, 0.0, 0.0
*COORDINATE_SYSTEM_NODE
         4         1         9
*END
